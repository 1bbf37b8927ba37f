#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// pyftpdlib on 127.0.0.1 serving a temporary folder (tests/servers/ftp_server.py).
// Users "user" and "reader", both with the password "secret".
class FtpTestServer
{
public:
    ~FtpTestServer() { stop(); }

    // Faults of tests/servers/ftp_server.py, e.g. {"--cut-upload", "3"}.
    bool start(const QStringList &faults = {})
    {
        if (!m_root.isValid())
            return false;
        // The system's python carries pyftpdlib; another one on the PATH may not.
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
            ? QStringLiteral("/usr/bin/python3")
            : QStringLiteral("python3");
        m_process.setProgram(python);
        m_process.setArguments(QStringList{ QStringLiteral(VELMARA_TEST_SERVERS "/ftp_server.py"), m_root.path() } + faults);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    int port() const { return m_port; }
    // The server's address as a project stores it.
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString root() const { return m_root.path(); }
    QString local(const QString &remote) const { return m_root.path() + remote; }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};
