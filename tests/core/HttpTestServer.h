#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <curl/curl.h>

// Runs tests/servers/http_server.py on 127.0.0.1 for the life of the object.
// The server ends by itself when its stdin closes.
class HttpTestServer
{
public:
    explicit HttpTestServer(const QStringList &extraArgs = {})
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("python3"),
                        QStringList{QStringLiteral(VELMARA_TEST_SERVERS "/http_server.py")} + extraArgs);
        if (!m_process.waitForStarted(20000))
            return;
        // Python may take a few seconds to start on a loaded machine.
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(30000))
            line += m_process.readAllStandardOutput();
        m_port = line.trimmed().toInt();
    }

    ~HttpTestServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

    // A plain GET on the side of the tests (the server's counters).
    QByteArray get(const QString &path) const
    {
        QByteArray body;
        CURL *h = curl_easy_init();
        const QByteArray u = url(path).toUtf8();
        curl_easy_setopt(h, CURLOPT_URL, u.constData());
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, +[](char *d, size_t s, size_t n, void *b) {
            static_cast<QByteArray *>(b)->append(d, qsizetype(s * n));
            return s * n;
        });
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(h);
        curl_easy_cleanup(h);
        return body;
    }

    // A value of /stats ("max", "current", "count").
    int stat(const QString &name) const
    {
        for (const QByteArray &line : get(QStringLiteral("/stats")).split('\n')) {
            if (line.startsWith(name.toLatin1() + ' '))
                return line.mid(name.size() + 1).toInt();
        }
        return -1;
    }

private:
    QProcess m_process;
    int m_port = 0;
};
