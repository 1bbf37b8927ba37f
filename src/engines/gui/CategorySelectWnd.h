#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QToolButton;
struct TEngineEntry;

// The borderless pop-up list from which the user picks an engine's category:
// a quick-search field above the list, and a button each to take the
// selection and to clear the engine's category. Closes without a choice as
// soon as the user turns elsewhere. Made once and reused by the project window.
class TCategorySelectWnd : public QWidget
{
    Q_OBJECT

public:
    explicit TCategorySelectWnd(QWidget *parent = nullptr);

    // Fills the list with the engine's choices (in the order of its category
    // list), selects the entry equal to currentText, places the window at
    // globalPos and shows it.
    void open(TEngineEntry *engine, const QStringList &choices, const QString &currentText,
        const QPoint &globalPos);

    // Called after the engine's CategoryIndex changed.
    std::function<void(TEngineEntry *engine)> onChanged;

    TEngineEntry *engine() const { return m_engine; }
    QListWidget *list() const { return m_list; }
    QLineEdit *searchEdit() const { return m_search; }
    QToolButton *takeButton() const { return m_take; }
    QToolButton *clearButton() const { return m_clear; }

    // "Auswahl übernehmen und schließen": false (and a beep) without a selection.
    bool takeCategory();
    // "Auswahl zurücksetzen und schließen".
    void clearCategory();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void quickSearch(const QString &text);

    QLineEdit *m_search;
    QListWidget *m_list;
    QToolButton *m_take;
    QToolButton *m_clear;
    TEngineEntry *m_engine = nullptr;
    bool m_searching = false;
};
