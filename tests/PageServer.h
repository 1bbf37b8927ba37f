/*
 * Starts page_server.py with python3 and any extra arguments, then reads the port from its first
 * output line. The port stays 0 if the process does not start within 5 s or prints nothing within
 * 10 s, and running() reports that. The destructor closes stdin and kills the process if it has
 * not ended after 3 s.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The page server of the import tests (tests/servers/page_server.py) on a free
// port of 127.0.0.1, for as long as the object lives.
class PageServer
{
public:
    explicit PageServer(const QStringList &arguments = {})
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments(QStringList{QStringLiteral(VELMARA_TEST_SERVERS "/page_server.py")} + arguments);
        m_process.start();
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(10000))
            m_port = QString::fromLatin1(m_process.readLine()).trimmed().toInt();
    }
    ~PageServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    PageServer(const PageServer &) = delete;
    PageServer &operator=(const PageServer &) = delete;

    int port() const { return m_port; }
    bool running() const { return m_port > 0; }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    QProcess m_process;
    int m_port = 0;
};
