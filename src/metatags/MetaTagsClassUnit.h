#pragma once

#include "metatags/HtmlEncoding.h"
#include "metatags/MetaTagEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class FtpClient;

// The catalogue of known META tags, and the reader and writer of the tags in
// the heads of HTML files. Failures of user-level operations are shown with
// WMsgBox where they happen.
class TMetaTagsClass
{
public:
    // Loads the catalogue from its place (CatalogueFileName).
    TMetaTagsClass();
    // Loads the catalogue from path; an empty path starts empty and quiet.
    explicit TMetaTagsClass(const QString &path);
    ~TMetaTagsClass();
    TMetaTagsClass(const TMetaTagsClass &) = delete;
    TMetaTagsClass &operator=(const TMetaTagsClass &) = delete;

    // ---- The catalogue ----
    void Clear();
    // Replaces the entries by the catalogue file; a missing, empty or damaged
    // file shows its error box and leaves the catalogue empty.
    bool LoadFromFile();
    bool LoadFromFile(const QString &path);
    // Sorts the entries by name and writes them whole to the per-user copy.
    bool SaveToFile();
    bool SaveToFile(const QString &path);
    void Add(const TMetaTagEntry &entry);
    void SortByName();
    int ShownCount() const;
    int Count() const { return int(m_entries.size()); }
    const TMetaTagEntry &Entry(int index) const { return m_entries.at(index); }
    const QList<TMetaTagEntry> &Entries() const { return m_entries; }
    // The first entry with exactly this name, else the first entry; null only
    // for an empty catalogue.
    const TMetaTagEntry *FindByName(const QString &name) const;
    // The content in tags of the first entry whose name matches without regard to case.
    QString ValueOf(const QString &name, const TMetaTagList &tags) const;
    // Entity name without '&' and with ';' ("auml;") to its character.
    const QHash<QString, QChar> &Entities() const { return m_entities; }

    // The per-user copy when there is one, else the program folder's file.
    static QString CatalogueFileName();
    static QString UserCatalogueFileName();

    // ---- The head reader and writer ----
    // "BackupType" 0 none, 1 recycle bin, 2 copy with BackupFileExt; set by the caller.
    int BackupType = 2;
    QString BackupFileExt = QStringLiteral(".bak");

    // Reads every file and attaches its tag list; returns the page title when
    // the list holds exactly one file.
    QString ReadFiles(TMetaFileList &files, const TMetaProgress &progress = {}) const;
    QString ReadFilesFtp(TMetaFileList &files, FtpClient &ftp, const TMetaProgress &progress = {}) const;
    // The raw content of one META tag in a head text; empty when there is none.
    QByteArray ExtractTagContent(const QByteArray &text, const QString &name, bool httpEquiv,
                                 HtmlFileEncoding encoding = HtmlFileEncoding::Cp1252) const;
    QString DecodeEntities(const QString &text) const;
    // Rewrites every file that has records; false when a file could not be
    // loaded (the run stops there) or the progress callback cancelled.
    bool WriteFiles(const TMetaFileList &files, const TMetaProgress &progress = {});
    bool WriteFilesFtp(const TMetaFileList &files, FtpClient &ftp, const TMetaProgress &progress = {});
    TWriteOutcome WriteFile(const QString &path, const TMetaTagList &tags);
    TWriteOutcome WriteFileFtp(const QString &remotePath, const TMetaTagList &tags, FtpClient &ftp);
    // The backup BackupType asks for; false when it could not be made.
    bool BackupFile(const QString &path);

    // The same work on bytes already in memory.
    TMetaTagList ReadTags(const QByteArray &file, QString *title = nullptr,
                          HtmlFileEncoding *encoding = nullptr) const;
    // The file with its head rewritten. A damaged UTF-16 page cannot be
    // written back unchanged around its head: then the result is empty and
    // *refusal says why.
    QByteArray RewriteText(
        const QByteArray &file, const TMetaTagList &tags, QString *refusal = nullptr) const;
    // Why a page's bytes cannot be rewritten, for messages.
    static QString Utf16Refusal();
    // One record per entry, all empty.
    TMetaTagList EmptyTagList() const;
    // Where BackupType 2 puts the copy of path.
    QString BackupFileName(const QString &path) const;
    static QString BackupFileNameFor(const QString &path, const QString &ext);
    // Copies path to its backup name, replacing an older copy; empty when
    // done, else the backup name that could not be written.
    static QString CopyToBackup(const QString &path, const QString &ext);
    // Moves a file to the user's trash; *where receives its place there.
    static bool MoveToTrash(const QString &path, QString *where = nullptr);
    // Fills the search names now, so that worker threads only read the catalogue.
    void PrepareForWorkers() const { upperNames(); }

private:
    // The entries' names as searched for, per encoding.
    struct UpperNames
    {
        QList<QByteArray> cp1252;
        QList<QByteArray> utf8;
    };
    const UpperNames &upperNames() const;
    TMetaTagList readTags(const QByteArray &file, QString *title, HtmlFileEncoding *encoding,
                          const UpperNames &names) const;
    void buildEntities();
    int effectiveBackupType() const;
    QString readFileTitle(TMetaFileList &files, const TMetaProgress &progress,
                          const std::function<bool(const QString &, QByteArray *)> &load) const;

    QList<TMetaTagEntry> m_entries;
    QHash<QString, QChar> m_entities;
    // Rebuilt when the entries change; only the user-interface thread uses the catalogue.
    mutable std::optional<UpperNames> m_upperNames;
};
