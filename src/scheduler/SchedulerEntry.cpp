/*
 * Converts timetable entries to and from one text line and derives their state. A line is the
 * project file, "||", the start time as a number, "<>", and four 0/1 flags for CreateReport,
 * HtmlReport, Done and Running. The number is written with the user's decimal point, and a comma
 * or a point is read back. An entry is due when it is neither Done nor Running and its start time
 * has come. A Running flag that stays set marks a failed run.
 */
#include "scheduler/SchedulerEntry.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace SchedulerEntryText {

namespace {
const QString kFileSep = QStringLiteral("||");
const QString kFlagSep = QStringLiteral("<>");

QChar flag(bool value) { return value ? QLatin1Char('1') : QLatin1Char('0'); }
} // namespace

QChar userDecimalPoint()
{
    // A locale whose decimal point is not exactly one character falls back to '.'.
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point.at(0) : QLatin1Char('.');
}

QString toText(const TSchedulerEntry &entry, QChar decimalPoint)
{
    // For example, StartTime 45000.25 with ',' and only CreateReport set gives
    // "a.prj||45000,25<>1000" for file a.prj.
    QString number = QString::number(entry.StartTime, 'g', 15);
    number.replace(QLatin1Char('.'), decimalPoint);
    return entry.ProjectFile + kFileSep + number + kFlagSep + flag(entry.CreateReport)
        + flag(entry.HtmlReport) + flag(entry.Done) + flag(entry.Running);
}

// The entry is overwritten only after the number parsed; an unparsable or non-finite number
// returns false and leaves it as it was.
bool fromText(const QString &text, TSchedulerEntry &entry)
{
    const qsizetype fileEnd = text.indexOf(kFileSep);
    if (fileEnd < 0)
        return false;
    const qsizetype flagsAt = text.indexOf(kFlagSep, fileEnd + kFileSep.size());
    if (flagsAt < 0)
        return false;
    QString number = text.mid(fileEnd + kFileSep.size(), flagsAt - fileEnd - kFileSep.size()).trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double time = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(time))
        return false;
    const QString flags = text.mid(flagsAt + kFlagSep.size());
    // Missing flag characters read as false, so "x||1<>1" sets only CreateReport.
    const auto at = [&flags](int i) { return i < flags.size() && flags.at(i) == QLatin1Char('1'); };
    entry = TSchedulerEntry();
    entry.ProjectFile = text.left(fileEnd);
    entry.StartTime = time;
    entry.CreateReport = at(0);
    entry.HtmlReport = at(1);
    entry.Done = at(2);
    entry.Running = at(3);
    return true;
}

} // namespace SchedulerEntryText

namespace SchedulerDue {

bool isDone(const TSchedulerEntry &entry) { return entry.Done && !entry.Running; }

bool isDue(const TSchedulerEntry &entry, TDateTime now)
{
    return !entry.Done && !entry.Running && now >= entry.StartTime;
}

TSchedulerEntryState stateOf(const TSchedulerEntry &entry)
{
    // A missing file comes first. After that, Running still set means the run never finished,
    // which counts as Failed.
    if (!QFileInfo::exists(entry.ProjectFile))
        return TSchedulerEntryState::Missing;
    if (entry.Running)
        return TSchedulerEntryState::Failed;
    if (entry.Done)
        return TSchedulerEntryState::Done;
    return TSchedulerEntryState::Waiting;
}

QString stateName(TSchedulerEntryState state)
{
    switch (state) {
    case TSchedulerEntryState::Done:
        return QStringLiteral("done");
    case TSchedulerEntryState::Failed:
        return QStringLiteral("failed");
    case TSchedulerEntryState::Missing:
        return QStringLiteral("missing");
    case TSchedulerEntryState::Waiting:
        break;
    }
    return QStringLiteral("waiting");
}

} // namespace SchedulerDue
