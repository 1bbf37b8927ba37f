#include "shell/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace {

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
    connect(&m_server, &LocalServer::newConnection, this, &SingleInstance::onNewConnection);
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
    LocalServer::removeServer(socketPath); // left behind by a crashed first instance
    if (!m_server.listen(socketPath))
        qWarning("Velmara: cannot listen on %s: %s", qPrintable(socketPath), qPrintable(m_server.errorString()));
    return true;
}

bool SingleInstance::notifyPrimary(int timeoutMs, const QString &projectFile)
{
    LocalSocket socket;
    if (!socket.connectToServer(m_folder + QLatin1Char('/') + m_key + QStringLiteral(".socket"), timeoutMs))
        return false;
    QByteArray message = QByteArray::number(kRestoreCommand) + '\n';
    if (!projectFile.isEmpty())
        message += QByteArray(kOpenCommand) + ' ' + projectFile.toUtf8().toBase64() + '\n';
    if (socket.write(message) < 0)
        return false;
    // Returns at once when the small message has already left. What did not
    // leave in time is dropped: the answer is already "no".
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.abort();
    return written;
}

void SingleInstance::onNewConnection()
{
    while (LocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &LocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only a peer running as the same user may command this instance.
        if (!socket->peerIsSameUser()) {
            socket->abort();
            continue;
        }
        connect(socket, &LocalSocket::readyRead, this, [this, socket]() {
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
