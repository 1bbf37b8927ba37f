#pragma once

#include "common/RegistrySettingsUnit.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

struct TEngineEntry;
struct TProjectOptions;

// A protocol that reaches a group of engines with its own requests instead of
// one request text per URL and engine (IndexNow's bulk form). The program
// installs one on the engine database; a run hands it the selected engines it
// takes and leaves the rest to the request builder.
class TBulkSubmitter
{
public:
    virtual ~TBulkSubmitter() = default;

    virtual bool handles(const TEngineEntry &engine) const = 0;

    // Main thread, before an interactive run; may ask the user. False stops the run.
    virtual bool beforeRun(const QList<TEngineEntry *> &engines, const TProjectOptions &project,
        const TInternetSettings &settings)
    {
        Q_UNUSED(engines);
        Q_UNUSED(project);
        Q_UNUSED(settings);
        return true;
    }

    // One job of the run: lead is sent to, followers are reached through it.
    struct TGroup
    {
        TEngineEntry *lead = nullptr;
        QList<TEngineEntry *> followers;
    };
    // Main thread: how the selected engines of the protocol form jobs.
    virtual QList<TGroup> groups(
        const QList<TEngineEntry *> &engines, const TProjectOptions &project) const = 0;

    // A worker thread: submits for the group and fills lead.Reports (one per
    // request, as the report writer expects). Returns 200 when everything
    // was accepted; the run then counts the engines as submitted.
    using StatusFn = std::function<void(const QString &text)>;
    virtual int run(TEngineEntry &lead, const QList<TEngineEntry *> &followers,
        const TProjectOptions &project, const TInternetSettings &settings, const std::atomic<bool> &cancelled,
        const StatusFn &status)
        = 0;

    // Main thread: the status column of a follower after the lead's job ended.
    virtual QString followerStatus(const TEngineEntry &lead, const TEngineEntry &follower,
        const QString &leadSummary, bool succeeded) const = 0;
};
