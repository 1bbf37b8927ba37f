#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

// A stream over a Unix domain socket, and the server that accepts them: the
// single-instance check and the update hand-off talk to their peers this
// way. Qt Network would do the same, but it loads Kerberos and the proxy
// library into every program start for two local sockets.
class LocalSocket : public QIODevice
{
    Q_OBJECT

public:
    explicit LocalSocket(QObject *parent = nullptr);
    ~LocalSocket() override;

    // Connects to the socket file, waiting at most timeoutMs for a server
    // whose queue is full; opens the device read-write.
    bool connectToServer(const QString &path, int timeoutMs);
    // Drops the connection at once, pending output with it.
    void abort();
    // Writes what is pending and closes.
    void disconnectFromServer(int timeoutMs = 1000);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    bool canReadLine() const override;
    bool waitForBytesWritten(int msecs) override;
    bool waitForReadyRead(int msecs) override;
    void close() override;

    // True when the peer runs as the same user as this process.
    bool peerIsSameUser() const;
    QString errorString() const { return m_error; }

Q_SIGNALS:
    // The peer closed its end (or the connection failed); emitted once.
    void disconnected();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    friend class LocalServer;
    void adopt(int fd);
    void readAvailable();
    bool flushSome();
    void closeFd(bool announce);

    int m_fd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_in;
    QByteArray m_out;
    QString m_error;
};

class LocalServer : public QObject
{
    Q_OBJECT

public:
    explicit LocalServer(QObject *parent = nullptr);
    ~LocalServer() override;

    // Listens on the socket file, which only its owner may use. Fails when
    // the file exists: removeServer() clears one left by a crashed process.
    bool listen(const QString &path);
    // Stops listening and removes the socket file.
    void close();
    bool isListening() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }

    // The next accepted connection, owned by the server until reparented;
    // nullptr when none waits.
    LocalSocket *nextPendingConnection();

    static bool removeServer(const QString &path);

Q_SIGNALS:
    void newConnection();

private:
    void acceptAll();

    int m_fd = -1;
    QString m_path;
    QSocketNotifier *m_notifier = nullptr;
    QList<LocalSocket *> m_pending;
    QString m_error;
};
