#pragma once

#include "common/FileWriteSet.h"
#include "metatags/MetaTagEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class FtpClient;
class TMetaTagsClass;

// Where the HTML files of a folder are read from and written to. One object
// is used by one thread at a time.
class TMetaFileAccess
{
public:
    virtual ~TMetaFileAccess() = default;
    // False with the reason in *error.
    virtual bool load(const QString &path, QByteArray *bytes, QString *error) = 0;
    // Puts newText in place of the file so that it ends either old or new.
    // *warning receives what went wrong beside (a backup that failed).
    virtual bool replace(const QString &path, const QByteArray &newText, QString *error, QString *warning)
        = 0;
    // Called once after the last replace: files whose replacement was only
    // prepared are put in place now. Returns those that could not be, with
    // the reason.
    virtual QHash<QString, QString> finish() { return {}; }
};

// Local files. The new text is written out first; then the backup the
// settings ask for is made, then the new file takes the old one's place.
// Without a backup or with copies, the new files are written as one set and
// take their places together in finish(), with one disk sync for the run;
// moving to the recycle bin goes file by file, as the old file leaves its
// place.
class TLocalMetaFiles : public TMetaFileAccess
{
public:
    // backupType: 0 none, 1 recycle bin, 2 copy with backupExt (others count as 2).
    TLocalMetaFiles(int backupType, const QString &backupExt);
    bool load(const QString &path, QByteArray *bytes, QString *error) override;
    bool replace(const QString &path, const QByteArray &newText, QString *error, QString *warning) override;
    QHash<QString, QString> finish() override;

private:
    bool replaceToTrash(const QString &path, const QByteArray &newText, QString *error, QString *warning);

    int m_backupType;
    QString m_backupExt;
    FileWriteSet m_set;
};

// Files on an FTP server, through a connection that is logged in or can log
// in. The new text goes to a temporary name in the file's folder and is then
// renamed over the file.
class TFtpMetaFiles : public TMetaFileAccess
{
public:
    explicit TFtpMetaFiles(FtpClient &ftp);
    bool load(const QString &path, QByteArray *bytes, QString *error) override;
    bool replace(const QString &path, const QByteArray &newText, QString *error, QString *warning) override;

private:
    FtpClient &m_ftp;
};

enum class TMetaFileResult
{
    Written,
    Unchanged,
    Failed,
    NotAttempted
};

struct TMetaFileOutcome
{
    QString file;
    TMetaFileResult result = TMetaFileResult::NotAttempted;
    QString reason; // Failed: why; Written: a warning, if any
};

struct TMetaSaveItem
{
    QString path;
    TMetaTagList tags;
    bool changed = false; // only changed files are written
};

// Called before each file that is worked on: k of n (1-based) and its name.
using TMetaRunProgress = std::function<void(int k, int n, const QString &file)>;

// Reading and saving the files of one folder, meant for a worker thread: no
// message box, every outcome is handed back. The catalogue is only read.
namespace MetaFileRun {

// Writes the changed files in order. A file that cannot be loaded ends the
// run; cancel is looked at before each file. Files after the end are
// NotAttempted.
QList<TMetaFileOutcome> save(const TMetaTagsClass &catalogue, const QList<TMetaSaveItem> &items,
    TMetaFileAccess &access, const std::atomic_bool *cancel = nullptr, const TMetaRunProgress &progress = {});

// Reads every file into its tag list; unreadable files get empty values and
// ReadFailed. Returns the outcomes (Failed with the reason, else Unchanged),
// with NotAttempted after a cancel.
QList<TMetaFileOutcome> read(const TMetaTagsClass &catalogue, TMetaFileList &files, TMetaFileAccess &access,
    const std::atomic_bool *cancel = nullptr, const TMetaRunProgress &progress = {});

// The one box after a save run that did not write everything it meant to:
// "Fehler beim Schreiben der META-Tag Informationen!" and the files written,
// failed and not attempted. Empty when nothing failed or was left out.
QString saveReport(const QList<TMetaFileOutcome> &outcomes);
// The box after reading: the files that could not be read. Empty when none.
QString readReport(const QList<TMetaFileOutcome> &outcomes);

// "written", "unchanged", "failed", "not-attempted".
QString resultName(TMetaFileResult result);

} // namespace MetaFileRun
