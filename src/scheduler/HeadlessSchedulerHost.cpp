/*
 * Runs one scheduled project without windows. It takes the project file's lock, then loads and
 * runs the project through THeadlessRun, passing each engine result to onResult together with the
 * project file. A report is written when the entry asks for one; a failed report or save is only
 * logged.
 */
#include "scheduler/HeadlessSchedulerHost.h"

#include "engines/HeadlessRun.h"
#include "projects/ProjectFileLock.h"
#include "common/RegistrySettingsUnit.h"

THeadlessSchedulerHost::THeadlessSchedulerHost(TEnginesClass &engines, TRegistrySettings &settings)
    : m_engines(engines)
    , m_settings(settings)
{
}

bool THeadlessSchedulerHost::runProject(const TSchedulerEntry &entry, QString &why)
{
    TProjectFileLock lock(entry.ProjectFile);
    // A project that is open in another process is skipped, with a reason.
    if (!lock.tryLock()) {
        why = QStringLiteral("Das Projekt ist in einem anderen Velmara-Prozess geöffnet.");
        return false;
    }
    THeadlessRun run(m_engines);
    if (!run.load(entry.ProjectFile)) {
        why = run.error();
        return false;
    }
    const QString file = entry.ProjectFile;
    run.onResult = [this, file](const QString &engine, const QString &status) {
        if (onResult)
            onResult(file, engine, status);
    };
    // Only BadInput makes the entry fail; any other outcome counts as a run that happened.
    if (run.run(m_settings.InternetSettings) == THeadlessRun::Outcome::BadInput) {
        why = run.error();
        return false;
    }
    if (entry.CreateReport) {
        const QString path = entry.HtmlReport ? run.writeHtmlReport(m_settings.ReportSettings)
                                              : run.writeTextReport(m_settings.ReportSettings);
        if (path.isEmpty())
            SchedulerLog::write(QStringLiteral("report-failed"), file);
        else
            SchedulerLog::write(QStringLiteral("report"), file, path);
    }
    // The run happened: a failed save is logged, the entry is still done.
    if (!run.save())
        SchedulerLog::write(QStringLiteral("save-failed"), file);
    return true;
}
