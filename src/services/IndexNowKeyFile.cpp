/*
 * Places the IndexNow key file in a local folder or on an FTP server, and tests fetched content
 * against the key. write picks the target from the project, derives the site path and the key, and
 * calls writeLocal or upload. Both split the site path and compare any file already there with
 * content(key). They write only when no such file exists or replace is set. The outcome is
 * written, unchanged, conflict or failed, and outcomeText turns it into a German line.
 */
#include "services/IndexNowKeyFile.h"

#include "projects/ProjectSettings.h"
#include "projects/WebFolder.h"
#include "common/FtpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace IndexNowKeyFile {

namespace {

// "/a/b/k.txt" → folders "a/b" and name "k.txt"; false for anything that
// would leave the web folder.
bool splitSitePath(const QString &sitePath, QString *folders, QString *name)
{
    // Empty parts are dropped: "//a//k.txt" gives folders "a" and name "k.txt".
    QStringList parts = sitePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &p : parts) {
        // Any "." or ".." part, at any depth, refuses the whole path.
        if (p == QLatin1String(".") || p == QLatin1String(".."))
            return false;
    }
    *name = parts.takeLast();
    *folders = parts.join(QLatin1Char('/'));
    return true;
}

TWriteResult failed(const QString &target, const QString &error)
{
    TWriteResult r;
    r.outcome = TWriteOutcome::Failed;
    r.target = target;
    r.error = error;
    return r;
}

} // namespace

QString sitePath(const TProjectOptions &project)
{
    const QString location = project.indexNowKeyLocation();
    if (!location.isEmpty())
        return location;
    // Example: key "abc" with no key location gives "/abc.txt".
    return QLatin1Char('/') + project.indexNowKey() + QStringLiteral(".txt");
}

QByteArray content(const QString &key) { return key.toUtf8(); }

bool holdsKey(const QByteArray &file, const QString &key)
{
    QByteArray b = file;
    // A UTF-8 byte-order mark is dropped before the compare.
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    // An empty key never matches, even an empty file.
    return !key.isEmpty() && b.trimmed() == key.toUtf8();
}

TWriteResult writeLocal(const QString &webFolder, const QString &sitePath, const QString &key, bool replace)
{
    QString folders, name;
    if (key.isEmpty() || !splitSitePath(sitePath, &folders, &name))
        return failed(sitePath, QStringLiteral("Ungültiger Pfad der Schlüsseldatei: %1").arg(sitePath));
    const QString folder = WebFolder::localFolder(webFolder, folders);
    const QString path = QDir(folder).filePath(name);
    TWriteResult r;
    r.target = path;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return failed(path, existing.errorString());
        // Only the first 64 KiB are read for the compare.
        const QByteArray old = existing.read(64 * 1024);
        existing.close();
        // The compare is byte for byte, unlike holdsKey: the key followed by a newline is not
        // Unchanged and needs replace.
        if (old == content(key)) {
            r.outcome = TWriteOutcome::Unchanged;
            return r;
        }
        if (!replace) {
            r.outcome = TWriteOutcome::Conflict;
            return r;
        }
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return failed(path, QStringLiteral("Ordner kann nicht angelegt werden: %1").arg(folder));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
    // old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content(key)) != content(key).size() || !f.commit())
        return failed(path, f.errorString());
    r.outcome = TWriteOutcome::Written;
    return r;
}

TWriteResult upload(
    FtpClient &ftp, const QString &webFolder, const QString &sitePath, const QString &key, bool replace)
{
    QString folders, name;
    if (key.isEmpty() || !splitSitePath(sitePath, &folders, &name))
        return failed(sitePath, QStringLiteral("Ungültiger Pfad der Schlüsseldatei: %1").arg(sitePath));
    if (!ftp.connectToServer())
        return failed(sitePath, WebFolder::ftpConnectErrorText(ftp.errorString()));
    const QString folder = WebFolder::ftpFolder(webFolder, folders);
    // No separator is added between folder and name.
    const QString path = folder + name;
    TWriteResult r;
    r.target = path;

    QList<FtpEntry> entries;
    // A failed listing is taken as a missing folder. The folders are made, and the listing counts
    // as empty, so no old file is looked for.
    if (!ftp.list(folder, &entries)) {
        // Make the missing folders of a key location, one level at a time.
        QString made = WebFolder::ftpFolder(webFolder, QString());
        for (const QString &part : folders.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            made += part + QLatin1Char('/');
            // Each level is tested before it is made, so existing parents are left alone.
            if (!ftp.folderExists(made) && !ftp.makeDirectory(made))
                return failed(path, ftp.errorString());
        }
        entries.clear();
    }
    const bool present
        = std::any_of(entries.cbegin(), entries.cend(), [&](const FtpEntry &e) { return e.name == name; });
    if (present) {
        QByteArray old;
        if (!ftp.download(path, &old))
            return failed(path, ftp.errorString());
        if (old == content(key)) {
            r.outcome = TWriteOutcome::Unchanged;
            return r;
        }
        if (!replace) {
            r.outcome = TWriteOutcome::Conflict;
            return r;
        }
    }
    if (!ftp.upload(path, content(key)))
        return failed(path, ftp.errorString());
    r.outcome = TWriteOutcome::Written;
    return r;
}

TWriteResult write(const TProjectOptions &project, bool replace)
{
    const QString webFolder = fieldText(project.WebFolder);
    if (project.isFtpFolder()) {
        FtpClient ftp;
        WebFolder::configureFtp(ftp, project.FTP);
        TWriteResult r = upload(ftp, webFolder, sitePath(project), project.indexNowKey(), replace);
        // The connection is closed whatever the upload's outcome.
        ftp.disconnectFromServer();
        return r;
    }
    return writeLocal(webFolder, sitePath(project), project.indexNowKey(), replace);
}

QString outcomeText(const TWriteResult &result)
{
    switch (result.outcome) {
    case TWriteOutcome::Written:
        return QStringLiteral("Schlüsseldatei geschrieben: %1").arg(result.target);
    case TWriteOutcome::Unchanged:
        return QStringLiteral("Schlüsseldatei ist bereits aktuell: %1").arg(result.target);
    case TWriteOutcome::Conflict:
        return QStringLiteral("Eine andere Datei gleichen Namens liegt bereits dort: %1").arg(result.target);
    case TWriteOutcome::Failed:
        break;
    }
    // Failed, and any value the switch does not list, get this text with the error.
    return QStringLiteral("Schlüsseldatei konnte nicht geschrieben werden: %1 (%2)")
        .arg(result.target, result.error);
}

} // namespace IndexNowKeyFile
