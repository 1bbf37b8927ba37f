#pragma once

#include "scheduler/SchedulerClassUnit.h"

#include <functional>

class TEnginesClass;
class TRegistrySettings;

// Scheduled runs without windows ("velmara-cli schedule run-due"): each
// entry's project is run through the headless submission.
class THeadlessSchedulerHost : public TSchedulerHost
{
public:
    THeadlessSchedulerHost(TEnginesClass &engines, TRegistrySettings &settings);

    bool runProject(const TSchedulerEntry &entry, QString &why) override;

    // Every finished engine of a run.
    std::function<void(const QString &projectFile, const QString &engine, const QString &status)> onResult;

private:
    TEnginesClass &m_engines;
    TRegistrySettings &m_settings;
};
