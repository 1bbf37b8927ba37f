/*
 * Keeps, beside each project file, a ledger of what was last sent to IndexNow for each URL, and of
 * recent key-file checks per origin. load and save read and write a line format: a header line,
 * then tab-separated "U" lines for URLs and "C" lines for checks. markSent updates a URL's entry
 * after a send. classify compares a new sighting with that entry to choose a send reason.
 * validCheck and rememberCheck let a found key file skip fetching again for a day.
 */
#include "services/IndexNowLedger.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The first line of every ledger; load refuses a file that starts otherwise.
const QByteArray kMagic = QByteArrayLiteral("VelmaraIndexNow 1");

// Seconds since 1970 (UTC): quick to read back for a ledger of many URLs.
QByteArray timeText(const QDateTime &t)
{
    // An invalid time is stored as an empty field, which reads back as an invalid time.
    return t.isValid() ? QByteArray::number(t.toSecsSinceEpoch()) : QByteArray();
}

QDateTime timeFrom(const QByteArray &b)
{
    bool ok = false;
    const qint64 seconds = b.toLongLong(&ok);
    // Empty or non-numeric text fails toLongLong and gives an invalid QDateTime.
    return ok ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : QDateTime();
}

// Fields are tab-separated; URLs are percent-encoded and keys, hosts and
// hashes have no tabs, so only the endpoint needs guarding.
QByteArray clean(const QString &s)
{
    QByteArray b = s.toUtf8();
    // Line ends are replaced as well, since each record must stay on one line.
    b.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
    return b;
}

} // namespace

QString TIndexNowLedger::pathFor(const QString &projectFile)
{
    const QFileInfo fi(projectFile);
    // Example: "/p/site.proj" gives "/p/site.indexnow"; completeBaseName keeps all but the last
    // suffix.
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".indexnow");
}

bool TIndexNowLedger::load(const QString &path, QString *error)
{
    m_entries.clear();
    m_checks.clear();
    QFile f(path);
    // A missing file is a fresh, empty ledger, not an error.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    const QList<QByteArray> lines = data.split('\n');
    // split always yields at least one part, so the header test decides whether the file is a
    // ledger at all.
    if (lines.isEmpty() || lines.first() != kMagic) {
        if (error)
            *error = path + QStringLiteral(": keine IndexNow-Liste von Velmara");
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines.at(i).split('\t');
        // Fields: "U", URL, hash, lastmod, send time, endpoint, then "gone" or anything else for
        // live.
        if (f.size() == 7 && f[0] == "U") {
            TLedgerEntry e;
            e.hash = f[2];
            e.lastmod = timeFrom(f[3]);
            e.sentAt = timeFrom(f[4]);
            e.endpoint = QString::fromUtf8(f[5]);
            e.gone = f[6] == "gone";
            m_entries.insert(QString::fromUtf8(f[1]), e);
        } else if (f.size() == 5 && f[0] == "C") {
            TStoredCheck c;
            c.check.origin = QString::fromUtf8(f[1]);
            c.key = QString::fromUtf8(f[2]);
            // A check with an unknown state name is skipped without failing the load.
            if (!IndexNowCheck::stateFromName(QString::fromLatin1(f[3]), &c.check.state))
                continue;
            c.check.checkedAt = timeFrom(f[4]);
            m_checks.insert(c.check.origin, c);
        } else if (!lines.at(i).isEmpty()) {
            if (error)
                *error = path + QStringLiteral(", Zeile %1: unlesbar").arg(i + 1);
            m_entries.clear();
            m_checks.clear();
            return false;
        }
    }
    return true;
}

bool TIndexNowLedger::save(const QString &path, QString *error) const
{
    QByteArray out;
    out.reserve(64 + m_entries.size() * 120);
    out += kMagic + '\n';
    // Sorted, so the file diffs well and reads the same each time.
    QStringList keys = m_entries.keys();
    keys.sort();
    for (const QString &url : keys) {
        const TLedgerEntry &e = m_entries[url];
        out += "U\t" + clean(url) + '\t' + e.hash + '\t' + timeText(e.lastmod) + '\t' + timeText(e.sentAt)
            + '\t' + clean(e.endpoint) + '\t' + (e.gone ? "gone" : "live") + '\n';
    }
    for (const TStoredCheck &c : m_checks) {
        // Checks follow the URLs in hash order, unsorted.
        out += "C\t" + clean(c.check.origin) + '\t' + clean(c.key) + '\t'
            + IndexNowCheck::stateName(c.check.state).toLatin1() + '\t' + timeText(c.check.checkedAt) + '\n';
    }
    QSaveFile f(path);
    // QSaveFile keeps the old ledger when writing or committing fails.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
        if (error)
            *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

const TLedgerEntry *TIndexNowLedger::find(const QString &url) const
{
    const auto it = m_entries.constFind(url);
    return it == m_entries.cend() ? nullptr : &it.value();
}

void TIndexNowLedger::markSent(const QString &url, const QByteArray &hash, const QDateTime &lastmod,
    bool gone, const QString &endpoint, const QDateTime &when)
{
    TLedgerEntry &e = m_entries[url];
    // An empty hash keeps the stored one, except for a gone URL, whose hash is set to the given
    // one.
    if (!hash.isEmpty() || gone)
        e.hash = hash;
    if (lastmod.isValid())
        e.lastmod = lastmod;
    e.sentAt = when.toUTC();
    e.endpoint = endpoint;
    e.gone = gone;
}

std::optional<IndexNowCheck::THostCheck> TIndexNowLedger::validCheck(
    const QString &origin, const QString &key, const QDateTime &now) const
{
    const auto it = m_checks.constFind(origin);
    if (it == m_checks.cend() || it->key != key || it->check.state != IndexNowCheck::TKeyFileState::Found)
        return std::nullopt;
    // A check from the future (negative age) or one a day old or more is no longer valid; 86399
    // seconds still is.
    const qint64 age = it->check.checkedAt.secsTo(now);
    if (age < 0 || age >= IndexNowCheck::kValidSeconds)
        return std::nullopt;
    return it->check;
}

void TIndexNowLedger::rememberCheck(const IndexNowCheck::THostCheck &check, const QString &key)
{
    // Only a found file is worth remembering: anything else is fixed by the
    // user and must be seen fixed at the next look.
    if (check.state == IndexNowCheck::TKeyFileState::Found)
        m_checks.insert(check.origin, TStoredCheck { check, key });
    else
        m_checks.remove(check.origin);
}

void TIndexNowLedger::forgetChecks() { m_checks.clear(); }

TSendReason TIndexNowLedger::classify(
    const TLedgerEntry *entry, const QByteArray &hash, const QDateTime &lastmod, bool gone)
{
    // An entry that never got a send time counts as not sent.
    const bool sent = entry && entry->sentAt.isValid();
    // A gone URL is Unchanged only if it was already sent as gone; otherwise it is sent as
    // Removed.
    if (gone)
        return sent && entry->gone ? TSendReason::Unchanged : TSendReason::Removed;
    // A URL last sent as gone and now back is New again.
    if (!sent || entry->gone)
        return TSendReason::New;
    if (!hash.isEmpty() && hash != entry->hash)
        return TSendReason::Changed;
    // A newer lastmod is a change even with the same hash, as is any valid lastmod when none was
    // stored.
    if (lastmod.isValid() && (!entry->lastmod.isValid() || lastmod > entry->lastmod))
        return TSendReason::Changed;
    return TSendReason::Unchanged;
}

QString TIndexNowLedger::reasonName(TSendReason reason)
{
    switch (reason) {
    case TSendReason::New:
        return QStringLiteral("neu");
    case TSendReason::Changed:
        return QStringLiteral("geändert");
    case TSendReason::Removed:
        return QStringLiteral("entfernt");
    case TSendReason::Unchanged:
        break;
    }
    // Unchanged, and any value the switch does not list, give this text.
    return QStringLiteral("unverändert");
}
