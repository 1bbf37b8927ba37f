/*
 * Lists a site folder's HTML files and subfolders and forms the folder window's paths, either from
 * one pass over a local directory or from one listing of an FTP folder. readLocal walks a local
 * directory once and fills whichever of its two lists it is given; scanLocal, ListHtmlFiles and
 * localSubfolders choose a list by passing null for the other. scanFtp connects when needed, lists
 * the folder once and filters that listing through ftpSubfolders and ftpHtmlFiles. File paths on
 * the server are joined to the folder made absolute by ftpAbsoluteFolder. Every result list is
 * sorted with lessName.
 */
#include "projects/WebFolder.h"

#include "common/Tools.h"
#include "projects/ProjectSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace WebFolder {

namespace {

// Progress is reported after this many entries, so a callback that posts to
// the GUI thread does not flood it.
constexpr qint64 kProgressStep = 500;

// A null flag means the scan cannot be cancelled; only the flag itself is read, so a relaxed load
// is enough.
bool cancelled(const std::atomic_bool *cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Adds one '/' only when none is there, so "a" becomes "a/" and "a//" stays as it is.
QString withTrailingSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Removes every trailing '/', so "/" itself becomes empty and ftpFolder then puts back the single
// root slash.
QString stripSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// One pass over a local folder for both of its lists.
void readLocal(const QString &folder, QStringList *subfolders, QStringList *files,
    const QStringList &extensions, const ProgressFn &progress, const std::atomic_bool *cancel)
{
    // An empty folder is the file-system root; the trailing slash lets dir + name below form a
    // full path.
    const QString dir = folder.isEmpty() ? QStringLiteral("/") : withTrailingSlash(folder);
    // Hidden and system entries count as well: the name alone decides.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Guards the file list so each path is appended once.
    QSet<QString> seen;
    qint64 count = 0;
    while (it.hasNext()) {
        it.next();
        // Cancellation is checked only at each 500th entry, together with the progress report. A
        // cancel therefore takes effect at the next multiple of 500, and what was gathered so far
        // is still reported, sorted and returned.
        if (++count % kProgressStep == 0) {
            if (cancelled(cancel))
                break;
            if (progress)
                progress(count);
        }
        const QString name = it.fileName();
        if (it.fileInfo().isDir()) {
            // Folders whose names begin with '.' never enter the subfolder list, but a file
            // beginning with '.' is listed when its extension matches.
            if (subfolders && !name.startsWith(QLatin1Char('.')))
                subfolders->append(name);
        } else if (files && matchesExtension(name, extensions)) {
            const QString path = dir + name;
            if (!seen.contains(path)) {
                seen.insert(path);
                files->append(path);
            }
        }
    }
    // The final report gives the total count, also when it is below 500 or the scan was cancelled.
    if (progress)
        progress(count);
    if (subfolders)
        sortNames(*subfolders);
    if (files)
        sortNames(*files);
}

} // namespace

// Orders without regard to case first; names equal in that sense are ordered by code point, so "A"
// comes before "a". Equal results happen only for identical strings, which gives std::sort a
// strict order.
bool lessName(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void sortNames(QStringList &names) { std::sort(names.begin(), names.end(), lessName); }

// A pure suffix test, so an extension given without its dot also matches longer endings: "html"
// matches "a.shtml", ".html" does not.
bool matchesExtension(const QString &name, const QStringList &extensions)
{
    for (const QString &ext : extensions) {
        // A blank line of the options must not make every file an HTML file.
        if (!ext.isEmpty() && name.endsWith(ext, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Compares the whole part from the last '.', so entries must carry their dot: "a.tar.html" gives
// ".html", "html" in the list never matches, and a name without a dot never matches.
bool hasExtension(const QString &name, const QStringList &extensions)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot);
    for (const QString &e : extensions) {
        if (!e.isEmpty() && ext.compare(e, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList ListHtmlFiles(const QString &folder, const QStringList &extensions, const ProgressFn &progress,
    const std::atomic_bool *cancel)
{
    QStringList files;
    // Only the file list is wanted, so the subfolder pointer is null.
    readLocal(folder, nullptr, &files, extensions, progress, cancel);
    return files;
}

void ListHtmlFiles(const QString &folder, const QStringList &extensions, QStringList &list)
{
    // The short form has no progress callback and no cancel flag; list is replaced.
    list = ListHtmlFiles(folder, extensions);
}

QStringList localSubfolders(const QString &folder, const ProgressFn &progress, const std::atomic_bool *cancel)
{
    QStringList names;
    // The extension list is empty because no file list is asked for.
    readLocal(folder, &names, nullptr, {}, progress, cancel);
    return names;
}

// An empty list gives an empty string, which makes the web folder itself.
QString relativePath(const QStringList &names, QChar sep) { return names.join(sep); }

// Example: "/srv/www" and "a/b" give "/srv/www/a/b"; no slash is added after the relative part.
QString localFolder(const QString &webFolder, const QString &relative)
{
    QString folder = webFolder.isEmpty() ? QStringLiteral("/") : withTrailingSlash(webFolder);
    return folder + relative;
}

// Example: "/www//" and "a/b/" give "/www/a/b/"; an empty folder and an empty relative path give
// "/".
QString ftpFolder(const QString &webFolder, const QString &relative)
{
    QString folder = stripSlashes(webFolder) + QLatin1Char('/');
    const QString rel = stripSlashes(relative);
    if (!rel.isEmpty())
        folder += rel + QLatin1Char('/');
    return folder;
}

// A folder that begins with '/' is kept; any other is joined to the login folder. Example: login
// "/home/u" and "www" give "/home/u/www/"; an empty login folder gives "/www/".
QString ftpAbsoluteFolder(const QString &loginFolder, const QString &folder)
{
    if (folder.startsWith(QLatin1Char('/')))
        return withTrailingSlash(folder);
    const QString base = loginFolder.isEmpty() ? QStringLiteral("/") : withTrailingSlash(loginFolder);
    return withTrailingSlash(base + folder);
}

QStringList ftpSubfolders(const QList<FtpEntry> &entries)
{
    QStringList names;
    QSet<QString> seen;
    // Only directory entries count; names refused by Tools::isAcceptableRemoteName and repeated
    // names are skipped, the first one kept.
    for (const FtpEntry &e : entries) {
        if (e.type != FtpEntry::Type::Directory || !Tools::isAcceptableRemoteName(e.name)
            || seen.contains(e.name))
            continue;
        seen.insert(e.name);
        names.append(e.name);
    }
    sortNames(names);
    return names;
}

QStringList ftpHtmlFiles(
    const QString &absoluteFolder, const QList<FtpEntry> &entries, const QStringList &extensions)
{
    // The folder gets a trailing slash so folder + name below is a path.
    const QString folder = withTrailingSlash(absoluteFolder);
    QStringList files;
    QSet<QString> seen;
    // Files only, with the exact-extension test of hasExtension rather than the suffix test used
    // for local folders.
    for (const FtpEntry &e : entries) {
        if (e.type != FtpEntry::Type::File || !Tools::isAcceptableRemoteName(e.name) || seen.contains(e.name)
            || !hasExtension(e.name, extensions))
            continue;
        seen.insert(e.name);
        files.append(folder + e.name);
    }
    sortNames(files);
    return files;
}

void splitFtpServer(const QString &server, QString *host, int *port)
{
    // Host and port are set before any parsing, so every early return leaves usable values.
    const QString s = server.trimmed();
    *host = s;
    *port = 21;
    qsizetype colon = -1;
    // Bracketed form: "[::1]:2121" gives host "::1" and port 2121; "[::1]" gives host "::1" and
    // port 21. Without a closing bracket the whole text stays the host.
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close > 0) {
            *host = s.mid(1, close - 1);
            if (s.size() > close + 1 && s.at(close + 1) == QLatin1Char(':'))
                colon = close + 1;
            else
                return;
        }
    } else if (s.count(QLatin1Char(':')) == 1) {
        // Only a single colon marks a port: "host:2121" splits, while an unbracketed "::1" has
        // several colons and stays whole with port 21.
        colon = s.indexOf(QLatin1Char(':'));
        *host = s.left(colon);
    }
    if (colon < 0)
        return;
    bool ok = false;
    const int p = s.mid(colon + 1).toInt(&ok);
    // A port text that is not a number, or is 0 or above 65535, leaves 21: "host:abc" gives host
    // "host" and port 21.
    if (ok && p > 0 && p < 65536)
        *port = p;
}

void configureFtp(FtpClient &ftp, const TFTPSettings &settings)
{
    QString host;
    int port = 21;
    // splitFtpServer always writes both outputs, so the initial 21 only matters as a default.
    splitFtpServer(settings.Server, &host, &port);
    ftp.setHost(host, port);
    ftp.setUserName(settings.UserName);
    ftp.setPassword(settings.Password);
    ftp.setPassive(settings.Passive);
}

QString ftpConnectErrorText(const QString &reply)
{
    return QStringLiteral("Fehler beim Verbinden mit dem FTP-Server. \n\nFehler: ") + reply;
}

QString ftpChangeDirErrorText(const QString &reply)
{
    return QStringLiteral("Fehler beim Wechsel des FTP-Verzeichnisses: ") + reply;
}

TFolderScan scanLocal(const QString &folder, bool wantSubfolders, bool wantFiles,
    const QStringList &extensions, const ProgressFn &progress, const std::atomic_bool *cancel)
{
    TFolderScan scan;
    // A list that was not asked for is passed as null, so readLocal skips its work.
    readLocal(folder, wantSubfolders ? &scan.subfolders : nullptr, wantFiles ? &scan.files : nullptr,
        extensions, progress, cancel);
    // The flags follow the request alone, so a cancelled scan still reports its partial lists as
    // read; they let a caller tell an empty list from one not asked for.
    scan.subfoldersRead = wantSubfolders;
    scan.filesRead = wantFiles;
    return scan;
}

TFolderScan scanFtp(
    FtpClient &ftp, const QString &folder, bool wantSubfolders, bool wantFiles, const QStringList &extensions)
{
    TFolderScan scan;
    // An existing connection is reused; only when there is none is a login tried.
    if (!ftp.isConnected() && !ftp.connectToServer()) {
        scan.failure = TFolderScan::Failure::Connect;
        scan.error = ftpConnectErrorText(ftp.errorString());
        return scan;
    }
    // An empty folder means the server's root.
    const QString target = folder.isEmpty() ? QStringLiteral("/") : folder;
    QList<FtpEntry> entries;
    // One listing serves both lists; a failure here reports ChangeDir with the client's error
    // text.
    if (!ftp.list(target, &entries)) {
        scan.failure = TFolderScan::Failure::ChangeDir;
        scan.error = ftpChangeDirErrorText(ftp.errorString());
        return scan;
    }
    if (wantSubfolders) {
        scan.subfolders = ftpSubfolders(entries);
        scan.subfoldersRead = true;
    }
    if (wantFiles) {
        // File paths need the absolute folder, so a relative target is joined to the folder the
        // login ended in.
        scan.files = ftpHtmlFiles(ftpAbsoluteFolder(ftp.loginFolder(), target), entries, extensions);
        scan.filesRead = true;
    }
    return scan;
}

} // namespace WebFolder
