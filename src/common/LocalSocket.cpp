/*
 * Provides a Unix-domain stream socket as an unbuffered QIODevice over a non-blocking descriptor,
 * and a server that hands accepted peers out as such sockets. A read notifier pulls incoming bytes
 * into m_in, and readData serves them from there. Outgoing bytes are queued in m_out and sent as
 * far as the kernel takes them; a write notifier is enabled only while some remain. closeFd is the
 * single teardown, and the server keeps accepted peers in a FIFO until nextPendingConnection takes
 * them.
 */
#include "common/LocalSocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A fast peer cannot keep the event loop reading: each wake-up takes this
// much and tells the reader.
constexpr qint64 kReadChunk = 64 * 1024;

// Reads errno, so it must run directly after the failing call.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool addressOf(const QString &path, sockaddr_un &address, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must be non-empty and shorter than sun_path, so the zero that memset left still
    // ends it.
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) {
        error = QStringLiteral("Socket-Pfad zu lang: %1").arg(path);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// Waits for the events on fd until the deadline; false on time-out or error.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p { fd, events, 0 };
        // The remaining time is clamped to poll's int range. After an EINTR the loop polls again
        // with whatever time is left.
        const int n = ::poll(&p, 1, int(qBound(qint64(0), deadline.remainingTime(), qint64(INT_MAX))));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// A notifier may be the one whose signal is running: it goes later.
void retire(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

LocalSocket::LocalSocket(QObject *parent)
    : QIODevice(parent)
{
}

LocalSocket::~LocalSocket() { closeFd(false); }

bool LocalSocket::connectToServer(const QString &path, int timeoutMs)
{
    closeFd(false);
    sockaddr_un address;
    if (!addressOf(path, address, m_error))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = systemError("socket");
        return false;
    }
    // A server whose queue is full makes connect() wait; this bounds it.
    timeval limit { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = systemError("connect");
        ::close(fd);
        return false;
    }
    adopt(fd);
    return true;
}

// The descriptor is made non-blocking so recv and send return EAGAIN instead of stalling the event
// loop. The write notifier starts disabled, because a writable socket would otherwise wake the
// loop constantly.
void LocalSocket::adopt(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_fd = fd;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &LocalSocket::readAvailable);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        if (flushSome() && m_out.isEmpty() && m_writeNotifier)
            m_writeNotifier->setEnabled(false);
    });
    // Unbuffered: QIODevice keeps no buffer of its own, and m_in and m_out do all the buffering.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void LocalSocket::readAvailable()
{
    bool ended = false;
    qint64 taken = 0;
    // The limit is checked before each recv, so one wake-up can take a little more than
    // kReadChunk: at 65,000 bytes taken, one more 8 KiB read gives 73,192. Anything left unread
    // keeps the read notifier firing.
    while (m_fd >= 0 && taken < kReadChunk) {
        char buffer[8192];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_in.append(buffer, qsizetype(n));
            taken += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        ended = true; // end of stream, or the connection broke
        if (n < 0)
            m_error = systemError("recv");
        break;
    }
    // readyRead is emitted before the close, so a reader still gets the last bytes before
    // disconnected.
    if (taken > 0)
        Q_EMIT readyRead();
    if (ended)
        closeFd(true);
}

// Sends queued bytes until the queue is empty or the kernel buffer is full. true means the socket
// is still open; false means a send error closed it.
bool LocalSocket::flushSome()
{
    while (m_fd >= 0 && !m_out.isEmpty()) {
        const ssize_t n = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
        if (n > 0) {
            m_out.remove(0, qsizetype(n));
            Q_EMIT bytesWritten(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        m_error = systemError("send");
        closeFd(true);
        return false;
    }
    return m_fd >= 0;
}

// 0 means the socket is open but nothing is buffered yet; -1 means it is closed and drained.
qint64 LocalSocket::readData(char *data, qint64 maxSize)
{
    if (m_in.isEmpty())
        return m_fd >= 0 ? 0 : -1;
    const qint64 n = qMin<qint64>(maxSize, m_in.size());
    std::memcpy(data, m_in.constData(), size_t(n));
    m_in.remove(0, qsizetype(n));
    return n;
}

// All bytes are accepted into the queue; the returned size does not mean they have been sent.
qint64 LocalSocket::writeData(const char *data, qint64 size)
{
    if (m_fd < 0)
        return -1;
    m_out.append(data, qsizetype(size));
    if (!flushSome())
        return -1;
    if (!m_out.isEmpty())
        m_writeNotifier->setEnabled(true);
    return size;
}

qint64 LocalSocket::bytesAvailable() const { return m_in.size() + QIODevice::bytesAvailable(); }

qint64 LocalSocket::bytesToWrite() const { return m_out.size(); }

bool LocalSocket::canReadLine() const { return m_in.contains('\n') || QIODevice::canReadLine(); }

bool LocalSocket::waitForBytesWritten(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (m_fd >= 0 && !m_out.isEmpty()) {
        if (!waitFor(m_fd, POLLOUT, deadline) || !flushSome())
            return false;
    }
    // After the loop the socket is either drained or closed. It fails only when it closed with
    // bytes still queued, or when the poll timed out above.
    return m_fd >= 0 || m_out.isEmpty();
}

// True only when new bytes arrived. An end of stream closes the socket and gives false.
bool LocalSocket::waitForReadyRead(int msecs)
{
    const qsizetype before = m_in.size();
    if (m_fd < 0 || !waitFor(m_fd, POLLIN, QDeadlineTimer(msecs)))
        return false;
    readAvailable();
    return m_in.size() > before;
}

void LocalSocket::abort()
{
    // Queued output is dropped instead of sent.
    m_out.clear();
    closeFd(true);
}

void LocalSocket::disconnectFromServer(int timeoutMs)
{
    // Gives queued output up to timeoutMs to leave, then closes whatever is left.
    waitForBytesWritten(timeoutMs);
    closeFd(true);
}

void LocalSocket::close() { disconnectFromServer(); }

bool LocalSocket::peerIsSameUser() const
{
    ucred cred {};
    socklen_t length = sizeof cred;
    // SO_PEERCRED reports the peer's credentials from connect time. The answer is false when the
    // socket is closed or the query fails.
    if (m_fd < 0 || ::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

void LocalSocket::closeFd(bool announce)
{
    if (m_fd < 0)
        return;
    // The notifiers go before the descriptor is closed, so they never watch a number the system
    // may hand out again.
    retire(m_readNotifier);
    retire(m_writeNotifier);
    ::close(m_fd);
    m_fd = -1;
    QIODevice::close();
    if (announce)
        Q_EMIT disconnected();
}

LocalServer::LocalServer(QObject *parent)
    : QObject(parent)
{
}

LocalServer::~LocalServer() { close(); }

bool LocalServer::listen(const QString &path)
{
    close();
    sockaddr_un address;
    if (!addressOf(path, address, m_error))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_error = systemError("socket");
        return false;
    }
    // bind fails when a file already lies at the path; removeServer can clear a stale one first.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        m_error = systemError("bind");
        ::close(fd);
        return false;
    }
    // Owner only. The folder is the user's own already, and every peer's
    // user is checked when it connects.
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 64) != 0) {
        m_error = systemError("listen");
        ::close(fd);
        ::unlink(address.sun_path);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalServer::acceptAll);
    return true;
}

void LocalServer::close()
{
    if (m_fd < 0)
        return;
    retire(m_notifier);
    ::close(m_fd);
    m_fd = -1;
    ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

void LocalServer::acceptAll()
{
    bool any = false;
    // Accepts until the queue is empty, so one notification takes every waiting peer and
    // newConnection is emitted once per batch.
    while (m_fd >= 0) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE) {
                // The peer stays queued; asking again at once would only spin.
                m_notifier->setEnabled(false);
                // The timer's context is the notifier, so the call is dropped if the notifier is
                // deleted. The pointer check also skips a notifier that a new listen has replaced.
                QTimer::singleShot(200, m_notifier, [this, n = m_notifier] {
                    if (m_notifier == n) // not closed meanwhile
                        n->setEnabled(true);
                });
            }
            break;
        }
        // The server is the parent until the caller takes the socket and reparents it.
        auto *socket = new LocalSocket(this);
        socket->adopt(fd);
        m_pending.append(socket);
        any = true;
    }
    if (any)
        Q_EMIT newConnection();
}

LocalSocket *LocalServer::nextPendingConnection() { return m_pending.isEmpty() ? nullptr : m_pending.takeFirst(); }

bool LocalServer::removeServer(const QString &path)
{
    // A missing file counts as success.
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}
