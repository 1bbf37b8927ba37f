#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;

// The help window: the shipped help pages in a text browser. One window
// serves all requests; it is closed when the program ends.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    // Opens (or raises) the help window at the topic of a context number.
    static HelpWindow *showTopic(int context);
    static HelpWindow *instance();
    static void closeAll();

    QString currentPage() const;
    QString currentTitle() const;

private:
    explicit HelpWindow(QWidget *parent = nullptr);
    void open(int context);

    QTextBrowser *m_browser = nullptr;
};
