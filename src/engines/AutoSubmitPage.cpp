/*
 * Starts, cancels and finishes a submission run of TEnginesClass, and shows its state through a
 * TAutoSubmitView. StartSubmit checks the selection unless Unattended is set, prepares the view,
 * points the engines' OnAllDone and OnProgress at this page, and starts the run. RunFinished is
 * reached through OnAllDone; it undoes the running state, plays the finish sound and calls
 * OnRunFinished. CancelSubmit only asks the engines to stop, so the finish still arrives through
 * RunFinished.
 */
#include "engines/AutoSubmitPage.h"

#include "common/WMsgBox.h"
#include "engines/Engines.h"
#include "engines/SoundPlayer.h"
#include "engines/SubmissionRun.h"
#include "projects/ProjectSettings.h"

#include <QCoreApplication>

void TAutoSubmitView::processPendingEvents()
{
    QCoreApplication::processEvents();
}

TAutoSubmitPage::TAutoSubmitPage(TEnginesClass &engines, TAutoSubmitView &view)
    : m_engines(engines)
    , m_view(view)
{
}

// The engines' callbacks capture this page, so they are cleared before it goes.
TAutoSubmitPage::~TAutoSubmitPage()
{
    m_engines.OnAllDone = nullptr;
    m_engines.OnProgress = nullptr;
}

QString TAutoSubmitPage::nothingSelectedText()
{
    return QStringLiteral("Wählen Sie zuerst auf der Registerkarte \"Suchmaschinen\", die Suchmaschinen für die "
                          "automatische Eintragung aus!");
}

QString TAutoSubmitPage::noCategoryText(const QString &engineName)
{
    return QStringLiteral("Für die Suchmaschine \"") + engineName
           + QStringLiteral("\" wurde keine Kategorie gewählt, Velmara wird Ihre Webseite nicht in diese "
                            "Suchmaschine eintragen.\r\r")
           + QStringLiteral("Möchten Sie trotzdem die Suchmaschineneintragung(en) durchführen?");
}

bool TAutoSubmitPage::StartSubmit(const TInternetSettings &settings, const TProjectOptions &project, bool fromMenu)
{
    if (m_engines.Running())
        return false;
    if (!Unattended) {
        m_view.rememberEngineFilter();
        const TEngineList *list = m_engines.AutoEngineList.get();
        bool any = false;
        const TEngineEntry *withoutCategory = nullptr;
        if (list) {
            // Finds whether any engine is selected, and the first selected one with CategoryIndex
            // -1, that is, without a chosen category.
            for (const auto &e : *list) {
                if (!e->Selected)
                    continue;
                any = true;
                if (e->CategoryIndex == -1 && !withoutCategory)
                    withoutCategory = e.get();
            }
        }
        if (!any) {
            WMsgBox(nothingSelectedText(), QString(), mkError, mbOK);
            return false;
        }
        if (withoutCategory) {
            m_view.showAllEngines();
            // Answering No shows that engine in the engine list and starts nothing.
            if (WMsgBox(noCategoryText(withoutCategory->Name), QStringLiteral("Velmara"), mkConfirmation, mbYesNo)
                == mrNo) {
                m_view.focusEngine(*withoutCategory);
                return false;
            }
        }
    } else {
        // Unattended runs skip both checks, even with nothing selected.
        m_view.setWindowEnabled(false);
    }

    TSubmitResultView *results = m_view.resultView();
    m_view.setReportCommandsEnabled(results && results->resultLineCount() > 0);
    // Reset here so that RunFinished plays the sound and sets RunDone once for this run.
    AllDoneSoundPlayed = false;
    // "The last run has finished" is no longer true once this one starts.
    RunDone = false;
    m_view.setRunning(true);

    StartTime = DateTimeUtils::now();
    FinishTime = 0;
    m_view.setProgressText(QStringLiteral("Eintragung wird vorbereitet..."));
    // Lets the preparing text appear before the run starts.
    m_view.processPendingEvents();

    m_engines.OnAllDone = [this](TEnginesClass *) { RunFinished(); };
    m_engines.OnProgress = [this](const QString &text) { m_view.setProgressText(text); };
    TEnginesClass::ClearResultView(results);
    if (fromMenu)
        m_view.showSubmitPage();

    m_view.markProjectModified();
    m_view.setMainStatusText(QStringLiteral("Eintragung in gewählte Suchmaschinen wird durchgeführt..."));
    // The sound is taken from the settings now and played by RunFinished.
    m_allDoneSound = settings.SndAllDone;
    const TProjectOptions copy = project;
    return m_engines.StartRun(results, settings, copy);
}

void TAutoSubmitPage::CancelSubmit()
{
    // A second cancel, or one with no run going, does nothing.
    if (m_engines.Cancelled || !m_engines.Running())
        return;
    m_view.setCancelEnabled(false);
    m_view.setBusyCursor(true);
    m_view.setProgressText(QStringLiteral("Eintragung wird abgebrochen..."));
    m_view.setMainStatusText(QStringLiteral("Eintragung in Suchmaschinen wird abgebrochen..."));
    m_engines.CancelRun();
}

void TAutoSubmitPage::RunFinished()
{
    m_view.setRunning(false);
    m_view.processPendingEvents();
    m_view.setBusyCursor(false);
    m_view.setMainStatusText(QString());
    m_view.setProgressText(m_engines.Cancelled ? QStringLiteral("Eintragung abgebrochen!")
                                               : QStringLiteral("Eintragung abgeschlossen!"));
    FinishTime = DateTimeUtils::now();

    TSubmitResultView *results = m_view.resultView();
    m_view.setReportCommandsEnabled(results && results->resultLineCount() > 0);

    // Only the first finish of a run plays the sound and sets RunDone, the flag a scheduler waits
    // for.
    if (!AllDoneSoundPlayed) {
        AllDoneSoundPlayed = true;
        SoundPlayer::play(m_allDoneSound);
        RunDone = true;
    }
    m_view.restoreEngineFilter();
    if (OnRunFinished)
        OnRunFinished();
}

bool TAutoSubmitPage::StartRunUnattended(const TInternetSettings &settings, const TProjectOptions &project)
{
    RunDone = false;
    m_view.showSubmitPage();
    // The checks are skipped only when Unattended was set beforehand; this method does not set it.
    return StartSubmit(settings, project, false);
}
