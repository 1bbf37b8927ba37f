/*
 * Helpers for the browser-library tests. Library loads libvelnav.so from the build directory and
 * resolves its five C exports. The accessor functions find the browser's main window among the
 * top-level widgets by the object name MainBrowser, and its parts by their object names. setUp
 * must run before any application object exists, because the web-engine variables it sets apply at
 * start-up.
 */
#pragma once

#include "TestEnvironment.h"
#include "browser/VelnavApi.h"
#include "core/ScriptServer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>

// The built browser library, loaded as the program loads it, and the window
// it shows, found by its object names.
namespace VelnavTestSupport {

inline QString libraryPath() { return QStringLiteral(VELMARA_BIN_DIR "/libvelnav.so"); }

struct Library
{
    // The path is fixed at construction; load() only loads and resolves.
    QLibrary lib { libraryPath() };
    TVelnavInit Init = nullptr;
    TVelnavSetData SetData = nullptr;
    TVelnavNavigate Navigate = nullptr;
    TVelnavCloseBrowserWindow CloseBrowserWindow = nullptr;
    TVelnavApplicationMessageHandler ApplicationMessageHandler = nullptr;

    bool load()
    {
        if (!lib.load())
            return false;
        Init = reinterpret_cast<TVelnavInit>(lib.resolve("Init"));
        SetData = reinterpret_cast<TVelnavSetData>(lib.resolve("SetData"));
        Navigate = reinterpret_cast<TVelnavNavigate>(lib.resolve("Navigate"));
        CloseBrowserWindow = reinterpret_cast<TVelnavCloseBrowserWindow>(lib.resolve("CloseBrowserWindow"));
        ApplicationMessageHandler
            = reinterpret_cast<TVelnavApplicationMessageHandler>(lib.resolve("ApplicationMessageHandler"));
        // True only when every export resolved. A missing one leaves its pointer null and makes
        // load false, even though the library itself loaded.
        return Init && SetData && Navigate && CloseBrowserWindow && ApplicationMessageHandler;
    }
};

// The environment of every browser test: a fresh home, and the web engine
// without its sandbox and GPU (root, Xvfb).
inline void setUp(const QString &home)
{
    TestEnvironment::setUp(home);
    // These variables take effect only if set before the web engine starts, hence before the
    // QApplication in main.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-dev-shm-usage");
}

inline QMainWindow *browserWindow()
{
    // Returns null until Init has created the window.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("MainBrowser"))
            return qobject_cast<QMainWindow *>(w);
    }
    return nullptr;
}

// These accessors dereference browserWindow() directly, so they may only be called once the window
// exists.
inline QAction *action(const char *name) { return browserWindow()->findChild<QAction *>(QLatin1String(name)); }
inline QComboBox *urlEdit() { return browserWindow()->findChild<QComboBox *>(QStringLiteral("URLEdit")); }
inline QLabel *infoPanel() { return browserWindow()->findChild<QLabel *>(QStringLiteral("InfoPanel")); }
inline QWebEngineView *view() { return browserWindow()->findChild<QWebEngineView *>(QStringLiteral("WebBrowser")); }
inline QWidget *infoWindow() { return browserWindow()->findChild<QWidget *>(QStringLiteral("SMInfoWnd")); }

// Returns the URL combo box entries in list order.
inline QStringList historyItems()
{
    QStringList out;
    for (int i = 0; i < urlEdit()->count(); ++i)
        out << urlEdit()->itemText(i);
    return out;
}

class BrowserServer : public ScriptServer
{
public:
    BrowserServer()
        : ScriptServer("browser_server.py", QStringLiteral("requests.log"), {})
    {
    }
    QByteArray url(const QString &path) const
    {
        // The port is the one the started server reports. The result is a Latin-1 byte string
        // because the C exports take char pointers.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path).toLatin1();
    }
};

// For tests/screenshot.sh: the whole screen when VELMARA_SCREENSHOT_DIR is set.
inline void screenshot(const char *name)
{
    const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // The wait gives the page time to render; grabWindow(0) takes the whole screen, not just one
    // window.
    QTest::qWait(1500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + QLatin1String(name) + ".png");
}

} // namespace VelnavTestSupport
