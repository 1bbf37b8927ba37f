/*
 * Runs the timetable's due entries one after another, each second while active. onTimer takes a
 * quick look without the lock, and Tick then takes the per-user lock, reloads the entries and
 * repeatedly picks the first due entry whose project no other process holds. Each entry is marked
 * Running and saved before RunEntry and saved again after it. RunEntry dials through the host when
 * dial-up is set and answers message boxes unattended. endTick hangs up only a connection this
 * object activated, may power off, and drops the sleep inhibitor and the SIGTERM watch that the
 * first run of the tick set up.
 */
#include "scheduler/SchedulerClassUnit.h"

#include "common/WMsgBox.h"
#include "projects/ProjectFileLock.h"
#include "scheduler/LogindClient.h"
#include "scheduler/RASClassUnit.h"
#include "common/RegistrySettingsUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// NetworkManager's global state when the machine is online.
constexpr int kNetworkConnectedGlobal = 70;

// SIGTERM reaches the event loop through a socket pair; the handler only writes.
int g_termFds[2] = { -1, -1 };

// The handler does nothing but write one byte to end 0, since write is async-signal-safe; the
// notifier on end 1 does the real work later in the event loop.
void onSigterm(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_termFds[0], &byte, 1);
}

// Identifies an entry across reloads by file and start time; 17 significant digits keep two start
// times that differ only in the last bits of the double apart.
QString entryKey(const TSchedulerEntry &e)
{
    return e.ProjectFile + QLatin1Char('|') + QString::number(e.StartTime, 'g', 17);
}

} // namespace

// The error code is dropped here; a failure shows only as false, and Dial logs RAS's lastError.
bool TSchedulerHost::dial(TSchedulerClass &scheduler)
{
    int errorCode = 0;
    return scheduler.dialAndWait(scheduler.dialTimeoutMs, errorCode);
}

// The timer gets its one-second interval here but runs only after SetActive(true); entries are
// loaded once at construction.
TSchedulerClass::TSchedulerClass(TRegistrySettings &settings, TSchedulerHost &host, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_host(host)
    , m_store(settings)
{
    clock = [] { return DateTimeUtils::now(); };
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TSchedulerClass::onTimer);
    Entries = m_store.load();
    RAS = new TRASClass(this);
    Logind = new TLogindClient(this);
    connect(Logind, &TLogindClient::prepareForSleep, this, &TSchedulerClass::onPrepareForSleep);
}

// If a tick left the SIGTERM watch on, this restores the default handler and closes the socket
// pair.
TSchedulerClass::~TSchedulerClass()
{
    Timer.stop();
    watchTermination(false);
}

// While a tick runs the timer is not started here; Tick's finish restarts it if the scheduler is
// still active.
void TSchedulerClass::SetActive(bool value)
{
    if (value == m_active)
        return;
    m_active = value;
    if (m_active && !m_ticking)
        Timer.start();
    else if (!m_active)
        Timer.stop();
}

// Stopping first keeps the timer from firing between the reload and the new activation state.
void TSchedulerClass::Reload()
{
    SetActive(false);
    Entries = m_store.load();
    SetActive(m_settings.ProgramSettings.SchedulerEnabled);
}

void TSchedulerClass::onTimer()
{
    // A look without the lock first: most seconds nothing is due, and the
    // lock file need not be written for them.
    Entries = m_store.load();
    const TDateTime now = clock();
    for (const TSchedulerEntry &e : std::as_const(Entries)) {
        // The first due entry is enough; Tick finds every due entry itself, and shutdown is
        // allowed from the timer.
        if (SchedulerDue::isDue(e, now)) {
            Tick(true);
            return;
        }
    }
}

void TSchedulerClass::onPrepareForSleep(bool start)
{
    // start is true before suspend and false after resume; only the resume is marked, and
    // waitingForLine reads that mark.
    if (!start) {
        SchedulerLog::write(QStringLiteral("wake-up"));
        m_wokeAt.start();
    }
}

// For example, after a wake 30 s ago with wakeWaitMs 120000 and network state 50, this returns
// true and Tick reports Busy until the next second. At state 70 or later, after 120 s, or with no
// NetworkManager (-1), the mark is cleared so later ticks do not wait again.
bool TSchedulerClass::waitingForLine()
{
    // After a wake-up a direct line needs a moment before runs can reach the net.
    if (m_settings.RASOptions.UseDialupNetwork || !m_wokeAt.isValid())
        return false;
    if (m_wokeAt.elapsed() >= wakeWaitMs) {
        m_wokeAt.invalidate();
        return false;
    }
    const int state = RAS->networkState();
    if (state < 0 || state >= kNetworkConnectedGlobal) {
        m_wokeAt.invalidate();
        return false;
    }
    return true;
}

int TSchedulerClass::unattendedAnswer(int buttons)
{
    // Each button set gets the answer that does not go ahead; a box with only OK, or an unknown
    // set, gets OK.
    switch (buttons) {
    case mbYesNo:
        return mrNo;
    case mbYesNoCancel:
    case mbOKCancel:
    case mbRetryCancel:
        return mrCancel;
    case mbAbortRetryIgnore:
        return mrAbort;
    default:
        return mrOK;
    }
}

TSchedulerClass::TickResult TSchedulerClass::Tick(bool allowShutdown)
{
    // A call while a tick is under way, for example one reached from the nested event loop in
    // dialAndWait, returns Busy at once.
    if (m_ticking)
        return TickResult::Busy;
    // The timer stays off for the whole tick, which can last through long runs; finish restarts it
    // only when still active.
    Timer.stop();
    m_ticking = true;
    m_outcomes.clear();
    const auto finish = [this](TickResult result) {
        m_ticking = false;
        if (m_active)
            Timer.start();
        return result;
    };

    if (!m_host.busyReason().isEmpty() || waitingForLine())
        return finish(TickResult::Busy);
    // Zero means no waiting: if another process holds the timetable, this tick ends as Locked.
    if (!m_lock.tryLock(0))
        return finish(TickResult::Locked);

    // Read again under the lock, since the lock-free load in onTimer may already be stale.
    Entries = m_store.load();
    WeDialed = false;
    bool ran = false;
    QSet<QString> waiting; // entries whose project another process has open
    for (;;) {
        // Looked for anew after each run: entries may have fallen due meanwhile.
        const TDateTime now = clock();
        int index = -1;
        for (int i = 0; i < Entries.size(); ++i) {
            // A held project's entry stays due; without the waiting set it would be picked again
            // on every pass and the loop would never end.
            if (SchedulerDue::isDue(Entries.at(i), now) && !waiting.contains(entryKey(Entries.at(i)))) {
                index = i;
                break;
            }
        }
        if (index < 0)
            break;

        TSchedulerOutcome outcome;
        outcome.index = index;
        const QString file = Entries.at(index).ProjectFile;
        // Only an existing file is checked for a lock; a missing one goes to RunEntry, which fails
        // it.
        if (QFileInfo::exists(file) && TProjectFileLock::heldElsewhere(file)) {
            waiting.insert(entryKey(Entries.at(index)));
            outcome.entry = Entries.at(index);
            outcome.waited = true;
            outcome.why = QStringLiteral("Das Projekt ist in einem anderen Velmara-Prozess geöffnet.");
            SchedulerLog::write(QStringLiteral("waiting"), file, outcome.why);
            m_outcomes.append(outcome);
            Q_EMIT entryFinished(outcome);
            continue;
        }

        // Set up once per tick, on the first real run, and undone in endTick; a refused sleep
        // inhibitor is only logged.
        if (!ran) {
            ran = true;
            m_host.setAutomatik(true);
            Q_EMIT automatikChanged(true);
            if (!Logind->inhibitSleep(QStringLiteral("Geplante Eintragung läuft")))
                SchedulerLog::write(QStringLiteral("inhibit-failed"));
            watchTermination(true);
        }
        // Stored before the run, so that a crash or a second process never repeats it.
        Entries[index].Running = true;
        if (!m_store.save(Entries))
            SchedulerLog::write(QStringLiteral("store-failed"), file);
        SchedulerLog::write(QStringLiteral("started"), file);
        Q_EMIT entryStarted(index);

        // The run works on a copy that is written back afterwards. A failed run leaves Running
        // set, so isDue never picks it again.
        TSchedulerEntry entry = Entries.at(index);
        QString why;
        const bool ok = RunEntry(entry, why);
        Entries[index] = entry;
        if (!m_store.save(Entries))
            SchedulerLog::write(QStringLiteral("store-failed"), file);
        SchedulerLog::write(ok ? QStringLiteral("done") : QStringLiteral("failed"), file, why);
        outcome.entry = entry;
        outcome.ok = ok;
        outcome.why = why;
        m_outcomes.append(outcome);
        Q_EMIT entryFinished(outcome);
    }

    if (ran)
        endTick(allowShutdown);
    m_lock.unlock();
    // For example, two due entries whose projects are both open elsewhere leave ran false but two
    // outcomes, so the result is Busy; nothing due at all gives Idle.
    return finish(ran ? TickResult::Ran : (m_outcomes.isEmpty() ? TickResult::Idle : TickResult::Busy));
}

void TSchedulerClass::endTick(bool allowShutdown)
{
    m_host.setAutomatik(false);
    Q_EMIT automatikChanged(false);
    // Only a tick that dialed a connection of its own may power the machine off.
    if (WeDialed) {
        hangUpOwn(QStringLiteral("after the runs"));
        // The line may have dropped by itself; the runs are over either way.
        if (m_settings.RASOptions.ShutDown && allowShutdown) {
            QString error;
            SchedulerLog::write(QStringLiteral("power-off"));
            if (!Logind->powerOff(&error))
                SchedulerLog::write(QStringLiteral("power-off-refused"), QString(), error);
        }
    }
    // Released after the hang-up and power-off request, so the machine stays awake until these are
    // done.
    Logind->releaseSleepInhibitor();
    watchTermination(false);
    WeDialed = false;
}

void TSchedulerClass::hangUpOwn(const QString &why)
{
    // A connection adopted by IsConnected is not owned and stays up.
    if (!RAS->ownsHandle())
        return;
    const QString handle = RAS->Handle;
    if (RAS->HangUp())
        SchedulerLog::write(QStringLiteral("hang-up"), QString(), handle + QStringLiteral(" ") + why);
    else
        SchedulerLog::write(QStringLiteral("hang-up-failed"), QString(), RAS->lastError());
}

bool TSchedulerClass::RunEntry(TSchedulerEntry &entry, QString &why)
{
    // Running is set before any check and cleared only on success, so a missing file or a failed
    // run leaves the entry Failed.
    entry.Running = true;
    if (!QFileInfo::exists(entry.ProjectFile)) {
        // Kept in the list (a drive may come back), but nothing is dialled for it.
        why = QStringLiteral("Die Projektdatei fehlt.");
        return false;
    }
    m_host.setRunning(true);
    bool ok = false;
    const bool dialUp = m_settings.RASOptions.UseDialupNetwork;
    // An existing line is used without dialling; success is judged by a second IsConnected, not by
    // Dial's result.
    if (dialUp && !RAS->IsConnected())
        Dial();
    if (!dialUp || RAS->IsConnected()) {
        // Boxes that would wait for somebody are logged and answered No or Cancel.
        const QString file = entry.ProjectFile;
        // The file is captured by value for the log; the previous presenter is restored right
        // after the run.
        const TMsgBoxPresenter previous = setMsgBoxPresenter([file](const TMsgBoxRequest &box) {
            SchedulerLog::write(QStringLiteral("box"), file, box.caption + QStringLiteral(": ") + box.text);
            return unattendedAnswer(box.buttons);
        });
        ok = m_host.runProject(entry, why);
        setMsgBoxPresenter(previous);
    } else {
        why = QStringLiteral("Die Verbindung konnte nicht hergestellt werden.");
    }
    if (ok) {
        entry.Done = true;
        entry.Running = false;
    }
    m_host.setRunning(false);
    return ok;
}

bool TSchedulerClass::Dial()
{
    const QString entry = m_settings.RASOptions.RASConnection;
    SchedulerLog::write(QStringLiteral("dial"), QString(), entry);
    const bool up = m_host.dial(*this);
    // Only an activation of our own counts: a line that was up already stays up.
    WeDialed = WeDialed || (up && RAS->ownsHandle());
    if (!up)
        SchedulerLog::write(
            QStringLiteral("dial-failed"), QString(), entry + QStringLiteral(" ") + RAS->lastError());
    return up;
}

bool TSchedulerClass::dialAndWait(int timeoutMs, int &errorCode)
{
    if (!RAS->Dial(m_settings.RASOptions.RASConnection, m_settings.RASOptions, errorCode))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        int state = TRASClass::kNoState;
        bool connected = true;
        RAS->QueryStatus(state, connected);
        if (connected)
            return true;
        // An empty Handle means the activation is gone, and the device's last reason becomes the
        // error code.
        if (RAS->Handle.isEmpty()) {
            errorCode = RAS->lastReason();
            return false;
        }
        QEventLoop loop;
        // Each poll waits up to one second in a nested loop so events keep flowing. With 120000 ms
        // that is about 120 polls, then code 6 and a hang-up.
        QTimer::singleShot(qMin(1000, timeoutMs), &loop, &QEventLoop::quit);
        loop.exec();
    }
    errorCode = TRASClass::kTimeoutCode;
    RAS->HangUp();
    return false;
}

void TSchedulerClass::watchTermination(bool on)
{
    // Whether the watch is on is known from the notifier alone, so repeated calls change nothing.
    if (on == bool(m_termNotifier))
        return;
    if (!on) {
        std::signal(SIGTERM, SIG_DFL);
        m_termNotifier.reset();
        ::close(g_termFds[0]);
        ::close(g_termFds[1]);
        g_termFds[0] = g_termFds[1] = -1;
        return;
    }
    // If the socket pair cannot be made, SIGTERM keeps its default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_termFds) != 0)
        return;
    m_termNotifier = std::make_unique<QSocketNotifier>(g_termFds[1], QSocketNotifier::Read);
    // Drains the byte, hangs up and releases the inhibitor, then restores the default handler and
    // raises SIGTERM again so the process ends as it would have.
    connect(m_termNotifier.get(), &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_termFds[1], &byte, 1);
        // The connection we made must not outlive us; the entry stays Running (failed).
        hangUpOwn(QStringLiteral("on SIGTERM"));
        SchedulerLog::write(QStringLiteral("terminated"));
        Logind->releaseSleepInhibitor();
        std::signal(SIGTERM, SIG_DFL);
        ::raise(SIGTERM);
    });
    // Installed only after the notifier exists, so no byte is written before anything reads it.
    std::signal(SIGTERM, onSigterm);
}
