/*
 * Loads the companion browser library from one fixed file on first use, resolves its five exports
 * and keeps them as member function pointers, then feeds it project data and pages. OpenInBrowser
 * drives the path: load if needed, pass the 22 data fields to SetData, then Navigate with CP1252
 * texts. The library reports button presses through a static C callback. That callback reaches the
 * last loader that loaded, through a guarded pointer that clears itself when that loader is
 * destroyed, and re-emits each press as commandReceived. CloseBrowser and ForwardBrowserMessage do
 * nothing until a load has succeeded.
 */
#include "browser/gui/BrowserDLLUnit.h"

#include "browser/BrowserData.h"
#include "common/Cp1252.h"
#include "common/Folders.h"
#include "common/WMsgBox.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace {

// The callback is a plain C function: it reaches the loader through this.
QPointer<TBrowserDLL> g_activeLoader;

// Holds the wait cursor for one scope; the destructor restores it on every return path, a failed
// load included.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// load reads m_path each time it runs, and it runs only while nothing is loaded, so setLibraryPath
// takes effect only before the first successful OpenInBrowser.
TBrowserDLL::TBrowserDLL(QObject *parent)
    : QObject(parent)
    , m_path(defaultLibraryPath())
{
}

// The library is never unloaded: its window and the web engine live with the process.
TBrowserDLL::~TBrowserDLL() = default;

QString TBrowserDLL::defaultLibraryPath() { return Folders::privateLibraryFolder() + QStringLiteral("libvelnav.so"); }

bool TBrowserDLL::load()
{
    // Only this file: a library of the same name elsewhere on a search path is never taken.
    const QString path = QFileInfo(m_path).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        WMsgBox(QStringLiteral("Velmara kann Velnav.dll nicht öffnen."), QString(), mkError, mbOK);
        return false;
    }
    // On every failure below the QLibrary is deleted again and no pointer is kept, so loaded()
    // stays false and the next OpenInBrowser tries again from scratch.
    auto *library = new QLibrary(path, this);
    if (!library->load()) {
        WMsgBox(QStringLiteral("Velmara kann Velnav.dll nicht öffnen."), QString(), mkError, mbOK);
        delete library;
        return false;
    }
    // The first missing name; QLibrary keeps no text of its own for it.
    QString error;
    // Records only the first missing export, so with several missing the box names the first one
    // in the order below.
    const auto resolve = [&](const char *name) {
        QFunctionPointer f = library->resolve(name);
        if (!f && error.isEmpty())
            error = QStringLiteral("Die Funktion \"%1\" fehlt in %2").arg(QLatin1String(name), path);
        return f;
    };
    const auto init = reinterpret_cast<TVelnavInit>(resolve("Init"));
    const auto setData = reinterpret_cast<TVelnavSetData>(resolve("SetData"));
    const auto navigate = reinterpret_cast<TVelnavNavigate>(resolve("Navigate"));
    const auto close = reinterpret_cast<TVelnavCloseBrowserWindow>(resolve("CloseBrowserWindow"));
    const auto handler = reinterpret_cast<TVelnavApplicationMessageHandler>(resolve("ApplicationMessageHandler"));
    if (!init || !setData || !navigate || !close || !handler) {
        WMsgBox(QStringLiteral("Velmara kann Velnav.dll nicht öffnen Fehler: ") + error, QString(), mkError, mbOK);
        library->unload();
        delete library;
        return false;
    }
    // The pointers are stored only once all five resolved, and m_init last, since loaded() tests
    // m_init alone.
    m_library = library;
    m_setData = setData;
    m_navigate = navigate;
    m_close = close;
    m_messageHandler = handler;
    m_init = init;
    g_activeLoader = this;
    // Init receives the application and the parent object as integers, the static callback, and
    // the diagnostic flag as 0 or 1.
    m_init(reinterpret_cast<uintptr_t>(qApp), reinterpret_cast<uintptr_t>(parent()), &TBrowserDLL::callback,
        m_diagnostic ? 1 : 0);
    return true;
}

bool TBrowserDLL::OpenInBrowser(const QString &url, const QString &info, const TBrowserProjectData &data)
{
    std::unique_ptr<WaitCursor> wait;
    if (!loaded()) {
        // The library and its web engine take a moment to start.
        wait = std::make_unique<WaitCursor>();
        if (!load())
            return false;
    }
    // The calls below index f[0] to f[21], so toFields must yield at least 22 entries.
    const QList<QByteArray> f = data.toFields();
    m_setData(f[0].constData(), f[1].constData(), f[2].constData(), f[3].constData(), f[4].constData(),
        f[5].constData(), f[6].constData(), f[7].constData(), f[8].constData(), f[9].constData(), f[10].constData(),
        f[11].constData(), f[12].constData(), f[13].constData(), f[14].constData(), f[15].constData(),
        f[16].constData(), f[17].constData(), f[18].constData(), f[19].constData(), f[20].constData(),
        f[21].constData());
    // The temporary byte arrays live until the end of the full expression, so both pointers stay
    // valid for the whole call.
    m_navigate(Cp1252::fromUnicode(url).constData(), Cp1252::fromUnicode(info).constData());
    return true;
}

void TBrowserDLL::CloseBrowser()
{
    if (m_close)
        m_close();
}

void TBrowserDLL::ForwardBrowserMessage(QEvent *event, bool *handled)
{
    if (!m_messageHandler)
        return;
    // A null handled sends 0 to the library, and the library's answer is then dropped.
    uint8_t flag = handled && *handled ? 1 : 0;
    m_messageHandler(event, &flag);
    if (handled)
        *handled = flag != 0;
}

// With no loader, because none has loaded or it was destroyed, the command is dropped.
void TBrowserDLL::callback(TBrowserCommand command)
{
    if (g_activeLoader)
        Q_EMIT g_activeLoader->commandReceived(command);
}
