#pragma once

#include "scheduler/SchedulerClassUnit.h"

class TMain;

// Scheduled runs in the program: the main window opens the entry's project
// quietly, the project window runs it unattended, the report is written,
// the project saved and closed.
class TMainSchedulerHost : public TSchedulerHost
{
public:
    explicit TMainSchedulerHost(TMain &main);

    QString busyReason() const override;
    bool runProject(const TSchedulerEntry &entry, QString &why) override;
    bool dial(TSchedulerClass &scheduler) override;
    void setAutomatik(bool on) override;
    void setRunning(bool running) override;

private:
    TMain &m_main;
};
