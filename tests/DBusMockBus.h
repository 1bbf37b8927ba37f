#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// A private message bus for the tests that speak to NetworkManager and
// logind. The bus is started by the test and both bus addresses of the
// process point at it before anything opens a connection; python3-dbusmock
// plays the services on it. Nothing here may ever reach the machine's real
// system bus: verify() stops the test program when the bus in use is not
// the one it started.
class DBusMockBus
{
public:
    // Starts dbus-daemon and points DBUS_SYSTEM_BUS_ADDRESS and
    // DBUS_SESSION_BUS_ADDRESS at it. Must run before the first QDBusConnection.
    bool start()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments(
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        m_daemon.start();
        if (!m_daemon.waitForStarted(10000))
            return false;
        QByteArray line;
        while (!line.contains('\n') && m_daemon.waitForReadyRead(10000))
            line += m_daemon.readAllStandardOutput();
        m_address = QString::fromUtf8(line.trimmed());
        if (!m_address.startsWith(QLatin1String("unix:")))
            return false;
        // The id of the bus we started, asked over a connection to its address.
        m_busId = busId(QDBusConnection::connectToBus(m_address, QStringLiteral("velmara-test-probe")));
        QDBusConnection::disconnectFromBus(QStringLiteral("velmara-test-probe"));
        if (m_busId.isEmpty())
            return false;
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return true;
    }

    // A child process of a test uses the bus its parent started.
    bool attach(const QString &address)
    {
        m_address = address;
        m_busId = busId(QDBusConnection::connectToBus(m_address, QStringLiteral("velmara-test-probe")));
        QDBusConnection::disconnectFromBus(QStringLiteral("velmara-test-probe"));
        if (!m_address.startsWith(QLatin1String("unix:")) || m_busId.isEmpty())
            return false;
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return true;
    }

    ~DBusMockBus()
    {
        for (auto &p : m_mocks)
            stop(*p);
        stop(m_daemon);
    }

    QString address() const { return m_address; }

    // Stops the whole program unless both addresses are still ours and the
    // connection the code under test uses answers with our bus's id.
    void verify() const
    {
        const bool envOk = !m_address.isEmpty() && qgetenv("DBUS_SYSTEM_BUS_ADDRESS") == m_address.toUtf8()
            && qgetenv("DBUS_SESSION_BUS_ADDRESS") == m_address.toUtf8();
        const QString id = envOk ? busId(QDBusConnection::systemBus()) : QString();
        if (!envOk || id.isEmpty() || id != m_busId) {
            std::fprintf(stderr, "refusing to run: the system bus is not the private test bus (%s, %s)\n",
                qPrintable(id), qPrintable(m_address));
            std::abort();
        }
    }

    // Runs a dbusmock template as a system service on the private bus and
    // waits for its name. Returns the index for stopMock().
    int startMock(const QString &templateName, const QString &busName)
    {
        verify();
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                QStringLiteral("--template"), templateName });
        if (!p->waitForStarted(10000))
            return -1;
        QDeadlineTimer deadline(30000);
        while (!QDBusConnection::systemBus().interface()->isServiceRegistered(busName).value()) {
            if (deadline.hasExpired() || p->state() != QProcess::Running)
                return -1;
            QThread::msleep(50);
        }
        m_mocks.push_back(std::move(p));
        return int(m_mocks.size()) - 1;
    }

    void stopMock(int index, const QString &busName)
    {
        stop(*m_mocks.at(size_t(index)));
        QDeadlineTimer deadline(10000);
        while (QDBusConnection::systemBus().interface()->isServiceRegistered(busName).value()
            && !deadline.hasExpired())
            QThread::msleep(50);
    }

private:
    static QString busId(const QDBusConnection &connection)
    {
        const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        return reply.arguments().value(0).toString();
    }

    static void stop(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

    QProcess m_daemon;
    QString m_address;
    QString m_busId;
    std::vector<std::unique_ptr<QProcess>> m_mocks;
};
