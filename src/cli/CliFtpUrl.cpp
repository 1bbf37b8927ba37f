#include "cli/CliFtpUrl.h"

#include "common/FtpClient.h"

#include <QStringList>
#include <QUrl>

bool parseFtpUrl(const QString &arg, FtpTarget *t, QString *error, bool folder)
{
    // StrictMode makes malformed addresses invalid instead of repairing them.
    const QUrl url(arg, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        *error = QStringLiteral("not a valid FTP address: %1").arg(arg);
        return false;
    }
    // An address holding a password is refused, not just stripped.
    if (!url.password().isEmpty()) {
        *error = QStringLiteral("give the FTP password in VELMARA_FTP_PASSWORD, not in the address");
        return false;
    }
    t->host = url.host();
    // Port 21 when the address gives none.
    t->port = url.port(21);
    t->user = url.userName();
    // As in FTP addresses, the path is taken from the login folder; "%2F" at its start means the root.
    QString encoded = url.path(QUrl::FullyEncoded);
    if (encoded.startsWith(QLatin1Char('/')))
        encoded.remove(0, 1);
    QString prefix;
    if (encoded.startsWith(QLatin1String("%2F"), Qt::CaseInsensitive)) {
        prefix = QStringLiteral("/");
        encoded.remove(0, 3);
        if (encoded.startsWith(QLatin1Char('/')))
            encoded.remove(0, 1);
    }
    QStringList parts = encoded.split(QLatin1Char('/'));
    // Split before decoding, so an encoded slash inside a segment becomes part of that name rather
    // than a separator.
    for (QString &p : parts)
        p = QUrl::fromPercentEncoding(p.toLatin1());
    t->path = prefix + parts.join(QLatin1Char('/'));
    // Named means a non-empty path that does not end in '/'. A file needs a named path, a folder
    // may be either, and both must pass isAcceptablePath.
    const bool named = !t->path.isEmpty() && !t->path.endsWith(QLatin1Char('/'));
    if ((!folder && !named) || !FtpClient::isAcceptablePath(t->path)) {
        *error = QStringLiteral("not an acceptable remote %1: %2")
                     .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"), arg);
        return false;
    }
    return true;
}

void configureFtpClient(FtpClient &client, const FtpTarget &t, bool active)
{
    client.setHost(t.host, t.port);
    client.setUserName(t.user);
    // An unset variable gives an empty password.
    client.setPassword(QString::fromUtf8(qgetenv("VELMARA_FTP_PASSWORD")));
    // Passive mode unless active transfers were asked for.
    client.setPassive(!active);
}
