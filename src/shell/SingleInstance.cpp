#include "shell/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Only a peer running as the same user may command this instance.
bool peerIsSameUser(QLocalSocket *socket)
{
#ifdef SO_PEERCRED
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

// Far above any path a file system takes, in base64.
constexpr qint64 kMaxLine = 64 * 1024;

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
    , m_key(key)
    , m_folder(runtimeFolder())
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

bool SingleInstance::tryBecomePrimary()
{
    const QString base = m_folder + QLatin1Char('/') + m_key;
    m_lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // held for the life of the process; a dead holder's lock is stale
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    const QString socketPath = base + QStringLiteral(".socket");
    QLocalServer::removeServer(socketPath); // left behind by a crashed first instance
    if (!m_server.listen(socketPath))
        qWarning("Velmara: cannot listen on %s: %s", qPrintable(socketPath), qPrintable(m_server.errorString()));
    return true;
}

bool SingleInstance::notifyPrimary(int timeoutMs, const QString &projectFile)
{
    QLocalSocket socket;
    socket.connectToServer(m_folder + QLatin1Char('/') + m_key + QStringLiteral(".socket"));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message = QByteArray::number(kRestoreCommand) + '\n';
    if (!projectFile.isEmpty())
        message += QByteArray(kOpenCommand) + ' ' + projectFile.toUtf8().toBase64() + '\n';
    if (socket.write(message) < 0)
        return false;
    socket.flush();
    // A small write usually leaves at once; only wait for what is still pending.
    const bool written = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().trimmed();
                const QByteArray openPrefix = QByteArray(kOpenCommand) + ' ';
                if (line == QByteArray::number(kRestoreCommand)) {
                    Q_EMIT restoreRequested();
                } else if (line.startsWith(openPrefix)) {
                    const auto decoded = QByteArray::fromBase64Encoding(line.mid(openPrefix.size()),
                                                                        QByteArray::AbortOnBase64DecodingErrors);
                    const QString path = decoded ? QString::fromUtf8(*decoded) : QString();
                    if (!path.isEmpty())
                        Q_EMIT openRequested(path);
                }
            }
            // A peer that never ends its line is not one of ours.
            if (socket->bytesAvailable() > kMaxLine)
                socket->abort();
        });
    }
}
