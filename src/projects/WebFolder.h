#pragma once

#include "common/FtpClient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

struct TFTPSettings;

// The site's folder, on the local disk or on the project's FTP server: which
// files count as HTML files, which subfolders a folder has, and how the
// folder window's paths are formed. Nothing here touches a widget, so the
// scans can run on a worker thread.
namespace WebFolder {

// Called now and then with the number of directory entries seen so far.
using ProgressFn = std::function<void(qint64 entries)>;

// The full paths of the files in one local folder whose names end with one
// of the extensions (letter case ignored), each once, sorted by path. An
// empty folder is the file system's root; an empty extension matches nothing.
// A folder that cannot be read gives no files.
QStringList ListHtmlFiles(const QString &folder, const QStringList &extensions,
    const ProgressFn &progress = {}, const std::atomic_bool *cancel = nullptr);
// The same, in the form the other windows know: list is emptied and filled.
void ListHtmlFiles(const QString &folder, const QStringList &extensions, QStringList &list);

// The names of the folders in folder, without those beginning with ".",
// sorted by name. A folder that cannot be read has none.
QStringList localSubfolders(
    const QString &folder, const ProgressFn &progress = {}, const std::atomic_bool *cancel = nullptr);

// True when name ends with one of the extensions (letter case ignored).
bool matchesExtension(const QString &name, const QStringList &extensions);
// True when the part of name from its last "." is one of the extensions.
bool hasExtension(const QString &name, const QStringList &extensions);

// Sorts names or paths without regard to letter case (ties by code point),
// as the tree and the file list show them.
void sortNames(QStringList &names);
bool lessName(const QString &a, const QString &b);

// The node names below the web-folder node joined by sep.
QString relativePath(const QStringList &names, QChar sep = QLatin1Char('/'));
// A local web folder with one trailing "/" (an empty one is the root),
// followed by the relative path.
QString localFolder(const QString &webFolder, const QString &relative);
// A remote web folder followed by the relative path, each with one trailing
// "/"; an empty folder is the server's root "/".
QString ftpFolder(const QString &webFolder, const QString &relative);
// A remote folder made absolute against the folder the login ended in.
QString ftpAbsoluteFolder(const QString &loginFolder, const QString &folder);

// The directory names of a listing, sorted, each once. Names the server should
// not have sent (control characters, separators, "." and "..") are refused.
QStringList ftpSubfolders(const QList<FtpEntry> &entries);
// The remote paths (folder + name) of the listing's files whose extension is
// in the list, sorted, each once; refused names as above.
QStringList ftpHtmlFiles(
    const QString &absoluteFolder, const QList<FtpEntry> &entries, const QStringList &extensions);

// Host and port of the project's server text: "host", "host:port" or
// "[v6 address]:port"; the port is 21 unless one is given.
void splitFtpServer(const QString &server, QString *host, int *port);
// Sets the client from the project's FTP settings (host, port, user name,
// password, passive or active transfers).
void configureFtp(FtpClient &ftp, const TFTPSettings &settings);

// The error boxes of the folder window, followed by the server's reply.
QString ftpConnectErrorText(const QString &reply);
QString ftpChangeDirErrorText(const QString &reply);

// What one scan of a folder found.
struct TFolderScan
{
    enum class Failure
    {
        None,
        Connect,
        ChangeDir
    };
    Failure failure = Failure::None;
    QString error; // the message box text for a failure
    bool subfoldersRead = false;
    QStringList subfolders;
    bool filesRead = false;
    QStringList files;
};

// Reads the subfolders and/or the HTML files of one local folder.
TFolderScan scanLocal(const QString &folder, bool wantSubfolders, bool wantFiles,
    const QStringList &extensions, const ProgressFn &progress = {}, const std::atomic_bool *cancel = nullptr);
// The same on the server: connects when needed, enters the folder and lists
// it once. A folder that cannot be entered or listed fails with ChangeDir, a
// login that fails with Connect; then nothing is read.
TFolderScan scanFtp(FtpClient &ftp, const QString &folder, bool wantSubfolders, bool wantFiles,
    const QStringList &extensions);

} // namespace WebFolder
