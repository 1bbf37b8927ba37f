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
    // Asked for from a modal dialog, the window belongs to that dialog so
    // that it can be used while the dialog stays open.
    static HelpWindow *showTopic(int context);
    // Shows a local page or text file (a report when no browser is there).
    static HelpWindow *showFile(const QString &path);
    static HelpWindow *instance();
    static void closeAll();

    QString currentPage() const;
    QString currentTitle() const;

private:
    explicit HelpWindow(QWidget *parent = nullptr);
    static HelpWindow *window();
    void open(int context);

    QTextBrowser *m_browser = nullptr;
};
