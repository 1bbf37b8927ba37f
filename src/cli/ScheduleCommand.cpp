// velmara-cli schedule: the scheduler's timetable without the window, and
// run-due, which does one tick's work (for a systemd user timer or cron).
// Exit 0 when every due entry is done, 1 when one failed or another process
// holds the timetable, 2 on bad input.

#include "cli/CliCommand.h"

#include "engines/Engines.h"
#include "scheduler/HeadlessSchedulerHost.h"
#include "scheduler/SchedulerClassUnit.h"
#include "scheduler/SchedulerRules.h"
#include "common/RegistrySettingsUnit.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Reads and changes the scheduler timetable that TSchedulerStore keeps in the registry settings,
// and runs one scheduler tick from the command line. list and due read the timetable without a
// lock; add, edit and remove go through withLockedStore, which takes TSchedulerLock, loads the
// entries, and lets a lambda change and save them. run-due wires TSchedulerClass to a headless
// host and prints each finished entry as a compact JSON line. Entries are addressed by their
// position in the loaded list, the "index" printed by entryJson, so an index holds only until the
// list changes.
const QString kUsage
    = QStringLiteral("schedule list | due [--at ISO] | add FILE.vlp --at ISO [--report html|text|none]\n"
                     "         | edit N [--at ISO] [--report html|text|none] | remove N | run-due [--db "
                     "FILE.vlr] [--no-shutdown]");

int usage()
{
    cliErr(QStringLiteral("usage: velmara-cli ") + kUsage);
    return cliBadInput;
}

// The project name comes from the file's header and stays empty when that cannot be read;
// StartTime is printed both as its raw number and in ISO form.
QJsonObject entryJson(int index, const TSchedulerEntry &e)
{
    QString name;
    SchedulerRules::readProjectHeader(e.ProjectFile, &name);
    QJsonObject o;
    o.insert(QStringLiteral("index"), index);
    o.insert(QStringLiteral("ProjectFile"), e.ProjectFile);
    o.insert(QStringLiteral("ProjectName"), name);
    o.insert(QStringLiteral("StartTime"), e.StartTime);
    o.insert(QStringLiteral("start"), DateTimeUtils::toQDateTime(e.StartTime).toString(Qt::ISODate));
    o.insert(QStringLiteral("CreateReport"), e.CreateReport);
    o.insert(QStringLiteral("HtmlReport"), e.HtmlReport);
    o.insert(QStringLiteral("Done"), e.Done);
    o.insert(QStringLiteral("Running"), e.Running);
    o.insert(QStringLiteral("state"), SchedulerDue::stateName(SchedulerDue::stateOf(e)));
    return o;
}

void printArray(const QJsonArray &array) { cliOutRaw(QJsonDocument(array).toJson(QJsonDocument::Indented)); }

// ISO 8601. Without an offset it is the local wall-clock time, taken as
// written: a time inside a DST gap falls due just after the gap.
bool parseTime(const QString &text, TDateTime &value)
{
    // Matches a date and a time with optional seconds and nothing after, so a text with an offset,
    // "Z" or milliseconds takes the QDateTime path below.
    static const QRegularExpression wallClock(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}:\\d{2}(:\\d{2})?)$"));
    const QRegularExpressionMatch m = wallClock.match(text);
    if (m.hasMatch()) {
        const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
        const QTime time = QTime::fromString(
            m.captured(2), m.captured(3).isEmpty() ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
        // Impossible values such as month 13 or hour 25 fail here.
        if (!date.isValid() || !time.isValid())
            return false;
        // Whole days from the base date plus the time as a fraction of a day: 18:00 adds 0.75 and
        // 06:30 adds about 0.2708.
        value = double(QDate(1899, 12, 30).daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    // Here an offset in the text fixes the instant, which DateTimeUtils converts.
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        return false;
    value = DateTimeUtils::fromQDateTime(dt);
    return true;
}

// Accepts only a decimal position inside the list: with 3 entries "0" to "2" pass, while "3", "-1"
// and "x" fail.
bool parseIndex(const QString &text, int count, int &index)
{
    bool ok = false;
    index = text.toInt(&ok);
    return ok && index >= 0 && index < count;
}

// The has* flags tell edit which options were given, so absent ones keep the entry's values.
struct EntryOptions
{
    bool hasTime = false;
    TDateTime time = 0;
    bool hasReport = false;
    bool createReport = false;
    bool htmlReport = true; // the dialog's preset
};

// Options come in pairs from position from on; a missing value or an unknown option fails, a
// repeated option takes its last value, and "none" leaves htmlReport at its preset.
bool parseEntryOptions(const QStringList &args, qsizetype from, EntryOptions &o)
{
    for (qsizetype i = from; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (i + 1 >= args.size())
            return false;
        const QString value = args.at(++i);
        if (a == QLatin1String("--at")) {
            if (!parseTime(value, o.time))
                return false;
            o.hasTime = true;
        } else if (a == QLatin1String("--report")) {
            o.hasReport = true;
            if (value == QLatin1String("html")) {
                o.createReport = true;
                o.htmlReport = true;
            } else if (value == QLatin1String("text")) {
                o.createReport = true;
                o.htmlReport = false;
            } else if (value == QLatin1String("none")) {
                o.createReport = false;
            } else {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// The timetable is changed only under the lock that ticks take.
int withLockedStore(const std::function<int(TSchedulerStore &store, TSchedulerEntries &entries)> &work)
{
    TSchedulerLock lock;
    if (!lock.tryLock(5000)) {
        cliErr(QStringLiteral("velmara-cli schedule: the timetable is in use by another Velmara process"));
        return cliFailed;
    }
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    TSchedulerEntries entries = store.load();
    return work(store, entries);
}

int list(const QStringList &args)
{
    // Needs no lock, as it only reads.
    if (!args.isEmpty())
        return usage();
    TRegistrySettings settings;
    const TSchedulerEntries entries = TSchedulerStore(settings).load();
    QJsonArray out;
    for (int i = 0; i < entries.size(); ++i)
        out.append(entryJson(i, entries.at(i)));
    printArray(out);
    return cliOk;
}

int due(const QStringList &args)
{
    // Checks against the current time unless exactly "--at ISO" follows.
    TDateTime at = DateTimeUtils::now();
    if (args.size() == 2 && args.at(0) == QLatin1String("--at")) {
        if (!parseTime(args.at(1), at))
            return usage();
    } else if (!args.isEmpty()) {
        return usage();
    }
    TRegistrySettings settings;
    const TSchedulerEntries entries = TSchedulerStore(settings).load();
    QJsonArray out;
    for (int i = 0; i < entries.size(); ++i) {
        if (SchedulerDue::isDue(entries.at(i), at))
            out.append(entryJson(i, entries.at(i)));
    }
    printArray(out);
    return cliOk;
}

int add(const QStringList &args)
{
    EntryOptions o;
    // The first argument must be the project file, not an option; --at is required, --report
    // optional.
    if (args.isEmpty() || args.at(0).startsWith(QLatin1String("--")) || !parseEntryOptions(args, 1, o)
        || !o.hasTime)
        return usage();
    // Stored as an absolute path so a later run from another working directory still finds the
    // file.
    const QString file = QFileInfo(args.at(0)).absoluteFilePath();
    QString name;
    if (!SchedulerRules::readProjectHeader(file, &name)) {
        cliErr(args.at(0) + QStringLiteral(": Keine Datei gewählt."));
        return cliBadInput;
    }
    return withLockedStore([&](TSchedulerStore &store, TSchedulerEntries &entries) {
        // The duplicate check runs under the lock, against the list as just loaded.
        if (SchedulerRules::hasProjectName(entries, name)) {
            cliErr(SchedulerRules::duplicateText());
            return int(cliBadInput);
        }
        entries.append(SchedulerRules::makeEntry(file, o.time, o.createReport, o.htmlReport));
        if (!store.save(entries))
            return int(cliFailed);
        // Prints the new entry with its index, the last position.
        printArray(QJsonArray { entryJson(int(entries.size()) - 1, entries.constLast()) });
        return int(cliOk);
    });
}

int edit(const QStringList &args)
{
    EntryOptions o;
    if (args.isEmpty() || !parseEntryOptions(args, 1, o))
        return usage();
    return withLockedStore([&](TSchedulerStore &store, TSchedulerEntries &entries) {
        int index = 0;
        // The index is checked against the list loaded under the lock, not an earlier read.
        if (!parseIndex(args.at(0), int(entries.size()), index)) {
            cliErr(QStringLiteral("velmara-cli schedule: no entry ") + args.at(0));
            return int(cliBadInput);
        }
        TSchedulerEntry &e = entries[index];
        // Options not given keep the entry's current values, so applyEdit always gets the complete
        // set.
        SchedulerRules::applyEdit(e, o.hasTime ? o.time : e.StartTime,
            o.hasReport ? o.createReport : e.CreateReport, o.hasReport ? o.htmlReport : e.HtmlReport);
        if (!store.save(entries))
            return int(cliFailed);
        printArray(QJsonArray { entryJson(index, e) });
        return int(cliOk);
    });
}

int remove(const QStringList &args)
{
    if (args.size() != 1)
        return usage();
    return withLockedStore([&](TSchedulerStore &store, TSchedulerEntries &entries) {
        int index = 0;
        if (!parseIndex(args.at(0), int(entries.size()), index)) {
            cliErr(QStringLiteral("velmara-cli schedule: no entry ") + args.at(0));
            return int(cliBadInput);
        }
        // Entries after the removed one move down by one index.
        entries.removeAt(index);
        return int(store.save(entries) ? cliOk : cliFailed);
    });
}

int runDue(const QStringList &args)
{
    QString db;
    bool noShutdown = false;
    // --db needs a value; anything else, a trailing --db included, is a usage error.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db") && i + 1 < args.size())
            db = args.at(++i);
        else if (args.at(i) == QLatin1String("--no-shutdown"))
            noShutdown = true;
        else
            return usage();
    }
    TEnginesClass engines;
    // Without --db the default database path is used.
    if (!engines.LoadDatabase(db.isEmpty() ? TEnginesClass::DatabasePath() : db))
        return cliBadInput;
    TRegistrySettings settings;
    THeadlessSchedulerHost host(engines, settings);
    // Each per-engine result goes to stderr as file, engine and status separated by tabs, leaving
    // stdout to the JSON lines.
    host.onResult = [](const QString &file, const QString &engine, const QString &status) {
        cliErr(file + QLatin1Char('\t') + engine + QLatin1Char('\t') + status);
    };
    TSchedulerClass scheduler(settings, host);
    int exitCode = cliOk;
    // Any entry that did not finish ok, waiting ones included, sets the exit code to cliFailed.
    QObject::connect(&scheduler, &TSchedulerClass::entryFinished, [&exitCode](const TSchedulerOutcome &r) {
        QJsonObject o = entryJson(r.index, r.entry);
        o.insert(QStringLiteral("state"),
            r.ok ? QStringLiteral("done")
                 : (r.waited ? QStringLiteral("waiting") : QStringLiteral("failed")));
        if (!r.why.isEmpty())
            o.insert(QStringLiteral("why"), r.why);
        cliOutRaw(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        if (!r.ok)
            exitCode = cliFailed;
    });
    // The argument is false when --no-shutdown is given; a locked timetable ends the run with
    // cliFailed.
    if (scheduler.Tick(!noShutdown) == TSchedulerClass::TickResult::Locked) {
        cliErr(QStringLiteral("velmara-cli schedule: the timetable is in use by another Velmara process"));
        return cliFailed;
    }
    return exitCode;
}

int runSchedule(const QStringList &args)
{
    // With no subcommand there is nothing to dispatch on, so the usage text is shown.
    if (args.isEmpty())
        return usage();
    const QString sub = args.at(0);
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("list"))
        return list(rest);
    if (sub == QLatin1String("due"))
        return due(rest);
    if (sub == QLatin1String("add"))
        return add(rest);
    if (sub == QLatin1String("edit"))
        return edit(rest);
    if (sub == QLatin1String("remove"))
        return remove(rest);
    if (sub == QLatin1String("run-due"))
        return runDue(rest);
    return usage();
}

// Its construction hands the name, kUsage and runSchedule to CliRegistrar.
const CliRegistrar registrar(CliCommand { QStringLiteral("schedule"), kUsage, runSchedule });

} // namespace
