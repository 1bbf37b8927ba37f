#include "common/FileWriteSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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

// Leftovers of writers that were killed (their process is gone) in folder.
void removeStaleTemporaries(const QDir &folder)
{
    const QStringList names = folder.entryList({ QStringLiteral(".*") + QLatin1String(kTag) + QLatin1Char('*') },
                                               QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : names) {
        const QString rest = name.mid(name.lastIndexOf(QLatin1String(kTag)) + int(qstrlen(kTag)));
        bool ok = false;
        const qint64 pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        if (pid != qint64(::getpid()) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(folder.filePath(name));
    }
}

} // namespace

FileWriteSet::~FileWriteSet()
{
    discard();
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
        removeStaleTemporaries(QDir(folder));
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
        m_error = QStringLiteral("Kann %1 nicht schreiben: %2").arg(QDir::toNativeSeparators(target), systemError(errno));
        return false;
    }
    struct stat st = {};
    bool ok = (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0) && writeAll(fd, data) && ::fstat(fd, &st) == 0;
    const int error = errno;
    // Closed at once: a set of thousands of files must not run out of descriptors.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(QFile::encodeName(p.temporary).constData());
        m_error = QStringLiteral("Kann %1 nicht schreiben: %2").arg(QDir::toNativeSeparators(target), systemError(error));
        return false;
    }
    p.device = quint64(st.st_dev);
    m_files.push_back(p);
    return true;
}

bool FileWriteSet::commit()
{
    m_committed.clear();
    // One sync per file system makes every temporary file durable before
    // any target is replaced.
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
            m_error = QStringLiteral("Kann %1 nicht schreiben: %2")
                          .arg(QDir::toNativeSeparators(p.target), systemError(error));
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
            m_error = QStringLiteral("Kann %1 nicht schreiben: %2")
                          .arg(QDir::toNativeSeparators(p.target), systemError(errno));
            ::unlink(QFile::encodeName(p.temporary).constData());
            ok = false;
            continue;
        }
        m_committed << p.target;
        folders.insert(QFileInfo(p.target).absolutePath());
    }
    m_files.clear();
    // The renames themselves reach the disk with each folder's sync.
    for (const QString &folder : folders) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return ok;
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
