#pragma once

#include "services/IndexNowCheck.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// What IndexNow was last told about each URL of a project, so a run sends
// only what is new, changed or gone. Kept in a file beside the project
// ("<name>.indexnow"), written whole so a crash mid-write leaves the old one.
struct TLedgerEntry
{
    QByteArray hash; // hex SHA-1 of the page's content, empty when unknown
    QDateTime lastmod; // from the sitemap, invalid when none
    QDateTime sentAt; // last accepted submission (UTC), invalid when never
    QString endpoint; // where it was accepted
    bool gone = false; // the accepted submission announced a removed page
};

enum class TSendReason
{
    New,
    Changed,
    Removed,
    Unchanged
};

class TIndexNowLedger
{
public:
    static QString pathFor(const QString &projectFile);

    // A missing file is an empty ledger; a damaged one is an error.
    bool load(const QString &path, QString *error = nullptr);
    bool save(const QString &path, QString *error = nullptr) const;

    const TLedgerEntry *find(const QString &url) const;
    QList<QString> urls() const { return m_entries.keys(); }
    qsizetype size() const { return m_entries.size(); }

    // Only after an answer of 200 or 202.
    void markSent(const QString &url, const QByteArray &hash, const QDateTime &lastmod, bool gone,
        const QString &endpoint, const QDateTime &when);

    // A key check that still holds (found, younger than a day, same key).
    std::optional<IndexNowCheck::THostCheck> validCheck(
        const QString &origin, const QString &key, const QDateTime &now) const;
    void rememberCheck(const IndexNowCheck::THostCheck &check, const QString &key);
    void forgetChecks();

    static TSendReason classify(
        const TLedgerEntry *entry, const QByteArray &hash, const QDateTime &lastmod, bool gone);
    static QString reasonName(TSendReason reason); // "neu", "geändert", "entfernt", "unverändert"

private:
    struct TStoredCheck
    {
        IndexNowCheck::THostCheck check;
        QString key;
    };
    QHash<QString, TLedgerEntry> m_entries;
    QHash<QString, TStoredCheck> m_checks; // by origin
};
