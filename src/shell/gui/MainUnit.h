#pragma once

#include "shell/MRUList.h"
#include "shell/gui/StartWindow.h"
#include "shell/gui/WelcomeWnd.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>

#include <memory>

class QDockWidget;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class TEditFilesForm;
class THandMadeForm;
struct TProjectWindowContext;
class TEnginesClass;
class TMetaTagsClass;
class TProject;
class TProjectFilesForm;
struct TProjectSettings;
class TRePosApp;
class TRegistrySettings;
class TMainSchedulerHost;
class TMainBrowserHost;
class TProjectFileLock;
class TSchedulerClass;

// The main window: composition root and the program's only top-level window.
// It owns the program-wide objects and carries the commands, the menu bar,
// the toolbar, the status bar and the notification-area icon.
class TMain : public QMainWindow
{
    Q_OBJECT

public:
    // Creates the owned objects in their order and loads settings and the
    // engine database. When the database cannot be read, loadFailed() is
    // true and the window must not be shown.
    explicit TMain(const QStringList &arguments, QWidget *parent = nullptr);
    ~TMain() override;

    bool loadFailed() const { return m_loadFailed; }

    std::unique_ptr<TProject> Project;
    std::unique_ptr<TRegistrySettings> Settings;
    std::unique_ptr<TEnginesClass> Engines;
    std::unique_ptr<TMetaTagsClass> MetaTags;
    std::unique_ptr<TSchedulerClass> Scheduler;

    // Shows text in the first status panel; empty shows "Bereit.".
    void SetStatusText(const QString &text);
    void UpdateClock();
    void UpdateCommandStates();
    // Disables, with the reason as tip, what needs a project while none is
    // open and what nothing carries out yet; enables them when that changes.
    void applyCommandRules();
    void LockUserInterface(bool locked);
    void AddToRecentFiles(const QString &path);
    void ShowHelp(int context);

    // The day the program was built, as a German date.
    static QString buildDateText();

    // A project window for record, talking back to this window through its signals.
    TEditFilesForm *newProjectWindow(TProjectSettings *record);

    // Loads and shows a project; quiet (the scheduler's open) shows no error box.
    bool OpenProjectFile(const QString &path, bool quiet);
    void EnableProjectCommands(bool enabled);
    // The project commands, as the menu runs them. Each returns false when it
    // was cancelled or failed, so that callers stop.
    bool NewProject();
    bool OpenProject(const QString &recentPath = QString());
    bool SaveProject(bool fromSaveAs = false);
    bool SaveProjectAs();
    bool CloseProject();
    void ToggleFolderWindow(bool byUser);
    void ToggleAllFolders();
    void editProjectSettings();
    // "%s Online-Update...": closes the project, runs the updater, installs its files.
    void RunOnlineUpdate();

    TProjectFilesForm *folderWindow() const { return m_folderWindow; }
    TEditFilesForm *editor() const;
    TMainBrowserHost *browserHost() const { return m_browserHost; }
    bool hasProject() const;
    // The manual entry toolbar, once it was asked for.
    THandMadeForm *entryToolbar() const { return m_entryToolbar.get(); }

    // Where the open and save commands get their file names; tests replace them.
    std::function<QString(const QString &startPath)> askOpenFileName;
    std::function<QString(const QString &startPath)> askSaveFileName;

    // The commands, one action each, shared by menu, toolbar and assistant.
    QAction *mnuNewProject = nullptr;
    QAction *mnuOpenProject = nullptr;
    QAction *mnuSaveProject = nullptr;
    QAction *mnuSaveProjectAs = nullptr;
    QAction *mnuCloseProject = nullptr;
    QAction *mnuSaveHtmlFiles = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuConfigureMetaTags = nullptr;
    QAction *mnuProjectSettings = nullptr;
    QAction *mnuShowToolbar = nullptr;
    QAction *mnuShowAllFolders = nullptr;
    QAction *mnuFolderWindow = nullptr;
    QAction *mnuStartSubmit = nullptr;
    QAction *mnuCancelSubmit = nullptr;
    QAction *mnuShowReport = nullptr;
    QAction *mnuManualSubmit = nullptr;
    QAction *mnuVelnav = nullptr;
    QAction *mnuScheduler = nullptr;
    QAction *mnuOnlineUpdate = nullptr;
    QAction *mnuFetchMail = nullptr;
    QAction *mnuProgramOptions = nullptr;
    QAction *mnuInternetOptions = nullptr;
    QAction *mnuReportOptions = nullptr;
    QList<QAction *> mnuStyles;
    QAction *mnuSourceCodeEditor = nullptr;
    QAction *mnuShrinker = nullptr;
    QAction *mnuLinkChecker = nullptr;
    QAction *mnuHelpContents = nullptr;
    QAction *mnuShowAssistant = nullptr;
    QAction *mnuWebsite = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *mnuCheckRecent = nullptr;

    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *recentMenu() const { return m_recentMenu; }
    TMRUList &recentFiles() { return m_recent; }
    QToolBar *mainToolBar() const { return m_toolBar; }
    QLabel *statusPanel(int index) const;
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The start assistant while it is open.
    TWelcomeWnd *startAssistant() const { return m_assistant; }

    // The product's web site, the target of "%s im WWW".
    static QString productWebSite();

public Q_SLOTS:
    void showStartAssistant();
    void restoreFromTray();

Q_SIGNALS:
    // The window accepted its closing and wrote everything: the program may end.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createTrayIcon();
    void firstShow();
    void firstShowNotice();
    void queueUpdateQuestion();
    void clockTick();
    void askForOnlineUpdate();
    void applyStyle(int style);
    void rebuildRecentMenu();
    void checkRecentFiles();
    void showAbout();
    void destroyObjects();
    void saveProgramSettings();
    // Asks whether to save a changed project. False means: stop (Cancel, or a
    // Yes whose save failed or was cancelled).
    bool askToSaveChanges(bool withCancel);
    void closeProjectQuietly();
    void createEditor();
    void showEntryToolbar();
    void closeEntryToolbar();
    TProjectWindowContext projectWindowContext();
    void lockForRun(bool locked);
    void updateWindowTitle();
    void placeEditor();
    void openRecentEntry(const QString &path);
    // The scheduler: created with the other objects, its status panel, "Planer öffnen...".
    void createScheduler();
    void openScheduler();

    bool m_loadFailed = false;
    bool m_firstShow = true;
    bool m_destroying = false;
    bool m_destroyed = false;
    bool m_updateQuestionPending = false;
    QTimer m_clock;
    QPointer<TStartWindow> m_splash;
    QPointer<TWelcomeWnd> m_assistant;
    TRePosApp *m_placement = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_recentMenu = nullptr;
    QToolBar *m_toolBar = nullptr;
    QList<QLabel *> m_statusPanels;
    QSystemTrayIcon *m_tray = nullptr;
    TMRUList m_recent;
    TProjectFilesForm *m_folderWindow = nullptr;
    QPointer<TEditFilesForm> m_editor;
    // What a run disabled, with the state to restore.
    QList<QPair<QPointer<QObject>, bool>> m_runLocked;
    bool m_foldersCollapsed = false;
    std::unique_ptr<TMainSchedulerHost> m_schedulerHost;
    // The companion browser library, loaded on the first opening.
    TMainBrowserHost *m_browserHost = nullptr;
    // Another Velmara process (a scheduled command-line run) leaves an open project alone.
    std::unique_ptr<TProjectFileLock> m_projectLock;
    // A window of its own, not a child: it stays when the main window is minimized.
    std::unique_ptr<THandMadeForm> m_entryToolbar;
};
