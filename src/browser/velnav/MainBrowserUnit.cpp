/*
 * Implements the main browser window: its menus, a navigation bar, an address bar with history, an
 * info panel above the web view, and a two-part status bar. The window owns the page and replaces
 * it with a fresh one when the page has crashed, is held by a dialog, or has stopped answering. A
 * 500 ms ping script measures whether the page still answers, and openPage and the load watch in
 * load act on that measure. Load signals keep m_loading and the enabled state of the commands
 * current, and each successful load triggers the automatic form fill. History, window placement
 * and the new-window option live in Velnav.ini in the user configuration folder.
 */
#include "browser/velnav/MainBrowserUnit.h"

#include "browser/BrowserHistory.h"
#include "browser/BrowserUrlPolicy.h"
#include "browser/VelnavApi.h"
#include "browser/velnav/BrowserPage.h"
#include "browser/velnav/FillHook.h"
#include "browser/velnav/SMInfoWnd.h"
#include "common/Cp1252.h"
#include "common/Folders.h"
#include "common/TheIniFile.h"
#include "common/WMsgBox.h"
#include "common/gui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

const QString kCaption = QStringLiteral("Velmara Browser");
const QString kLoading = QStringLiteral("Seite wird geladen.");
const QString kHomePage = QStringLiteral("https://www.velmara.de/");
const QString kPlacementSection = QStringLiteral("VelnavWindowPosition");
constexpr int kHelpTopic = 110;
// With kUnresponsiveAfter, a page counts as unresponsive only once a ping has gone unanswered for
// more than two intervals.
constexpr int kPingInterval = 500;
// A page answers a script call at once unless a script or a dialog holds it.
constexpr qint64 kUnresponsiveAfter = 1000;

// The focused element of the page: its name and, where it has one, its maximum length.
const char kFocusedFieldScript[] = R"(
(function () {
  var e = document.activeElement;
  if (!e || e === document.body || e === document.documentElement) return null;
  var name = e.getAttribute('name') || e.id || e.tagName.toLowerCase();
  return { name: String(name), max: ('maxLength' in e) ? e.maxLength : null };
})())";

// Returns an open ini on the user's Velnav.ini that is set to one section; each caller reads or
// writes only that section.
TTheIniFile optionsIni(const QString &section)
{
    TTheIniFile ini;
    ini.setIniLocation(loUser);
    ini.setIniFileName(TMainBrowser::iniPath());
    ini.setSection(section);
    ini.setOpen(true);
    return ini;
}

} // namespace

// The order matters here: the menus and tool bars must exist before createPage and
// refreshCommandStates look up actions by name, m_view must exist before createPage gives it the
// page, and m_urlEdit must exist before the history fills it.
TMainBrowser::TMainBrowser(QWebEngineProfile *profile)
    : m_profile(profile)
{
    setObjectName(QStringLiteral("MainBrowser"));
    setWindowTitle(kCaption);
    setMinimumSize(640, 480);
    resize(900, 680);
    m_infoWnd = new TSMInfoWnd(this);

    buildMenus();
    buildToolBars();

    m_infoPanel = new QLabel(QStringLiteral("Seite wird geladen..."), this);
    m_infoPanel->setObjectName(QStringLiteral("InfoPanel"));
    m_infoPanel->setTextFormat(Qt::PlainText);
    m_infoPanel->setFrameShape(QFrame::StyledPanel);
    m_infoPanel->setMargin(3);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser"));
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_infoPanel);
    layout->addWidget(m_view, 1);
    setCentralWidget(client);

    m_status0 = new QLabel(this);
    m_status0->setObjectName(QStringLiteral("StatusPanel0"));
    m_status1 = new QLabel(this);
    m_status1->setObjectName(QStringLiteral("StatusPanel1"));
    for (QLabel *l : { m_status0, m_status1 })
        l->setTextFormat(Qt::PlainText);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(m_status0, 4);
    statusBar()->addWidget(m_status1, 1);

    // Downloads are never taken.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *item) {
        // Only the first 200 characters of the refused address are shown, which keeps a long URL
        // from stretching the panel.
        item->cancel();
        m_infoPanel->setText(QStringLiteral("Download abgelehnt: %1").arg(item->url().toDisplayString().left(200)));
    });
    createPage();
    FillHook::attach(this);

    // Polls the focused field every 700 ms; showEvent and hideEvent start and stop this timer.
    m_focusTimer.setInterval(700);
    connect(&m_focusTimer, &QTimer::timeout, this, &TMainBrowser::queryFocusedField);
    m_pingTimer.setInterval(kPingInterval);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] {
        // At most one ping is in flight at a time. Its serial lets a late answer be dropped once
        // createPage or loadFinished has moved on: for example, ping 5 is sent, a load finishes
        // and sets the serial to 6, and the answer to 5 is then ignored.
        if (!m_pingAnswered || !m_page)
            return;
        m_pingAnswered = false;
        const int serial = ++m_pingSerial;
        // The send time is kept as a dynamic property, which unresponsive() reads back.
        setProperty("pingSent", QDateTime::currentMSecsSinceEpoch());
        QPointer<TMainBrowser> self(this);
        m_page->runJavaScript(QStringLiteral("0"), [self, serial](const QVariant &) {
            if (self && serial == self->m_pingSerial)
                self->m_pingAnswered = true;
        });
    });
    m_pingTimer.start();

    restorePlacement();
    m_history = BrowserHistory::load(iniPath());
    for (const QString &url : std::as_const(m_history))
        m_urlEdit->addItem(url);
    // A missing key reads as "1", so new windows are allowed unless the file says "0".
    action("mnuOpenNewWindows")->setChecked(optionsIni(QStringLiteral("OPTIONS"))
                                                .ReadString(QStringLiteral("OpenNewWindows"), QStringLiteral("1"))
        != QLatin1String("0"));
    // The window is not yet visible at this point, so openPage shows no info window.
    openPage(QStringLiteral("about:blank"));
    refreshCommandStates();
}

TMainBrowser::~TMainBrowser() { releaseView(); }

QString TMainBrowser::iniPath() { return Folders::userConfigFolder() + QStringLiteral("Velnav.ini"); }

// Finds actions by object name; it returns null for an unknown name and callers dereference the
// result, so every name used must be one that buildMenus or buildToolBars sets.
QAction *TMainBrowser::action(const char *name) const { return findChild<QAction *>(QLatin1String(name)); }

void TMainBrowser::buildMenus()
{
    const auto make = [this](const QString &text, const char *name) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Datei"));
    QAction *print = make(QStringLiteral("&Drucken"), "Drucken1");
    QAction *preview = make(QStringLiteral("Seiten&ansicht"), "Seitenansicht1");
    preview->setEnabled(false);
    QAction *quit = make(QStringLiteral("Be&enden"), "Beenden1");
    file->addActions({ print, preview });
    file->addSeparator();
    file->addAction(quit);
    connect(print, &QAction::triggered, this, &TMainBrowser::printPage);
    connect(quit, &QAction::triggered, this, &TMainBrowser::closeWindow);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    QMenu *options = menuBar()->addMenu(QStringLiteral("&Optionen"));
    QAction *newWindows = make(QStringLiteral("Öffnen neuer Fenster erlauben"), "mnuOpenNewWindows");
    newWindows->setCheckable(true);
    // This is only a default, because the constructor then sets the check from the ini.
    newWindows->setChecked(true);
    QAction *inet = make(QStringLiteral("Internetoptionen..."), "Internetoptionen1");
    options->addAction(newWindows);
    options->addSeparator();
    options->addAction(inet);
    connect(newWindows, &QAction::triggered, this, &TMainBrowser::toggleNewWindows);
    connect(inet, &QAction::triggered, this, &TMainBrowser::openInternetOptions);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&?"));
    QAction *info = make(QStringLiteral("In&fo"), "Info1");
    help->addAction(info);
    connect(info, &QAction::triggered, this, [this] { Q_EMIT commandRequested(bcInfo); });
}

void TMainBrowser::buildToolBars()
{
    m_upperBar = addToolBar(QStringLiteral("Navigation"));
    m_upperBar->setObjectName(QStringLiteral("UpperToolBar"));
    m_upperBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_upperBar->setMovable(false);
    const auto add = [this](QToolBar *bar, const char *name, const QString &caption, const QString &hint,
                         QStyle::StandardPixmap icon, bool enabled) {
        // The action and its tool button get the same name. action() still finds the QAction
        // because it searches by type, while the widget name lets the button itself be found.
        QAction *a = bar->addAction(style()->standardIcon(icon), caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setEnabled(enabled);
        bar->widgetForAction(a)->setObjectName(QLatin1String(name));
        return a;
    };
    // Page commands start disabled; refreshCommandStates enables them once a page is there.
    QAction *back = add(m_upperBar, "BackBtn", QStringLiteral("Zurück"), QStringLiteral("Seite zurück"),
        QStyle::SP_ArrowBack, false);
    QAction *fill = add(m_upperBar, "FillBtn", QStringLiteral("Ausfüllen"),
        QStringLiteral("Angezeigtes Formular ausfüllen"), QStyle::SP_DialogApplyButton, false);
    QAction *forward = add(m_upperBar, "NextBtn", QStringLiteral("Vorwärts"), QStringLiteral("Seite vorwärts"),
        QStyle::SP_ArrowForward, false);
    QAction *source = add(m_upperBar, "ShowSourceBtn", QStringLiteral("Quelltext"),
        QStringLiteral("Quelltext der Seite anzeigen"), QStyle::SP_FileDialogContentsView, false);
    QAction *stop = add(m_upperBar, "StopBtn", QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen"),
        QStyle::SP_BrowserStop, false);
    QAction *submitStr = add(m_upperBar, "SubmitStrBtn", QStringLiteral("Submit-String"),
        QStringLiteral("Submit-String erstellen"), QStyle::SP_FileDialogDetailedView, false);
    // Hidden here; showEvent shows it when m_showSubmitString is set.
    submitStr->setVisible(false);
    QAction *refresh = add(m_upperBar, "RefreshBtn", QStringLiteral("Aktualisieren"),
        QStringLiteral("Aktualisieren"), QStyle::SP_BrowserReload, false);
    QAction *help = add(m_upperBar, "ToolButton24", QStringLiteral("Hilfe"),
        QStringLiteral("Velmara Hilfe öffnen"), QStyle::SP_DialogHelpButton, true);
    QAction *home = add(m_upperBar, "VelmaraHPBtn", QStringLiteral("Velmara Homepage"),
        QStringLiteral("Velmara Homepage öffnen"), QStyle::SP_DirHomeIcon, true);
    connect(back, &QAction::triggered, this, [this] {
        m_view->back();
        refreshCommandStates();
    });
    connect(forward, &QAction::triggered, this, [this] {
        m_view->forward();
        refreshCommandStates();
    });
    connect(fill, &QAction::triggered, this, [this] { FillHook::fillPage(this, true); });
    connect(source, &QAction::triggered, this, &TMainBrowser::showSource);
    connect(stop, &QAction::triggered, this, [this] {
        m_view->stop();
        // StopBtn is disabled at once, but refreshCommandStates then sets it from m_loading, so it
        // stays enabled while a load is still reported.
        action("StopBtn")->setEnabled(false);
        refreshCommandStates();
    });
    connect(refresh, &QAction::triggered, this, [this] {
        m_view->reload();
        m_infoPanel->setText(kLoading);
        refreshCommandStates();
    });
    connect(help, &QAction::triggered, this, [] { HelpWindow::showTopic(kHelpTopic); });
    connect(home, &QAction::triggered, this, [this] {
        load(QUrl(kHomePage));
        refreshCommandStates();
    });

    // The break puts the address bar on a row of its own below the navigation bar.
    addToolBarBreak();
    m_urlBar = addToolBar(QStringLiteral("Adresse"));
    m_urlBar->setObjectName(QStringLiteral("UrlToolBar"));
    m_urlBar->setMovable(false);
    m_urlBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_urlEdit = new QComboBox(this);
    m_urlEdit->setObjectName(QStringLiteral("URLEdit"));
    m_urlEdit->setEditable(true);
    m_urlEdit->setMaxVisibleItems(8);
    // Typed text is never inserted by the combo itself; navigateTyped puts new entries at the top.
    m_urlEdit->setInsertPolicy(QComboBox::NoInsert);
    m_urlEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_urlEdit->setMinimumContentsLength(30);
    m_urlBar->addWidget(m_urlEdit);
    connect(m_urlEdit->lineEdit(), &QLineEdit::returnPressed, this, &TMainBrowser::navigateTyped);
    connect(m_urlEdit, qOverload<int>(&QComboBox::activated), this, [this](int) { navigateTyped(); });
    QAction *prev = add(m_urlBar, "PrevUrlBtn", QStringLiteral("Vorherige"),
        QStringLiteral("Vorherige Suchmaschine"), QStyle::SP_MediaSeekBackward, true);
    QAction *next = add(m_urlBar, "NextUrlBtn", QStringLiteral("Nächste"), QStringLiteral("Nächste Suchmaschine"),
        QStyle::SP_MediaSeekForward, true);
    QAction *ok = add(m_urlBar, "EntryOKBtn", QStringLiteral("Eintrag erfolgreich"),
        QStringLiteral("Eintragung erfolgreich \r\nabgeschlossen"), QStyle::SP_DialogOkButton, false);
    connect(prev, &QAction::triggered, this, [this] { Q_EMIT commandRequested(bcPrevEngine); });
    connect(next, &QAction::triggered, this, [this] { Q_EMIT commandRequested(bcNextEngine); });
    connect(ok, &QAction::triggered, this, [this] { Q_EMIT commandRequested(bcEntryOK); });
}

// Each new page starts with no crash, no outstanding ping and a new serial, so answers meant for
// the old page are ignored.
void TMainBrowser::createPage()
{
    // Owned by the window, not the view: the view goes first at the end.
    m_page = new TBrowserPage(m_profile, this);
    // The menu check is read at every request, so toggling the option takes effect without
    // rebuilding the page.
    m_page->newWindowsAllowed = [this] { return action("mnuOpenNewWindows")->isChecked(); };
    m_view->setPage(m_page);
    m_crashed = false;
    m_pingAnswered = true;
    ++m_pingSerial;
    connect(m_page, &QWebEnginePage::loadStarted, this, &TMainBrowser::loadStarted);
    connect(m_page, &QWebEnginePage::loadFinished, this, &TMainBrowser::loadFinished);
    connect(m_page, &QWebEnginePage::urlChanged, this, [this] {
        refreshCommandStates();
        // A navigation brings a visible window that lacks focus to the front.
        if (isVisible() && !isActiveWindow()) {
            raise();
            activateWindow();
        }
    });
    connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString &title) {
        // Without a title of its own the page reports its address.
        const QUrl url = m_page->url();
        setCaption(title == url.toString() || title == url.toDisplayString() ? QString() : title);
    });
    connect(m_page, &QWebEnginePage::linkHovered, m_status0, &QLabel::setText);
    connect(m_page, &TBrowserPage::navigationRefused, this, [this](const QUrl &url) {
        m_infoPanel->setText(BrowserUrlPolicy::refusedCaption(url));
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            // Only abnormal ends count as crashes. m_crashed makes the next openPage replace the
            // page and disables the page commands.
            if (status == QWebEnginePage::NormalTerminationStatus)
                return;
            m_crashed = true;
            m_loading = false;
            m_infoPanel->setText(QStringLiteral("Die Seite ist abgestürzt. Die nächste Seite wird neu geöffnet."));
            refreshCommandStates();
        });
}

void TMainBrowser::replacePage()
{
    TBrowserPage *old = m_page;
    // The old page is disconnected first, so its late signals cannot change m_loading or the
    // captions of the new page. createPage runs before retire, so m_page never points at a retired
    // page.
    disconnect(old, nullptr, this, nullptr);
    createPage();
    // The page's end ends its renderer when no other page shares it.
    old->retire();
    m_loading = false;
}

void TMainBrowser::releaseView()
{
    // Timers and signal links go first, so no ping, focus query or combo navigation can reach a
    // page that is being deleted.
    m_focusTimer.stop();
    m_pingTimer.stop();
    disconnect(m_urlEdit, nullptr, this, nullptr);
    disconnect(m_urlEdit->lineEdit(), nullptr, this, nullptr);
    if (m_profile)
        disconnect(m_profile, nullptr, this, nullptr);
    // The windows that pages opened hold pages of the profile, too.
    for (QWidget *w : findChildren<QWebEngineView *>(QStringLiteral("VelnavNewWindow"), Qt::FindDirectChildrenOnly))
        delete w;
    // The view is deleted before the page it shows, and the profile pointer is cleared last.
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
    m_profile = nullptr;
}

void TMainBrowser::openPage(const QString &url, const QString &info)
{
    // After releaseView, openPage does nothing.
    if (!m_page)
        return;
    m_engineUrl = url;
    if (isVisible())
        m_infoWnd->showInfo(info);
    BrowserHistory::add(m_history, url);
    // MatchFixedString compares without case, so an address already listed is not added twice. The
    // list is cut back to kMaxEntries by dropping the bottom entries.
    if (m_urlEdit->findText(url, Qt::MatchFixedString) < 0 && url != QLatin1String("about:blank")) {
        m_urlEdit->insertItem(0, url);
        while (m_urlEdit->count() > BrowserHistory::kMaxEntries)
            m_urlEdit->removeItem(m_urlEdit->count() - 1);
    }
    // A page in the middle of a dialog or a script that does not end is left behind whole.
    const bool held = m_page->dialogOpen();
    // The dialog state is read before the release, so a page that was held is still replaced.
    m_page->releaseDialogs();
    if (m_crashed || held || unresponsive())
        replacePage();
    else
        m_view->stop();
    // Enabled before loadStarted arrives, so the user can stop the load at once.
    action("StopBtn")->setEnabled(true);
    m_urlEdit->setEditText(url);
    load(QUrl(url));
}

void TMainBrowser::load(const QUrl &url)
{
    if (!m_page)
        return;
    if (!BrowserUrlPolicy::isAllowed(url)) {
        m_infoPanel->setText(BrowserUrlPolicy::refusedCaption(url));
        refreshCommandStates();
        return;
    }
    // A script dialog that is open gets dismissed first; the load follows once it is gone.
    if (m_page->dialogOpen()) {
        m_page->releaseDialogs();
        QPointer<TBrowserPage> page(m_page);
        // The load is deferred to the next turn of the event loop; the QPointer skips it if the
        // page was replaced or deleted meanwhile.
        QTimer::singleShot(0, this, [this, page, url] {
            if (page)
                page->load(url);
        });
        return;
    }
    m_page->load(url);
    // A script that keeps the page busy would keep the new address from loading.
    m_loadWatch.disconnect();
    m_loadWatch.setSingleShot(true);
    // If the page is still unresponsive after 4 s, a fresh page takes over and loads the same
    // address.
    connect(&m_loadWatch, &QTimer::timeout, this, [this, url] {
        if (m_page && unresponsive()) {
            replacePage();
            m_page->load(url);
        }
    });
    m_loadWatch.start(4000);
}

// A ping sent at time t and unanswered at t+1200 ms makes this true; at t+800 ms it is still
// false.
bool TMainBrowser::unresponsive() const
{
    return !m_pingAnswered
        && QDateTime::currentMSecsSinceEpoch() - property("pingSent").toLongLong() > kUnresponsiveAfter;
}

void TMainBrowser::navigateTyped()
{
    const QString text = m_urlEdit->currentText().trimmed();
    if (text.isEmpty())
        return;
    const QUrl url = BrowserUrlPolicy::fromTyped(text);
    // The combo only gets the text when the history accepted it as a new entry; the list is then
    // trimmed like in openPage.
    if (BrowserHistory::add(m_history, text)) {
        m_urlEdit->insertItem(0, text);
        while (m_urlEdit->count() > BrowserHistory::kMaxEntries)
            m_urlEdit->removeItem(m_urlEdit->count() - 1);
        m_urlEdit->setEditText(text);
    }
    load(url);
}

void TMainBrowser::bringToFront()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void TMainBrowser::closeWindow()
{
    if (m_page)
        m_page->releaseDialogs();
    close();
}

void TMainBrowser::setProjectData(const TBrowserProjectData &data) { m_data = data; }

// The first field is all URLs joined by newlines, replacing the first entry of toFields, which
// mid(1) skips. The other byte fields go through Cp1252::toUnicode, and the full name and phone
// come last.
QStringList TMainBrowser::projectFields() const
{
    QStringList out { m_data.urls.join(QLatin1Char('\n')) };
    for (const QByteArray &field : m_data.toFields().mid(1))
        out << Cp1252::toUnicode(field);
    return out << m_data.fullName << m_data.fullPhone;
}

void TMainBrowser::refreshCommandStates()
{
    const bool complete = !m_loading;
    // A page with an empty URL, or one that crashed, disables printing and reloading; Fill,
    // Source, Submit-String and Entry OK additionally wait for the load to end.
    const bool hasPage = m_page && !m_page->url().isEmpty() && !m_crashed;
    action("Drucken1")->setEnabled(complete && hasPage);
    action("RefreshBtn")->setEnabled(hasPage);
    action("StopBtn")->setEnabled(m_loading);
    for (const char *name : { "FillBtn", "ShowSourceBtn", "SubmitStrBtn", "EntryOKBtn" })
        action(name)->setEnabled(complete && !m_crashed);
    // Back and Forward follow the page's own history and keep their state while there is no page.
    if (m_page) {
        action("BackBtn")->setEnabled(m_page->history()->canGoBack());
        action("NextBtn")->setEnabled(m_page->history()->canGoForward());
    }
}

// For example, "Kontakt" becomes "Kontakt - Velmara Browser".
void TMainBrowser::setCaption(const QString &title) { setWindowTitle(title + QStringLiteral(" - ") + kCaption); }

void TMainBrowser::loadStarted()
{
    m_loading = true;
    m_infoPanel->setText(kLoading);
    refreshCommandStates();
}

void TMainBrowser::loadFinished(bool ok)
{
    m_loading = false;
    // A new document: a call sent to the one before may never be answered.
    m_pingAnswered = true;
    ++m_pingSerial;
    const QUrl url = m_page->url();
    // about:blank is never written into the address box, so the typed text stays.
    if (!url.isEmpty() && url.toString() != QLatin1String("about:blank"))
        m_urlEdit->setEditText(url.toString());
    m_infoPanel->setText(ok ? QStringLiteral("Seite geladen.") : QStringLiteral("Die Seite wurde nicht vollständig geladen."));
    refreshCommandStates();
    queryTitle();
    // The automatic fill runs only after a successful load and never while the submit-string mode
    // is on.
    if (ok && !m_showSubmitString)
        FillHook::fillPage(this, false);
    // Emitted last, so receivers see the updated flags and command states.
    Q_EMIT loadEnded(ok);
}

void TMainBrowser::queryTitle()
{
    QPointer<TMainBrowser> self(this);
    m_page->runJavaScript(QStringLiteral("document.title"), [self](const QVariant &title) {
        if (self && title.isValid())
            self->setCaption(title.toString());
    });
}

void TMainBrowser::queryFocusedField()
{
    // No query is sent while the window is hidden, without a page, or during a load.
    if (!isVisible() || !m_page || m_loading)
        return;
    QPointer<TMainBrowser> self(this);
    m_page->runJavaScript(QString::fromLatin1(kFocusedFieldScript), [self](const QVariant &v) {
        if (!self)
            return;
        const QVariantMap field = v.toMap();
        if (field.isEmpty()) {
            self->m_status1->clear();
            return;
        }
        const QString name = field.value(QStringLiteral("name")).toString();
        const QVariant max = field.value(QStringLiteral("max"));
        // Fields without a limit report a negative maximum length.
        if (max.isValid() && !max.isNull() && max.toInt() >= 1)
            self->m_status1->setText(QStringLiteral("%1 (%2)").arg(name).arg(max.toInt()));
        else
            self->m_status1->setText(name);
    });
}

void TMainBrowser::showSource()
{
    // The title is built now, before the asynchronous toHtml answers.
    const QString title = QStringLiteral("Quelltext: %1").arg(m_page->url().toDisplayString());
    QPointer<TMainBrowser> self(this);
    m_page->toHtml([self, title](const QString &html) {
        if (!self)
            return;
        // The source window is a child of the browser and deletes itself on close.
        auto *view = new QPlainTextEdit(self);
        view->setWindowFlag(Qt::Window);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setObjectName(QStringLiteral("SourceWindow"));
        view->setReadOnly(true);
        view->setPlainText(html);
        view->setWindowTitle(title);
        view->resize(800, 600);
        view->show();
    });
}

void TMainBrowser::printPage()
{
    // The printer lives on the heap because printing ends asynchronously; it is deleted on cancel
    // or in the finish handler.
    auto *printer = new QPrinter;
    QPrintDialog dialog(printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    connect(m_view, &QWebEngineView::printFinished, this, [printer](bool ok) {
        if (!ok)
            WMsgBox(QStringLiteral("Die Seite konnte nicht gedruckt werden."), QString(), mkError, mbOK);
        delete printer;
    }, Qt::SingleShotConnection);
    m_view->print(printer);
}

void TMainBrowser::openInternetOptions()
{
    // The desktop's network settings, where one of the known tools is installed.
    const QList<QStringList> tools { { QStringLiteral("nm-connection-editor") },
        { QStringLiteral("gnome-control-center"), QStringLiteral("network") },
        { QStringLiteral("systemsettings"), QStringLiteral("kcm_networkmanagement") } };
    // The tools are tried in order, and the first one found and started wins; an error box appears
    // only if none of them starts.
    for (const QStringList &tool : tools) {
        const QString program = QStandardPaths::findExecutable(tool.first());
        if (!program.isEmpty() && QProcess::startDetached(program, tool.mid(1)))
            return;
    }
    WMsgBox(QStringLiteral("Fehler beim Öffnen des Konfigurationsdialogs!"), QString(), mkError, mbOK);
}

void TMainBrowser::toggleNewWindows(bool on)
{
    TTheIniFile ini = optionsIni(QStringLiteral("OPTIONS"));
    // Writes "1" or "0", the two values the constructor checks.
    ini.WriteString(QStringLiteral("OpenNewWindows"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMainBrowser::restorePlacement()
{
    TTheIniFile ini = optionsIni(kPlacementSection);
    // INT_MIN marks a missing key, because negative positions are valid on a monitor left of the
    // primary one.
    const int left = ini.ReadInteger(QStringLiteral("Left"), INT_MIN);
    const int top = ini.ReadInteger(QStringLiteral("Top"), INT_MIN);
    const int width = ini.ReadInteger(QStringLiteral("Width"), -1);
    const int height = ini.ReadInteger(QStringLiteral("Height"), -1);
    if (left == INT_MIN || top == INT_MIN || width < 1 || height < 1)
        return;
    const int monitor = ini.ReadInteger(QStringLiteral("Monitor"), 0);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Index 0 and any index past the current screens fall back to the primary screen.
    QScreen *screen = monitor > 0 && monitor < screens.size() ? screens[monitor] : QGuiApplication::primaryScreen();
    QRect rect(left, top, width, height);
    // A placement off every screen (a monitor that is gone) opens on the chosen one.
    if (screen && !screen->availableGeometry().intersects(rect))
        rect.moveCenter(screen->availableGeometry().center());
    setGeometry(rect);
    m_placementKnown = true;
    // 3 is the value savePlacement writes for a maximized window.
    if (ini.ReadInteger(QStringLiteral("ShowCmd"), 1) == 3)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainBrowser::savePlacement()
{
    // A minimized window keeps the placement saved before.
    if (isMinimized())
        return;
    TTheIniFile ini = optionsIni(kPlacementSection);
    // normalGeometry keeps the restored size of a maximized window rather than its full-screen
    // rectangle.
    const QRect rect = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger(QStringLiteral("Left"), rect.left());
    ini.WriteInteger(QStringLiteral("Top"), rect.top());
    ini.WriteInteger(QStringLiteral("Width"), rect.width());
    ini.WriteInteger(QStringLiteral("Height"), rect.height());
    ini.WriteInteger(QStringLiteral("ShowCmd"), isMaximized() ? 3 : 1);
    // A screen not in the list (index -1) is stored as 0.
    ini.WriteInteger(QStringLiteral("Monitor"), std::max(0, int(QGuiApplication::screens().indexOf(screen()))));
}

void TMainBrowser::saveSettings()
{
    BrowserHistory::save(iniPath(), m_history);
    // The history is saved every time, but the placement only while the window is shown.
    if (isVisible())
        savePlacement();
}

void TMainBrowser::closeEvent(QCloseEvent *event)
{
    if (m_page)
        m_page->releaseDialogs();
    m_infoWnd->hide();
    QMainWindow::closeEvent(event);
}

void TMainBrowser::showEvent(QShowEvent *event)
{
    // The Submit-String button follows m_showSubmitString at each show.
    action("SubmitStrBtn")->setVisible(m_showSubmitString);
    refreshCommandStates();
    QMainWindow::showEvent(event);
    m_focusTimer.start();
}

void TMainBrowser::hideEvent(QHideEvent *event)
{
    m_focusTimer.stop();
    // Spontaneous hides, which come from the window system, leave the placement untouched.
    if (!event->spontaneous())
        savePlacement();
    QMainWindow::hideEvent(event);
}
