#pragma once

#include "browser/BrowserCategories.h"
#include "browser/BrowserData.h"
#include "browser/FieldEdit.h"
#include "browser/PageForms.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWebEnginePage;
class QWidget;

// What the form filling needs of the window that shows the page.
struct TFormFillerHost
{
    std::function<QWebEnginePage *()> page;
    // The page the last Navigate opened: only its site is filled.
    std::function<QString()> engineUrl;
    std::function<bool()> loading;
    std::function<TBrowserProjectData()> data;
    std::function<void(const QString &)> setCaption;
    QWidget *dialogParent = nullptr;
};

// Fills the forms of the page, inserts into its focused field, searches and
// replaces there and builds its submit string: the page is read and changed
// by the page scripts, the rules are the core's. Every operation ends with
// its signal, also when it fails.
class TFormFiller : public QObject
{
    Q_OBJECT

public:
    // Reads the categories of the file at categoriesPath.
    TFormFiller(TFormFillerHost host, const QString &categoriesPath, QObject *parent = nullptr);

    bool categoriesLoaded() const { return m_categoriesLoaded; }
    // The last caption, whatever showed it.
    QString caption() const { return m_caption; }

public Q_SLOTS:
    // "Ausfüllen" (fromButton) or the fill after a load.
    void fill(bool fromButton);
    // An insert button: category's value into the focused field.
    void insertCategory(int category, bool shift);
    void insertText(const QString &text, bool shift);
    void searchAndReplace();
    void showSubmitString();
    // Gives the focus to the first form field named name (tools and tests).
    void focusField(const QString &name);
    // The forms of the page as they are now (tools and tests).
    void collect();

Q_SIGNALS:
    // After a fill: {"url", "frames": [{"url", "denied", "error"}], "filled": [handles of the filled fields]};
    // empty when nothing was looked at.
    void fillDone(const QString &summaryJson);
    void insertDone(bool inserted);
    void searchAndReplaceDone(bool replaced);
    void submitStringDone(const QString &text);
    void focusDone(bool found);
    void collected(const QString &pageJson);
    // An error box is about to be shown with text.
    void messageShown(const QString &text);

private:
    using FocusHandler = std::function<void(const TFocusedField &)>;
    void setCaption(const QString &text);
    void showMessage(const QString &text);
    void withForms(bool optionValues, std::function<void(TPageForms *)> handler);
    void withFocus(FocusHandler handler);
    void apply(const QList<TFieldChange> &changes, bool focused, std::function<void()> then);
    void finishInsert(const FieldEdit::TInsert &insert);
    void refreshValues();

    TFormFillerHost m_host;
    TBrowserCategories m_categories;
    bool m_categoriesLoaded = false;
    QString m_caption;
};
