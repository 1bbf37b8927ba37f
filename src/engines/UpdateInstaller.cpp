/*
 * Installs signed engine database updates listed in the data folder's update.lst. InstallUpdates
 * reads the current database, checks each listed file through ReadUpdateFile (location, size,
 * signature, layout, date) and applies the accepted files' deletes, adds and replacements, in list
 * order, to a WorkingList held in memory. After the last file the list is compacted and written,
 * together with the last embedded Velmara.ini, through one FileWriteSet. Each file's outcome and
 * the totals go into a TUpdateInstallResult, which summaryText turns into the German message built
 * from the UpdateVerdict texts.
 */
#include "engines/UpdateInstaller.h"

#include "common/BoundedFile.h"
#include "common/FileWriteSet.h"
#include "common/Folders.h"
#include "common/NameOrder.h"
#include "engines/Engines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>

namespace {

// Update files carry a whole database at most, plus its name lists.
constexpr qint64 kUpdateFileLimit = BoundedFile::kEngineDatabaseLimit + BoundedFile::kIniLimit;
// update.lst is refused above 1 MiB (2^20 bytes).
constexpr qint64 kUpdateListLimit = qint64(1) << 20;

void keepInterfaceAlive()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Events are only processed on the application's own thread; on any other thread this does
    // nothing.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// The working list. Changes leave every entry where it stands: a hash finds
// a name, a delete only marks, adds wait aside; once all files are applied
// the list is compacted and the adds are merged in at their sorted places.
class WorkingList
{
public:
    explicit WorkingList(TEngineList &list)
        : m_list(list)
        , m_removed(list.size(), false)
    {
        m_first.reserve(qsizetype(list.size()));
        m_folded.reserve(qsizetype(list.size()));
        // Counts every entry under its exact and its case-folded name, so twins of one name are
        // all known from the start.
        for (size_t i = 0; i < list.size(); ++i) {
            const QString &name = list[i]->Name;
            if (!m_first.contains(name)) // the list is in name order: the first match counts
                m_first.insert(name, i);
            ++m_exactCount[name];
            ++m_folded[name.toCaseFolded()];
        }
    }

    // The first live entry named exactly name, or none.
    TEngineEntry *findExact(const QString &name) const
    {
        const auto it = m_first.constFind(name);
        // A missing name gives null; an index at or past m_list.size() is resolved through
        // m_added.
        return it == m_first.cend() ? nullptr : entry(*it);
    }

    // A live entry whose name equals name but for letter case.
    bool clashes(const QString &name) const { return m_folded.value(name.toCaseFolded()) > 0; }

    void remove(const QString &name)
    {
        // An original entry is only flagged, and an added one is freed in place, so every stored
        // index stays valid until finish.
        const auto it = m_first.find(name);
        if (it == m_first.end())
            return;
        const size_t at = *it;
        if (at < m_list.size())
            m_removed[at] = true;
        else
            m_added[at - m_list.size()].reset();
        --m_folded[name.toCaseFolded()];
        // Example: two originals named X at 3 and 4; removing X flags 3, the count drops from 2 to
        // 1, and m_first moves to 4.
        if (--m_exactCount[name] == 0) {
            m_first.erase(it);
            return;
        }
        // A twin of the same name takes its place: the next one in name order.
        for (size_t i = at + 1; i < m_list.size(); ++i) {
            if (!m_removed[i] && m_list[i]->Name == name) {
                *it = i;
                return;
            }
        }
        m_first.erase(it);
    }

    void add(const TEngineEntry &e)
    {
        // The new index is m_list.size() plus the adds so far, so the first add gets
        // m_list.size().
        if (!m_first.contains(e.Name))
            m_first.insert(e.Name, m_list.size() + m_added.size());
        ++m_exactCount[e.Name];
        ++m_folded[e.Name.toCaseFolded()];
        m_added.push_back(std::make_unique<TEngineEntry>(e));
    }

    // Drops the deleted entries and merges the adds in by name; adds that
    // sort alike with an entry come after it, and among themselves keep their order.
    void finish()
    {
        // Adds removed again after being added are null here and are dropped.
        TEngineList adds;
        for (std::unique_ptr<TEngineEntry> &e : m_added) {
            if (e)
                adds.push_back(std::move(e));
        }
        // Stable, so adds with equal names keep the order in which they were applied.
        std::stable_sort(adds.begin(), adds.end(),
            [](const auto &a, const auto &b) { return NameOrder::lessThan(a->Name, b->Name); });
        TEngineList merged;
        merged.reserve(m_list.size() + adds.size());
        auto next = adds.begin();
        for (size_t i = 0; i < m_list.size(); ++i) {
            if (m_removed[i])
                continue;
            // Strictly less: an add sorting equal to an original goes after it. Example: originals
            // B, D and adds C, E give B, C, D, E.
            while (next != adds.end() && NameOrder::lessThan((*next)->Name, m_list[i]->Name))
                merged.push_back(std::move(*next++));
            merged.push_back(std::move(m_list[i]));
        }
        while (next != adds.end())
            merged.push_back(std::move(*next++));
        // The caller's list now holds the result; InstallUpdates calls finish once, after the last
        // file and before writing.
        m_list = std::move(merged);
        m_added.clear();
        m_removed.assign(m_list.size(), false);
    }

private:
    TEngineEntry *entry(size_t at) const
    {
        return at < m_list.size() ? m_list[at].get() : m_added[at - m_list.size()].get();
    }

    TEngineList &m_list;
    std::vector<bool> m_removed;
    TEngineList m_added;
    // Exact name to the index of its first live entry; indexes at or past m_list.size() point into
    // m_added.
    QHash<QString, size_t> m_first;
    // Live entries per exact name; reaching zero drops the name from m_first.
    QHash<QString, int> m_exactCount;
    // Live entries per case-folded name, which clashes uses to refuse a name differing from a live
    // one only in case.
    QHash<QString, int> m_folded;
};

bool liesIn(const QString &canonicalFile, const QString &canonicalFolder)
{
    // The added '/' keeps /x/data2/f.vlu from passing for folder /x/data; an empty folder path, as
    // canonicalPath gives for a missing folder, matches nothing.
    return !canonicalFolder.isEmpty() && canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

namespace UpdateVerdict {

QString name(TUpdateVerdict verdict)
{
    // Fixed English keys for each verdict; a value outside the enum gives an empty string.
    switch (verdict) {
    case TUpdateVerdict::Applied:
        return QStringLiteral("applied");
    case TUpdateVerdict::Outside:
        return QStringLiteral("outside");
    case TUpdateVerdict::Unreadable:
        return QStringLiteral("unreadable");
    case TUpdateVerdict::Unsigned:
        return QStringLiteral("unsigned");
    case TUpdateVerdict::BadSignature:
        return QStringLiteral("bad-signature");
    case TUpdateVerdict::Damaged:
        return QStringLiteral("damaged");
    case TUpdateVerdict::Older:
        return QStringLiteral("older");
    }
    return QString();
}

QString text(TUpdateVerdict verdict)
{
    // German reasons that summaryText puts after a refused file's path.
    switch (verdict) {
    case TUpdateVerdict::Applied:
        return QStringLiteral("installiert");
    case TUpdateVerdict::Outside:
        return QStringLiteral("liegt nicht im Datenordner");
    case TUpdateVerdict::Unreadable:
        return QStringLiteral("kann nicht gelesen werden");
    case TUpdateVerdict::Unsigned:
        return QStringLiteral("ist nicht signiert");
    case TUpdateVerdict::BadSignature:
        return QStringLiteral("hat keine gültige Signatur");
    case TUpdateVerdict::Damaged:
        return QStringLiteral("ist beschädigt");
    case TUpdateVerdict::Older:
        return QStringLiteral("ist älter als die installierte Datenbank");
    }
    return QString();
}

} // namespace UpdateVerdict

bool TUpdateInstallResult::anyRefused() const
{
    // True when at least one listed file was not installed, whatever the reason.
    return std::any_of(files.begin(), files.end(),
        [](const TUpdateFileResult &f) { return f.status != TUpdateVerdict::Applied; });
}

TUpdateInstaller::TUpdateInstaller(const QString &dataFolder, const QByteArray &publicKey)
    : m_dataFolder(Folders::withSlash(dataFolder))
    , m_publicKey(publicKey)
{
}

QStringList TUpdateInstaller::ReadUpdateList(const QString &dataFolder)
{
    const QString folder = Folders::withSlash(dataFolder);
    const BoundedFile::Result file
        = BoundedFile::read(folder + QStringLiteral("update.lst"), kUpdateListLimit);
    QStringList files;
    // A missing or oversized list gives no files, so nothing is installed from it.
    if (!file.ok())
        return files;
    const QList<QByteArray> lines = file.data.split('\n');
    for (QByteArray line : lines) {
        // trimmed also drops the CR of CR LF lines.
        line = line.trimmed();
        // The updater writes local 8-bit paths; a line that names no .vlu file is not an update.
        QString path = QString::fromLocal8Bit(line);
        if (!path.endsWith(QLatin1String(".vlu"), Qt::CaseInsensitive))
            continue;
        // Backslashes become slashes so Windows-style entries work as paths; a relative entry is
        // taken against the data folder. Duplicate lines are kept.
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QFileInfo(path).isRelative())
            path = folder + path;
        files.append(path);
    }
    return files;
}

TUpdateVerdict TUpdateInstaller::ReadUpdateFile(
    const QString &path, int baseDateKey, TUpdateFileData &out) const
{
    out = TUpdateFileData();
    const QFileInfo info(path);
    // Each check maps to one verdict, in this order: missing file, location, size, signature,
    // layout, date.
    if (!info.exists())
        return TUpdateVerdict::Unreadable;
    // Both sides are canonical, so links and .. segments are resolved before the containment test.
    if (!liesIn(info.canonicalFilePath(), QDir(m_dataFolder).canonicalPath()))
        return TUpdateVerdict::Outside;
    const BoundedFile::Result file = BoundedFile::read(info.canonicalFilePath(), kUpdateFileLimit);
    // An oversized file counts as damaged, not unreadable; the limit is one whole database plus
    // its name lists.
    if (file.status == BoundedFile::Status::TooLarge)
        return TUpdateVerdict::Damaged;
    if (!file.ok())
        return TUpdateVerdict::Unreadable;

    // The signature is checked before parse, so no record of an unsigned or differently signed
    // file is interpreted.
    switch (UpdateFile::verify(file.data, m_publicKey)) {
    case TUpdateFileStatus::Ok:
        break;
    case TUpdateFileStatus::Unsigned:
        return TUpdateVerdict::Unsigned;
    case TUpdateFileStatus::BadSignature:
        return TUpdateVerdict::BadSignature;
    case TUpdateFileStatus::Damaged:
        return TUpdateVerdict::Damaged;
    }
    if (UpdateFile::parse(file.data, out) != TUpdateFileStatus::Ok)
        return TUpdateVerdict::Damaged;
    // A date equal to the installed one passes. When the database date is no real date,
    // baseDateKey is -1 and no file is older, since parse accepted only real dates.
    if (UpdateFile::dateKey(out.newDate) < baseDateKey) {
        const QString date = out.newDate;
        // The contents are dropped but the date kept, so the result can still show it.
        out = TUpdateFileData();
        out.newDate = date;
        return TUpdateVerdict::Older;
    }
    return TUpdateVerdict::Applied;
}

void TUpdateInstaller::InstallEmbeddedIni(FileWriteSet &set, const QByteArray &ini) const
{
    // Only queues the file in the set; it is written when the set is committed.
    set.add(iniPath(), ini);
}

TUpdateInstallResult TUpdateInstaller::InstallUpdates(
    const QStringList &updateFiles, TUpdateInstallProgress *progress, TEnginesClass *reloadInto)
{
    TUpdateInstallResult result;
    const auto label = [progress](const QString &text) {
        if (progress)
            progress->setInstallLabel(text);
        keepInterfaceAlive();
    };

    label(QStringLiteral("Initialisiere Velmara Datenbank..."));
    if (progress)
        progress->setProgress(0);
    TEnginesClass reader;
    TEngineList list;
    // On failure nothing is written and no reload happens.
    if (!reader.ReadEngineFileRaw(databasePath(), list)) {
        result.failed = true;
        result.error = QStringLiteral("Die Suchmaschinendatenbank %1 kann nicht gelesen werden.")
                           .arg(QDir::toNativeSeparators(databasePath()));
        return result;
    }
    const QString baseDate = reader.DatabaseDateRaw();
    const int baseDateKey = UpdateFile::dateKey(baseDate);
    result.date = baseDate;

    // working edits list in place; finish below leaves the merged result in list, which
    // buildEngineData then writes.
    WorkingList working(list);
    QString newDate;
    QByteArray ini;
    bool haveIni = false;
    const int n = int(updateFiles.size());
    for (int k = 0; k < n; ++k) {
        // Progress counts files: with 3 files it shows 33, 66, 100. With no files the loop is
        // skipped, so n is never a zero divisor.
        if (progress)
            progress->setProgress((k + 1) * 100 / n);
        label(QStringLiteral("Installiere Suchmaschinen-Update..."));

        TUpdateFileResult fileResult;
        fileResult.path = updateFiles.at(k);
        TUpdateFileData data;
        // baseDateKey stays the installed database's date for every file, so each file is compared
        // only with that, not with the others.
        fileResult.status = ReadUpdateFile(fileResult.path, baseDateKey, data);
        fileResult.date = data.newDate;
        if (fileResult.status != TUpdateVerdict::Applied) {
            result.files.push_back(std::move(fileResult));
            continue;
        }
        // The date of the last applied file in list order becomes the new database date; the last
        // non-empty embedded ini wins the same way.
        newDate = data.newDate;
        if (!data.embeddedIni.isEmpty()) {
            ini = data.embeddedIni;
            haveIni = true;
        }
        for (TVLRUpdate &change : data.changes) {
            const QString &name = change.Engine.Name;
            TEngineEntry *existing = working.findExact(name);
            // Actions 1 and 2 are handled alike: an exact name is replaced, a free name is added,
            // and a name differing only in case is ignored; a delete of an unknown name is
            // ignored.
            switch (change.Action) {
            case 0:
                if (!existing) {
                    fileResult.ignored.append(name);
                } else {
                    working.remove(name);
                    fileResult.deleted.append(name);
                }
                break;
            case 1:
            case 2:
                if (existing) {
                    // Replaced where it stands: the same name sorts to the same place,
                    // and a case twin elsewhere cannot push the engine out.
                    *existing = change.Engine;
                    fileResult.changed.append(name);
                } else if (working.clashes(name)) {
                    fileResult.ignored.append(name);
                } else {
                    working.add(change.Engine);
                    fileResult.added.append(name);
                }
                break;
            default:
                fileResult.ignored.append(name);
                break;
            }
        }
        result.added += int(fileResult.added.size());
        result.changed += int(fileResult.changed.size());
        result.deleted += int(fileResult.deleted.size());
        result.files.push_back(std::move(fileResult));
    }

    working.finish();
    // Ignored changes do not count, so files whose changes were all ignored rewrite nothing.
    const bool rewrite = result.added + result.changed + result.deleted > 0;
    if (rewrite || haveIni) {
        // The name lists go first: when they cannot be replaced, the database stays old too.
        FileWriteSet set;
        if (haveIni)
            InstallEmbeddedIni(set, ini);
        // The ini's add is checked through the set's size: one entry is expected when there is an
        // ini, none otherwise.
        bool ok = set.size() == int(haveIni);
        if (ok && rewrite) {
            label(QStringLiteral("Neuerstellung Velmara Datenbank..."));
            if (progress)
                progress->hideProgress();
            keepInterfaceAlive();
            QByteArray image;
            // buildEngineData may fill result.error; only when it stays empty is the set's own
            // error used below.
            ok = TEnginesClass::buildEngineData(list, newDate, image, &result.error)
                && set.add(databasePath(), image);
        }
        ok = ok && set.commit();
        if (!ok) {
            // After a failure the set's pending files are dropped and result.date stays the
            // installed date.
            set.discard();
            result.failed = true;
            if (result.error.isEmpty())
                result.error = set.errorString();
            result.error = QStringLiteral("Die Suchmaschinenupdates konnten nicht gespeichert werden: %1")
                               .arg(result.error);
        } else {
            // The flags and the new date are set only after a successful commit.
            result.rewritten = rewrite;
            result.ini = haveIni;
            if (rewrite)
                result.date = newDate;
        }
    }

    // The reload runs after the write whether it succeeded or not, so the engines show the
    // database as it is on disk.
    if (reloadInto) {
        label(QStringLiteral("Lade Velmara Datenbank..."));
        reloadInto->Reload(databasePath());
    }
    return result;
}

QString TUpdateInstaller::summaryText(const TUpdateInstallResult &result)
{
    // Lines are separated by a single CR.
    QString text = QStringLiteral("Die Update(s) wurden installiert.\r\rEs wurden \r")
        + QStringLiteral("     %1 Suchmaschineneinträge hinzugefügt,\r").arg(result.added)
        + QStringLiteral("     %1 Suchmaschineneinträge geändert und \r").arg(result.changed)
        + QStringLiteral("     %1 Suchmaschinen gelöscht").arg(result.deleted) + QStringLiteral(".");
    if (result.anyRefused()) {
        text += QStringLiteral("\r\rNicht installiert wurden:");
        // Each refused file is listed with its native path and the German reason from
        // UpdateVerdict::text.
        for (const TUpdateFileResult &f : result.files) {
            if (f.status != TUpdateVerdict::Applied)
                text += QStringLiteral("\r     ") + QDir::toNativeSeparators(f.path) + QStringLiteral(": ")
                    + UpdateVerdict::text(f.status);
        }
    }
    return text;
}
