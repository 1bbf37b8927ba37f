#pragma once

#include "common/DateTimeUtils.h"

#include <QChar>
#include <QString>

// One timetable entry of the scheduler.
struct TSchedulerEntry
{
    QString ProjectFile;
    TDateTime StartTime = 0; // local day number
    bool CreateReport = false;
    bool HtmlReport = false; // the report's form: HTML, else text
    bool Done = false;
    bool Running = false; // started and not completed; a failed entry keeps it

    bool operator==(const TSchedulerEntry &o) const
    {
        return ProjectFile == o.ProjectFile && StartTime == o.StartTime && CreateReport == o.CreateReport
            && HtmlReport == o.HtmlReport && Done == o.Done && Running == o.Running;
    }
    bool operator!=(const TSchedulerEntry &o) const { return !(*this == o); }
};

namespace SchedulerEntryText {

// "C:\Web\site.vlp||39600,5<>1100": file, "||", the time in general format
// (15 significant digits) with decimalPoint, "<>", the four flags.
QString toText(const TSchedulerEntry &entry, QChar decimalPoint);
// The user's decimal separator, which the stored texts keep.
QChar userDecimalPoint();
// False when the text lacks "||" or "<>" or its time is not a number. Both
// "," and "." are read as the decimal separator, so that a change of locale
// never loses the timetable.
bool fromText(const QString &text, TSchedulerEntry &entry);

} // namespace SchedulerEntryText

// What an entry is now, for lists and the command-line tool.
enum class TSchedulerEntryState
{
    Waiting,
    Done,
    Failed,
    Missing
};

namespace SchedulerDue {

// Done and not Running: carried out.
bool isDone(const TSchedulerEntry &entry);
// Neither Done nor Running and its time has come. Times are local day numbers,
// so a clock set back never repeats a done entry and a time inside a DST gap
// falls due just after the gap.
bool isDue(const TSchedulerEntry &entry, TDateTime now);
// Missing when the project file is not there, else by the flags (a Running
// entry that no run holds has failed).
TSchedulerEntryState stateOf(const TSchedulerEntry &entry);
QString stateName(TSchedulerEntryState state); // waiting, done, failed, missing

} // namespace SchedulerDue
