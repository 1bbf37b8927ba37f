#include "common/LocalSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs the event loop until done() or five seconds.
template<typename Done>
bool spinUntil(Done done)
{
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

// More than a socket buffer and a read chunk each way: the writer waits on
// the socket and the reader takes it in pieces; the listening file is the
// owner's only and goes with the server.
TEST(LocalSocket, LargeMessagesBothWaysAndTheOwnersFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    auto server = std::make_unique<LocalServer>();
    ASSERT_TRUE(server->listen(path)) << server->errorString().toStdString();
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    QByteArray message(300 * 1024, '\0');
    for (qsizetype i = 0; i < message.size(); ++i)
        message[i] = char(i * 7 % 251);

    LocalSocket *peer = nullptr;
    QByteArray atServer;
    QObject::connect(server.get(), &LocalServer::newConnection, [&] {
        peer = server->nextPendingConnection();
        EXPECT_TRUE(peer->peerIsSameUser());
        QObject::connect(peer, &QIODevice::readyRead, [&] {
            atServer += peer->readAll();
            if (atServer.size() == message.size())
                peer->write(atServer); // echo, through the write notifier
        });
    });

    LocalSocket client;
    ASSERT_TRUE(client.connectToServer(path, 1000)) << client.errorString().toStdString();
    QByteArray atClient;
    QObject::connect(&client, &QIODevice::readyRead, [&] { atClient += client.readAll(); });
    EXPECT_EQ(client.write(message), message.size());
    EXPECT_TRUE(spinUntil([&] { return atClient.size() >= message.size(); }));
    EXPECT_EQ(atServer, message);
    EXPECT_EQ(atClient, message);

    server->close();
    EXPECT_FALSE(QFileInfo::exists(path));
}

// What a peer wrote before it closed arrives first; then "disconnected",
// once; lines are read as lines.
TEST(LocalSocket, DataBeforeTheCloseThenOneDisconnect)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    LocalServer server;
    ASSERT_TRUE(server.listen(path));
    LocalSocket *peer = nullptr;
    QList<QByteArray> lines;
    int disconnects = 0;
    QObject::connect(&server, &LocalServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QIODevice::readyRead, [&] {
            while (peer->canReadLine())
                lines << peer->readLine();
        });
        QObject::connect(peer, &LocalSocket::disconnected, [&] { ++disconnects; });
    });
    {
        LocalSocket client;
        ASSERT_TRUE(client.connectToServer(path, 1000));
        client.write("eins\nzwei\n");
        client.disconnectFromServer();
    }
    EXPECT_TRUE(spinUntil([&] { return disconnects > 0; }));
    EXPECT_EQ(lines, (QList<QByteArray>{"eins\n", "zwei\n"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(disconnects, 1);
}

// A taken file name is refused until removeServer() clears it; nobody
// listening is a failed connection with a reason.
TEST(LocalSocket, TakenNamesAndNobodyListening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    LocalServer first;
    ASSERT_TRUE(first.listen(path));
    LocalServer second;
    EXPECT_FALSE(second.listen(path));
    EXPECT_FALSE(second.errorString().isEmpty());
    first.close();

    LocalSocket client;
    EXPECT_FALSE(client.connectToServer(path, 200));
    EXPECT_FALSE(client.errorString().isEmpty());

    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly)); // left behind by a crash
    stale.close();
    EXPECT_FALSE(second.listen(path));
    EXPECT_TRUE(LocalServer::removeServer(path));
    EXPECT_TRUE(second.listen(path)) << second.errorString().toStdString();
    EXPECT_TRUE(LocalServer::removeServer(dir.filePath(QStringLiteral("fehlt")))); // nothing to clear
    EXPECT_FALSE(LocalServer::removeServer(dir.path()));                           // not a socket file
}

// Out of descriptors, a waiting peer stays queued; once one is free again
// the server takes it.
TEST(LocalSocket, OutOfDescriptorsTheServerTakesThePeerLater)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    LocalServer server;
    ASSERT_TRUE(server.listen(path));
    int accepted = 0;
    QObject::connect(&server, &LocalServer::newConnection, [&] {
        while (server.nextPendingConnection())
            ++accepted;
    });
    LocalSocket client;
    ASSERT_TRUE(client.connectToServer(path, 1000));

    rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = before;
    tight.rlim_cur = rlim_t(lowestFree); // the next descriptor is one too many
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const QDeadlineTimer starved(300);
    while (!starved.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(spinUntil([&] { return accepted == 1; }));
}
