#pragma once

#include "common/DateTimeUtils.h"
#include "engines/SubmissionRun.h"
#include "projects/ProjectSettings.h"
#include "common/RegistrySettingsUnit.h"

#include <QString>

#include <functional>
#include <memory>

class TEnginesClass;
class TAutoSubmitPage;

// An automatic submission of one project file without a window: the command
// line's submit and the scheduler's run-due share it. It loads the project,
// runs every selected engine, and can write the report and save the dates.
class THeadlessRun
{
public:
    enum class Outcome
    {
        Ok, // every engine answered "OK"
        Failed, // the run went, but some engine failed or it was cancelled
        BadInput, // the project could not be read or selects nothing
    };

    explicit THeadlessRun(TEnginesClass &engines);
    ~THeadlessRun();
    THeadlessRun(const THeadlessRun &) = delete;
    THeadlessRun &operator=(const THeadlessRun &) = delete;

    // Reads the project and gives its engine states to the database. False
    // with error() set when it cannot be read or selects no engine.
    bool load(const QString &projectFile);
    // Runs and waits (processing events) until every engine has finished or
    // cancel() was called. Outcome::BadInput when the run did not start.
    Outcome run(const TInternetSettings &settings);
    // Safe from an event handler while run() waits.
    void cancel();

    // Called on the GUI thread for every finished engine.
    std::function<void(const QString &engine, const QString &status)> onResult;

    // True when the project asked for an IndexNow key it did not have; a new
    // one is used and only kept by save().
    bool generatedIndexNowKey() const { return m_generatedKey; }

    // "report.htm" in the report folder (or in folder when set); its path or
    // empty. An empty report counts as not written.
    QString writeHtmlReport(
        const TBusinessServiceReportSettings &rs, const QString &folder = QString()) const;
    // The text report at path; the scheduler's place when path is empty.
    QString writeTextReport(const TBusinessServiceReportSettings &rs, const QString &path = QString()) const;
    QString writeDocxReport(const TBusinessServiceReportSettings &rs, const QString &path) const;
    bool reportIsEmpty() const;

    // Stores the new submission dates in the project file.
    bool save();

    const TSubmitResultList &results() const { return m_results; }
    const TProjectSettings &project() const { return m_project; }
    QString projectName() const;
    int jobCount() const { return m_jobs; }
    QString error() const { return m_error; }
    TDateTime startTime() const { return m_start; }
    TDateTime finishTime() const { return m_finish; }

private:
    class View;
    TEnginesClass &m_engines;
    TProjectSettings m_project;
    TSubmitResultList m_results;
    std::unique_ptr<View> m_view;
    std::unique_ptr<TAutoSubmitPage> m_page;
    int m_jobs = 0;
    bool m_generatedKey = false;
    QString m_error;
    TDateTime m_start = 0;
    TDateTime m_finish = 0;
};
