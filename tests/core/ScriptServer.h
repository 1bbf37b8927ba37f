#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

// A test server script of tests/servers on a free port of 127.0.0.1, for as
// long as the object lives. The script takes "--log FILE" and says
// "PORT n" on its first line.
class ScriptServer
{
public:
    ScriptServer(const char *script, const QString &logName, const QStringList &args)
    {
        m_log = m_dir.filePath(logName);
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                        QStringList{QStringLiteral(VELMARA_TEST_SERVERS "/") + QLatin1String(script),
                                    QStringLiteral("--log"), m_log}
                            + args);
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(10000))
            line += m_process.readAllStandardOutput();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).trimmed().toInt();
    }
    ~ScriptServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    ScriptServer(const ScriptServer &) = delete;
    ScriptServer &operator=(const ScriptServer &) = delete;

    int port() const { return m_port; }

protected:
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_process;
    int m_port = 0;
};
