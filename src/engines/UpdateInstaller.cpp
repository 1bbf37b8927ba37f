#include "engines/UpdateInstaller.h"

#include "common/BoundedFile.h"
#include "common/FileWriteSet.h"
#include "common/Folders.h"
#include "engines/Engines.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

// Update files carry a whole database at most, plus its name lists.
constexpr qint64 kUpdateFileLimit = BoundedFile::kEngineDatabaseLimit + BoundedFile::kIniLimit;
constexpr qint64 kUpdateListLimit = qint64(1) << 20;

void keepInterfaceAlive()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// The working list, sorted by name as the database is: lookups by exact name
// and inserts at the sorted place.
class WorkingList
{
public:
    explicit WorkingList(TEngineList &list)
        : m_list(list)
        , m_collator(TEnginesClass::nameCollator())
    {
    }

    // The first entry whose name equals name exactly, or end.
    TEngineList::iterator findExact(const QString &name)
    {
        for (auto it = lowerBound(name); it != m_list.end() && m_collator.compare((*it)->Name, name) == 0; ++it) {
            if ((*it)->Name == name)
                return it;
        }
        return m_list.end();
    }

    bool clashes(const QString &name)
    {
        for (auto it = lowerBound(name); it != m_list.end() && m_collator.compare((*it)->Name, name) == 0; ++it) {
            if ((*it)->Name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    void insert(std::unique_ptr<TEngineEntry> entry)
    {
        const auto at = lowerBound(entry->Name);
        m_list.insert(at, std::move(entry));
    }

    TEngineList &list() { return m_list; }

private:
    TEngineList::iterator lowerBound(const QString &name)
    {
        return std::lower_bound(m_list.begin(), m_list.end(), name,
                                [this](const std::unique_ptr<TEngineEntry> &e, const QString &wanted) {
                                    return m_collator.compare(e->Name, wanted) < 0;
                                });
    }

    TEngineList &m_list;
    const QCollator &m_collator;
};

bool liesIn(const QString &canonicalFile, const QString &canonicalFolder)
{
    return !canonicalFolder.isEmpty() && canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

namespace UpdateVerdict {

QString name(TUpdateVerdict verdict)
{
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
    const BoundedFile::Result file = BoundedFile::read(folder + QStringLiteral("update.lst"), kUpdateListLimit);
    QStringList files;
    if (!file.ok())
        return files;
    const QList<QByteArray> lines = file.data.split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        // The updater writes local 8-bit paths; a line that names no .vlu file is not an update.
        QString path = QString::fromLocal8Bit(line);
        if (!path.endsWith(QLatin1String(".vlu"), Qt::CaseInsensitive))
            continue;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QFileInfo(path).isRelative())
            path = folder + path;
        files.append(path);
    }
    return files;
}

TUpdateVerdict TUpdateInstaller::ReadUpdateFile(const QString &path, int baseDateKey, TUpdateFileData &out) const
{
    out = TUpdateFileData();
    const QFileInfo info(path);
    if (!info.exists())
        return TUpdateVerdict::Unreadable;
    if (!liesIn(info.canonicalFilePath(), QDir(m_dataFolder).canonicalPath()))
        return TUpdateVerdict::Outside;
    const BoundedFile::Result file = BoundedFile::read(info.canonicalFilePath(), kUpdateFileLimit);
    if (file.status == BoundedFile::Status::TooLarge)
        return TUpdateVerdict::Damaged;
    if (!file.ok())
        return TUpdateVerdict::Unreadable;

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
    if (UpdateFile::dateKey(out.newDate) < baseDateKey) {
        const QString date = out.newDate;
        out = TUpdateFileData();
        out.newDate = date;
        return TUpdateVerdict::Older;
    }
    return TUpdateVerdict::Applied;
}

void TUpdateInstaller::InstallEmbeddedIni(FileWriteSet &set, const QByteArray &ini) const
{
    set.add(iniPath(), ini);
}

TUpdateInstallResult TUpdateInstaller::InstallUpdates(const QStringList &updateFiles,
                                                      TUpdateInstallProgress *progress, TEnginesClass *reloadInto)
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
    if (!reader.ReadEngineFileRaw(databasePath(), list)) {
        result.failed = true;
        result.error = QStringLiteral("Die Suchmaschinendatenbank %1 kann nicht gelesen werden.")
                           .arg(QDir::toNativeSeparators(databasePath()));
        return result;
    }
    const QString baseDate = reader.DatabaseDateRaw();
    const int baseDateKey = UpdateFile::dateKey(baseDate);
    result.date = baseDate;

    WorkingList working(list);
    QString newDate;
    QByteArray ini;
    bool haveIni = false;
    const int n = int(updateFiles.size());
    for (int k = 0; k < n; ++k) {
        if (progress)
            progress->setProgress((k + 1) * 100 / n);
        label(QStringLiteral("Installiere Suchmaschinen-Update..."));

        TUpdateFileResult fileResult;
        fileResult.path = updateFiles.at(k);
        TUpdateFileData data;
        fileResult.status = ReadUpdateFile(fileResult.path, baseDateKey, data);
        fileResult.date = data.newDate;
        if (fileResult.status != TUpdateVerdict::Applied) {
            result.files.push_back(std::move(fileResult));
            continue;
        }
        newDate = data.newDate;
        if (!data.embeddedIni.isEmpty()) {
            ini = data.embeddedIni;
            haveIni = true;
        }
        for (TVLRUpdate &change : data.changes) {
            const QString &name = change.Engine.Name;
            const auto existing = working.findExact(name);
            switch (change.Action) {
            case 0:
                if (existing == working.list().end()) {
                    fileResult.ignored.append(name);
                } else {
                    working.list().erase(existing);
                    fileResult.deleted.append(name);
                }
                break;
            case 1:
            case 2:
                if (existing != working.list().end()) {
                    // Replaced where it stands: the same name sorts to the same place,
                    // and a case twin elsewhere cannot push the engine out.
                    **existing = change.Engine;
                    fileResult.changed.append(name);
                } else if (working.clashes(name)) {
                    fileResult.ignored.append(name);
                } else {
                    working.insert(std::make_unique<TEngineEntry>(change.Engine));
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

    const bool rewrite = result.added + result.changed + result.deleted > 0;
    if (rewrite || haveIni) {
        // The name lists go first: when they cannot be replaced, the database stays old too.
        FileWriteSet set;
        if (haveIni)
            InstallEmbeddedIni(set, ini);
        bool ok = set.size() == int(haveIni);
        if (ok && rewrite) {
            label(QStringLiteral("Neuerstellung Velmara Datenbank..."));
            if (progress)
                progress->hideProgress();
            keepInterfaceAlive();
            QByteArray image;
            ok = TEnginesClass::buildEngineData(list, newDate, image, &result.error) && set.add(databasePath(), image);
        }
        ok = ok && set.commit();
        if (!ok) {
            set.discard();
            result.failed = true;
            if (result.error.isEmpty())
                result.error = set.errorString();
            result.error = QStringLiteral("Die Suchmaschinenupdates konnten nicht gespeichert werden: %1")
                               .arg(result.error);
        } else {
            result.rewritten = rewrite;
            result.ini = haveIni;
            if (rewrite)
                result.date = newDate;
        }
    }

    if (reloadInto) {
        label(QStringLiteral("Lade Velmara Datenbank..."));
        reloadInto->Reload(databasePath());
    }
    return result;
}

QString TUpdateInstaller::summaryText(const TUpdateInstallResult &result)
{
    QString text = QStringLiteral("Die Update(s) wurden installiert.\r\rEs wurden \r")
        + QStringLiteral("     %1 Suchmaschineneinträge hinzugefügt,\r").arg(result.added)
        + QStringLiteral("     %1 Suchmaschineneinträge geändert und \r").arg(result.changed)
        + QStringLiteral("     %1 Suchmaschinen gelöscht").arg(result.deleted) + QStringLiteral(".");
    if (result.anyRefused()) {
        text += QStringLiteral("\r\rNicht installiert wurden:");
        for (const TUpdateFileResult &f : result.files) {
            if (f.status != TUpdateVerdict::Applied)
                text += QStringLiteral("\r     ") + QDir::toNativeSeparators(f.path) + QStringLiteral(": ")
                    + UpdateVerdict::text(f.status);
        }
    }
    return text;
}
