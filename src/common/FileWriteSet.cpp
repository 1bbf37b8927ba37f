#include "common/FileWriteSet.h"

#include "common/BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kTag[] = ".velmara-tmp-";

QString cannotWrite(const QString &path, int error)
{
    return QStringLiteral("Kann %1 nicht schreiben: %2")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

const char kJournalTag[] = ".velmara-commit-";
const char kJournalHeader[] = "velmara-write-set 1";
const char kJournalEnd[] = "end";
// A journal names two short file names per file of a set.
constexpr qint64 kJournalLimit = qint64(64) << 20;

// The writer id in a name of the form <tag><pid>-<rest>, or 0.
qint64 writerIn(const QString &name, const char *tag)
{
    const int at = name.lastIndexOf(QLatin1String(tag));
    if (at < 0)
        return 0;
    bool ok = false;
    const qint64 pid = name.mid(at + int(qstrlen(tag))).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool writerGone(qint64 pid)
{
    return pid > 0 && pid != qint64(::getpid()) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// Renames what a killed writer's journal lists, if the journal is complete:
// only then had its writer begun renaming. Entries are names in the folder,
// and a temporary file must carry the journal's writer id beside its target.
void finishJournal(const QDir &folder, const QString &name, qint64 pid)
{
    const QString path = folder.filePath(name);
    const QByteArray encodedPath = QFile::encodeName(path);
    struct stat st = {};
    // Someone else's file in a shared folder is not ours to act on.
    if (::lstat(encodedPath.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return;
    const BoundedFile::Result journal = BoundedFile::read(path, kJournalLimit);
    QList<QByteArray> lines = journal.data.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const bool complete = journal.ok() && lines.size() >= 2 && lines.first() == kJournalHeader
                          && lines.last() == kJournalEnd;
    if (complete) {
        const QByteArray folderPath = QFile::encodeName(folder.absolutePath()) + '/';
        const QByteArray writerTag = QByteArray(kTag) + QByteArray::number(pid) + '-';
        bool renamed = false;
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).split('\t');
            if (fields.size() != 2)
                continue;
            const QByteArray temporary = QByteArray::fromPercentEncoding(fields.at(0));
            const QByteArray target = QByteArray::fromPercentEncoding(fields.at(1));
            if (!isPlainName(temporary) || !isPlainName(target)
                || !temporary.startsWith('.' + target + writerTag))
                continue;
            struct stat t = {};
            if (::lstat((folderPath + temporary).constData(), &t) == 0 && S_ISREG(t.st_mode))
                renamed |= ::rename((folderPath + temporary).constData(), (folderPath + target).constData()) == 0;
        }
        if (renamed)
            syncFolder(folder.absolutePath());
    }
    ::unlink(encodedPath.constData());
}

} // namespace

FileWriteSet::~FileWriteSet()
{
    discard();
}

void FileWriteSet::recover(const QString &folder)
{
    // One listing of the folder serves both kinds of leftovers.
    const QDir dir(folder);
    const QStringList names = dir.entryList(
        { QLatin1String(kJournalTag) + QLatin1Char('*'), QStringLiteral(".*") + QLatin1String(kTag) + QLatin1Char('*') },
        QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList temporaries;
    // Journals first: their temporary files are to be renamed, not removed.
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String(kJournalTag))) {
            temporaries << name;
            continue;
        }
        const qint64 pid = writerIn(name, kJournalTag);
        if (writerGone(pid))
            finishJournal(dir, name, pid);
    }
    // Temporary files of killed writers that no journal named, or that a cut journal left.
    for (const QString &name : std::as_const(temporaries)) {
        if (writerGone(writerIn(name, kTag)))
            QFile::remove(dir.filePath(name));
    }
}

QString FileWriteSet::temporaryPrefixFor(const QString &target)
{
    const QFileInfo info(target);
    return info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QLatin1String(kTag)
                                       + QString::number(::getpid()) + QLatin1Char('-'));
}

bool FileWriteSet::add(const QString &target, const QByteArray &data)
{
    // Once per folder and set: a report of a thousand pages lists its folder once.
    const QString folder = QFileInfo(target).absolutePath();
    if (!m_cleanedFolders.contains(folder)) {
        m_cleanedFolders.insert(folder);
        recover(folder);
    }
    struct stat existing = {};
    const QByteArray targetPath = QFile::encodeName(target);
    const bool exists = ::stat(targetPath.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        m_error = QStringLiteral("%1 ist keine Datei.").arg(QDir::toNativeSeparators(target));
        return false;
    }

    Pending p;
    p.target = target;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        p.temporary = temporaryPrefixFor(target) + QString::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(QFile::encodeName(p.temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_error = cannotWrite(target, errno);
        return false;
    }
    struct stat st = {};
    bool ok = (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0) && writeAll(fd, data) && ::fstat(fd, &st) == 0;
    const int error = errno;
    // Closed at once: a set of thousands of files must not run out of descriptors.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(QFile::encodeName(p.temporary).constData());
        m_error = cannotWrite(target, error);
        return false;
    }
    p.device = quint64(st.st_dev);
    m_files.push_back(p);
    return true;
}

bool FileWriteSet::writeJournals()
{
    // Names only: every entry lies in the journal's own folder.
    QMap<QString, QByteArray> journals;
    for (const Pending &p : m_files) {
        const QFileInfo target(p.target);
        QByteArray &journal = journals[target.absolutePath()];
        if (journal.isEmpty())
            journal = QByteArray(kJournalHeader) + '\n';
        journal += QFile::encodeName(QFileInfo(p.temporary).fileName()).toPercentEncoding() + '\t'
                   + QFile::encodeName(target.fileName()).toPercentEncoding() + '\n';
    }
    for (auto it = journals.cbegin(); it != journals.cend(); ++it) {
        const QString path = QDir(it.key()).filePath(QLatin1String(kJournalTag) + QString::number(::getpid())
                                                     + QLatin1Char('-')
                                                     + QString::number(QRandomGenerator::global()->generate(), 36));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool ok = fd >= 0;
        if (ok)
            m_journals << path;
        ok = ok && writeAll(fd, it.value() + kJournalEnd + '\n');
        const int error = errno;
        if (fd >= 0)
            ok = ::close(fd) == 0 && ok;
        if (!ok) {
            m_error = cannotWrite(path, error);
            removeJournals();
            return false;
        }
    }
    return true;
}

void FileWriteSet::removeJournals()
{
    for (const QString &path : std::as_const(m_journals))
        ::unlink(QFile::encodeName(path).constData());
    m_journals.clear();
}

bool FileWriteSet::commit()
{
    m_committed.clear();
    // A single file needs no journal: its one rename is atomic.
    if (m_files.size() > 1 && !writeJournals()) {
        discard();
        return false;
    }
    // One sync per file system makes every temporary file and journal
    // durable before any target is replaced.
    std::set<quint64> synced;
    for (const Pending &p : m_files) {
        if (!synced.insert(p.device).second)
            continue;
        const int fd = ::open(QFile::encodeName(p.temporary).constData(), O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::syncfs(fd) == 0;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            m_error = cannotWrite(p.target, error);
            removeJournals();
            discard();
            return false;
        }
    }

    std::set<QString> folders;
    bool ok = true;
    for (Pending &p : m_files) {
        if (!ok) {
            ::unlink(QFile::encodeName(p.temporary).constData());
            continue;
        }
        if (::rename(QFile::encodeName(p.temporary).constData(), QFile::encodeName(p.target).constData()) != 0) {
            m_error = cannotWrite(p.target, errno);
            ::unlink(QFile::encodeName(p.temporary).constData());
            ok = false;
            continue;
        }
        m_committed << p.target;
        folders.insert(QFileInfo(p.target).absolutePath());
    }
    m_files.clear();
    // The renames themselves reach the disk with each folder's sync.
    for (const QString &folder : folders)
        syncFolder(folder);
    // Gone or back after a crash alike: every temporary it names is renamed.
    removeJournals();
    return ok;
}

QStringList FileWriteSet::targets() const
{
    QStringList out;
    out.reserve(qsizetype(m_files.size()));
    for (const Pending &p : m_files)
        out << p.target;
    return out;
}

void FileWriteSet::discard()
{
    for (const Pending &p : m_files)
        ::unlink(QFile::encodeName(p.temporary).constData());
    m_files.clear();
}

void FileWriteSet::drop(const QString &target)
{
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it->target == target) {
            ::unlink(QFile::encodeName(it->temporary).constData());
            m_files.erase(it);
            return;
        }
    }
}
