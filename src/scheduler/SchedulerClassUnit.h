#pragma once

#include "scheduler/SchedulerStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class TLogindClient;
class TRASClass;
class TRegistrySettings;
class TSchedulerClass;
class QSocketNotifier;
struct TRASOptions;

// What a scheduled run needs of the program around it: the main window
// opens, runs, reports, saves and closes a project there; the command-line
// run does it without windows.
class TSchedulerHost
{
public:
    virtual ~TSchedulerHost() = default;
    // Why no entry may start now (a project is open, a modal window waits);
    // empty when the host is free.
    virtual QString busyReason() const { return QString(); }
    // Carries out one entry: open its project quietly, run unattended, write
    // the report when asked, save, close. False with why when the project
    // could not be opened or run; a failed save is only logged.
    virtual bool runProject(const TSchedulerEntry &entry, QString &why) = 0;
    // Brings the entry of "RASConnection" up and returns whether it came up.
    // The default dials and polls without a window.
    virtual bool dial(TSchedulerClass &scheduler);
    // "AUTOMATIK" in the main window's status panel while entries run.
    virtual void setAutomatik(bool on) { Q_UNUSED(on); }
    // Disables the main window and shows the hourglass during a run.
    virtual void setRunning(bool running) { Q_UNUSED(running); }
};

// One entry's end in a tick, for the command-line tool and the window.
struct TSchedulerOutcome
{
    int index = -1;
    TSchedulerEntry entry;
    bool ok = false;
    bool waited = false; // its project was open in another process
    QString why;
};

// The scheduler: every second, when active and the host is free, it runs the
// due entries in list order under the per-user lock, then hangs up the
// connection it dialed and powers off when "ShutDown" asks for it.
class TSchedulerClass : public QObject
{
    Q_OBJECT

public:
    enum class TickResult
    {
        Idle, // nothing was due
        Busy, // the host was busy, or the line not up yet after a wake-up
        Locked, // another process works on the timetable
        Ran, // one or more entries ran
    };

    TSchedulerClass(TRegistrySettings &settings, TSchedulerHost &host, QObject *parent = nullptr);
    ~TSchedulerClass() override;

    QTimer Timer;
    TSchedulerEntries Entries;
    bool WeDialed = false;
    TRASClass *RAS = nullptr;
    TLogindClient *Logind = nullptr;

    bool Active() const { return m_active; }
    void SetActive(bool value);
    // After the scheduler window: entries anew, active by "SchedulerEnabled".
    void Reload();

    // One tick's work; the timer calls it every second. With allowShutdown
    // false the machine is never powered off (the command line's --no-shutdown).
    TickResult Tick(bool allowShutdown = true);
    // Dial, open, run, report, save, close; true when the entry is done.
    bool RunEntry(TSchedulerEntry &entry, QString &why);
    // Brings the configured connection up through the host; sets WeDialed.
    bool Dial();
    // The configured connection, for the default dial: activation and a poll
    // every second; gives up (and hangs up) after timeoutMs.
    bool dialAndWait(int timeoutMs, int &errorCode);

    TRegistrySettings &settings() { return m_settings; }
    const QList<TSchedulerOutcome> &lastOutcomes() const { return m_outcomes; }
    bool ticking() const { return m_ticking; }

    // Tests replace the clock and shorten the waits.
    std::function<TDateTime()> clock;
    int dialTimeoutMs = 120000;
    int wakeWaitMs = 120000;

    // The answer that an unattended run gives a box with these buttons: No or Cancel.
    static int unattendedAnswer(int buttons);

Q_SIGNALS:
    void entryStarted(int index);
    void entryFinished(const TSchedulerOutcome &outcome);
    void automatikChanged(bool on);

private:
    void onTimer();
    void onPrepareForSleep(bool start);
    bool waitingForLine();
    void endTick(bool allowShutdown);
    void hangUpOwn(const QString &why);
    void watchTermination(bool on);

    TRegistrySettings &m_settings;
    TSchedulerHost &m_host;
    TSchedulerStore m_store;
    TSchedulerLock m_lock;
    bool m_active = false;
    bool m_ticking = false;
    QList<TSchedulerOutcome> m_outcomes;
    QElapsedTimer m_wokeAt;
    std::unique_ptr<QSocketNotifier> m_termNotifier;
};
