/*
 * Builds the project window body: a tab widget with pages for editing META tags, choosing search
 * engines, automatic submission results, manual submission and IndexNow. The main window's shared
 * actions from the context are connected on construction and disconnected on destruction; each
 * connection is kept in m_bindings. An automatic run goes through TAutoSubmitPage, which reaches
 * back into the form only through the TEditFilesRunView adapter. The change flags for the project
 * and the HTML files, with commandStatesChanged, let the main window update its commands. Engine
 * state is reset here and loaded later through ApplyAutoState and ApplyManualState.
 */
#include "shell/gui/EditFilesUnit.h"

#include "common/RegistrySettingsUnit.h"
#include "common/WMsgBox.h"
#include "common/DateTimeUtils.h"
#include "engines/EngineSelection.h"
#include "engines/Engines.h"
#include "engines/SubmitReport.h"
#include "engines/gui/EngineListView.h"
#include "engines/gui/ManualEnginesPage.h"
#include "engines/gui/ReportTypeDlg.h"
#include "engines/gui/SearchEnginePropertiesDlg.h"
#include "engines/gui/SearchEnginesPage.h"
#include "engines/gui/SubmitResultPage.h"
#include "engines/ProjectEngineState.h"
#include "metatags/gui/MetaEditPage.h"
#include "projects/ProjectClass.h"
#include "services/IndexNowSubmitter.h"
#include "services/gui/IndexNowPage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Tab indexes; they must follow the order of addTab in the constructor. The IndexNow tab, at 4,
// has no value here and is recognised by its widget instead.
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
    // Holds a reference to the form, so the run that uses it must end first; the destructor resets
    // m_run before this view goes.
    explicit TEditFilesRunView(TEditFilesForm &form)
        : m_form(form)
    {
    }

    TSubmitResultView *resultView() override { return m_form.m_resultPage; }
    void setProgressText(const QString &text) override { m_form.m_resultPage->progressEdit()->setText(text); }
    void setMainStatusText(const QString &text) override { Q_EMIT m_form.statusTextRequested(text); }
    void setRunning(bool running) override { m_form.setRunning(running); }
    // The result page's button and the main window's action go on and off together.
    void setCancelEnabled(bool enabled) override
    {
        m_form.m_resultPage->cancelAction()->setEnabled(enabled);
        m_form.m_context.cancelSubmit->setEnabled(enabled);
    }
    void setReportCommandsEnabled(bool enabled) override { m_form.setReportCommandsEnabled(enabled); }
    void setWindowEnabled(bool enabled) override { m_form.setEnabled(enabled); }
    void setBusyCursor(bool busy) override { m_form.setBusyCursor(busy); }
    void rememberEngineFilter() override { m_form.m_searchPage->rememberFilter(); }
    void restoreEngineFilter() override { m_form.m_searchPage->restoreFilter(); }
    void showAllEngines() override { m_form.m_searchPage->showAllEngines(); }
    // Switches to the engines tab so the focused engine is in view.
    void focusEngine(const TEngineEntry &engine) override
    {
        m_form.m_searchPage->focusEngine(engine);
        m_form.m_pages->setCurrentIndex(EnginesPage);
    }
    void showSubmitPage() override { m_form.m_pages->setCurrentIndex(SubmitPage); }
    void markProjectModified() override { m_form.setProjectChanged(true); }

private:
    TEditFilesForm &m_form;
};

TEditFilesForm::TEditFilesForm(QWidget *parent, const TProjectWindowContext &context, TProjectSettings *project)
    : QWidget(parent)
    , m_context(context)
    , m_project(project)
    , m_pages(new QTabWidget(this))
    , m_metaPage(new QWidget(this))
{
    setObjectName(QStringLiteral("EditFilesForm"));
    QFont f = font();
    // parent is dereferenced here, so it must not be null.
    f.setPointSizeF(parent->font().pointSizeF());
    setFont(f);
    TEnginesClass &engines = m_context.engines;
    // A new project starts from a clean engine state; the stored one is applied afterwards.
    engines.ResetAutoState();
    engines.ResetManualState();

    // All pages and the run share the one engines object from the context.
    m_searchPage = new TSearchEnginesPage(engines, this);
    m_resultPage = new TSubmitResultPage(this);
    m_manualPage = new TManualEnginesPage(engines, this);
    m_pages->setObjectName(QStringLiteral("PC"));
    m_metaPage->setObjectName(QStringLiteral("TS1"));
    m_pages->addTab(m_metaPage, QStringLiteral("META-Tags bearbeiten"));
    m_pages->addTab(m_searchPage, QStringLiteral("Suchmaschinen"));
    m_pages->addTab(m_resultPage, QStringLiteral("Automatische Eintragung"));
    m_pages->addTab(m_manualPage, QStringLiteral("Manuelle Eintragung"));
    // The page "IndexNow": the key file on the site and the bulk submission of changed pages.
    m_indexNowPage = new TIndexNowPage(this);
    m_indexNowPage->setInternetSettings(m_context.settings.InternetSettings);
    m_indexNowPage->setProject(m_project);
    m_pages->addTab(m_indexNowPage, QStringLiteral("IndexNow"));
    connect(m_indexNowPage, &TIndexNowPage::projectModified, this, [this] { setProjectChanged(true); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    buildMetaPage();

    // The country is read from the project each time it is asked for, not copied now.
    m_searchPage->projectCountry = [this] { return fieldText(m_project->Land); };
    m_searchPage->setStatusText = [this](const QString &text) { Q_EMIT statusTextRequested(text); };
    connect(m_searchPage, &TSearchEnginesPage::changed, this, [this] { setProjectChanged(true); });
    connect(m_manualPage, &TManualEnginesPage::changed, this, [this] { setProjectChanged(true); });
    connect(m_manualPage, &TManualEnginesPage::browserRequested, this, &TEditFilesForm::browserRequested);
    connect(m_manualPage->list(), &QTreeWidget::itemSelectionChanged, this, &TEditFilesForm::updateManualCommands);
    connect(m_manualPage, &TManualEnginesPage::entryToolbarRequested, this,
        &TEditFilesForm::entryToolbarRequested);
    connect(m_resultPage, &TSubmitResultPage::propertiesRequested, this, &TEditFilesForm::showProperties);
    connect(m_resultPage->startAction(), &QAction::triggered, this, [this] { StartSubmit(false); });
    connect(m_resultPage->cancelAction(), &QAction::triggered, this, &TEditFilesForm::CancelSubmit);
    connect(m_resultPage->runReportAction(), &QAction::triggered, this, &TEditFilesForm::ShowReport);
    connect(m_resultPage->engineReportAction(), &QAction::triggered, this, &TEditFilesForm::ShowEngineReport);
    connect(m_resultPage->errorReportAction(), &QAction::triggered, this, [this] {
        if (m_errorReportDialog)
            m_errorReportDialog(*this);
    });
    // Disabled until setProfilesDialog supplies a dialog.
    QToolButton *profiles = m_searchPage->button("ProfileBtn");
    connect(profiles->defaultAction(), &QAction::triggered, this, &TEditFilesForm::openProfiles);
    profiles->defaultAction()->setEnabled(false);
    // Connected after the tabs exist, so the currentChanged from adding the first tab never
    // reaches pageChanged.
    connect(m_pages, &QTabWidget::currentChanged, this, &TEditFilesForm::pageChanged);

    // The view is created before the run, which keeps a reference to it.
    m_runView = std::make_unique<TEditFilesRunView>(*this);
    m_run = std::make_unique<TAutoSubmitPage>(engines, *m_runView);

    // An empty name makes ShowReport give up the text report.
    askTextReportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Report speichern"), QString(),
            QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    };
    // Last, because updateManualCommands reads the manual page.
    bindActions();
}

TEditFilesForm::~TEditFilesForm()
{
    // The threads of a run write into the engines and this window's result list.
    if (runActive())
        CancelSubmit();
    // The run goes before the shared actions are released and before the run view is destroyed.
    m_run.reset();
    unbindActions();
    // Balances the override cursor that setBusyCursor set.
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

void TEditFilesForm::bindActions()
{
    const TProjectWindowContext &m = m_context;
    // Stored so unbindActions disconnects exactly these and leaves other connections to the shared
    // actions alone.
    m_bindings << connect(m.startSubmit, &QAction::triggered, this, [this] { StartSubmit(true); });
    m_bindings << connect(m.cancelSubmit, &QAction::triggered, this, &TEditFilesForm::CancelSubmit);
    m_bindings << connect(m.showReport, &QAction::triggered, this, &TEditFilesForm::ShowReport);
    // Both commands open the browser for the selected manual engine; with none selected nothing
    // happens.
    const auto manual = [this] {
        if (TEngineEntry *e = m_manualPage->selectedEngine())
            Q_EMIT browserRequested(e);
    };
    m_bindings << connect(m.manualSubmit, &QAction::triggered, this, manual);
    m_bindings << connect(m.velnav, &QAction::triggered, this, manual);
    m_bindings << connect(
        m.projectSettings, &QAction::triggered, this, &TEditFilesForm::projectSettingsRequested);
    m_bindings << connect(
        m.configureMetaTags, &QAction::triggered, this, &TEditFilesForm::metaCatalogueRequested);
    // Cancel and the report stay off until a run turns them on.
    for (QAction *a : { m.startSubmit, m.projectSettings, m.configureMetaTags })
        a->setEnabled(true);
    updateManualCommands();
    m.cancelSubmit->setEnabled(false);
    m.showReport->setEnabled(false);
}

void TEditFilesForm::updateManualCommands()
{
    const bool any = m_manualPage->selectedEngine() != nullptr;
    m_context.velnav->setEnabled(any);
    m_context.manualSubmit->setEnabled(any);
}

void TEditFilesForm::markManualEntryDone(TEngineEntry *engine)
{
    if (!engine)
        return;
    // std::floor drops the fraction of now's value, so only its whole part is stored.
    engine->LastSubmission = std::floor(DateTimeUtils::now());
    // The line keeps its place and its selection: the user steps on from it.
    QTreeWidget *list = m_manualPage->list();
    // No break: every line showing this engine gets the new date.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *line = static_cast<TEngineListItem *>(list->topLevelItem(i));
        if (line->entry() == engine)
            line->setText(3, EngineSelection::lastSubmissionText(engine->LastSubmission));
    }
    setProjectChanged(true);
}

TEngineEntry *TEditFilesForm::selectManualNeighbour(TEngineEntry *engine, int step)
{
    QTreeWidget *list = m_manualPage->list();
    const int count = list->topLevelItemCount();
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i) {
        if (static_cast<TEngineListItem *>(list->topLevelItem(i))->entry() == engine)
            at = i;
    }
    // Also the answer for an empty list, so the modulo below never divides by zero.
    if (at < 0)
        return nullptr;
    // Wraps both ways: with 5 lines, at 0 and step -1 gives ((-1 % 5) + 5) % 5 = 4; at 4 and step
    // 1 gives 0.
    QTreeWidgetItem *next = list->topLevelItem(((at + step) % count + count) % count);
    list->setCurrentItem(next);
    list->scrollToItem(next);
    return static_cast<TEngineListItem *>(next)->entry();
}

// Leaves the shared actions as they are with no project window: cancel and report off, start on.
void TEditFilesForm::unbindActions()
{
    for (const QMetaObject::Connection &c : std::as_const(m_bindings))
        disconnect(c);
    m_bindings.clear();
    m_context.cancelSubmit->setEnabled(false);
    m_context.showReport->setEnabled(false);
    m_context.startSubmit->setEnabled(true);
}

void TEditFilesForm::setProjectChanged(bool changed)
{
    m_projectChanged = changed;
    // The main window recomputes its commands from the flags on this signal.
    Q_EMIT commandStatesChanged();
}

void TEditFilesForm::dropChangeMarks()
{
    m_projectChanged = false;
    m_htmlChanged = false;
    Q_EMIT commandStatesChanged();
}

void TEditFilesForm::refreshLists()
{
    m_searchPage->refresh();
    m_manualPage->refresh();
}

void TEditFilesForm::setManualStateText(const QString &text) { m_manualPage->setStateText(text); }

void TEditFilesForm::buildMetaPage()
{
    m_metaEditPage = new TMetaEditPage(m_context.metaTags, m_metaPage);
    auto *layout = new QVBoxLayout(m_metaPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_metaEditPage);
    m_metaEditPage->lockUserInterface = [this](bool locked) { Q_EMIT userInterfaceLockRequested(locked); };
    m_metaEditPage->setStatusText = [this](const QString &text) { Q_EMIT statusTextRequested(text); };
    const TRegistrySettings &settings = m_context.settings;
    // Captures a reference, so the settings behind the context must outlive the page.
    m_metaEditPage->backupSettings = [&settings] {
        return qMakePair(settings.ProgramSettings.BackupType, settings.ProgramSettings.BackupFileExt);
    };
    connect(m_metaEditPage, &TMetaEditPage::modifiedChanged, this, [this](bool modified) {
        m_htmlChanged = modified;
        Q_EMIT commandStatesChanged();
    });
    // Ctrl+PgUp and Ctrl+PgDn step through the pages.
    for (const auto &[key, step] : { std::pair { Qt::Key_PageUp, -1 }, std::pair { Qt::Key_PageDown, 1 } }) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // Only while the focus is inside this form.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The structured binding is copied into the capture by name, as it cannot be captured
        // directly. With 5 tabs, PgUp on tab 0 gives (0 - 1 + 5) % 5 = 4.
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            const int n = m_pages->count();
            m_pages->setCurrentIndex((m_pages->currentIndex() + step + n) % n);
        });
    }
}

bool TEditFilesForm::saveChangedHtmlFiles()
{
    const bool saved = m_metaEditPage->saveChangedFiles();
    // Taken from the page afterwards, as a save that fails can leave files modified.
    m_htmlChanged = m_metaEditPage->isModified();
    return saved;
}

TSelectedSearchEnginesArray TEditFilesForm::SaveAutoState() const
{
    TProjectSettings record;
    // A scratch record with only the automatic list; only its selection is returned.
    ProjectEngineState::prepareSave(
        record, m_context.engines.AutoEngineList.get(), nullptr, m_context.engines.DatabaseDate);
    return record.SelectedEngines;
}

TManualSearchEngineInfos TEditFilesForm::SaveManualState() const
{
    TProjectSettings record;
    ProjectEngineState::prepareSave(
        record, nullptr, m_context.engines.ManualEngineList.get(), m_context.engines.DatabaseDate);
    return record.ManualEngines;
}

void TEditFilesForm::ApplyAutoState(const TSelectedSearchEnginesArray &array)
{
    TProjectSettings record;
    // The record carries the project's EngineDatabaseDate next to the current DatabaseDate passed
    // in.
    std::memcpy(record.EngineDatabaseDate, m_project->EngineDatabaseDate, sizeof record.EngineDatabaseDate);
    record.SelectedEngines = array;
    ProjectEngineState::applyToEngines(
        record, m_context.engines.AutoEngineList.get(), nullptr, m_context.engines.DatabaseDate);
    m_searchPage->refresh();
}

void TEditFilesForm::ApplyManualState(const TManualSearchEngineInfos &array)
{
    TProjectSettings record;
    std::memcpy(record.EngineDatabaseDate, m_project->EngineDatabaseDate, sizeof record.EngineDatabaseDate);
    record.ManualEngines = array;
    ProjectEngineState::applyToEngines(
        record, nullptr, m_context.engines.ManualEngineList.get(), m_context.engines.DatabaseDate);
    m_manualPage->refresh();
}

bool TEditFilesForm::runActive() const { return m_context.engines.Running(); }

void TEditFilesForm::StartSubmit(bool fromMenu)
{
    // A start while a run is active is ignored. fromMenu is true from the main window's action and
    // false from the result page's button.
    if (runActive())
        return;
    m_run->StartSubmit(m_context.settings.InternetSettings, *m_project, fromMenu);
}

void TEditFilesForm::CancelSubmit() { m_run->CancelSubmit(); }

bool TEditFilesForm::StartRunUnattended()
{
    if (runActive())
        return false;
    // Set before the start and never reset here.
    m_run->Unattended = true;
    return m_run->StartRunUnattended(m_context.settings.InternetSettings, *m_project);
}

void TEditFilesForm::setRunning(bool running)
{
    // The result page's and the main window's start and cancel flip together.
    Q_EMIT runLockRequested(running);
    m_resultPage->startAction()->setEnabled(!running);
    m_context.startSubmit->setEnabled(!running);
    m_resultPage->cancelAction()->setEnabled(running);
    m_context.cancelSubmit->setEnabled(running);
    Q_EMIT runStateChanged(running);
}

void TEditFilesForm::setReportCommandsEnabled(bool enabled)
{
    m_reportCommandsEnabled = enabled;
    m_resultPage->runReportAction()->setEnabled(enabled);
    // The error report needs both enabled reports and a dialog set through setErrorReportDialog.
    m_resultPage->errorReportAction()->setEnabled(enabled && m_errorReportDialog);
    m_context.showReport->setEnabled(enabled);
}

void TEditFilesForm::setBusyCursor(bool busy)
{
    // Keeps the application's override cursors balanced: one restore for each set.
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString TEditFilesForm::projectName() const { return fieldText(m_project->ProjectName); }

void TEditFilesForm::ShowReport()
{
    TEnginesClass &engines = m_context.engines;
    int urlCount = 0;
    // The report is collected before the type is asked for, even if the dialog is then cancelled.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TReport report = CollectReport(*m_resultPage, engines, &urlCount);
    QApplication::restoreOverrideCursor();

    TReportTypeDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const TBusinessServiceReportSettings &settings = m_context.settings.ReportSettings;
    const TDateTime start = m_run->StartTime;
    const TDateTime finish = m_run->FinishTime;
    switch (dlg.type()) {
    case TReportTypeDlg::Html: {
        const QString path = WriteHtmlReport(projectName(), report, urlCount, settings, start, finish);
        // An empty path means nothing was written, so nothing is opened.
        if (!path.isEmpty())
            OpenForViewing(path);
        break;
    }
    case TReportTypeDlg::Text: {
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
    case TReportTypeDlg::Word: {
        const QString folder = ReportFolder(settings, projectName());
        // The folder is created if missing before the export writes into it.
        QDir().mkpath(folder);
        ExportToWord(BuildTextReport(report, urlCount, settings, start, finish),
            folder + QStringLiteral("report.docx"));
        break;
    }
    }
}

void TEditFilesForm::ShowEngineReport()
{
    TEngineEntry *engine = m_resultPage->selectedEngine();
    if (!engine)
        return;
    int urlCount = 0;
    // Filtered by the engine's name; the run's start and finish times are passed as 0.
    const TReport report = CollectReport(*m_resultPage, m_context.engines, &urlCount, engine->Name);
    const QString path
        = WriteHtmlReport(projectName(), report, urlCount, m_context.settings.ReportSettings, 0, 0);
    if (!path.isEmpty())
        OpenForViewing(path);
}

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
    // Lists are refreshed and the project marked changed only when the dialog reports a change.
    if (changed) {
        refreshLists();
        setProjectChanged(true);
    }
}

// Applying a profile changes the engines directly; the checks in the list follow them.
void TEditFilesForm::profileApplied() { m_searchPage->syncChecksFromEngines(); }

void TEditFilesForm::setErrorReportDialog(std::function<void(TEditFilesForm &form)> dialog)
{
    m_errorReportDialog = std::move(dialog);
    // Re-applies the current state so the error report action follows whether a dialog is set.
    setReportCommandsEnabled(m_reportCommandsEnabled);
}

bool TEditFilesForm::metaPageActive() const { return m_pages->currentIndex() == MetaPage; }

void TEditFilesForm::pageChanged(int index)
{
    if (m_lastPage == MetaPage && index != MetaPage && m_metaEditPage->isModified()
        && !m_metaEditPage->askToSave()) {
        // Abbrechen, or a save that did not get through: the changes stay on the META page.
        const QSignalBlocker block(m_pages);
        m_pages->setCurrentIndex(MetaPage);
        return;
    }
    // Emitted only when the META page is entered or left, not between other tabs.
    if ((m_lastPage == MetaPage) != (index == MetaPage))
        Q_EMIT metaPageActiveChanged(index == MetaPage);
    if (m_lastPage == ManualPage && index != ManualPage) {
        Q_EMIT manualPageLeft();
        // Leaving the manual page turns its commands off; entering it sets them from the
        // selection.
        m_context.velnav->setEnabled(false);
        if (QToolButton *b = m_manualPage->button("VelnavBtn"))
            b->defaultAction()->setEnabled(false);
    } else if (index == ManualPage && m_lastPage != ManualPage) {
        updateManualCommands();
        if (QToolButton *b = m_manualPage->button("VelnavBtn"))
            b->defaultAction()->setEnabled(m_manualPage->selectedEngine() != nullptr);
    }
    // The engine selection decides where IndexNow submissions go.
    if (m_pages->widget(index) == m_indexNowPage)
        m_indexNowPage->setEndpoints(TIndexNowSubmitter::selectedEndpoints(m_context.engines));
    // Updated last, so the checks above compare with the tab being left.
    m_lastPage = index;
}

void TEditFilesForm::showProperties(TEngineEntry *engine)
{
    if (!engine)
        return;
    // The dialog is modal and its result is not used.
    TSearchEnginePropertiesDlg dlg(*engine, m_context.engines.DatabaseDate, this);
    dlg.exec();
}
