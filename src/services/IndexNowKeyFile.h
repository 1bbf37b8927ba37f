#pragma once

#include <QByteArray>
#include <QString>

class FtpClient;
struct TProjectOptions;

// The key file that proves to IndexNow that the site's owner sends the URLs:
// "<key>.txt" holding exactly the key, in the root of the web-page folder, or
// at the project's key location. A different file of that name is never
// replaced unless the caller says so (after asking the user).
namespace IndexNowKeyFile {

enum class TWriteOutcome
{
    Written, // the file was created or replaced
    Unchanged, // it already held the key
    Conflict, // another file of that name is there; nothing written
    Failed,
};

struct TWriteResult
{
    TWriteOutcome outcome = TWriteOutcome::Failed;
    QString target; // the file written or found
    QString error;
};

// The site path of the key file: the key location, or "/<key>.txt".
QString sitePath(const TProjectOptions &project);
// What the key file holds: the key, UTF-8 without BOM or line end.
QByteArray content(const QString &key);
// True when a fetched file proves the key (surrounding white space and a
// byte-order mark are tolerated, as the endpoints do).
bool holdsKey(const QByteArray &file, const QString &key);

// Into the local web folder (the project's WebFolder).
TWriteResult writeLocal(const QString &webFolder, const QString &sitePath, const QString &key, bool replace);
// Onto the FTP server below the remote web folder; client must be set up.
TWriteResult upload(
    FtpClient &ftp, const QString &webFolder, const QString &sitePath, const QString &key, bool replace);
// Either of the two, as the project's folder says.
TWriteResult write(const TProjectOptions &project, bool replace);

QString outcomeText(const TWriteResult &result);

} // namespace IndexNowKeyFile
