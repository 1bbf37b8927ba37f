#pragma once

#include "scheduler/SchedulerStore.h"

#include <QString>

struct TBusinessServiceReportSettings;

// The rules of editing the timetable, shared by the "Planer" window and the
// command-line tool.
namespace SchedulerRules {

// The project's name and comment from the file's header; false when it
// cannot be read.
bool readProjectHeader(const QString &projectFile, QString *name, QString *comment = nullptr);

// "Das Projekt wurde bereits hinzugefügt!"
QString duplicateText();
// True when another entry (not exceptIndex) is for a project of that name.
bool hasProjectName(const TSchedulerEntries &entries, const QString &name, int exceptIndex = -1);

// A new waiting entry.
TSchedulerEntry makeEntry(const QString &projectFile, TDateTime start, bool createReport, bool htmlReport);
// An edit makes the entry wait again with its new time and report options.
void applyEdit(TSchedulerEntry &entry, TDateTime start, bool createReport, bool htmlReport);

// Where the entry's run put its report: "report.htm" or the text report in
// the project's report folder. Empty without a report or a readable project.
QString reportPath(const TSchedulerEntry &entry, const TBusinessServiceReportSettings &settings);

// "nein", "ja, HTML" or "ja, Text".
QString reportText(const TSchedulerEntry &entry);

} // namespace SchedulerRules
