#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class TBrowserDLL;
class TEditFilesForm;
struct TEngineEntry;

// The companion browser in the program: opens the engines that the project
// window asks for, closes the browser with the page or the project, answers
// the browser's buttons about the engine last opened, and passes every
// application event to the library first.
class TMainBrowserHost : public QObject
{
    Q_OBJECT

public:
    // about: the about-box command that "In&fo" runs.
    TMainBrowserHost(QAction *about, QObject *parent = nullptr);
    ~TMainBrowserHost() override;

    TBrowserDLL &loader() { return *m_loader; }
    // Takes over a new project window's browser requests.
    void attach(TEditFilesForm *form);
    // Before the project window goes.
    void closeBrowser();
    // The engine last opened in the browser, by name; empty when none.
    QString openedEngine() const { return m_openedEngine; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(TEngineEntry *engine);
    void command(int code);

    TBrowserDLL *m_loader;
    QAction *m_about;
    QPointer<TEditFilesForm> m_form;
    QString m_openedEngine;
};
