#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// tests/servers/indexnow_endpoint.py on a free port of 127.0.0.1: checks the
// key file on the site and answers as its queue says.
class IndexNowEndpoint
{
public:
    explicit IndexNowEndpoint(const QStringList &args = {})
    {
        m_log = m_dir.filePath(QStringLiteral("posts.log"));
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
            QStringList {
                QStringLiteral(VELMARA_TEST_SERVERS "/indexnow_endpoint.py"), QStringLiteral("--log"), m_log }
                + args);
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(10000))
            line += m_process.readAllStandardOutput();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).trimmed().toInt();
    }
    ~IndexNowEndpoint()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    IndexNowEndpoint(const IndexNowEndpoint &) = delete;
    IndexNowEndpoint &operator=(const IndexNowEndpoint &) = delete;

    int port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/indexnow").arg(m_port); }
    // Each POST: {"body": the parsed body or null, "status": the answer}.
    QList<QJsonObject> posts() const
    {
        QList<QJsonObject> out;
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object();
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_process;
    int m_port = 0;
};
