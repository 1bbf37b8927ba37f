/*
 * Reads project headers to name entries, finds duplicate project names, builds and edits entries,
 * and maps an entry's report options to a path or a label. Every name lookup goes through
 * readProjectHeader, so an entry whose file cannot be read never counts as a duplicate and gets no
 * report path.
 */
#include "scheduler/SchedulerRules.h"

#include "engines/SubmitReport.h"
#include "projects/ProjectClass.h"

namespace SchedulerRules {

bool readProjectHeader(const QString &projectFile, QString *name, QString *comment)
{
    TProjectSettings record;
    record.setProjectFilePath(projectFile);
    TProject project;
    // The header is read into a throwaway record that carries only the file path; name and comment
    // are optional out-parameters and are left untouched on failure.
    if (!project.ReadProjectHeader(record))
        return false;
    if (name)
        *name = fieldText(record.ProjectName);
    if (comment)
        *comment = fieldText(record.Comment);
    return true;
}

QString duplicateText() { return QStringLiteral("Das Projekt wurde bereits hinzugefügt!"); }

bool hasProjectName(const TSchedulerEntries &entries, const QString &name, int exceptIndex)
{
    for (int i = 0; i < entries.size(); ++i) {
        QString other;
        // Each other entry's file is opened anew, so the check costs one header read per entry;
        // with exceptIndex -1 every entry is compared.
        if (i != exceptIndex && readProjectHeader(entries.at(i).ProjectFile, &other) && other == name)
            return true;
    }
    return false;
}

TSchedulerEntry makeEntry(const QString &projectFile, TDateTime start, bool createReport, bool htmlReport)
{
    TSchedulerEntry e;
    e.ProjectFile = projectFile;
    e.StartTime = start;
    e.CreateReport = createReport;
    e.HtmlReport = htmlReport;
    return e;
}

void applyEdit(TSchedulerEntry &entry, TDateTime start, bool createReport, bool htmlReport)
{
    entry.StartTime = start;
    entry.CreateReport = createReport;
    entry.HtmlReport = htmlReport;
    entry.Done = false;
    entry.Running = false;
}

QString reportPath(const TSchedulerEntry &entry, const TBusinessServiceReportSettings &settings)
{
    QString name;
    if (!entry.CreateReport || !readProjectHeader(entry.ProjectFile, &name))
        return QString();
    if (entry.HtmlReport)
        return ReportFolder(settings, name) + QStringLiteral("report.htm");
    return ScheduledTextReportPath(settings, name);
}

QString reportText(const TSchedulerEntry &entry)
{
    if (!entry.CreateReport)
        return QStringLiteral("nein");
    return entry.HtmlReport ? QStringLiteral("ja, HTML") : QStringLiteral("ja, Text");
}

} // namespace SchedulerRules
