/*
 * Builds and runs the main window. It creates the commands, menus, toolbar, status panels, tray
 * icon, the docked folder window, the engine database, the meta-tag catalogue and the scheduler,
 * then manages one open project at a time. Opening, creating, saving and closing go through
 * TProject and the folder window's tree. Each open project gets a project window that becomes the
 * central widget and reports changes by signals, which recompute the command states. A one-second
 * clock keeps the time panel and the visibility settings in step. destroyObjects tears everything
 * down once, from closing or from the destructor.
 */
#include "shell/gui/MainUnit.h"

#include "common/DateTimeUtils.h"
#include "common/Diagnostics.h"
#include "common/TypeDef.h"
#include "common/WMsgBox.h"
#include "common/gui/StyleDataModuleUnit.h"
#include "common/gui/StyleIcons.h"
#include "engines/Engines.h"
#include "metatags/MetaTagsClassUnit.h"
#include "shell/gui/CommandAction.h"
#include "shell/gui/EditFilesUnit.h"
#include "engines/ProjectEngineState.h"
#include "linkcheck/gui/LinkCheckerDlgUnit.h"
#include "metatags/gui/SZMainUnit.h"
#include "metatags/gui/SourceCodeWndUnit.h"
#include "metatags/MetaEditModel.h"
#include "metatags/gui/MetaEditPage.h"
#include "metatags/gui/MetaTagsDlg.h"
#include "projects/ProjectClass.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "services/IndexNowSubmitter.h"
#include "common/HelpTopics.h"
#include "common/RegistrySettingsUnit.h"
#include "common/gui/DialogSupport.h"
#include "common/gui/GuiResources.h"
#include "common/gui/HelpWindow.h"
#include "common/gui/ToolBarFit.h"
#include "common/gui/WebBrowser.h"
#include "shell/gui/RePosApp.h"
#include "shell/gui/StartWindow.h"
#include "shell/gui/WelcomeDlg.h"
#include "shell/gui/WelcomeWnd.h"
#include "projects/gui/NewProjectUnit.h"
#include "services/gui/FTPBrowserDlgUnit.h"
#include "engines/gui/ProfilesDlg.h"
#include "shell/gui/ReportSettingsDlg.h"
#include "engines/gui/SubmitResultPage.h"
#include "shell/gui/InternetOptionsDlg.h"
#include "shell/gui/ProgramOptionsDlg.h"
#include "projects/ProjectFileLock.h"
#include "scheduler/SchedulerClassUnit.h"
#include "scheduler/gui/SchedulerFormUnit.h"
#include "shell/gui/MainBrowserHost.h"
#include "shell/gui/MainSchedulerHost.h"
#include "shell/gui/MainServiceCommands.h"
#include "browser/gui/HandMadeFormUnit.h"

#include <QActionGroup>
#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QWindowStateChangeEvent>

namespace {

// Shown in the first status panel whenever SetStatusText receives an empty text.
const QString kReady = QStringLiteral("Bereit.");

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/gui/velmara.png"));
}

// "&1 caption" … "&9 caption", then "&A caption" …: a key for every entry of a list menu.
QString numberedCaption(int index, const QString &caption)
{
    // Index 0 gets key 1, index 8 gets key 9 and index 9 gets key A. The 35 keys run out at index
    // 35, and from there the caption has no accelerator.
    static const QString keys = QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString text = caption;
    // Ampersands in a caption are doubled, so a name such as A&B shows literally instead of making
    // B an accelerator.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return index < keys.size() ? QStringLiteral("&%1 %2").arg(keys.at(index)).arg(text) : text;
}

} // namespace

// Used by the web-site command, by the about box, and by the link checker as its start address
// when no project URL is known.
QString TMain::productWebSite()
{
    return QStringLiteral("https://www.velmara.de/");
}

// The interface is built first, then the splash shows while the data objects load. If the engine
// database fails to load, m_loadFailed is set and construction stops early. The scheduler, meta
// tags, folder window, tray icon and browser host are then never made, and destroyObjects later
// does nothing.
TMain::TMain(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
{
    GuiResources::init();
    setObjectName(QStringLiteral("Main"));
    // Caption, then the commands with the product name in them.
    setWindowTitle(QLatin1String(kProductName));
    QApplication::setApplicationDisplayName(QString());
    setWindowIcon(programIcon());
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    // The project window fills the client area while a project is open.
    auto *clientArea = new QWidget(this);
    clientArea->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(clientArea);
    resize(1024, 720);

    // The splash shows while the objects are made.
    m_splash = new TStartWindow();
    m_splash->show();
    // Lets the splash paint before the slow loading below starts.
    QCoreApplication::processEvents();

    Diagnostics::setEnabled(Diagnostics::requestedBy(arguments));

    // Both file questions are kept as callables that OpenProject and SaveProject call. An empty
    // returned string means the dialog was cancelled, and the callers treat it as abort.
    askOpenFileName = [this](const QString &start) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Projekt öffnen"), start,
                                            QStringLiteral("Velmara Projekte (*.vlp)"));
    };
    askSaveFileName = [this](const QString &start) {
        QFileDialog dialog(this, QStringLiteral("Projekt speichern unter"), start,
                           QStringLiteral("Velmara Projekte (*.vlp)"));
        // In save mode with a default suffix, a name typed without an extension gets .vlp added.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("vlp"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };

    m_placement = new TRePosApp(this);
    m_placement->setInifileName(QStringLiteral("Software\\Velmara\\1.0"));

    Project = std::make_unique<TProject>();
    // The project loader signals busy through this hook. Each true pushes and each false pops the
    // wait cursor, so the loader must pair them.
    Project->OnBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    Settings = std::make_unique<TRegistrySettings>();

    Engines = std::make_unique<TEnginesClass>();
    Engines->BulkSubmitter = std::make_shared<TIndexNowSubmitter>();
    if (!Engines->LoadDatabase(TEnginesClass::DatabasePath())) {
        m_loadFailed = true;
        if (m_splash)
            m_splash->close();
        return;
    }

    MetaTags = std::make_unique<TMetaTagsClass>();
    // Must follow Settings and the status bar: it appends the fourth status panel and builds the
    // scheduler with its host.
    createScheduler();
    // The project dialog browses FTP servers with the browser of the services.
    TNewProjectDlg::setFtpFolderBrowser(&TFTPBrowserDlg::execute);

    // The folder window lives from start to end, docked left and hidden.
    m_folderWindow = new TProjectFilesForm(this, Settings.get());
    connect(m_folderWindow, &TProjectFilesForm::lockRequested, this, &TMain::LockUserInterface);
    connect(m_folderWindow, &TProjectFilesForm::statusTextRequested, this, &TMain::SetStatusText);
    m_folderWindow->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    m_folderWindow->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, m_folderWindow);
    m_folderWindow->hide();

    SetStatusText(QString());
    // Panel 1 carries the change marker and panel 2 the clock. Both start empty.
    statusPanel(1)->clear();
    statusPanel(2)->clear();

    createTrayIcon();
    connect(&m_clock, &QTimer::timeout, this, &TMain::clockTick);
    // The browser host gets mnuAbout, so the browser's info button runs the same about box.
    // newProjectWindow attaches each new project window to it.
    m_browserHost = new TMainBrowserHost(mnuAbout, this);
}

TMain::~TMain()
{
    // destroyObjects returns at once if closeEvent already ran it or if loading failed.
    destroyObjects();
    delete m_splash;
}

void TMain::createActions()
{
    const QString product = QLatin1String(kProductName);
    // Every action is parented to the window. applyCommandRules relies on that, because it reaches
    // all commands through findChildren.
    const auto make = [this](const QString &text, const char *name, bool enabled = true) {
        auto *a = new TCommandAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        return a;
    };
    // Commands whose windows come with their own units start disabled; each
    // unit enables and connects its command when it is built in.
    mnuNewProject = make(QStringLiteral("&Neues Projekt..."), "mnuNewProject");
    mnuOpenProject = make(QStringLiteral("Projekt ö&ffnen..."), "mnuOpenProject");
    mnuSaveProject = make(QStringLiteral("Projekt &speichern"), "mnuSaveProject", false);
    mnuSaveProjectAs = make(QStringLiteral("Projekt speichern &unter..."), "mnuSaveProjectAs", false);
    mnuCloseProject = make(QStringLiteral("Projekt sch&ließen"), "mnuCloseProject", false);
    mnuSaveHtmlFiles = make(QStringLiteral("&Geänderte HTML-Dateien speichern"), "mnuSaveHtmlFiles", false);
    mnuExit = make(QStringLiteral("&Beenden"), "mnuExit");
    mnuConfigureMetaTags = make(QStringLiteral("&META-Tags konfigurieren..."), "mnuConfigureMetaTags");
    mnuProjectSettings = make(QStringLiteral("&Projekteinstellungen..."), "mnuProjectSettings");
    mnuShowToolbar = make(QStringLiteral("&Werkzeugleiste anzeigen"), "mnuShowToolbar");
    mnuShowToolbar->setCheckable(true);
    mnuShowToolbar->setChecked(true);
    mnuShowAllFolders = make(QStringLiteral("&Alle Ordner anzeigen/nicht anzeigen"), "mnuShowAllFolders", false);
    mnuFolderWindow = make(QStringLiteral("Webseiten&ordner"), "mnuFolderWindow", false);
    mnuFolderWindow->setCheckable(true);
    mnuStartSubmit = make(QStringLiteral("Automatische Eintragung &durchführen"), "mnuStartSubmit");
    mnuCancelSubmit = make(QStringLiteral("Automatische Eintragung a&bbrechen"), "mnuCancelSubmit", false);
    mnuShowReport = make(QStringLiteral("&Report der automatischen Eintragung anzeigen"), "mnuShowReport", false);
    mnuManualSubmit = make(QStringLiteral("&Manuelle Eintragshilfe"), "mnuManualSubmit");
    mnuVelnav = make(QStringLiteral("&Im Velmara-Browser öffnen"), "mnuVelnav");
    mnuScheduler = make(QStringLiteral("&Planer öffnen..."), "mnuScheduler", false);
    mnuOnlineUpdate = make(QStringLiteral("%1 &Online-Update...").arg(product), "mnuOnlineUpdate");
    mnuFetchMail = make(QStringLiteral("&E-Mail abholen..."), "mnuFetchMail");
    mnuFetchMail->setEnabled(false);
    mnuProgramOptions = make(QStringLiteral("&Programmeinstellungen..."), "mnuProgramOptions");
    mnuInternetOptions = make(QStringLiteral("&Interneteinstellungen..."), "mnuInternetOptions");
    mnuReportOptions = make(QStringLiteral("&Reporteinstellungen..."), "mnuReportOptions");
    // The style entries form an exclusive group. Picking one stores its index as ProgramStyle,
    // saves the settings and applies the style at once. Each lambda captures its own index i by
    // value.
    auto *styles = new QActionGroup(this);
    const QStringList names = StyleDataModule::styleNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction *a = make(numberedCaption(i, names.at(i)), "mnuStyle");
        // The shared name given by make is replaced by one carrying the index, for example
        // mnuStyle0, mnuStyle1.
        a->setObjectName(QStringLiteral("mnuStyle%1").arg(i));
        a->setCheckable(true);
        styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, i]() {
            Settings->ProgramSettings.ProgramStyle = i;
            saveProgramSettings();
            applyStyle(i);
        });
        mnuStyles.append(a);
    }
    mnuSourceCodeEditor = make(QStringLiteral("&HTML/XML/Script-Editor..."), "mnuSourceCodeEditor");
    mnuShrinker = make(QStringLiteral("&Sonderzeichen konvertieren und HTML Dateien komprimieren..."), "mnuShrinker");
    mnuLinkChecker = make(QStringLiteral("&Link-Checker..."), "mnuLinkChecker");
    mnuHelpContents = make(QStringLiteral("&Inhalt"), "mnuHelpContents");
    mnuShowAssistant = make(QStringLiteral("&Assistent zeigen..."), "mnuShowAssistant");
    mnuWebsite = make(QStringLiteral("%1 im &WWW").arg(product), "mnuWebsite");
    mnuAbout = make(QStringLiteral("In&fo..."), "mnuAbout");
    mnuCheckRecent = make(QStringLiteral("&Überprüfen"), "mnuCheckRecent");

    mnuNewProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuOpenProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSaveProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuCloseProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuHelpContents->setShortcut(QKeySequence(Qt::Key_F1));
    mnuStartSubmit->setShortcut(QKeySequence(Qt::Key_F5));
    // These commands make sense only with an open project. applyRule in applyCommandRules reads
    // this flag.
    for (QAction *a : { mnuSaveProject, mnuSaveProjectAs, mnuCloseProject, mnuSaveHtmlFiles, mnuConfigureMetaTags,
             mnuProjectSettings, mnuShowAllFolders, mnuFolderWindow, mnuStartSubmit, mnuCancelSubmit, mnuShowReport,
             mnuManualSubmit, mnuVelnav, mnuFetchMail })
        static_cast<TCommandAction *>(a)->setNeedsProject(true);
    // Why a command with a project is off now.
    const auto reason = [](QAction *a, const QString &text) { static_cast<TCommandAction *>(a)->setDisabledReason(text); };
    // Each reason text becomes the explanation shown when that command is disabled while a project
    // is open.
    reason(mnuSaveProject, QStringLiteral("Keine ungespeicherten Änderungen"));
    reason(mnuSaveHtmlFiles, QStringLiteral("Keine geänderten HTML-Dateien"));
    reason(mnuShowAllFolders, QStringLiteral("Erst den Webseitenordner anzeigen"));
    reason(mnuStartSubmit, QStringLiteral("Die Eintragung läuft"));
    reason(mnuCancelSubmit, QStringLiteral("Keine Eintragung läuft"));
    reason(mnuShowReport, QStringLiteral("Noch kein Report dieser Eintragung"));

    connect(mnuNewProject, &QAction::triggered, this, [this]() { NewProject(); });
    connect(mnuOpenProject, &QAction::triggered, this, [this]() { OpenProject(); });
    connect(mnuSaveProject, &QAction::triggered, this, [this]() { SaveProject(); });
    connect(mnuSaveProjectAs, &QAction::triggered, this, &TMain::SaveProjectAs);
    connect(mnuCloseProject, &QAction::triggered, this, &TMain::CloseProject);
    // Saving only the HTML files changes the change flags, so the command states are computed
    // again afterwards.
    connect(mnuSaveHtmlFiles, &QAction::triggered, this, [this]() {
        if (m_editor)
            m_editor->saveChangedHtmlFiles();
        UpdateCommandStates();
    });
    connect(mnuFolderWindow, &QAction::triggered, this, [this]() {
        // The action has flipped its tick already; the command decides from the tick it had.
        mnuFolderWindow->setChecked(!mnuFolderWindow->isChecked());
        ToggleFolderWindow(true);
    });
    connect(mnuShowAllFolders, &QAction::triggered, this, &TMain::ToggleAllFolders);
    // Each options dialog edits the shared settings object in place.
    connect(mnuProgramOptions, &QAction::triggered, this, [this]() { TProgramOptionsDlg::execute(this, *Settings); });
    connect(mnuInternetOptions, &QAction::triggered, this, [this]() { TInternetOptionsDlg::execute(this, *Settings); });
    // The report settings dialog gets the project name only when a project is open, otherwise an
    // empty name.
    connect(mnuReportOptions, &QAction::triggered, this, [this]() {
        TReportSettingsDlg::execute(this, *Settings,
                                    hasProject() ? fieldText(m_folderWindow->project()->ProjectName) : QString());
    });
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    // The project check guards against a trigger arriving while no project is open, since
    // project() would be dereferenced.
    connect(mnuFetchMail, &QAction::triggered, this, [this]() {
        if (hasProject())
            MainServiceCommands::fetchMail(this, *m_folderWindow->project(), *Settings);
    });
    connect(mnuShowToolbar, &QAction::triggered, this, [this](bool on) { m_toolBar->setVisible(on); });
    connect(mnuHelpContents, &QAction::triggered, this, [this]() {
        // F1 shows the help of the focused control where it has one.
        const int context = DialogSupport::helpContextOf(QApplication::focusWidget());
        // helpContextOf returns a negative value for a control without a topic, and then the
        // contents page opens instead.
        ShowHelp(context >= 0 ? context : HelpTopics::kContents);
    });
    connect(mnuShowAssistant, &QAction::triggered, this, &TMain::showStartAssistant);
    connect(mnuWebsite, &QAction::triggered, this, []() { WebBrowser::openWebPage(productWebSite()); });
    connect(mnuAbout, &QAction::triggered, this, &TMain::showAbout);
    connect(mnuCheckRecent, &QAction::triggered, this, &TMain::checkRecentFiles);
    connect(mnuOnlineUpdate, &QAction::triggered, this, &TMain::RunOnlineUpdate);

    // The tool windows of "Werkzeuge".
    connect(mnuSourceCodeEditor, &QAction::triggered, this, [this]() {
        // The editor window is a local modal dialog. If checkUsable refuses, nothing is shown and
        // no placement is touched.
        TSourceCodeWnd wnd(this);
        if (!wnd.checkUsable())
            return;
        // The placement helper is a child of the window, so it is destroyed with it. The position
        // is restored before exec and saved after it, under its own section.
        auto *place = new TRePosApp(&wnd);
        place->setInifileName(QStringLiteral("Software\\Velmara\\1.0"));
        place->setSectionName(QStringLiteral("SourccodeWindowPosition"));
        place->Restore(false);
        wnd.exec();
        place->Save(false);
    });
    connect(mnuShrinker, &QAction::triggered, this, [this]() {
        // The shrinker starts in the shown folder only for a local project. An FTP project, or no
        // project, gives an empty start folder.
        const bool local = hasProject() && !m_folderWindow->project()->isFtpFolder();
        TSZMain dlg(this, local ? m_folderWindow->shownFolder() : QString());
        auto *place = new TRePosApp(&dlg);
        // This tool keeps its placement in a separate ini file, and its Restore and Save calls
        // pass true where the other windows pass false.
        place->setInifileName(QStringLiteral("DizeraR.ini"));
        place->setSectionName(QStringLiteral("DizeraRWindowPosition"));
        place->Restore(true);
        dlg.exec();
        place->Save(true);
    });
    connect(mnuLinkChecker, &QAction::triggered, this, [this]() {
        // The checker starts from the project's first URL and its local web folder. With no
        // project, no URL or an FTP folder these stay empty, and the product site becomes the
        // start address.
        QString siteUrl;
        QString siteFolder;
        if (hasProject()) {
            const TProjectSettings *project = m_folderWindow->project();
            if (!project->URLs.isEmpty())
                siteUrl = fieldText(project->URLs.first().URL);
            if (!project->isFtpFolder())
                siteFolder = fieldText(project->WebFolder);
        }
        TLinkCheckerDlg dlg(this, siteUrl.isEmpty() ? productWebSite() : siteUrl, siteUrl, siteFolder);
        // A link found by the checker can be opened in the source editor at its line, with the
        // checker dialog as parent.
        connect(&dlg, &TLinkCheckerDlg::openInEditor, &dlg,
                [&dlg](const QString &path, int line) { TSourceCodeWnd::editFile(&dlg, path, line); });
        dlg.exec();
    });
}

void TMain::createMenus()
{
    // One action may sit in several places: mnuOnlineUpdate appears under Extras, under the help
    // menu and on the toolbar. Its single enabled state therefore governs all three.
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&Datei"));
    m_fileMenu->addAction(mnuNewProject);
    m_fileMenu->addAction(mnuOpenProject);
    // The recent-project submenu is filled only by rebuildRecentMenu and is rebuilt whenever the
    // list changes.
    m_recentMenu = m_fileMenu->addMenu(QStringLiteral("Projekt neu &öffnen"));
    m_recentMenu->setObjectName(QStringLiteral("mnuReopen"));
    m_fileMenu->addAction(mnuSaveProject);
    m_fileMenu->addAction(mnuSaveProjectAs);
    m_fileMenu->addAction(mnuCloseProject);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(mnuSaveHtmlFiles);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(mnuExit);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    edit->addAction(mnuConfigureMetaTags);
    edit->addAction(mnuProjectSettings);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    view->addAction(mnuShowToolbar);
    view->addAction(mnuShowAllFolders);
    view->addAction(mnuFolderWindow);

    QMenu *engines = menuBar()->addMenu(QStringLiteral("&Suchmaschinen"));
    engines->addAction(mnuStartSubmit);
    engines->addAction(mnuCancelSubmit);
    engines->addAction(mnuShowReport);
    engines->addSeparator();
    engines->addAction(mnuManualSubmit);
    engines->addAction(mnuVelnav);

    QMenu *extras = menuBar()->addMenu(QStringLiteral("&Extras"));
    extras->addAction(mnuScheduler);
    extras->addAction(mnuOnlineUpdate);
    extras->addAction(mnuFetchMail);

    QMenu *config = menuBar()->addMenu(QStringLiteral("&Konfiguration"));
    config->addAction(mnuProgramOptions);
    config->addAction(mnuInternetOptions);
    config->addAction(mnuReportOptions);
    QMenu *style = config->addMenu(QStringLiteral("S&tyle"));
    style->addActions(mnuStyles);

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Werkzeuge"));
    tools->addAction(mnuSourceCodeEditor);
    tools->addAction(mnuShrinker);
    tools->addAction(mnuLinkChecker);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&?"));
    help->addAction(mnuHelpContents);
    help->addAction(mnuShowAssistant);
    help->addAction(mnuOnlineUpdate);
    help->addAction(mnuWebsite);
    help->addSeparator();
    help->addAction(mnuAbout);

    // A disabled entry tells why on hovering.
    for (QMenu *menu : menuBar()->findChildren<QMenu *>())
        menu->setToolTipsVisible(true);

    // The recent list is still empty here. firstShow reads it from the settings and rebuilds the
    // menu again.
    rebuildRecentMenu();
}

void TMain::createToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Werkzeugleiste"));
    m_toolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_toolBar->setMovable(false);
    // Text beside the icons on a wide window, icons alone on a narrow one.
    const auto icon = [this](QAction *a, QStyle::StandardPixmap pixmap) { a->setIcon(StyleIcons::standard(pixmap, this)); };
    // The icons come from the current style, and the toolbar takes its actions from the menu
    // commands, so both stay in the same state.
    icon(mnuNewProject, QStyle::SP_FileIcon);
    icon(mnuOpenProject, QStyle::SP_DialogOpenButton);
    icon(mnuSaveProject, QStyle::SP_DialogSaveButton);
    icon(mnuCloseProject, QStyle::SP_DialogCloseButton);
    icon(mnuSaveHtmlFiles, QStyle::SP_DriveHDIcon);
    icon(mnuShowAllFolders, QStyle::SP_DirIcon);
    icon(mnuScheduler, QStyle::SP_FileDialogDetailedView);
    icon(mnuOnlineUpdate, QStyle::SP_BrowserReload);
    icon(mnuSourceCodeEditor, QStyle::SP_FileDialogContentsView);
    icon(mnuShrinker, QStyle::SP_ArrowDown);
    icon(mnuHelpContents, QStyle::SP_DialogHelpButton);
    // Short names beside the icons.
    mnuSaveHtmlFiles->setIconText(QStringLiteral("HTML speichern"));
    mnuShowAllFolders->setIconText(QStringLiteral("Alle Ordner"));
    mnuScheduler->setIconText(QStringLiteral("Planer"));
    mnuOnlineUpdate->setIconText(QStringLiteral("Online-Update"));
    mnuSourceCodeEditor->setIconText(QStringLiteral("Editor"));
    mnuShrinker->setIconText(QStringLiteral("Komprimieren"));
    mnuHelpContents->setIconText(QStringLiteral("Hilfe"));
    // The toolbar starts icon-only. ToolBarFit::follow takes over the button style from here on.
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBarFit::follow(m_toolBar);
    m_toolBar->addAction(mnuNewProject);
    m_toolBar->addAction(mnuOpenProject);
    m_toolBar->addAction(mnuSaveProject);
    m_toolBar->addAction(mnuCloseProject);
    m_toolBar->addAction(mnuSaveHtmlFiles);
    m_toolBar->addSeparator();
    m_toolBar->addAction(mnuShowAllFolders);
    m_toolBar->addAction(mnuScheduler);
    m_toolBar->addSeparator();
    m_toolBar->addAction(mnuOnlineUpdate);
    m_toolBar->addSeparator();
    m_toolBar->addAction(mnuSourceCodeEditor);
    m_toolBar->addAction(mnuShrinker);
    m_toolBar->addSeparator();
    m_toolBar->addAction(mnuHelpContents);
}

void TMain::createStatusBar()
{
    // Three panels are made here: 0 holds the status text and stretches with the bar, 1 the change
    // marker, 2 the clock. createScheduler later appends panel 3.
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels.append(panel);
    }
    m_statusPanels[0]->setMinimumWidth(200);
    // An ignored horizontal size policy keeps a long text from widening the bar. SetStatusText
    // elides the text instead.
    m_statusPanels[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_statusPanels[1]->setAlignment(Qt::AlignCenter);
    m_statusPanels[1]->setMinimumWidth(50);
    statusBar()->addWidget(m_statusPanels[0], 1);
    statusBar()->addPermanentWidget(m_statusPanels[1]);
    statusBar()->addPermanentWidget(m_statusPanels[2]);
    statusBar()->setSizeGripEnabled(true);
}

QLabel *TMain::statusPanel(int index) const
{
    // QList::value returns null for an index out of range, so a panel that does not exist yields
    // null.
    return m_statusPanels.value(index);
}

void TMain::createTrayIcon()
{
    // Without a notification area no icon is made and m_tray stays null. changeEvent then leaves a
    // minimized window on the task bar.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(programIcon(), this);
    m_tray->setToolTip(QStringLiteral("Velmara aktiv"));
    auto *menu = new QMenu(this);
    QAction *show = menu->addAction(QStringLiteral("Anzeigen"));
    menu->addAction(QStringLiteral("Beenden"), this, &QWidget::close);
    // The show entry is enabled only while the window is minimized or hidden.
    connect(menu, &QMenu::aboutToShow, this, [this, show]() { show->setEnabled(isMinimized() || !isVisible()); });
    connect(show, &QAction::triggered, this, &TMain::restoreFromTray);
    // A single or double click on the icon brings the window back, the same as the show entry.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });
    m_tray->setContextMenu(menu);
    m_tray->show();
}

void TMain::SetStatusText(const QString &text)
{
    QLabel *panel = statusPanel(0);
    const QString shown = text.isEmpty() ? kReady : text;
    panel->setToolTip(shown);
    // The text is cut to the panel width less 8 pixels, but to no less than 200. For example, a
    // panel 150 wide still allows 200, while the tooltip keeps the full text.
    panel->setText(panel->fontMetrics().elidedText(shown, Qt::ElideRight, qMax(panel->width() - 8, 200)));
    // Only non-input events are processed, so the text paints during long operations that call
    // this between steps, without taking clicks.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMain::UpdateClock()
{
    // Called at each show and on every clock tick.
    statusPanel(2)->setText(DateTimeUtils::formatDateTime(QStringLiteral("dddddd tt "), DateTimeUtils::now()));
}

void TMain::UpdateCommandStates()
{
    // The save command follows the project window's change flags and is enabled when the project
    // or any HTML file changed. The marker in panel 1 mirrors it.
    if (m_editor) {
        const bool html = m_editor->htmlChanged();
        mnuSaveHtmlFiles->setEnabled(html);
        mnuSaveProject->setEnabled(m_editor->projectChanged() || html);
        statusPanel(1)->setText(mnuSaveProject->isEnabled() ? QStringLiteral("ÄND") : QString());
    } else {
        // Without a project window no project is changed: the marker stays empty.
        statusPanel(1)->clear();
    }
    updateWindowTitle();
    applyCommandRules();
}

void TMain::updateWindowTitle()
{
    // The task bar and the window list name the open project and its change.
    QString title = QLatin1String(kProductName);
    // The title carries the project name and a star while the save command is on. For example, a
    // changed project named Shop gives the product name, a dash, Shop and " *".
    if (m_editor && hasProject()) {
        const QString name = fieldText(m_folderWindow->project()->ProjectName);
        if (!name.isEmpty())
            title += QStringLiteral(" – ") + name;
        if (mnuSaveProject->isEnabled())
            title += QStringLiteral(" *");
    }
    setWindowTitle(title);
}

void TMain::applyCommandRules()
{
    // A project counts as open when the folder window holds one or the central widget is a project
    // window.
    auto *form = qobject_cast<TEditFilesForm *>(centralWidget());
    const bool project = hasProject() || form;
    // The browser commands go through the project window to whoever opens the browser.
    const bool browser = !form || form->browserConnected();
    for (TCommandAction *a : findChildren<TCommandAction *>()) {
        const bool viaBrowser = a == mnuManualSubmit || a == mnuVelnav;
        // A command without a handler stays off whatever the project state.
        a->applyRule(project, a->hasHandler() && (!viaBrowser || browser));
    }
}

void TMain::EnableProjectCommands(bool enabled)
{
    mnuSaveProject->setEnabled(enabled);
    mnuSaveProjectAs->setEnabled(enabled);
    mnuCloseProject->setEnabled(enabled);
    mnuFetchMail->setEnabled(enabled);
    mnuFolderWindow->setEnabled(enabled);
    // With a project window, the all-folders command follows the folder tree's enabled state,
    // otherwise the argument. In both cases it also needs the folder window to be ticked.
    const bool treeEnabled = m_editor ? m_folderWindow->treeEnabled() : enabled;
    mnuShowAllFolders->setEnabled(mnuFolderWindow->isChecked() && treeEnabled);
    // HTML saving is on only when enabling, with a project window, and with an HTML change
    // pending.
    mnuSaveHtmlFiles->setEnabled(m_editor && enabled && m_editor->htmlChanged());
    applyCommandRules();
}

bool TMain::hasProject() const
{
    // True only while the folder window holds a project record. Before the folder window exists
    // this is false.
    return m_folderWindow && m_folderWindow->project();
}

void TMain::LockUserInterface(bool locked)
{
    // Unlocking sets every top-level menu and the toolbar enabled regardless of their earlier
    // states. lockForRun, by contrast, restores the previous states.
    m_toolBar->setEnabled(!locked);
    if (hasProject()) {
        if (m_editor)
            m_editor->setEnabled(!locked);
        m_folderWindow->setEnabled(!locked);
    }
    for (QAction *menu : menuBar()->actions())
        menu->setEnabled(!locked);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMain::AddToRecentFiles(const QString &path)
{
    // An empty path, such as an unsaved project, and a path already listed are skipped, so each
    // file appears once.
    if (path.isEmpty() || m_recent.GetItemIndexByFileName(path) >= 0)
        return;
    m_recent.Add(TMRUList::captionFor(path), path);
    rebuildRecentMenu();
}

void TMain::rebuildRecentMenu()
{
    // The menu is rebuilt from scratch: the check command, a separator, then one numbered entry
    // per file. With no entries the whole submenu is disabled.
    m_recentMenu->clear();
    m_recentMenu->addAction(mnuCheckRecent);
    m_recentMenu->addSeparator();
    int index = 0;
    for (const TMenuEntry &entry : m_recent.entries()) {
        QAction *a = m_recentMenu->addAction(numberedCaption(index++, entry.Caption));
        a->setData(entry.FileName);
        a->setToolTip(entry.FileName);
        // The file name is copied into the lambda because entry lives only for this loop pass.
        const QString path = entry.FileName;
        connect(a, &QAction::triggered, this, [this, path]() { openRecentEntry(path); });
    }
    m_recentMenu->setEnabled(m_recent.count() > 0);
}

void TMain::checkRecentFiles()
{
    // Any positive count of removed entries gives the message that some were deleted. Zero
    // confirms that all entries are fine.
    const int removed = m_recent.RemoveMissing();
    rebuildRecentMenu();
    WMsgBox(removed > 0 ? QStringLiteral("Einige Dateien wurden gelöscht.")
                        : QStringLiteral("Alle Dateiangaben sind in Ordnung."),
            QStringLiteral("Velmara"), mkInformation, mbOK);
}

void TMain::ShowHelp(int context)
{
    HelpWindow::showTopic(context);
}

void TMain::saveProgramSettings()
{
    Settings->SaveProgramSettings();
}

void TMain::applyStyle(int style)
{
    // An index outside the list still applies the style, but then no menu entry is ticked.
    StyleDataModule::apply(style, Settings->ProgramSettings.MenuFont);
    if (style >= 0 && style < mnuStyles.size())
        mnuStyles.at(style)->setChecked(true);
}

void TMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs on every show, including a return from the tray. Only the first show runs firstShow.
    const bool first = m_firstShow;
    if (first)
        firstShow();
    // Once shutdown has begun, for example by a declined welcome, nothing further is started.
    if (m_destroying)
        return;
    m_toolBar->setVisible(Settings->ProgramSettings.ShowToolbar);
    applyCommandRules();
    UpdateClock();
    // The clock ticks every second from the first show on and is stopped only by closing.
    m_clock.start(1000);
    // The first show asks after its notice; later shows ask once the window is up.
    if (!first)
        queueUpdateQuestion();
}

void TMain::queueUpdateQuestion()
{
    // Several shows before the question runs queue it only once, because askForOnlineUpdate clears
    // the flag when it runs.
    if (!m_updateQuestionPending) {
        m_updateQuestionPending = true;
        QTimer::singleShot(0, this, &TMain::askForOnlineUpdate);
    }
}

void TMain::firstShow()
{
    // Cleared first, so this runs once. destroyObjects also reads the flag to decide whether a
    // window placement exists to save.
    m_firstShow = false;
    applyStyle(Settings->ProgramSettings.ProgramStyle);
    // The recent list, the style and the window placement need the settings loaded in the
    // constructor, so they are applied only at the first show.
    m_recent.ReadFromRegistry(*Settings);
    rebuildRecentMenu();
    m_placement->Restore(false);
    // The scheduler starts ticking only now, with the window up, if the settings enable it.
    Scheduler->SetActive(Settings->ProgramSettings.SchedulerEnabled);
    if (m_splash)
        m_splash->closeWhenReady();
    delete m_splash;
    // The notice comes once the window has painted behind it.
    QTimer::singleShot(0, this, &TMain::firstShowNotice);
}

void TMain::firstShowNotice()
{
    if (m_destroying)
        return;
    // The welcome dialog shows until it has been accepted once. Acceptance clears FirstHelp and
    // saves the settings.
    if (Settings->ProgramSettings.FirstHelp) {
        TWelcomeDlg welcome(this);
        if (welcome.exec() != QDialog::Accepted) {
            // Declining ends the program through the normal closing path.
            m_destroying = true;
            close();
            return;
        }
        Settings->ProgramSettings.FirstHelp = false;
        saveProgramSettings();
    }
    // The assistant opens 100 ms later when its setting asks for it, and the update question is
    // queued after that.
    if (Settings->ProgramSettings.FirstAssistentVisible)
        QTimer::singleShot(100, this, &TMain::showStartAssistant);
    m_toolBar->setVisible(Settings->ProgramSettings.ShowToolbar);
    queueUpdateQuestion();
}

void TMain::askForOnlineUpdate()
{
    // Cleared before any return, so a later show can queue the question again.
    m_updateQuestionPending = false;
    if (m_destroying)
        return;
    const TDateTime now = DateTimeUtils::now();
    // The question comes only when more than 30 days have passed since LastUpdate. A gap of 31
    // days asks, a gap of 30 does not.
    if (DateTimeUtils::daysBetween(now, Settings->ProgramSettings.LastUpdate) <= 30)
        return;
    const int answer = WMsgBox(QStringLiteral("Die letzte Ausführung des Online-Updates liegt mehr als 30 Tage zurück.")
                                   + QStringLiteral("\r\r")
                                   + QStringLiteral("Möchten Sie jetzt nachschauen ob neue Updates verfügbar sind?"),
                               QStringLiteral("Velmara"), mkConfirmation, mbYesNo);
    // Yes runs the update command only if it is enabled and leaves LastUpdate untouched here. No
    // stores today, so the question returns only after another 30 days.
    if (answer == mrYes) {
        if (mnuOnlineUpdate->isEnabled())
            mnuOnlineUpdate->trigger();
    } else {
        Settings->ProgramSettings.LastUpdate = now;
        saveProgramSettings();
    }
}

void TMain::showStartAssistant()
{
    // m_assistant guards re-entry: while the assistant runs modally, a second call returns at
    // once.
    if (m_assistant)
        return;
    const bool before = Settings->ProgramSettings.FirstAssistentVisible;
    TWelcomeWnd assistant({mnuNewProject, mnuOpenProject, mnuProgramOptions, mnuInternetOptions,
                           mnuReportOptions, mnuOnlineUpdate},
                          before, this);
    m_assistant = &assistant;
    assistant.exec();
    m_assistant = nullptr;
    // The show-at-start choice is written back only when the user changed it.
    if (assistant.showAtStart() != before) {
        Settings->ProgramSettings.FirstAssistentVisible = assistant.showAtStart();
        saveProgramSettings();
    }
}

void TMain::clockTick()
{
    if (m_destroying)
        return;
    UpdateClock();
    const bool toolbarVisible = m_toolBar->isVisible();
    // The toolbar's real visibility drives the tick on its command, because the toolbar can also
    // be hidden outside that command.
    mnuShowToolbar->setChecked(toolbarVisible);
    // A hidden (minimized to tray) window reports its toolbar hidden too: only a shown window counts.
    if (isVisible() && toolbarVisible != Settings->ProgramSettings.ShowToolbar) {
        Settings->ProgramSettings.ShowToolbar = toolbarVisible;
        saveProgramSettings();
    }
    // The folder window can be closed by its own button, so each tick copies its visibility into
    // the command tick, the all-folders state and the saved ShowFolderList.
    if (hasProject() && isVisible()) {
        // The folder window's own close button hides it: the tick and the setting follow.
        const bool shown = m_folderWindow->isVisible();
        mnuFolderWindow->setChecked(shown);
        mnuShowAllFolders->setEnabled(m_folderWindow->treeEnabled() && shown);
        if (shown != Settings->ProgramSettings.ShowFolderList) {
            Settings->ProgramSettings.ShowFolderList = shown;
            saveProgramSettings();
        }
    }
}

void TMain::restoreFromTray()
{
    show();
    // Only the minimized bit is cleared and active is added, so a maximized window comes back
    // maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void TMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only when a tray icon exists does minimizing hide the window. The hide is queued after the
    // state change has been handled, and the tray icon or its menu brings the window back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray) {
        // With a notification area the program lives on as its icon.
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

void TMain::closeEvent(QCloseEvent *event)
{
    // A disabled "Datei" menu means a long operation runs: no closing now.
    // Nor while a scheduled run goes on.
    if (!m_fileMenu->menuAction()->isEnabled() || (Scheduler && Scheduler->ticking())) {
        event->ignore();
        return;
    }
    // The question offers Cancel. Cancel, or a save that fails, keeps the window open.
    if (hasProject() && m_editor && (m_editor->projectChanged() || m_editor->htmlChanged())) {
        if (!askToSaveChanges(true)) {
            event->ignore();
            return;
        }
    }
    // Teardown happens only after every refusal has had its chance. closed is emitted last, once
    // the objects are gone.
    m_clock.stop();
    event->accept();
    destroyObjects();
    Q_EMIT closed();
}

void TMain::destroyObjects()
{
    // Runs once: m_destroyed blocks a second call from the destructor. After a failed load nothing
    // was built, so there is nothing to tear down.
    if (m_destroyed || m_loadFailed)
        return;
    m_destroyed = true;
    // m_destroying makes the queued timers and the clock ticks return without doing anything from
    // here on.
    m_destroying = true;
    Scheduler->SetActive(false);
    HelpWindow::closeAll();
    if (m_tray)
        m_tray->hide();
    m_clock.stop();
    if (hasProject()) {
        // The open project's file joins the recent list before the list is written below.
        AddToRecentFiles(m_folderWindow->project()->projectFilePath());
        if (m_editor) {
            // Change marks are dropped before the project window is deleted, as on every other
            // path that deletes it.
            m_editor->dropChangeMarks();
            delete m_editor;
        }
    }
    // The placement is saved only if firstShow ran and restored it.
    if (!m_firstShow)
        m_placement->Save(false);
    // The list is written to the settings and then emptied.
    m_recent.WriteToRegistry(*Settings);
    m_recent.RemoveAll();
    if (m_folderWindow && m_folderWindow->project())
        Project->CloseProject(m_folderWindow->tree());
    m_projectLock.reset();
    m_entryToolbar.reset();
    Scheduler.reset();
}

// The compiler's "Dec 16 2026" as a German date: "16. Dezember 2026".
QString TMain::buildDateText()
{
    // __DATE__ pads single-digit days with a space, as in "Dec  6 2026". simplified turns that
    // into "Dec 6 2026" so the pattern MMM d yyyy parses it, and the C locale supplies the English
    // month names.
    const QString text = QString::fromLatin1(__DATE__).simplified();
    const QDate date = QLocale::c().toDate(text, QStringLiteral("MMM d yyyy"));
    // If parsing fails, the raw compiler text is shown instead of the German date.
    return date.isValid() ? QLocale(QLocale::German, QLocale::Germany).toString(date, QStringLiteral("d. MMMM yyyy"))
                          : text;
}

void TMain::showAbout()
{
    // The text is rich text with clickable links. An empty host name shows as n/a.
    const QString text = QStringLiteral(
        "<p><b>%1</b><br>Version %2<br>vom %3</p>"
        "<p><a href=\"%4\">%4</a><br><a href=\"mailto:support@velmara.de\">support@velmara.de</a></p>"
        "<p>System: %5 %6<br>Kernel: %7<br>Computer: %8<br>Qt %9</p>")
        .arg(QLatin1String(kProductName), QLatin1String(kProgramVersion), buildDateText(), productWebSite(),
             QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(), QSysInfo::kernelVersion(),
             QSysInfo::machineHostName().isEmpty() ? QStringLiteral("n/a") : QSysInfo::machineHostName(),
             QLatin1String(qVersion()));
    QMessageBox about(QMessageBox::NoIcon, QStringLiteral("Über %1").arg(QLatin1String(kProductName)), text,
                      QMessageBox::Ok, this);
    about.setTextFormat(Qt::RichText);
    about.setIconPixmap(programIcon().pixmap(64, 64));
    about.exec();
}

bool TMain::askToSaveChanges(bool withCancel)
{
    // Without a project the question names an empty path.
    const QString path = hasProject() ? m_folderWindow->project()->projectFilePath() : QString();
    const int answer = WMsgBox(QStringLiteral("Das Projekt %1 wurde geändert. Möchten Sie die Änderungen speichern?").arg(path),
                               QStringLiteral("Velmara"), mkQuestion, withCancel ? mbYesNoCancel : mbYesNo);
    // Returns false on Cancel or on a save that fails or is cancelled. With withCancel false only
    // Yes and No are offered, so then only a failed save returns false.
    if (answer == mrCancel)
        return false;
    if (answer == mrYes) {
        // A save that fails or is cancelled keeps everything open: nothing is lost.
        if (!SaveProject())
            return false;
    }
    // Yes with success, or No, adds the project's file to the recent list before returning true.
    if (hasProject())
        AddToRecentFiles(m_folderWindow->project()->projectFilePath());
    return true;
}

void TMain::createEditor()
{
    // Replaces any earlier project window. It reads m_folderWindow->project() unchecked, so a
    // project must already be loaded into the folder window.
    delete m_editor;
    m_editor = newProjectWindow(m_folderWindow->project());
    // The run locks menus and toolbar itself and leaves the window usable for "cancel".
    connect(m_editor, &TEditFilesForm::metaPageActiveChanged, m_folderWindow, &TProjectFilesForm::setTreeEnabled);
    connect(m_editor, &TEditFilesForm::projectSettingsRequested, this, &TMain::editProjectSettings);
    connect(m_editor, &TEditFilesForm::entryToolbarRequested, this, &TMain::showEntryToolbar);
    connect(m_editor, &TEditFilesForm::manualPageLeft, this, &TMain::closeEntryToolbar);
    // The META page: the folder window's files, and its question before another folder is shown.
    const auto showHtmlFiles = [this](const QStringList &files) {
        // FTP projects hand the folder window's FTP connection to the page, local projects pass
        // null.
        if (m_editor && hasProject())
            m_editor->metaEditPage()->showFiles(
                files, m_folderWindow->project()->isFtpFolder() ? &m_folderWindow->ftp() : nullptr);
    };
    connect(m_folderWindow, &TProjectFilesForm::htmlFilesChosen, m_editor, showHtmlFiles);
    connect(m_folderWindow, &TProjectFilesForm::htmlFilesChanged, m_editor, [this, showHtmlFiles](const QStringList &files) {
        // Typed values are not thrown away for a change on disk.
        if (m_editor && !m_editor->metaEditPage()->isModified())
            showHtmlFiles(files);
    });
    // Before another folder is shown, the folder window asks the META page to save. With no
    // project window left, the change of folder simply proceeds.
    m_folderWindow->setLeaveFolderCheck([editor = m_editor] { return !editor || editor->metaEditPage()->askToSave(); });
    // The page's pop-up opens a local page in the source editor (a saved page is
    // read again) and the chosen pages in the shrinker.
    if (!m_folderWindow->project()->isFtpFolder()) {
        TMetaEditPage *page = m_editor->metaEditPage();
        page->openInHtmlEditor = [this, page](const QString &path) {
            // When the editor reports true and the page's pending edits are settled, the page
            // reloads its own files so saved changes appear.
            if (TSourceCodeWnd::editFile(this, path) && m_editor && page->askToSave()) {
                QStringList files;
                for (int r = 0; r < page->model()->rowCount(); ++r)
                    files << page->model()->file(r).Name;
                page->showFiles(files, nullptr);
            }
        };
        page->openInShrinker = [this](const QStringList &paths) {
            TSZMain dlg(this, QString());
            for (const QString &path : paths)
                dlg.AddFile(path);
            dlg.exec();
        };
    }
    connect(m_editor, &TEditFilesForm::metaCatalogueRequested, this, [this] {
        TMetaTagsDlg dlg(this);
        for (const TMetaTagEntry &e : MetaTags->Entries())
            dlg.addEntry(e);
        // The catalogue is applied only on OK and only if the project window still exists after
        // the modal dialog.
        if (dlg.exec() == QDialog::Accepted && m_editor)
            m_editor->metaEditPage()->applyCatalogue(dlg.entries(), dlg.needsReread());
    });
    // The profiles dialog receives the engines named in the result lines, and the callback lets
    // the form react when a profile is applied.
    m_editor->setProfilesDialog([this](TEditFilesForm &form) {
        QStringList resultEngines;
        for (int i = 0; i < form.resultPage()->resultLineCount(); ++i)
            resultEngines << form.resultPage()->resultLineEngine(i);
        return TProfilesDlg::execute(this, *m_folderWindow->project(), *Engines, resultEngines,
                                     [&form]() { form.profileApplied(); });
    });
    m_editor->setErrorReportDialog(
        [this](TEditFilesForm &form) { MainServiceCommands::sendErrorReport(this, form, *Engines, *Settings); });
}

void TMain::showEntryToolbar()
{
    // Created on first request and then kept. Its callback reads the current project on each call
    // and gets null when none is open.
    if (!m_entryToolbar) {
        m_entryToolbar = std::make_unique<THandMadeForm>(
            [this]() -> const TProjectSettings * { return hasProject() ? m_folderWindow->project() : nullptr; });
    }
    m_entryToolbar->showToolbar();
}

void TMain::closeEntryToolbar()
{
    if (m_entryToolbar)
        m_entryToolbar->close();
}

TEditFilesForm *TMain::newProjectWindow(TProjectSettings *record)
{
    // Every project window reports command changes, status text and both kinds of lock to this
    // window through the signals connected below.
    auto *form = new TEditFilesForm(this, projectWindowContext(), record);
    connect(form, &TEditFilesForm::commandStatesChanged, this, &TMain::UpdateCommandStates);
    connect(form, &TEditFilesForm::statusTextRequested, this, &TMain::SetStatusText);
    connect(form, &TEditFilesForm::runLockRequested, this, &TMain::lockForRun);
    connect(form, &TEditFilesForm::userInterfaceLockRequested, this, &TMain::LockUserInterface);
    if (m_browserHost)
        m_browserHost->attach(form);
    return form;
}

TProjectWindowContext TMain::projectWindowContext()
{
    // The context is built anew for each project window from the shared engines, settings and
    // catalogue, plus the commands the project window drives.
    return TProjectWindowContext{ *Engines, *Settings, mnuStartSubmit, mnuCancelSubmit, mnuShowReport,
        mnuManualSubmit, mnuVelnav, mnuProjectSettings, mnuConfigureMetaTags, *MetaTags };
}

void TMain::lockForRun(bool locked)
{
    if (locked) {
        // The commands that could change the project, the settings or the
        // database while the threads read them.
        m_runLocked.clear();
        const auto lock = [this](QObject *o, bool enabled) { m_runLocked.append({ QPointer<QObject>(o), enabled }); };
        if (QToolBar *bar = mainToolBar()) {
            lock(bar, bar->isEnabled());
            bar->setEnabled(false);
        }
        for (QAction *a : menuBar()->actions()) {
            lock(a, a->isEnabled());
            a->setEnabled(false);
        }
        // Disabling a top-level menu does not disable the actions inside it. These actions are
        // therefore disabled themselves, covering the toolbar and the assistant as well.
        for (QAction *a : { mnuProjectSettings, mnuProgramOptions, mnuInternetOptions, mnuReportOptions,
                 mnuScheduler, mnuOnlineUpdate, mnuShowAssistant }) {
            lock(a, a->isEnabled());
            a->setEnabled(false);
        }
        return;
    }
    // The records hold guarded pointers, so an object deleted during the run is skipped. A second
    // lock before an unlock throws the first record away.
    for (const auto &[object, enabled] : std::as_const(m_runLocked)) {
        if (auto *w = qobject_cast<QWidget *>(object.data()))
            w->setEnabled(enabled);
        else if (auto *a = qobject_cast<QAction *>(object.data()))
            a->setEnabled(enabled);
    }
    m_runLocked.clear();
}

void TMain::editProjectSettings()
{
    if (!hasProject() || !m_editor)
        return;
    NewProjectRules::TProjectEditChanges changes;
    // A cancelled dialog changes nothing. Acceptance always marks the project changed and retitles
    // the project window.
    if (!TNewProjectDlg::editProject(this, *Settings, *m_folderWindow->project(), &changes))
        return;
    m_editor->setProjectChanged(true);
    m_editor->setWindowTitle(fieldText(m_folderWindow->project()->ProjectName));
    if (changes.folderChanged || changes.ftpChanged) {
        // Another folder or server: show the project anew, with the engine states it has now.
        auto record = std::make_unique<TProjectSettings>(*m_folderWindow->project());
        ProjectEngineState::prepareSave(*record, *Engines);
        m_editor->dropChangeMarks();
        delete m_editor;
        m_folderWindow->disconnectFtp();
        if (!Project->ShowProject(std::move(record), m_folderWindow->tree(), m_folderWindow)) {
            // If the project cannot be shown from the copy, it is closed without any question,
            // since the old window is already gone.
            closeProjectQuietly();
            return;
        }
        createEditor();
        // Engine states are applied again from the rebuilt record, which is still marked changed
        // so the user is asked before it is lost.
        ProjectEngineState::applyToEngines(*m_folderWindow->project(), *Engines);
        m_editor->refreshLists();
        m_editor->setProjectChanged(true);
        placeEditor();
        m_folderWindow->expandAll();
        m_folderWindow->scrollToFirst();
    }
    UpdateCommandStates();
}

void TMain::placeEditor()
{
    // Must follow createEditor. Replacing the central widget deletes the empty client area or
    // whatever was there before.
    m_editor->setWindowTitle(fieldText(m_folderWindow->project()->ProjectName));
    setCentralWidget(m_editor); // takes ownership; the old client area goes
    m_editor->show();
}

bool TMain::NewProject()
{
    if (hasProject() && m_editor) {
        // Unsaved changes are asked about first, with Cancel. Cancel or a failed save keeps the
        // current project.
        if ((m_editor->projectChanged() || m_editor->htmlChanged()) && !askToSaveChanges(true))
            return false;
        m_editor->dropChangeMarks();
    }
    std::unique_ptr<TProjectSettings> record = TNewProjectDlg::createProject(this, *Settings);
    // A cancelled new-project dialog leaves the old project open. The old project is closed only
    // once a new record exists.
    if (!record) {
        UpdateCommandStates();
        return false;
    }
    closeProjectQuietly();
    m_folderWindow->disconnectFtp();
    const bool ok = Project->OpenNewProject(std::move(record), m_folderWindow->tree(), m_folderWindow);
    if (ok) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Commands stay off while the window is built. They are enabled before the project is
        // marked changed, because a new project has no file yet.
        EnableProjectCommands(false);
        createEditor();
        m_editor->refreshLists();
        m_editor->setManualStateText(QStringLiteral("Keine Eintragung erfolgt"));
        // Unticking first makes ToggleFolderWindow(true) take its show branch, so a new project
        // always opens with the folder window shown and ShowFolderList saved as true.
        mnuFolderWindow->setChecked(false);
        ToggleFolderWindow(true);
        m_folderWindow->expandAll();
        m_folderWindow->scrollToFirst();
        EnableProjectCommands(true);
        m_editor->setProjectChanged(true); // it has no file yet
        mnuFolderWindow->setChecked(true);
        placeEditor();
        QApplication::restoreOverrideCursor();
    }
    UpdateCommandStates();
    return ok;
}

void TMain::openRecentEntry(const QString &path)
{
    OpenProject(path);
}

bool TMain::OpenProject(const QString &recentPath)
{
    if (hasProject() && m_editor) {
        if ((m_editor->projectChanged() || m_editor->htmlChanged()) && !askToSaveChanges(true))
            return false;
        m_editor->dropChangeMarks();
    }
    QString path = recentPath;
    // An empty recentPath asks with a file dialog that starts in the current project's folder.
    // Cancelling keeps the open project.
    if (path.isEmpty()) {
        const QString start = hasProject() ? QFileInfo(m_folderWindow->project()->projectFilePath()).path() : QString();
        path = askOpenFileName(start);
        if (path.isEmpty())
            return false;
    }
    // The old project closes only once a path is known. A recent entry for the same path is
    // removed, so it does not stand in the list while open.
    closeProjectQuietly();
    // The entry comes back to the top when the project is closed.
    if (m_recent.GetItemIndexByFileName(path) >= 0) {
        m_recent.RemoveByFileName(path);
        rebuildRecentMenu();
    }
    const bool ok = OpenProjectFile(path, false);
    SetStatusText(QString());
    UpdateCommandStates();
    return ok;
}

bool TMain::OpenProjectFile(const QString &path, bool quiet)
{
    auto record = std::make_unique<TProjectSettings>();
    record->setProjectFilePath(path);
    SetStatusText(QStringLiteral("Lade Projekt..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // quiet passes no folder window to the loader and suppresses the error box below. The
    // scheduler host uses this mode.
    const bool ok = Project->LoadProject(std::move(record), m_folderWindow->tree(), quiet ? nullptr : m_folderWindow);
    if (ok) {
        m_projectLock = std::make_unique<TProjectFileLock>(path);
        // The result of tryLock is not consulted here. The scheduler host takes and checks its own
        // lock before opening.
        m_projectLock->tryLock();
        createEditor();
        m_editor->dropChangeMarks();
        ProjectEngineState::applyToEngines(*m_folderWindow->project(), *Engines);
        // Unticking and then calling ToggleFolderWindow(false) shows the folder window per the
        // saved setting without saving it again.
        if (Settings->ProgramSettings.ShowFolderList) {
            mnuFolderWindow->setChecked(false);
            ToggleFolderWindow(false);
        }
        m_folderWindow->expandAll();
        m_folderWindow->scrollToFirst();
        m_editor->refreshLists();
        EnableProjectCommands(true);
        mnuFolderWindow->setChecked(m_folderWindow->isVisible());
        placeEditor();
    } else {
        // A failed load turns the project commands off again.
        EnableProjectCommands(false);
    }
    QApplication::restoreOverrideCursor();
    if (!ok && !quiet)
        WMsgBox(TProject::loadFailedText(), QStringLiteral("Velmara"), mkError, mbOK);
    UpdateCommandStates();
    return ok;
}

bool TMain::SaveProject(bool fromSaveAs)
{
    if (!hasProject() || !m_editor)
        return false;
    TProjectSettings &project = *m_folderWindow->project();
    const bool changed = m_editor->projectChanged() || m_editor->htmlChanged();
    // Returns true at once when nothing changed, except for a Save As of a project that has no
    // file yet.
    if (!changed && !(fromSaveAs && project.projectFilePath().isEmpty()))
        return true;
    if (project.projectFilePath().isEmpty()) {
        // A project without a file asks for one. Cancelling returns false and leaves the path
        // empty.
        const QString path = askSaveFileName(QString());
        if (path.isEmpty())
            return false;
        project.setProjectFilePath(path);
    }
    // The engine states are written into the record before it is saved.
    ProjectEngineState::prepareSave(project, *Engines);
    SetStatusText(QStringLiteral("Speichere Projekt..."));
    const bool ok = Project->SaveProject(project);
    if (ok)
        m_editor->setProjectChanged(false);
    else
        WMsgBox(TProject::saveFailedText(), QStringLiteral("Velmara"), mkError, mbOK);
    // HTML files are saved even when the project save failed.
    m_editor->saveChangedHtmlFiles();
    SetStatusText(QString());
    m_editor->setWindowTitle(fieldText(project.ProjectName));
    UpdateCommandStates();
    // True only when the project saved and no HTML change is left pending.
    return ok && !m_editor->htmlChanged();
}

bool TMain::SaveProjectAs()
{
    if (!hasProject() || !m_editor)
        return false;
    TProjectSettings &project = *m_folderWindow->project();
    const QString current = project.projectFilePath();
    // A project without a file goes straight to SaveProject(true), which asks for the path.
    if (current.isEmpty())
        return SaveProject(true);
    const QString path = askSaveFileName(current);
    if (path.isEmpty())
        return false;
    // When the path really changes, the old file joins the recent list. For example, saving a.vlp
    // as b.vlp lists a.vlp.
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(current).absoluteFilePath())
        AddToRecentFiles(current);
    project.setProjectFilePath(path);
    m_editor->setProjectChanged(true); // the new file must be written
    return SaveProject(true);
}

bool TMain::CloseProject()
{
    // Returns false without a project, or when a save chosen in the question fails.
    if (!hasProject())
        return false;
    if (m_editor) {
        if (m_editor->projectChanged() || m_editor->htmlChanged()) {
            // Closing the project offers Yes and No only.
            if (!askToSaveChanges(false))
                return false;
        } else {
            // An unchanged project's file joins the recent list here. A changed one gets that
            // inside askToSaveChanges.
            AddToRecentFiles(m_folderWindow->project()->projectFilePath());
        }
    }
    closeProjectQuietly();
    return true;
}

void TMain::closeProjectQuietly()
{
    // Closes without any question. The callers have already dealt with the changes or chosen to
    // drop them.
    if (!hasProject())
        return;
    closeEntryToolbar();
    if (m_browserHost)
        m_browserHost->closeBrowser();
    if (m_editor) {
        m_editor->dropChangeMarks();
        delete m_editor;
        // An empty widget replaces the deleted project window as the central widget, as in the
        // constructor.
        auto *clientArea = new QWidget(this);
        clientArea->setObjectName(QStringLiteral("ClientArea"));
        setCentralWidget(clientArea);
    }
    // The tree is closed and the file lock released before the folder window resets, after which
    // hasProject() is false.
    Project->CloseProject(m_folderWindow->tree());
    m_projectLock.reset();
    m_folderWindow->resetAfterClose();
    EnableProjectCommands(false);
    mnuFolderWindow->setChecked(false);
    UpdateCommandStates();
}

void TMain::ToggleFolderWindow(bool byUser)
{
    // With byUser, the visibility and the tick decide whether to hide or show, and the setting is
    // saved. Without it, only the saved setting is applied.
    if (byUser) {
        if (m_folderWindow->isVisible() && mnuFolderWindow->isChecked()) {
            mnuFolderWindow->setChecked(false);
            Settings->ProgramSettings.ShowFolderList = false;
            saveProgramSettings();
            m_folderWindow->hide();
            mnuShowAllFolders->setEnabled(false);
            return;
        }
        mnuFolderWindow->setChecked(true);
        mnuShowAllFolders->setEnabled(m_folderWindow->treeEnabled());
        Settings->ProgramSettings.ShowFolderList = true;
        saveProgramSettings();
    }
    if (Settings->ProgramSettings.ShowFolderList) {
        // A folder window that was floated or removed is docked left again.
        if (dockWidgetArea(m_folderWindow) == Qt::NoDockWidgetArea)
            addDockWidget(Qt::LeftDockWidgetArea, m_folderWindow);
        mnuFolderWindow->setChecked(true);
        mnuShowAllFolders->setEnabled(m_folderWindow->treeEnabled());
        // A third of the client width, as the panel gets when it receives its first window,
        // as far as the project window keeps room for all its page tabs (a fifth at least).
        int dockWidth = width() / 3;
        // For example, at width 1200 with a tab bar hint of 700, the third is 400 and the room is
        // 484, so 400 is kept. With a hint of 1000 the room is 184 and the floor of 240 wins.
        if (m_editor)
            dockWidth = std::max(std::min(dockWidth, width() - m_editor->pages()->tabBar()->sizeHint().width() - 16),
                                 std::max(width() / 5, m_folderWindow->minimumSizeHint().width()));
        resizeDocks({m_folderWindow}, {dockWidth}, Qt::Horizontal);
        m_folderWindow->show();
    } else {
        mnuFolderWindow->setChecked(false);
        mnuShowAllFolders->setEnabled(false);
        m_folderWindow->hide();
    }
}

void TMain::ToggleAllFolders()
{
    // The first use collapses, the next expands, and so on.
    m_foldersCollapsed = !m_foldersCollapsed;
    if (m_foldersCollapsed)
        m_folderWindow->collapseAll();
    else
        m_folderWindow->expandAll();
    // Each toggle also scrolls back to the first item.
    m_folderWindow->scrollToFirst();
}

TEditFilesForm *TMain::editor() const
{
    // May be null while no project is open.
    return m_editor.data();
}

void TMain::createScheduler()
{
    // This fourth panel, index 3, is the one TMainSchedulerHost::setAutomatik writes to.
    auto *panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("StatusPanel3"));
    panel->setMinimumWidth(80);
    panel->setAlignment(Qt::AlignCenter);
    m_statusPanels.append(panel);
    statusBar()->addPermanentWidget(panel);
    // The host is made before the scheduler, which is given a reference to it.
    m_schedulerHost = std::make_unique<TMainSchedulerHost>(*this);
    Scheduler = std::make_unique<TSchedulerClass>(*Settings, *m_schedulerHost);
    mnuScheduler->setEnabled(true);
    connect(mnuScheduler, &QAction::triggered, this, &TMain::openScheduler);
}

void TMain::openScheduler()
{
    // The scheduler is stopped while its form is open. Reload runs after the form and its
    // placement helper have gone out of scope.
    Scheduler->SetActive(false);
    {
        TSchedulerForm form(*Settings, *Scheduler->RAS, this);
        // The form can ask whether a project is open through this callback.
        form.projectOpen = [this] { return hasProject(); };
        form.setSchedulerRunning(Settings->ProgramSettings.SchedulerEnabled);
        auto *placement = new TRePosApp(&form);
        placement->setInifileName(QStringLiteral("Software\\Velmara\\1.0"));
        placement->setSectionName(QStringLiteral("SchedulerWindowPosition"));
        placement->setAllowMaximized(true);
        placement->Restore(false);
        form.exec();
        placement->Save(false);
    }
    Scheduler->Reload();
}
