// The exports of the browser library (VelnavApi.h). All run on the program's
// GUI thread; nothing exists before the first Init.

#include "browser/BrowserData.h"
#include "browser/VelnavApi.h"
#include "browser/velnav/MainBrowserUnit.h"
#include "common/Cp1252.h"
#include "common/Folders.h"
#include "common/gui/MsgBoxPresenter.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWebEngineProfile>

#include <type_traits>

static_assert(std::is_same_v<decltype(&Init), TVelnavInit>);
static_assert(std::is_same_v<decltype(&SetData), TVelnavSetData>);
static_assert(std::is_same_v<decltype(&Navigate), TVelnavNavigate>);
static_assert(std::is_same_v<decltype(&CloseBrowserWindow), TVelnavCloseBrowserWindow>);
static_assert(std::is_same_v<decltype(&ApplicationMessageHandler), TVelnavApplicationMessageHandler>);

namespace {

struct TLibraryState
{
    QPointer<TMainBrowser> window;
    QWebEngineProfile *profile = nullptr;
    TBrowserCallback callback = nullptr;
    bool closeRequested = false;
    uintptr_t appWindow = 0;
    uintptr_t ownerWindow = 0;
    bool showSubmitString = false;
};

TLibraryState &state()
{
    static TLibraryState s;
    return s;
}

// At the program's end: the settings are written, and the view goes before
// its page and the profile.
void shutDown()
{
    TLibraryState &s = state();
    if (s.window) {
        s.window->saveSettings();
        s.window->releaseView();
        delete s.window.data();
    }
    delete s.profile;
    s.profile = nullptr;
    s.callback = nullptr;
}

QWebEngineProfile *createProfile()
{
    // A profile of its own on disk keeps the cookies of engine accounts.
    auto *profile = new QWebEngineProfile(QStringLiteral("velnav"));
    const QString base = Folders::userDataFolder() + QStringLiteral("velnav/");
    profile->setPersistentStoragePath(base + QStringLiteral("storage"));
    profile->setCachePath(base + QStringLiteral("cache"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    return profile;
}

} // namespace

extern "C" {

uint8_t Init(uintptr_t appWindow, uintptr_t ownerWindow, TBrowserCallback callback, uint8_t showSubmitString)
{
    TLibraryState &s = state();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    s.appWindow = appWindow;
    s.ownerWindow = ownerWindow;
    s.callback = callback;
    s.showSubmitString = showSubmitString != 0;
    s.closeRequested = false;
    if (!s.window) {
        // The library keeps its own copy of the core: boxes go through Qt, too.
        MsgBoxPresenter::install();
        s.profile = createProfile();
        s.window = new TMainBrowser(s.profile);
        QObject::connect(s.window, &TMainBrowser::commandRequested, s.window, [](int command) {
            TLibraryState &st = state();
            st.closeRequested = false;
            if (st.callback)
                st.callback(command);
        });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &shutDown);
        // A program that ends without its event loop ending still gets here.
        qAddPostRoutine(&shutDown);
    }
    s.window->setShowSubmitString(s.showSubmitString);
    return 1;
}

void SetData(const char *urls, const char *title, const char *keywords, const char *shortDescription,
    const char *longDescription, const char *email, const char *company, const char *salutation,
    const char *lastName, const char *firstName, const char *street, const char *postalCode, const char *city,
    const char *region, const char *country, const char *countryCode, const char *areaCode, const char *phone,
    const char *fax, const char *userName, const char *password, const char *language)
{
    TLibraryState &s = state();
    if (!s.window)
        return;
    const char *const fields[VELNAV_SETDATA_FIELD_COUNT] = { urls, title, keywords, shortDescription,
        longDescription, email, company, salutation, lastName, firstName, street, postalCode, city, region,
        country, countryCode, areaCode, phone, fax, userName, password, language };
    s.window->setProjectData(TBrowserProjectData::fromFields(fields));
}

void Navigate(const char *url, const char *info)
{
    TLibraryState &s = state();
    if (!s.window)
        return;
    s.closeRequested = false;
    const QString target = url ? Cp1252::toUnicode(QByteArray(url)) : QString();
    const QString comment = info ? Cp1252::toUnicode(QByteArray(info)) : QString();
    s.window->bringToFront();
    s.window->openPage(target, comment);
}

void CloseBrowserWindow(void)
{
    TLibraryState &s = state();
    if (!s.window)
        return;
    s.closeRequested = true;
    if (s.window->isVisible())
        s.window->closeWindow();
}

void ApplicationMessageHandler(void *msg, uint8_t *handled)
{
    // Qt sends keys to the page itself: the handler only keeps the Shift state
    // and never claims a message.
    Q_UNUSED(handled);
    TLibraryState &s = state();
    if (!s.window || !msg || (!s.window->isVisible() && !s.closeRequested))
        return;
    const auto *event = static_cast<const QEvent *>(msg);
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // The Shift key's own events tell its state directly; any other key carries it.
    if (key->key() == Qt::Key_Shift)
        s.window->ShiftDown = event->type() == QEvent::KeyPress;
    else
        s.window->ShiftDown = key->modifiers().testFlag(Qt::ShiftModifier);
}

} // extern "C"
