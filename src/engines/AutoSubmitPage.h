#pragma once

#include "common/DateTimeUtils.h"
#include "common/RegistrySettingsUnit.h"

#include <QString>

#include <functional>

class TEnginesClass;
class TSubmitResultView;
struct TEngineEntry;
struct TProjectOptions;

// What the run needs of the project window and the main window. The project
// window implements it with its widgets and actions; a headless run (the
// command-line tool, tests) overrides only what it shows.
class TAutoSubmitView
{
public:
    virtual ~TAutoSubmitView() = default;

    // The result list "SubmitResultLV".
    virtual TSubmitResultView *resultView() = 0;
    // "ProgressEdit".
    virtual void setProgressText(const QString &text) { Q_UNUSED(text); }
    // The main window's status bar; an empty text shows "Bereit.".
    virtual void setMainStatusText(const QString &text) { Q_UNUSED(text); }
    // Running: "Go!" and mnuStartSubmit off, cancel on, and the main window's
    // tool bar, menu and the commands that change project, settings or
    // database locked. Not running: the reverse.
    virtual void setRunning(bool running) { Q_UNUSED(running); }
    // CancelSubmitToolBtn and mnuCancelSubmit.
    virtual void setCancelEnabled(bool enabled) { Q_UNUSED(enabled); }
    // ShowReportToolButton, SendErrorReportBtn and mnuShowReport.
    virtual void setReportCommandsEnabled(bool enabled) { Q_UNUSED(enabled); }
    // The whole project window (an unattended run keeps it disabled).
    virtual void setWindowEnabled(bool enabled) { Q_UNUSED(enabled); }
    virtual void setBusyCursor(bool busy) { Q_UNUSED(busy); }
    // The engine category tree's filter, kept across the run.
    virtual void rememberEngineFilter() {}
    virtual void restoreEngineFilter() {}
    // The engine list shows "Alle Suchmaschinen".
    virtual void showAllEngines() {}
    // Selects the engine in the engine list, scrolls to it and shows the page "Suchmaschinen".
    virtual void focusEngine(const TEngineEntry &engine) { Q_UNUSED(engine); }
    // Shows the page "Automatische Eintragung".
    virtual void showSubmitPage() {}
    virtual void markProjectModified() {}
    virtual void processPendingEvents();
};

// The page "Automatische Eintragung": starting, cancelling and finishing runs.
class TAutoSubmitPage
{
public:
    TAutoSubmitPage(TEnginesClass &engines, TAutoSubmitView &view);
    ~TAutoSubmitPage();
    TAutoSubmitPage(const TAutoSubmitPage &) = delete;
    TAutoSubmitPage &operator=(const TAutoSubmitPage &) = delete;

    bool Unattended = false; // set by the scheduler: no dialogs, the window stays disabled
    bool RunDone = false;
    bool AllDoneSoundPlayed = false;
    TDateTime StartTime = 0;
    TDateTime FinishTime = 0;

    // Called at the end of RunFinished (the scheduler, the command-line tool).
    std::function<void()> OnRunFinished;

    // StartSubmitToolBtn / mnuStartSubmit; fromMenu when the sender is the
    // menu action. False when the run did not start (a check stopped it).
    bool StartSubmit(const TInternetSettings &settings, const TProjectOptions &project, bool fromMenu = false);
    // CancelSubmitToolBtn / mnuCancelSubmit.
    void CancelSubmit();
    // OnAllDone of the run.
    void RunFinished();
    // The scheduler's start: no questions; wait for RunDone afterwards.
    bool StartRunUnattended(const TInternetSettings &settings, const TProjectOptions &project);

    // The texts of the two checks before a run.
    static QString nothingSelectedText();
    static QString noCategoryText(const QString &engineName);

private:
    TEnginesClass &m_engines;
    TAutoSubmitView &m_view;
    QString m_allDoneSound;
};
