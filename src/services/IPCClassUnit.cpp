/*
 * Serves named local-socket queues. CreateQueue clears any old queue of that name and refuses a
 * name that another live process answers. It then listens and stores the server and its handler
 * under the name. Each new connection goes through accept, which drops peers of another user and
 * routes readyRead to serve. serve gathers bytes per socket in a dynamic property, cuts out whole
 * frames, calls the handler stored for the name and writes back a length-prefixed answer.
 * RemoveQueue and RemoveAll close the servers, but open connections run on until they disconnect.
 */
#include "services/IPCClassUnit.h"

#include "common/LocalSocket.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QtEndian>

namespace {

// The two 32-bit fields, answer size then message length, that come before each message's bytes.
constexpr int kFrameHeader = 8;
// Socket property that keeps the bytes of an unfinished frame between readyRead calls.
const char *const kBufferProperty = "velmaraIpcBuffer";

} // namespace

TIPCClass::TIPCClass(QObject *parent)
    : QObject(parent)
{
}

TIPCClass::~TIPCClass() { RemoveAll(); }

QString TIPCClass::queuePath(const QString &name)
{
    // Empty when the platform gives no runtime folder, and CreateQueue then fails.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(name);
}

bool TIPCClass::CreateQueue(const QString &name, Handler handler)
{
    // Removing first means a second CreateQueue with the same name replaces the queue instead of
    // adding a second server.
    RemoveQueue(name);
    const QString path = queuePath(name);
    if (path.isEmpty()) {
        m_error = QStringLiteral("no runtime folder");
        return false;
    }
    // A live socket file is another hand-off's; one that answers nobody
    // was left by a crashed process and makes room.
    if (QFileInfo::exists(path)) {
        LocalSocket probe;
        // A connection within 500 ms shows a live server; the probe is aborted at once either way.
        const bool alive = probe.connectToServer(path, 500);
        probe.abort();
        if (alive) {
            m_error = QStringLiteral("%1 is served by another process").arg(path);
            return false;
        }
        // Unlinks the stale socket file so that listen can take the path.
        LocalServer::removeServer(path);
    }
    auto *server = new LocalServer(this);
    if (!server->listen(path)) {
        m_error = server->errorString();
        delete server;
        return false;
    }
    // The lambda captures the name, not the server, and accept looks the server up again, so a
    // removed queue takes no more connections.
    connect(server, &LocalServer::newConnection, this, [this, name]() { accept(name); });
    m_servers.insert(name, server);
    m_handlers.insert(name, std::move(handler));
    return true;
}

void TIPCClass::RemoveQueue(const QString &name)
{
    LocalServer *server = m_servers.take(name);
    m_handlers.remove(name);
    if (server) {
        server->close();
        server->deleteLater();
    }
}

void TIPCClass::RemoveAll()
{
    const QStringList names = m_servers.keys();
    for (const QString &name : names)
        RemoveQueue(name);
}

void TIPCClass::accept(const QString &name)
{
    LocalServer *server = m_servers.value(name);
    if (!server)
        return;
    while (LocalSocket *socket = server->nextPendingConnection()) {
        // Only a peer of the same user may talk to the hand-off.
        if (!socket->peerIsSameUser()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Connections outlive a removed queue only until they close.
        socket->setParent(this);
        connect(socket, &LocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &LocalSocket::readyRead, this, [this, socket, name]() { serve(socket, name); });
        // Data may have arrived before readyRead was connected; serving it now keeps it from
        // waiting for the next read.
        if (socket->bytesAvailable() > 0)
            serve(socket, name);
    }
}

void TIPCClass::serve(LocalSocket *socket, const QString &name)
{
    QPointer<LocalSocket> guard(socket);
    // Bytes left over from an earlier call come first, so a frame split across reads is joined.
    // Example: 5 stored bytes plus 10 new ones give 15, which is the 8-byte header and 7 message
    // bytes.
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    for (;;) {
        if (buffer.size() < kFrameHeader)
            break;
        const quint32 answerSize = qFromLittleEndian<quint32>(buffer.constData());
        const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + 4);
        // A length above kMaxMessage drops the connection before the frame's body is waited for.
        if (length > kMaxMessage) {
            socket->abort();
            return;
        }
        // The frame is not whole yet, so the loop stops and the rest is stored for the next call;
        // quint64 keeps the sum from overflowing.
        if (quint64(buffer.size()) < kFrameHeader + quint64(length))
            break;
        const QByteArray message = buffer.mid(kFrameHeader, length);
        buffer.remove(0, kFrameHeader + qsizetype(length));

        // The handler may remove this very queue (message 256 removes the well-known one).
        const Handler handler = m_handlers.value(name);
        QByteArray answer = handler ? handler(message, answerSize) : QByteArray();
        // If the socket was destroyed during the handler call, the guard is null and nothing more
        // touches it.
        if (!guard)
            return;
        // The answer is cut to the caller's buffer, so k never exceeds n. Example: answerSize 4
        // and a 10-byte answer send the length 4 and the first 4 bytes.
        if (quint64(answer.size()) > answerSize)
            answer.truncate(qsizetype(answerSize));
        char header[4];
        qToLittleEndian<quint32>(quint32(answer.size()), header);
        socket->write(header, 4);
        socket->write(answer);
    }
    // Whatever follows the last whole frame waits here for the next readyRead.
    socket->setProperty(kBufferProperty, buffer);
}
