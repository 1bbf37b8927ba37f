#pragma once

#include "engines/AutoSubmitPage.h"
#include "projects/ProjectSettings.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QTabWidget;
class TEnginesClass;
class TRegistrySettings;
class TIndexNowPage;
class TManualEnginesPage;
class TMetaEditPage;
class TMetaTagsClass;
class TSearchEnginesPage;
class TSubmitResultPage;
struct TEngineEntry;

// What the project window works with: the engine database, the settings and
// the main window's commands that it serves while it exists.
struct TProjectWindowContext
{
    TEnginesClass &engines;
    const TRegistrySettings &settings;
    QAction *startSubmit;
    QAction *cancelSubmit;
    QAction *showReport;
    QAction *manualSubmit;
    QAction *velnav;
    QAction *projectSettings;
    QAction *configureMetaTags;
    TMetaTagsClass &metaTags;
};

// The project window: the central widget of the main window while a project
// is open, with the pages "META-Tags bearbeiten", "Suchmaschinen",
// "Automatische Eintragung" and "Manuelle Eintragung". It keeps the change
// marks of the project, runs the automatic submission and serves the main
// window's project commands while it exists.
class TEditFilesForm : public QWidget
{
    Q_OBJECT

public:
    // Resets the engines' per-project state, builds the pages and takes over
    // the main window's project commands.
    TEditFilesForm(QWidget *parent, const TProjectWindowContext &context, TProjectSettings *project);
    // Cancels a run that is still going and gives the commands back.
    ~TEditFilesForm() override;

    TProjectSettings *project() const { return m_project; }

    // Change marks; every change updates the main window's command states.
    bool projectChanged() const { return m_projectChanged; }
    bool htmlChanged() const { return m_htmlChanged; }
    void setProjectChanged(bool changed);
    void dropChangeMarks();

    // Fills the engine pages from the engine database with the project's states.
    void refreshLists();
    // The "Letzte Eintragung" column of every manual engine shows text.
    void setManualStateText(const QString &text);
    // Writes changed HTML files; true when nothing is left unsaved.
    bool saveChangedHtmlFiles();

    // The per-project engine state, for saving and after opening.
    TSelectedSearchEnginesArray SaveAutoState() const;
    TManualSearchEngineInfos SaveManualState() const;
    void ApplyAutoState(const TSelectedSearchEnginesArray &array);
    void ApplyManualState(const TManualSearchEngineInfos &array);

    // The automatic submission.
    bool runActive() const;
    void StartSubmit(bool fromMenu = false);
    void CancelSubmit();
    // The scheduler's start: no questions; it waits for autoSubmit().RunDone.
    bool StartRunUnattended();
    TAutoSubmitPage &autoSubmit() { return *m_run; }

    // The reports of the run: the whole run (with the type question) and the
    // selected result line's engine.
    void ShowReport();
    void ShowEngineReport();

    // Opens the engine selection profiles around the dialog hook below.
    void openProfiles();
    // The profile dialog: works on project()->Profiles, searchEnginesPage()
    // and resultPage(), calls profileApplied() after applying one, and
    // returns whether it changed anything. Until it is set, the profile
    // button stays disabled.
    void setProfilesDialog(std::function<bool(TEditFilesForm &form)> dialog);
    void profileApplied();

    // The error report dialog about the run; until it is set, its button stays disabled.
    void setErrorReportDialog(std::function<void(TEditFilesForm &form)> dialog);

    // Where the text report is saved; tests replace the file dialog.
    std::function<QString()> askTextReportFile;

    // The companion browser's commands about an engine of the manual list:
    // "Eintrag erfolgreich" dates it today and marks the project changed;
    // stepping selects the line after (step 1) or before (step -1) it, round
    // the ends, and returns its engine (null when the engine is not listed).
    void markManualEntryDone(TEngineEntry *engine);
    TEngineEntry *selectManualNeighbour(TEngineEntry *engine, int step);

    QTabWidget *pages() const { return m_pages; }
    QWidget *metaPage() const { return m_metaPage; }
    TMetaEditPage *metaEditPage() const { return m_metaEditPage; }
    TSearchEnginesPage *searchEnginesPage() const { return m_searchPage; }
    TSubmitResultPage *resultPage() const { return m_resultPage; }
    TManualEnginesPage *manualPage() const { return m_manualPage; }
    TIndexNowPage *indexNowPage() const { return m_indexNowPage; }
    bool metaPageActive() const;

Q_SIGNALS:
    void runStateChanged(bool running);
    // A run locks the main window's menus and toolbar (the window itself stays
    // usable for "cancel"); false restores what was enabled before.
    void runLockRequested(bool locked);
    // The change marks or the commands' states changed.
    void commandStatesChanged();
    void statusTextRequested(const QString &text);
    // Reading or writing HTML files locks menus, toolbar and docked windows.
    void userInterfaceLockRequested(bool locked);
    // The web-page folder window is enabled only while the META page is shown.
    void metaPageActiveChanged(bool active);
    // Commands whose windows belong to other units: the project settings
    // dialog, the META tag catalogue dialog and the companion browser.
    void projectSettingsRequested();
    void metaCatalogueRequested();
    void browserRequested(TEngineEntry *engine);
    void entryToolbarRequested();
    // The user left the page "Manuelle Eintragung": the browser and its toolbar close.
    void manualPageLeft();

private:
    friend class TEditFilesRunView;

    void buildMetaPage();
    void bindActions();
    void unbindActions();
    void pageChanged(int index);
    // mnuVelnav and mnuManualSubmit follow the selection of the manual list.
    void updateManualCommands();
    void setRunning(bool running);
    void setReportCommandsEnabled(bool enabled);
    void setBusyCursor(bool busy);
    void showProperties(TEngineEntry *engine);
    QString projectName() const;

    TProjectWindowContext m_context;
    TProjectSettings *m_project;
    bool m_projectChanged = false;
    bool m_htmlChanged = false;
    bool m_busyCursor = false;
    int m_lastPage = 0;

    QTabWidget *m_pages;
    QWidget *m_metaPage;
    TMetaEditPage *m_metaEditPage = nullptr;
    TSearchEnginesPage *m_searchPage;
    TSubmitResultPage *m_resultPage;
    TManualEnginesPage *m_manualPage;
    TIndexNowPage *m_indexNowPage = nullptr;

    std::unique_ptr<TAutoSubmitView> m_runView;
    std::unique_ptr<TAutoSubmitPage> m_run;
    std::function<bool(TEditFilesForm &form)> m_profilesDialog;
    std::function<void(TEditFilesForm &form)> m_errorReportDialog;
    bool m_reportCommandsEnabled = false;

    QList<QMetaObject::Connection> m_bindings;
    // What the run locked, with the state each had before.
};
