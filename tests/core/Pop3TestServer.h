#pragma once

#include "core/ScriptServer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

// The mailbox folder; a base so that it exists before the server starts.
struct Pop3MailDir
{
    QTemporaryDir mailDir;
    QTemporaryDir stateDir;
};

// tests/servers/pop3_server.py with a mailbox of the given mails.
// messageNames() tells which of them the server still holds (after the
// last QUIT); log() the commands it received.
class Pop3TestServer : private Pop3MailDir, public ScriptServer
{
public:
    Pop3TestServer(const QList<QByteArray> &mails, const QStringList &args = {})
        : ScriptServer("pop3_server.py", QStringLiteral("pop3.log"), prepare(mails, args))
    {
    }

    QStringList log() const { return lines(m_log); }
    QStringList messageNames() const { return lines(stateFile()); }

    // A self-signed certificate for 127.0.0.1 and localhost, made now:
    // {certificate, key}. Empty when openssl is missing.
    static QStringList makeCertificate(const QString &folder)
    {
        const QString cert = folder + QStringLiteral("/cert.pem");
        const QString key = folder + QStringLiteral("/key.pem");
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("openssl")),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), key,
                QStringLiteral("-out"), cert });
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        return { cert, key };
    }

private:
    static QStringList lines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString stateFile() const { return stateDir.filePath(QStringLiteral("state")); }

    QStringList prepare(const QList<QByteArray> &mails, const QStringList &args)
    {
        const QString box = mailDir.path();
        for (int i = 0; i < mails.size(); ++i) {
            QFile f(box + QStringLiteral("/m%1.eml").arg(i + 1, 4, 10, QLatin1Char('0')));
            if (f.open(QIODevice::WriteOnly))
                f.write(mails.at(i));
        }
        return QStringList { QStringLiteral("--maildir"), box, QStringLiteral("--state"), stateFile() }
        + args;
    }
};
