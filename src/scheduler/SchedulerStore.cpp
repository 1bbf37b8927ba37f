/*
 * Turns stored timetable texts into entries and back, merges an edited copy with flags a run wrote
 * meanwhile, guards ticks with a per-user lock file, and appends to a rotating event log. load
 * resyncs the shared settings before reading, and saveMerged loads before it saves. The log writer
 * and lastFailure agree on one tab-separated line per event.
 */
#include "scheduler/SchedulerStore.h"

#include "common/Folders.h"
#include "common/SettingsLocation.h"
#include "common/RegistrySettingsUnit.h"

#include <QDateTime>
#include <QFile>
#include <QLockFile>

TSchedulerStore::TSchedulerStore(TRegistrySettings &settings)
    : m_settings(settings)
{
}

TSchedulerEntries TSchedulerStore::load()
{
    {
        // Every open store of this process shares one copy of the file;
        // syncing any of them takes in what another process wrote.
        QSettings store = SettingsLocation::open();
        store.sync();
    }
    TStringArray texts;
    m_settings.LoadSchedulerEntries(texts);
    TSchedulerEntries entries;
    for (const QString &text : texts) {
        TSchedulerEntry entry;
        // Texts that fail to parse are dropped here, so the next save leaves them out of the
        // store.
        if (SchedulerEntryText::fromText(text, entry))
            entries.append(entry);
    }
    return entries;
}

bool TSchedulerStore::save(const TSchedulerEntries &entries)
{
    const QChar point = SchedulerEntryText::userDecimalPoint();
    TStringArray texts;
    for (const TSchedulerEntry &e : entries)
        texts.append(SchedulerEntryText::toText(e, point));
    return m_settings.SaveSchedulerEntries(texts);
}

bool TSchedulerStore::saveMerged(TSchedulerEntries entries, const QList<bool> &touched)
{
    const TSchedulerEntries stored = load();
    for (int i = 0; i < entries.size(); ++i) {
        // touched.value returns false past the end of the list, so an entry without a flag counts
        // as untouched and takes the stored flags.
        if (touched.value(i))
            continue;
        TSchedulerEntry &e = entries[i];
        for (const TSchedulerEntry &s : stored) {
            // The first stored entry with the same file and start time wins; with none, the copy
            // keeps its own flags. For example, an untouched entry that a run marked Done while
            // the window was open stays Done.
            if (s.ProjectFile == e.ProjectFile && s.StartTime == e.StartTime) {
                e.Done = s.Done;
                e.Running = s.Running;
                break;
            }
        }
    }
    return save(entries);
}

TSchedulerLock::TSchedulerLock()
    : m_lock(std::make_unique<QLockFile>(path()))
{
    // A stale time of 0 turns off QLockFile's age-based staleness, so a lock is taken over only
    // when its owning process is gone.
    m_lock->setStaleLockTime(0);
}

TSchedulerLock::~TSchedulerLock() = default;

QString TSchedulerLock::path() { return Folders::userConfigFolder() + QStringLiteral("scheduler.lock"); }

bool TSchedulerLock::tryLock(int timeoutMs) { return m_lock->isLocked() || m_lock->tryLock(timeoutMs); }

void TSchedulerLock::unlock()
{
    if (m_lock->isLocked())
        m_lock->unlock();
}

bool TSchedulerLock::isLocked() const { return m_lock->isLocked(); }

namespace SchedulerLog {

namespace {
constexpr qint64 kRotateBytes = 1024 * 1024;

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

QString path() { return Folders::userConfigFolder() + QStringLiteral("scheduler.log"); }

void write(const QString &event, const QString &projectFile, const QString &detail)
{
    const QString file = path();
    // Past 1048576 bytes the log moves to ".1", replacing any older one, so at most two files
    // exist and lastFailure sees only the current one.
    if (QFile(file).size() > kRotateBytes) {
        QFile::remove(file + QStringLiteral(".1"));
        QFile::rename(file, file + QStringLiteral(".1"));
    }
    QFile log(file);
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char('\t')
        + oneLine(event) + QLatin1Char('\t') + oneLine(projectFile) + QLatin1Char('\t') + oneLine(detail)
        + QLatin1Char('\n');
    log.write(line.toUtf8());
}

QString lastFailure(const QString &projectFile)
{
    QFile log(path());
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString found;
    const QString file = oneLine(projectFile);
    while (!log.atEnd()) {
        QString line = QString::fromUtf8(log.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Fields are compared after the same oneLine cleanup that write applied. A later "started"
        // line clears an earlier failure, so only a failure with no new start after it is
        // returned.
        if (parts.size() >= 4 && parts.at(2) == file) {
            if (parts.at(1) == QLatin1String("failed"))
                found = parts.at(3);
            else if (parts.at(1) == QLatin1String("started"))
                found.clear();
        }
    }
    return found;
}

} // namespace SchedulerLog
