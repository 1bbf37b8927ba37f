/*
 * Runs the project window: a tab widget with four pages (META tag editing, search engine choice,
 * automatic submission results, manual submission), tied to the main window's menu actions and to
 * a submission run. The constructor resets the engines' auto and manual state, builds the pages
 * and connects their signals, then creates the run (TAutoSubmitPage), which reaches back into the
 * window through TEditFilesRunView. bindActions connects main-window menu actions at construction
 * and unbindActions removes them at destruction. While a run is active, setRunning disables the
 * main toolbar and menu commands and keeps their former enabled state so that it can restore them.
 * Project and HTML change flags are reported to the main window through UpdateCommandStates.
 */
#include "metatags/gui/EditFilesUnit.h"

#include "common/WMsgBox.h"
#include "engines/Engines.h"
#include "engines/SubmitReport.h"
#include "engines/gui/EngineListView.h"
#include "engines/gui/ManualEnginesPage.h"
#include "engines/gui/ReportTypeDlg.h"
#include "engines/gui/SearchEnginePropertiesDlg.h"
#include "engines/gui/SearchEnginesPage.h"
#include "engines/gui/SubmitResultPage.h"
#include "metatags/gui/MetaEditPage.h"
#include "projects/ProjectClass.h"
#include "shell/RegistrySettingsUnit.h"
#include "shell/gui/MainUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Tab indices in the order the constructor adds the pages; pageChanged and the run view compare
// against or set them, so reordering the addTab calls needs matching values here.
enum Page
{
    MetaPage = 0,
    EnginesPage = 1,
    SubmitPage = 2,
    ManualPage = 3
};

} // namespace

// What the run asks of the project window and the main window.
class TEditFilesRunView : public TAutoSubmitView
{
public:
    // The view holds a reference to the form that owns it; every override forwards to the form,
    // its pages or the main window.
    explicit TEditFilesRunView(TEditFilesForm &form)
        : m_form(form)
    {
    }

    TSubmitResultView *resultView() override { return m_form.m_resultPage; }
    void setProgressText(const QString &text) override { m_form.m_resultPage->progressEdit()->setText(text); }
    void setMainStatusText(const QString &text) override { m_form.m_main->SetStatusText(text); }
    void setRunning(bool running) override { m_form.setRunning(running); }
    // Cancel is mirrored on the result page's action and on the main menu so that both stay in
    // step.
    void setCancelEnabled(bool enabled) override
    {
        m_form.m_resultPage->cancelAction()->setEnabled(enabled);
        m_form.m_main->mnuCancelSubmit->setEnabled(enabled);
    }
    void setReportCommandsEnabled(bool enabled) override { m_form.setReportCommandsEnabled(enabled); }
    void setWindowEnabled(bool enabled) override { m_form.setEnabled(enabled); }
    void setBusyCursor(bool busy) override { m_form.setBusyCursor(busy); }
    void rememberEngineFilter() override { m_form.m_searchPage->rememberFilter(); }
    void restoreEngineFilter() override { m_form.m_searchPage->restoreFilter(); }
    void showAllEngines() override { m_form.m_searchPage->showAllEngines(); }
    // Selecting the engine would not show it while another tab is in front, so the engines tab is
    // made current as well.
    void focusEngine(const TEngineEntry &engine) override
    {
        m_form.m_searchPage->focusEngine(engine);
        m_form.m_pages->setCurrentIndex(EnginesPage);
    }
    void showSubmitPage() override { m_form.m_pages->setCurrentIndex(SubmitPage); }
    void markProjectModified() override { m_form.setProjectChanged(true); }

private:
    // The form owns this view through m_runView, and the destructor destroys the run first, so the
    // run never calls through a dangling reference.
    TEditFilesForm &m_form;
};

// The initializer list creates the tab widget and the empty META page widget that buildMetaPage
// fills later.
TEditFilesForm::TEditFilesForm(TMain *main, TProjectSettings *project)
    : QWidget(main)
    , m_main(main)
    , m_project(project)
    , m_pages(new QTabWidget(this))
    , m_metaPage(new QWidget(this))
{
    setObjectName(QStringLiteral("EditFilesForm"));
    // Only the point size of the main window's font is copied onto this widget's font.
    QFont f = font();
    f.setPointSizeF(main->font().pointSizeF());
    setFont(f);
    // One engines object belongs to the main window; the search page, the manual page and the run
    // all work on it.
    TEnginesClass &engines = *m_main->Engines;
    // A new project starts from a clean engine state; the stored one is applied afterwards.
    engines.ResetAutoState();
    engines.ResetManualState();

    // The search and manual pages receive the engines by reference and show their lists from it.
    m_searchPage = new TSearchEnginesPage(engines, this);
    m_resultPage = new TSubmitResultPage(this);
    m_manualPage = new TManualEnginesPage(engines, this);
    m_pages->setObjectName(QStringLiteral("PC"));
    m_metaPage->setObjectName(QStringLiteral("TS1"));
    m_pages->addTab(m_metaPage, QStringLiteral("META-Tags bearbeiten"));
    m_pages->addTab(m_searchPage, QStringLiteral("Suchmaschinen"));
    m_pages->addTab(m_resultPage, QStringLiteral("Automatische Eintragung"));
    m_pages->addTab(m_manualPage, QStringLiteral("Manuelle Eintragung"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    // Runs after the tab exists, because it fills m_metaPage with the META edit page and its
    // layout.
    buildMetaPage();

    // The country is read at each call, so the search page always sees the project's current
    // value.
    m_searchPage->projectCountry = [this] { return fieldText(m_project->Land); };
    m_searchPage->setStatusText = [this](const QString &text) { m_main->SetStatusText(text); };
    // Any change on the search or manual page marks the project as changed for the main window's
    // command states.
    connect(m_searchPage, &TSearchEnginesPage::changed, this, [this] { setProjectChanged(true); });
    connect(m_manualPage, &TManualEnginesPage::changed, this, [this] { setProjectChanged(true); });
    connect(m_manualPage, &TManualEnginesPage::browserRequested, this, &TEditFilesForm::browserRequested);
    connect(m_manualPage, &TManualEnginesPage::entryToolbarRequested, this,
        &TEditFilesForm::entryToolbarRequested);
    connect(m_resultPage, &TSubmitResultPage::propertiesRequested, this, &TEditFilesForm::showProperties);
    // The result page's start button passes false, the main menu's start command passes true
    // (bindActions); the run receives this as fromMenu.
    connect(m_resultPage->startAction(), &QAction::triggered, this, [this] { StartSubmit(false); });
    connect(m_resultPage->cancelAction(), &QAction::triggered, this, &TEditFilesForm::CancelSubmit);
    connect(m_resultPage->runReportAction(), &QAction::triggered, this, &TEditFilesForm::ShowReport);
    connect(m_resultPage->engineReportAction(), &QAction::triggered, this, &TEditFilesForm::ShowEngineReport);
    // Does nothing until setErrorReportDialog has supplied a dialog.
    connect(m_resultPage->errorReportAction(), &QAction::triggered, this, [this] {
        if (m_errorReportDialog)
            m_errorReportDialog(*this);
    });
    // The profiles button stays disabled until setProfilesDialog gives a dialog.
    QToolButton *profiles = m_searchPage->button("ProfileBtn");
    connect(profiles->defaultAction(), &QAction::triggered, this, &TEditFilesForm::openProfiles);
    profiles->defaultAction()->setEnabled(false);
    connect(m_pages, &QTabWidget::currentChanged, this, &TEditFilesForm::pageChanged);

    // The view must exist before the run, whose constructor takes a reference to it.
    m_runView = std::make_unique<TEditFilesRunView>(*this);
    m_run = std::make_unique<TAutoSubmitPage>(engines, *m_runView);

    // The default file prompt for text reports; ShowReport treats an empty function or an empty
    // path as cancelling.
    askTextReportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Report speichern"), QString(),
            QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    };
    // Bound last, once every page exists, because the menu handlers call into the pages.
    bindActions();
}

// A run still going is cancelled first, since its threads would otherwise keep writing into
// objects about to be destroyed.
TEditFilesForm::~TEditFilesForm()
{
    // The threads of a run write into the engines and this window's result list.
    if (runActive())
        CancelSubmit();
    // Destroying the run before unbinding and before the members go keeps m_runView and the pages
    // alive for whatever its teardown still calls.
    m_run.reset();
    unbindActions();
    // Pairs a wait cursor that setBusyCursor left set, so the application's override cursor stack
    // stays balanced.
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

// Each connection is kept in m_bindings so that unbindActions removes exactly these and leaves
// other connections of the shared main-window actions in place.
void TEditFilesForm::bindActions()
{
    TMain *m = m_main;
    m_bindings << connect(m->mnuStartSubmit, &QAction::triggered, this, [this] { StartSubmit(true); });
    m_bindings << connect(m->mnuCancelSubmit, &QAction::triggered, this, &TEditFilesForm::CancelSubmit);
    m_bindings << connect(m->mnuShowReport, &QAction::triggered, this, &TEditFilesForm::ShowReport);
    // Both the manual-submit and the Velnav command open the browser for the engine selected on
    // the manual page; with no selection nothing happens.
    const auto manual = [this] {
        if (TEngineEntry *e = m_manualPage->selectedEngine())
            Q_EMIT browserRequested(e);
    };
    m_bindings << connect(m->mnuManualSubmit, &QAction::triggered, this, manual);
    m_bindings << connect(m->mnuVelnav, &QAction::triggered, this, manual);
    m_bindings << connect(
        m->mnuProjectSettings, &QAction::triggered, this, &TEditFilesForm::projectSettingsRequested);
    m_bindings << connect(
        m->mnuConfigureMetaTags, &QAction::triggered, this, &TEditFilesForm::metaCatalogueRequested);
    // These commands are available whenever a project window exists.
    for (QAction *a : { m->mnuStartSubmit, m->mnuManualSubmit, m->mnuVelnav, m->mnuProjectSettings,
             m->mnuConfigureMetaTags })
        a->setEnabled(true);
    // Cancel and report stay off until a run enables them through setRunning and
    // setReportCommandsEnabled.
    m->mnuCancelSubmit->setEnabled(false);
    m->mnuShowReport->setEnabled(false);
}

// Leaves the main window in the idle state: start enabled, cancel and report disabled.
void TEditFilesForm::unbindActions()
{
    for (const QMetaObject::Connection &c : std::as_const(m_bindings))
        disconnect(c);
    m_bindings.clear();
    m_main->mnuCancelSubmit->setEnabled(false);
    m_main->mnuShowReport->setEnabled(false);
    m_main->mnuStartSubmit->setEnabled(true);
}

// UpdateCommandStates lets the main window recompute its commands from the new flag.
void TEditFilesForm::setProjectChanged(bool changed)
{
    m_projectChanged = changed;
    m_main->UpdateCommandStates();
}

// Clears both flags with a single UpdateCommandStates call; the META page's own modified state is
// left alone, so its next modifiedChanged signal sets m_htmlChanged again.
void TEditFilesForm::dropChangeMarks()
{
    m_projectChanged = false;
    m_htmlChanged = false;
    m_main->UpdateCommandStates();
}

void TEditFilesForm::refreshLists()
{
    m_searchPage->refresh();
    m_manualPage->refresh();
}

void TEditFilesForm::setManualStateText(const QString &text) { m_manualPage->setStateText(text); }

// The META edit page reaches the main window only through callbacks that capture the main pointer,
// not this form.
void TEditFilesForm::buildMetaPage()
{
    m_metaEditPage = new TMetaEditPage(*m_main->MetaTags, m_metaPage);
    auto *layout = new QVBoxLayout(m_metaPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_metaEditPage);
    TMain *main = m_main;
    m_metaEditPage->lockUserInterface = [main](bool locked) { main->LockUserInterface(locked); };
    m_metaEditPage->setStatusText = [main](const QString &text) { main->SetStatusText(text); };
    m_metaEditPage->backupSettings = [main] {
        return qMakePair(main->Settings->ProgramSettings.BackupType, main->Settings->ProgramSettings.BackupFileExt);
    };
    // m_htmlChanged follows the page's modified state, and the main window is told at once.
    connect(m_metaEditPage, &TMetaEditPage::modifiedChanged, this, [this](bool modified) {
        m_htmlChanged = modified;
        m_main->UpdateCommandStates();
    });
    // Ctrl+PgUp and Ctrl+PgDn step through the pages.
    for (const auto &[key, step] : { std::pair { Qt::Key_PageUp, -1 }, std::pair { Qt::Key_PageDown, 1 } }) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // The shortcuts fire only while the focus is inside this form or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            const int n = m_pages->count();
            // Adding n keeps the value non-negative before the modulo: with four pages, Ctrl+PgUp
            // on page 0 gives (0 - 1 + 4) % 4 = 3, the last page, and Ctrl+PgDn on page 3 gives (3
            // + 1 + 4) % 4 = 0.
            m_pages->setCurrentIndex((m_pages->currentIndex() + step + n) % n);
        });
    }
}

// The flag is re-read from the page whatever the save returned; unlike the modifiedChanged
// handler, this does not call UpdateCommandStates.
bool TEditFilesForm::saveChangedHtmlFiles()
{
    const bool saved = m_metaEditPage->saveChangedFiles();
    m_htmlChanged = m_metaEditPage->isModified();
    return saved;
}

// Runs the project's save preparation on a scratch record with only the auto list (no manual list)
// and returns just its selected-engine array.
TSelectedSearchEnginesArray TEditFilesForm::SaveAutoState() const
{
    TProjectSettings record;
    TProject::prepareSave(
        record, m_main->Engines->AutoEngineList.get(), nullptr, m_main->Engines->DatabaseDate);
    return record.SelectedEngines;
}

// The same scratch-record pass as SaveAutoState, with only the manual list, returning the manual
// engine infos.
TManualSearchEngineInfos TEditFilesForm::SaveManualState() const
{
    TProjectSettings record;
    TProject::prepareSave(
        record, nullptr, m_main->Engines->ManualEngineList.get(), m_main->Engines->DatabaseDate);
    return record.ManualEngines;
}

// Builds a scratch record from the project's stored engine database date and the given array,
// applies it to the auto list against the engines' current DatabaseDate, then refreshes the search
// page.
void TEditFilesForm::ApplyAutoState(const TSelectedSearchEnginesArray &array)
{
    TProjectSettings record;
    // The date field is copied bytewise over its full size with memcpy rather than assigned.
    std::memcpy(record.EngineDatabaseDate, m_project->EngineDatabaseDate, sizeof record.EngineDatabaseDate);
    record.SelectedEngines = array;
    TProject::applyToEngines(
        record, m_main->Engines->AutoEngineList.get(), nullptr, m_main->Engines->DatabaseDate);
    m_searchPage->refresh();
}

void TEditFilesForm::ApplyManualState(const TManualSearchEngineInfos &array)
{
    TProjectSettings record;
    std::memcpy(record.EngineDatabaseDate, m_project->EngineDatabaseDate, sizeof record.EngineDatabaseDate);
    record.ManualEngines = array;
    TProject::applyToEngines(
        record, nullptr, m_main->Engines->ManualEngineList.get(), m_main->Engines->DatabaseDate);
    m_manualPage->refresh();
}

// Asks the engines rather than keeping a flag in this form.
bool TEditFilesForm::runActive() const { return m_main->Engines->Running(); }

// A second start while a run is going is ignored.
void TEditFilesForm::StartSubmit(bool fromMenu)
{
    if (runActive())
        return;
    m_run->StartSubmit(m_main->Settings->InternetSettings, *m_project, fromMenu);
}

void TEditFilesForm::CancelSubmit() { m_run->CancelSubmit(); }

// Returns false without starting while a run is active.
bool TEditFilesForm::StartRunUnattended()
{
    if (runActive())
        return false;
    // Set before the run starts; nothing in this method resets it afterwards.
    m_run->Unattended = true;
    return m_run->StartRunUnattended(m_main->Settings->InternetSettings, *m_project);
}

// Called through the run view when a run starts and when it ends.
void TEditFilesForm::setRunning(bool running)
{
    TMain *m = m_main;
    if (running) {
        // The commands that could change the project, the settings or the
        // database while the threads read them.
        m_locked.clear();
        // Each entry keeps a guarded pointer to the object and the enabled state it had before the
        // run.
        const auto lock = [this](QObject *o, bool enabled) {
            m_locked.append({ QPointer<QObject>(o), enabled });
        };
        // The whole main toolbar is disabled as one widget.
        if (QToolBar *bar = m->mainToolBar()) {
            lock(bar, bar->isEnabled());
            bar->setEnabled(false);
        }
        // Top-level menu bar actions stand for whole menus, so disabling them closes off every
        // menu.
        for (QAction *a : m->menuBar()->actions()) {
            lock(a, a->isEnabled());
            a->setEnabled(false);
        }
        // Disabling these actions themselves takes them out of every place they appear, not only
        // the menu bar.
        for (QAction *a : { m->mnuProjectSettings, m->mnuProgramOptions, m->mnuInternetOptions,
                 m->mnuReportOptions, m->mnuScheduler, m->mnuOnlineUpdate, m->mnuShowAssistant }) {
            lock(a, a->isEnabled());
            a->setEnabled(false);
        }
    } else {
        // A deleted object leaves a null QPointer and matches neither cast, so it is skipped;
        // widgets are tried before actions.
        for (const auto &[object, enabled] : std::as_const(m_locked)) {
            if (auto *w = qobject_cast<QWidget *>(object.data()))
                w->setEnabled(enabled);
            else if (auto *a = qobject_cast<QAction *>(object.data()))
                a->setEnabled(enabled);
        }
        m_locked.clear();
    }
    // Start and cancel are set in both cases, on the result page and in the main menu, after any
    // restore.
    m_resultPage->startAction()->setEnabled(!running);
    m->mnuStartSubmit->setEnabled(!running);
    m_resultPage->cancelAction()->setEnabled(running);
    m->mnuCancelSubmit->setEnabled(running);
    Q_EMIT runStateChanged(running);
}

// The flag is kept so that setErrorReportDialog can apply it again once a dialog exists.
void TEditFilesForm::setReportCommandsEnabled(bool enabled)
{
    m_reportCommandsEnabled = enabled;
    m_resultPage->runReportAction()->setEnabled(enabled);
    // The error report needs both finished results and a supplied dialog.
    m_resultPage->errorReportAction()->setEnabled(enabled && m_errorReportDialog);
    m_main->mnuShowReport->setEnabled(enabled);
}

// Only changes of state touch QApplication, so repeated calls with true push one override cursor,
// and one call with false pops it.
void TEditFilesForm::setBusyCursor(bool busy)
{
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString TEditFilesForm::projectName() const { return fieldText(m_project->ProjectName); }

// Collects the report under a wait cursor before asking for the report type, so urlCount is filled
// even when the type dialog is cancelled.
void TEditFilesForm::ShowReport()
{
    TEnginesClass &engines = *m_main->Engines;
    int urlCount = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TReport report = CollectReport(*m_resultPage, engines, &urlCount);
    QApplication::restoreOverrideCursor();

    TReportTypeDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const TBusinessServiceReportSettings &settings = m_main->Settings->ReportSettings;
    // The start and finish times come from the run, for the header of every report type.
    const TDateTime start = m_run->StartTime;
    const TDateTime finish = m_run->FinishTime;
    // Html opens the written file only when a path comes back; Text asks for a file and shows an
    // error box when writing fails; Word creates the report folder and exports there.
    switch (dlg.type()) {
    case TReportTypeDlg::Html: {
        const QString path = WriteHtmlReport(projectName(), report, urlCount, settings, start, finish);
        if (!path.isEmpty())
            OpenForViewing(path);
        break;
    }
    case TReportTypeDlg::Text: {
        // Without a prompt function the path is empty and the report is dropped.
        const QString path = askTextReportFile ? askTextReportFile() : QString();
        if (path.isEmpty())
            return;
        if (WriteTextReport(path, report, urlCount, settings, start, finish))
            OpenForViewing(path);
        else
            WMsgBox(QStringLiteral("Kann ") + path + QStringLiteral(" nicht schreiben!"),
                QStringLiteral("Velmara"), mkError, mbOK);
        break;
    }
    // mkpath creates every missing parent folder and succeeds when the folder already exists.
    case TReportTypeDlg::Word: {
        const QString folder = ReportFolder(settings, projectName());
        QDir().mkpath(folder);
        ExportToWord(BuildTextReport(report, urlCount, settings, start, finish),
            folder + QStringLiteral("report.docx"));
        break;
    }
    }
}

// Writes an HTML report limited to the selected engine by name, with zero start and finish times;
// without a selection nothing happens.
void TEditFilesForm::ShowEngineReport()
{
    TEngineEntry *engine = m_resultPage->selectedEngine();
    if (!engine)
        return;
    int urlCount = 0;
    const TReport report = CollectReport(*m_resultPage, *m_main->Engines, &urlCount, engine->Name);
    const QString path
        = WriteHtmlReport(projectName(), report, urlCount, m_main->Settings->ReportSettings, 0, 0);
    if (!path.isEmpty())
        OpenForViewing(path);
}

// The profiles button follows whether a dialog was given; an empty function disables it again.
void TEditFilesForm::setProfilesDialog(std::function<bool(TEditFilesForm &form)> dialog)
{
    m_profilesDialog = std::move(dialog);
    m_searchPage->button("ProfileBtn")->defaultAction()->setEnabled(bool(m_profilesDialog));
}

void TEditFilesForm::openProfiles()
{
    if (!m_profilesDialog)
        return;
    // The dialog sees every engine; the filter shown before comes back afterwards.
    m_searchPage->rememberFilter();
    m_searchPage->showAllEngines();
    const bool changed = m_profilesDialog(*this);
    m_searchPage->restoreFilter();
    // Only a dialog that reports a change refreshes both lists and marks the project as changed.
    if (changed) {
        refreshLists();
        setProjectChanged(true);
    }
}

// Brings the search page's check marks in line with the engines after a profile has set their
// state.
void TEditFilesForm::profileApplied() { m_searchPage->syncChecksFromEngines(); }

// Re-applies the stored report flag so the error report command can now be enabled.
void TEditFilesForm::setErrorReportDialog(std::function<void(TEditFilesForm &form)> dialog)
{
    m_errorReportDialog = std::move(dialog);
    setReportCommandsEnabled(m_reportCommandsEnabled);
}

bool TEditFilesForm::metaPageActive() const { return m_pages->currentIndex() == MetaPage; }

// Called on every tab change; m_lastPage holds the tab that was current before.
void TEditFilesForm::pageChanged(int index)
{
    // Leaving the META page with unsaved changes asks to save; askToSave returning false keeps the
    // user on the META page.
    if (m_lastPage == MetaPage && index != MetaPage && m_metaEditPage->isModified()
        && !m_metaEditPage->askToSave()) {
        // Abbrechen, or a save that did not get through: the changes stay on the META page.
        const QSignalBlocker block(m_pages);
        // Blocking the tab widget's signals keeps this setCurrentIndex from calling pageChanged
        // again, so m_lastPage stays MetaPage.
        m_pages->setCurrentIndex(MetaPage);
        return;
    }
    // Emitted only when the META page becomes current or stops being current; moving from the
    // engines tab to the submit tab emits nothing.
    if ((m_lastPage == MetaPage) != (index == MetaPage))
        Q_EMIT metaPageActiveChanged(index == MetaPage);
    // Emitted once each time the manual page is left for another tab.
    if (m_lastPage == ManualPage && index != ManualPage)
        Q_EMIT manualPageLeft();
    m_lastPage = index;
}

// A null engine is ignored.
void TEditFilesForm::showProperties(TEngineEntry *engine)
{
    if (!engine)
        return;
    // The dialog's result is not used here.
    TSearchEnginePropertiesDlg dlg(*engine, m_main->Engines->DatabaseDate, this);
    dlg.exec();
}
