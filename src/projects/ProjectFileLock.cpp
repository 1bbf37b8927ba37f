/*
 * Names one lock file per project file in the per-user locks folder and holds or probes it through
 * QLockFile. lockPathFor hashes the file's canonical path, or its absolute path when no canonical
 * one exists, so different spellings of one file share a lock. An object holds its lock until
 * unlock; heldElsewhere only probes.
 */
#include "projects/ProjectFileLock.h"

#include "common/Folders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

QString TProjectFileLock::lockPathFor(const QString &projectFile)
{
    const QFileInfo info(projectFile);
    const QString canonical = info.canonicalFilePath();
    const QString key = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    const QString folder = Folders::userConfigFolder() + QStringLiteral("locks/");
    QDir().mkpath(folder);
    return folder
        + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex())
        + QStringLiteral(".lock");
}

TProjectFileLock::TProjectFileLock(const QString &projectFile)
    : m_lock(std::make_unique<QLockFile>(lockPathFor(projectFile)))
{
    // Only a dead owner makes a lock stale: runs last longer than any age limit.
    m_lock->setStaleLockTime(0);
}

TProjectFileLock::~TProjectFileLock() = default;

// A lock this object already holds counts as success and is not taken twice.
bool TProjectFileLock::tryLock() { return m_lock->isLocked() || m_lock->tryLock(0); }

void TProjectFileLock::unlock()
{
    if (m_lock->isLocked())
        m_lock->unlock();
}

bool TProjectFileLock::isLocked() const { return m_lock->isLocked(); }

bool TProjectFileLock::heldElsewhere(const QString &projectFile)
{
    QLockFile probe(lockPathFor(projectFile));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString app;
    // A lock owned by this process's own pid does not count as held elsewhere.
    if (probe.getLockInfo(&pid, &host, &app))
        return pid != QCoreApplication::applicationPid();
    // Unreadable lock info counts as held only on LockFailedError, not on other errors.
    return probe.error() == QLockFile::LockFailedError;
}
