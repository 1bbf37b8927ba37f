#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// Writes several files as one step: every file goes to a temporary file
// beside its target, all of them reach the disk with one sync per file
// system, and only then replace their targets, each by an atomic rename;
// each folder is synced once at the end. A crash or kill at any moment
// leaves every target either old or new, never cut, and a thousand files
// cost one disk sync rather than a thousand.
//
// A set of several files also leaves a journal in each of its folders
// before the first rename, so that a writer killed halfway through the
// renames is finished by the next one: each folder ends old or new as a
// whole. Temporary files and journals carry the writer's process id; what a
// killed writer left behind is dealt with when a set next writes into the
// folder, or by recover() before the folder is read.
class FileWriteSet
{
public:
    FileWriteSet() = default;
    FileWriteSet(const FileWriteSet &) = delete;
    FileWriteSet &operator=(const FileWriteSet &) = delete;
    // Removes the temporary files of a set that was not committed.
    ~FileWriteSet();

    // Writes data to a temporary file beside target. A target that exists
    // keeps its permissions. False (see errorString) when the temporary
    // file cannot be made or written; the set stays usable.
    bool add(const QString &target, const QByteArray &data);

    // Syncs, renames and syncs the folders. Stops at the first rename that
    // fails: targets renamed before it are new, the rest old and their
    // temporary files removed.
    bool commit();
    // Drops every temporary file; the targets stay as they were.
    void discard();
    // Drops the temporary file of one target added before; it stays as it was.
    void drop(const QString &target);

    int size() const { return int(m_files.size()); }
    // The targets added and not yet committed or dropped, in order.
    QStringList targets() const;
    // The targets that commit replaced, in the order they were added.
    QStringList committed() const { return m_committed; }
    QString errorString() const { return m_error; }

    // Finishes the renames of sets whose writer was killed after they were
    // committed, and removes the temporary files of uncommitted ones.
    static void recover(const QString &folder);

    // The temporary name used for target by this process (for tests).
    static QString temporaryPrefixFor(const QString &target);

private:
    bool writeJournals();
    void removeJournals();

    struct Pending
    {
        QString target;
        QString temporary;
        quint64 device = 0;
    };

    std::vector<Pending> m_files;
    QSet<QString> m_cleanedFolders;
    QStringList m_journals;
    QStringList m_committed;
    QString m_error;
};
