#pragma once

#include "scheduler/SchedulerEntry.h"

#include <QList>
#include <QString>

#include <memory>

class QLockFile;
class TRegistrySettings;

using TSchedulerEntries = QList<TSchedulerEntry>;

// The stored timetable ("Scheduler" key, "S0" ...). Loading reads the store
// anew, because another process (the command-line run) may have written it.
// Values of the wrong form are skipped; entries whose project file is missing
// are kept (an unmounted drive must not erase the timetable).
class TSchedulerStore
{
public:
    explicit TSchedulerStore(TRegistrySettings &settings);

    TSchedulerEntries load();
    // Replaces the stored set; texts keep the user's decimal separator.
    bool save(const TSchedulerEntries &entries);

    // An edited copy (the scheduler window's) goes back without undoing what
    // a run did meanwhile: an entry the user did not touch takes the stored
    // Done/Running flags of the same file and time.
    bool saveMerged(TSchedulerEntries entries, const QList<bool> &touched);

private:
    TRegistrySettings &m_settings;
};

// The per-user lock around ticks: the program and "velmara-cli schedule
// run-due" never work on the timetable at the same time. Only a dead owner
// makes the lock stale.
class TSchedulerLock
{
public:
    TSchedulerLock();
    ~TSchedulerLock();
    TSchedulerLock(const TSchedulerLock &) = delete;
    TSchedulerLock &operator=(const TSchedulerLock &) = delete;

    bool tryLock(int timeoutMs = 0);
    void unlock();
    bool isLocked() const;

    static QString path();

private:
    std::unique_ptr<QLockFile> m_lock;
};

// "scheduler.log" in the per-user folder: one line per event,
// "ISO time<TAB>event<TAB>project file<TAB>detail".
namespace SchedulerLog {

QString path();
void write(const QString &event, const QString &projectFile = QString(), const QString &detail = QString());
// The detail of the last "failed" line about the file; empty when none.
QString lastFailure(const QString &projectFile);

} // namespace SchedulerLog
