#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class LocalServer;
class LocalSocket;

// Named local message queues for the updater hand-off: each queue is a local
// socket in the user's runtime folder that only peers of the same user may
// use. A message is a 32-bit answer size n, a 32-bit length m and m bytes;
// the reply a 32-bit length k <= n and k bytes. All integers little-endian.
class TIPCClass : public QObject
{
    Q_OBJECT

public:
    // Gets a message and the size of the caller's answer buffer; returns the
    // answer, which is cut to that size.
    using Handler = std::function<QByteArray(const QByteArray &message, quint32 answerSize)>;

    // The largest message taken; a longer one drops its connection.
    static constexpr quint32 kMaxMessage = 1u << 20;

    explicit TIPCClass(QObject *parent = nullptr);
    ~TIPCClass() override;

    // Creates the queue name served by handler. False when the runtime
    // folder is missing or another live process serves that name.
    bool CreateQueue(const QString &name, Handler handler);
    void RemoveQueue(const QString &name);
    void RemoveAll();
    bool HasQueue(const QString &name) const { return m_servers.contains(name); }

    // The socket path of a queue name.
    static QString queuePath(const QString &name);
    QString errorString() const { return m_error; }

private:
    void accept(const QString &name);
    void serve(LocalSocket *socket, const QString &name);

    QHash<QString, LocalServer *> m_servers;
    QHash<QString, Handler> m_handlers;
    QString m_error;
};
