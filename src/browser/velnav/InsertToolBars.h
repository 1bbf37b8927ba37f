#pragma once

#include "browser/BrowserData.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QActionGroup;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

// The lower tool bars of the browser window: one button per category 0 to
// 21 that puts its value into the page's focused field, the URL button with
// the project's URLs and the keyword button with its keywords.
class TInsertToolBars : public QObject
{
    Q_OBJECT

public:
    // The bars are children of parent; the window places them.
    explicit TInsertToolBars(QWidget *parent);

    QList<QToolBar *> toolBars() const { return m_bars; }

    // Where the menus take the data from when they open and the URL button
    // when it is clicked; without it setData alone counts.
    std::function<TBrowserProjectData()> dataSource;
    // Rebuilds both menus. The chosen URL's position is kept.
    void setData(const TBrowserProjectData &data);
    void refresh();

    QToolButton *button(int category) const;
    QMenu *urlMenu() const { return m_urlMenu; }
    QMenu *keywordMenu() const { return m_keywordMenu; }
    // The URL the URL button inserts now.
    QString chosenUrl() const;

Q_SIGNALS:
    // A category button other than the URL button.
    void categoryRequested(int category);
    // The URL button, an item of either menu.
    void textRequested(const QString &text);

private:
    void chooseUrl(int index);

    QList<QToolBar *> m_bars;
    QMenu *m_urlMenu;
    QMenu *m_keywordMenu;
    QActionGroup *m_urlGroup;
    QStringList m_urls;
    int m_chosenUrl = -1;
};
