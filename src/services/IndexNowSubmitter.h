#pragma once

#include "engines/BulkSubmitter.h"

class TEnginesClass;

#include <QHash>
#include <QStringList>

#include <mutex>

// The engines of the database that speak IndexNow, submitted in bulk: one
// endpoint reaches all of them (the first selected one, unless the project
// asks for each), after the key file was found on every host.
class TIndexNowSubmitter : public TBulkSubmitter
{
public:
    bool handles(const TEngineEntry &engine) const override;
    bool beforeRun(const QList<TEngineEntry *> &engines, const TProjectOptions &project,
        const TInternetSettings &settings) override;
    QList<TGroup> groups(const QList<TEngineEntry *> &engines, const TProjectOptions &project) const override;
    int run(TEngineEntry &lead, const QList<TEngineEntry *> &followers, const TProjectOptions &project,
        const TInternetSettings &settings, const std::atomic<bool> &cancelled,
        const StatusFn &status) override;
    QString followerStatus(const TEngineEntry &lead, const TEngineEntry &follower, const QString &leadSummary,
        bool succeeded) const override;

    // The endpoints of the selected IndexNow engines, in list order; the
    // first is where a run sends.
    static QStringList selectedEndpoints(const TEnginesClass &engines);

    // The question before an interactive run when a host lacks the key file.
    static QString uploadQuestionText(); // "IndexNow-Schlüsseldatei jetzt hochladen?"
    // The reason those engines fail when the key file is not there.
    static QString keyFileMissingText(const QString &hosts);

private:
    // Written by the worker, read on the main thread after the job: each
    // endpoint's answers when every endpoint gets its own requests.
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_endpointResults;
};
