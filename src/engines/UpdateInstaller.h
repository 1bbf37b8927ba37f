#pragma once

#include "engines/UpdateFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class FileWriteSet;
class TEnginesClass;

// Why an update file was or was not applied.
enum class TUpdateVerdict
{
    Applied,
    Outside, // not in the data folder once links are resolved
    Unreadable, // missing or cannot be read
    Unsigned,
    BadSignature,
    Damaged,
    Older, // dated before the database the run began with: a rollback
};

namespace UpdateVerdict {
// The command-line name: "applied", "outside", "unreadable", "unsigned", "bad-signature", "damaged", "older".
QString name(TUpdateVerdict verdict);
// The reason as the closing box gives it.
QString text(TUpdateVerdict verdict);
} // namespace UpdateVerdict

struct TUpdateFileResult
{
    QString path;
    TUpdateVerdict status = TUpdateVerdict::Unreadable;
    QString date; // the file's MMDDYYYY when it could be read
    QStringList added;
    QStringList changed;
    QStringList deleted;
    QStringList ignored; // adds refused for a name clash, deletes of absent engines, unknown actions
};

struct TUpdateInstallResult
{
    bool rewritten = false; // the database file was written
    int added = 0;
    int changed = 0;
    int deleted = 0;
    bool ini = false; // a new "Velmara.ini" was written
    QString date; // the header date of the database afterwards
    std::vector<TUpdateFileResult> files;
    bool failed = false; // the database could not be read or the files not written
    QString error;

    bool anyRefused() const;
};

// Where the installation shows how far it is (the installation dialog).
class TUpdateInstallProgress
{
public:
    virtual ~TUpdateInstallProgress() = default;
    virtual void setInstallLabel(const QString &text) = 0;
    virtual void setProgress(int percent) = 0;
    virtual void hideProgress() = 0;
};

// Applies update files to the engine database of a data folder. The merge
// runs in memory; the new database and the last applied "Velmara.ini" are
// then written as one set, so a crash leaves the old files or the new ones.
class TUpdateInstaller
{
public:
    TUpdateInstaller(const QString &dataFolder, const QByteArray &publicKey);

    // The update files named by "update.lst": lines ending ".vlu" (any case),
    // relative ones taken from the data folder. A missing list is empty.
    static QStringList ReadUpdateList(const QString &dataFolder);

    // Checks and reads one file. baseDateKey is UpdateFile::dateKey of the
    // database the run began with.
    TUpdateVerdict ReadUpdateFile(const QString &path, int baseDateKey, TUpdateFileData &out) const;
    // Adds a new "Velmara.ini" to the set that the installation commits.
    void InstallEmbeddedIni(FileWriteSet &set, const QByteArray &ini) const;

    // Applies the files in order; reloads engines afterwards when given.
    TUpdateInstallResult InstallUpdates(
        const QStringList &updateFiles, TUpdateInstallProgress *progress, TEnginesClass *reloadInto);

    // The closing box: the counts, then the files that were refused.
    static QString summaryText(const TUpdateInstallResult &result);

    QString databasePath() const { return m_dataFolder + QStringLiteral("Velmara.vlr"); }
    QString iniPath() const { return m_dataFolder + QStringLiteral("Velmara.ini"); }

private:
    QString m_dataFolder; // with its trailing '/'
    QByteArray m_publicKey;
};
