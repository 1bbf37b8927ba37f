#pragma once

#include "ScriptServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// tests/servers/indexnow_endpoint.py on a free port of 127.0.0.1: checks the
// key file on the site and answers as its queue says.
class IndexNowEndpoint : public ScriptServer
{
public:
    explicit IndexNowEndpoint(const QStringList &args = {})
        : ScriptServer("indexnow_endpoint.py", QStringLiteral("posts.log"), args)
    {
    }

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
};
