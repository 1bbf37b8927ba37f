/*
 * Runs the external updater once and serves it over two TIPCClass queues until it exits.
 * openChannel creates a private queue named by privateQueueName and the fixed start queue, whose
 * answer is that private name. Run then spawns the updater; a detached thread reaps it and sets
 * the shared finished flag, and a local event loop polls that flag. On the private queue,
 * handlePrivate answers request 256 with parameterAnswer's length-prefixed CP1252 strings and
 * stores the fields of result message 257.
 */
#include "services/OURegisterHelper.h"

#include "common/ByteStream.h"
#include "common/Cp1252.h"
#include "common/WMsgBox.h"
#include "services/IPCClassUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <thread>

#include <csignal>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr int kNameLength = 32;
constexpr int kResultSize = 32; // code, flags at 4 and 5, the date at 24

// Writes a u32 byte count, then the CP1252 bytes with no terminator: "Deutsch" becomes 7 followed
// by its 7 bytes.
void putString(ByteWriter &w, const QString &text)
{
    const QByteArray bytes = Cp1252::fromUnicode(text);
    w.u32(quint32(bytes.size()));
    w.bytes(bytes);
}

// An empty folder stays empty; "/opt/v" becomes "/opt/v/".
QString withSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// Starts the updater without a shell, in the program folder, as a child that
// may outlive this process. Returns its pid, or -1 with errno's text.
pid_t startUpdater(const QString &program, const QString &folder, QString &error)
{
    const QByteArray path = QFile::encodeName(program);
    const QByteArray cwd = QFile::encodeName(folder);
    QByteArray arg0 = path;
    QByteArray arg1 = QByteArrayLiteral("OnlineUpdate");
    char *argv[] = { arg0.data(), arg1.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes into the program folder before exec; the _np call is a glibc extension.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());
    // A session of its own: a signal to this program's terminal or group does not end it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask, so the updater does not inherit signals that are blocked in this process.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawn returns its error number and does not set errno, so the text comes from rc.
        error = QString::fromLocal8Bit(std::strerror(rc));
        return -1;
    }
    return pid;
}

} // namespace

TOURegisterHelper::TOURegisterHelper()
    : m_finished(std::make_shared<std::atomic<bool>>(false))
{
}

TOURegisterHelper::~TOURegisterHelper() = default;

QString TOURegisterHelper::privateQueueName(qint64 pid, const QDateTime &now)
{
    QString name;
    QDateTime time = now;
    // Worked example: pid 1234 gives "1234Velmara" (11 characters) plus 14 digits, 25 in all. A
    // second round, using the current time and not now, reaches 50, which is cut to 32.
    while (name.size() < kNameLength) {
        name += QString::number(pid) + QStringLiteral("Velmara")
            + time.toString(QStringLiteral("MMyyyyddHHmmss"));
        time = QDateTime::currentDateTime();
    }
    return name.left(kNameLength);
}

// The private name as Latin-1 with a terminating NUL.
QByteArray TOURegisterHelper::startAnswer() const { return m_privateName.toLatin1() + '\0'; }

QByteArray TOURegisterHelper::parameterAnswer() const
{
    ByteWriter w;
    w.u32(kParameterRequest);
    putString(w, Language);
    putString(w, QDir::toNativeSeparators(ProgramFile));
    putString(w, QStringLiteral("Velmara"));
    putString(w, QDir::toNativeSeparators(withSeparator(DataFolder)));
    putString(w, QDir::toNativeSeparators(withSeparator(ProgramFolder)));
    putString(w, Proxy.Server);
    putString(w, Proxy.UserName);
    putString(w, Proxy.Password);
    w.i32(Proxy.Port);
    putString(w, QStringLiteral("Velmara"));
    putString(w, QStringLiteral("Velmara 1.70"));
    putString(w, UpdateAddress);
    putString(w, QStringLiteral("VelmaraIgnore.dat"));
    return w.data();
}

QByteArray TOURegisterHelper::handlePrivate(const QByteArray &message, quint32 answerSize)
{
    ByteReader r(message);
    const quint32 code = r.u32();
    // A message too short for its code gets an empty answer.
    if (!r.ok())
        return QByteArray();
    if (code == kParameterRequest) {
        // From now on only the private queue is served.
        if (m_channel)
            m_channel->RemoveQueue(QLatin1String(kStartQueue));
        const QByteArray answer = parameterAnswer();
        // If the answer is 300 bytes and answerSize is 100, the reply is the 4-byte value 300. If
        // answerSize is under 4, the reply is empty.
        if (quint64(answer.size()) <= answerSize)
            return answer;
        // Too small a buffer gets the size it needs, so that the updater can ask again.
        ByteWriter size;
        size.u32(quint32(answer.size()));
        return answerSize >= 4 ? size.data() : QByteArray();
    }
    // A result must be at least 32 bytes long: the flags are at bytes 4 and 5, and an f64 at
    // offset 24 gives DataDate. Shorter result messages are ignored.
    if (code == kResult && message.size() >= kResultSize) {
        RestartRequired = message.at(4) != 0;
        NewData = message.at(5) != 0;
        ByteReader date(message, 24);
        DataDate = date.f64();
    }
    return QByteArray();
}

bool TOURegisterHelper::openChannel()
{
    m_channel = std::make_unique<TIPCClass>();
    m_privateName = privateQueueName(QCoreApplication::applicationPid(), QDateTime::currentDateTime());
    // The private queue is created first, and the start queue only after it succeeds. Both
    // handlers capture this, so the channel must not outlive the object; on failure the channel is
    // reset.
    const bool ok = m_channel->CreateQueue(m_privateName, [this](const QByteArray &message, quint32 size) {
        return handlePrivate(message, size);
    }) && m_channel->CreateQueue(QLatin1String(kStartQueue), [this](const QByteArray &, quint32) {
        return startAnswer();
    });
    if (!ok)
        m_channel.reset();
    return ok;
}

bool TOURegisterHelper::Run()
{
    RestartRequired = false;
    NewData = false;
    DataDate = 0;
    // A fresh flag for each run, so a reaper thread left from an earlier run sets its own flag and
    // not this one.
    m_finished = std::make_shared<std::atomic<bool>>(false);

    if (!openChannel()) {
        WMsgBox(QStringLiteral(
                    "Kann Prozesskommunikation nicht erstellen, die Ausführung ist daher nicht möglich."),
            QString(), mkError, mbOK);
        return false;
    }

    QString error;
    const pid_t pid
        = startUpdater(withSeparator(ProgramFolder) + QLatin1String(kUpdaterName), ProgramFolder, error);
    if (pid <= 0) {
        m_channel.reset();
        WMsgBox(QStringLiteral("Fehler beim Ausführen: %1").arg(error), QString(), mkError, mbOK);
        return false;
    }

    // The thread owns its flag: it may outlive this object when the program ends first.
    std::thread([pid, finished = m_finished]() {
        int status = 0;
        // Retries after EINTR and reaps the child. Any other waitpid error also ends the wait and
        // sets the flag.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        finished->store(true);
    }).detach();

    // The queues are served by this loop; it ends with the updater or the application.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop]() {
        if (Finished())
            loop.quit();
    });
    poll.start(100);
    // Covers an updater that has already ended before the loop starts, since then no timer tick
    // would quit an idle loop.
    if (!Finished())
        loop.exec();
    // True whatever the updater's exit status; its outcome is only in the result fields.
    return true;
}
