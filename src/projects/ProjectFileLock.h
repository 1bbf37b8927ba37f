#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Marks a project file as open in this process, so that another Velmara
// process (the scheduler's command-line run, the program) leaves it alone.
// The lock lives in the per-user folder, named after the file's full path;
// a lock whose process has gone counts as free.
class TProjectFileLock
{
public:
    explicit TProjectFileLock(const QString &projectFile);
    ~TProjectFileLock();
    TProjectFileLock(const TProjectFileLock &) = delete;
    TProjectFileLock &operator=(const TProjectFileLock &) = delete;

    // False when another process holds the file.
    bool tryLock();
    void unlock();
    bool isLocked() const;

    // True when a process other than this one has the file open.
    static bool heldElsewhere(const QString &projectFile);
    static QString lockPathFor(const QString &projectFile);

private:
    std::unique_ptr<QLockFile> m_lock;
};
