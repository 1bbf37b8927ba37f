#pragma once

#include "browser/VelnavApi.h"

#include <QLibrary>
#include <QObject>

class QEvent;
struct TBrowserProjectData;

// The program's side of the companion browser library: loads libvelnav from
// the program's library folder on first use (never from a search path),
// hands it the project's data and the engine's page, and passes the
// library's button presses on as commandReceived. The library stays loaded
// for the rest of the process.
class TBrowserDLL : public QObject
{
    Q_OBJECT

public:
    explicit TBrowserDLL(QObject *parent = nullptr);
    ~TBrowserDLL() override;

    // The library file: Folders::privateLibraryFolder() + "libvelnav.so".
    static QString defaultLibraryPath();
    // Tests point the loader at another file; an absolute path.
    void setLibraryPath(const QString &path) { m_path = path; }
    QString libraryPath() const { return m_path; }
    void setDiagnosticMode(bool on) { m_diagnostic = on; }

    bool loaded() const { return m_init != nullptr; }

    // Loads the library when needed (false with its error box when it cannot),
    // then SetData and Navigate.
    bool OpenInBrowser(const QString &url, const QString &info, const TBrowserProjectData &data);
    void CloseBrowser();
    // The program's application event filter passes every event here first.
    void ForwardBrowserMessage(QEvent *event, bool *handled);

Q_SIGNALS:
    // A command of the browser window: bcEntryOK, bcNextEngine, bcPrevEngine, bcInfo.
    void commandReceived(int command);

private:
    bool load();
    static void callback(TBrowserCommand command);

    QString m_path;
    bool m_diagnostic = false;
    QLibrary *m_library = nullptr;
    TVelnavInit m_init = nullptr;
    TVelnavSetData m_setData = nullptr;
    TVelnavNavigate m_navigate = nullptr;
    TVelnavCloseBrowserWindow m_close = nullptr;
    TVelnavApplicationMessageHandler m_messageHandler = nullptr;
};
