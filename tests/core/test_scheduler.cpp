/*
 * Tests the scheduler from stored text up to real runs: how an entry is read from and written as
 * `file||time<>flags`, when an entry is due in Berlin time across both DST switches, how the
 * settings store loads, saves and merges entries, and how `TSchedulerClass::Tick` behaves with a
 * fake host and then with the headless host against a local HTTP test server. Each store-based
 * fixture first clears the `Scheduler` settings group, so tests share no entries. The
 * `ScheduledRunTest` suite shares one server, which is reset per test. `HoldLock` only does work
 * as the child process that `AProjectOpenInAnotherProcessWaits` starts.
 */
#include "HttpTestServer.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include "common/DateTimeUtils.h"
#include "common/Folders.h"
#include "common/SettingsLocation.h"
#include "engines/Engines.h"
#include "engines/SubmitReport.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectFileLock.h"
#include "scheduler/HeadlessSchedulerHost.h"
#include "scheduler/SchedulerClassUnit.h"
#include "scheduler/SchedulerRules.h"
#include "common/RegistrySettingsUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// A local day number from a wall-clock date and time, also one that does
// not exist (inside a DST gap).
TDateTime wallClock(int y, int m, int d, int h, int min)
{
    // Counts days from 1899-12-30 and adds the fraction of the day, with no time zone lookup, so
    // impossible local times stay representable; for example 9:00 adds 540 / 1440 = 0.375.
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + (h * 60 + min) / 1440.0;
}

TDateTime atUtc(const char *iso)
{
    // The `Z` suffix pins the instant to UTC whatever `TZ` is set to, so each case names one exact
    // moment.
    return DateTimeUtils::fromQDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

// ---------------------------------------------------------------- stored form

struct TextCase
{
    const char *name;
    QString text;
    bool ok;
    QString file;
    // The expected `StartTime`, only checked when `ok` is true.
    double time;
    QString flags; // CreateReport HtmlReport Done Running
};

// Each bool goes through the int overload and becomes "0" or "1", giving one four-character string
// that a whole entry's flags can be compared against.
QString flagsOf(const TSchedulerEntry &e)
{
    return QString::number(e.CreateReport) + QString::number(e.HtmlReport) + QString::number(e.Done)
        + QString::number(e.Running);
}

TEST(SchedulerEntryText, ReadsTheStoredForms)
{
    // The cases show that the parser accepts either a comma or a point as decimal separator, pads
    // missing flags with false, treats only the character '1' as true, looks for `<>` only after
    // `||`, and rejects an empty or malformed number.
    const QList<TextCase> cases = {
        { "comma", QStringLiteral("C:\\Web\\site.vlp||39600,5<>1100"), true,
            QStringLiteral("C:\\Web\\site.vlp"), 39600.5, QStringLiteral("1100") },
        { "point", QStringLiteral("/w/site.vlp||39600.5<>1100"), true, QStringLiteral("/w/site.vlp"), 39600.5,
            QStringLiteral("1100") },
        { "done, not running", QStringLiteral("/w/a.vlp||46000,25<>0010"), true, QStringLiteral("/w/a.vlp"),
            46000.25, QStringLiteral("0010") },
        { "whole day", QStringLiteral("/w/a.vlp||46000<>0001"), true, QStringLiteral("/w/a.vlp"), 46000,
            QStringLiteral("0001") },
        { "short flags", QStringLiteral("/w/a.vlp||1,5<>1"), true, QStringLiteral("/w/a.vlp"), 1.5,
            QStringLiteral("1000") },
        { "no flags", QStringLiteral("/w/a.vlp||1,5<>"), true, QStringLiteral("/w/a.vlp"), 1.5,
            QStringLiteral("0000") },
        { "only '1' is true", QStringLiteral("/w/a.vlp||2<>x1y1"), true, QStringLiteral("/w/a.vlp"), 2,
            QStringLiteral("0101") },
        { "'<>' in the file name before '||'", QStringLiteral("/w/<>a.vlp||3<>1000"), true,
            QStringLiteral("/w/<>a.vlp"), 3, QStringLiteral("1000") },
        { "no '||'", QStringLiteral("/w/a.vlp 39600,5<>1100"), false, QString(), 0, QString() },
        { "no '<>'", QStringLiteral("/w/a.vlp||39600,5 1100"), false, QString(), 0, QString() },
        { "bad number", QStringLiteral("/w/a.vlp||morgen<>1100"), false, QString(), 0, QString() },
        { "empty number", QStringLiteral("/w/a.vlp||<>1100"), false, QString(), 0, QString() },
        { "two separators", QStringLiteral("/w/a.vlp||1,5,5<>1100"), false, QString(), 0, QString() },
        { "empty", QString(), false, QString(), 0, QString() },
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSchedulerEntry e;
        const bool ok = SchedulerEntryText::fromText(c.text, e);
        EXPECT_EQ(ok, c.ok);
        // When parsing fails, or was expected to fail, the entry's fields mean nothing; a mismatch
        // in `ok` has already been reported above.
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(e.ProjectFile, c.file);
        EXPECT_DOUBLE_EQ(e.StartTime, c.time);
        EXPECT_EQ(flagsOf(e), c.flags);
    }
}

TEST(SchedulerEntryText, WritesTheUsersSeparator)
{
    // The two trailing true arguments come out as the first two flag digits, `11`, in the text
    // below.
    const TSchedulerEntry e
        = SchedulerRules::makeEntry(QStringLiteral("C:\\Web\\site.vlp"), 39600.5, true, true);
    // The separator is passed in, so the written number follows whichever decimal point the caller
    // supplies.
    EXPECT_EQ(
        SchedulerEntryText::toText(e, QLatin1Char(',')), QStringLiteral("C:\\Web\\site.vlp||39600,5<>1100"));
    EXPECT_EQ(
        SchedulerEntryText::toText(e, QLatin1Char('.')), QStringLiteral("C:\\Web\\site.vlp||39600.5<>1100"));

    // Fifteen significant digits survive a round trip to the second.
    TSchedulerEntry odd = e;
    // 37 / 86400 adds 37 seconds as a day fraction; the 1e-9 day tolerance below is under a tenth
    // of a millisecond.
    odd.StartTime = wallClock(2026, 12, 24, 17, 59) + 37 / 86400.0;
    odd.Running = true;
    TSchedulerEntry back;
    ASSERT_TRUE(SchedulerEntryText::fromText(SchedulerEntryText::toText(odd, QLatin1Char(',')), back));
    EXPECT_NEAR(back.StartTime, odd.StartTime, 1e-9);
    // `1101` means the two report flags from `makeEntry` are kept, `Done` is false and `Running`
    // is set, so flags survive the round trip along with the time.
    EXPECT_EQ(flagsOf(back), QStringLiteral("1101"));
}

// ---------------------------------------------------------------- due decisions

class BerlinTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the caller's `TZ` so that `TearDown` can restore it; `tzset` makes the C library
        // reread the variable.
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override
    {
        // An empty saved value is treated as "was not set" and removes the variable rather than
        // leaving it empty.
        if (m_oldTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldTz);
        tzset();
    }

private:
    // The `TZ` value from before the test; it is empty if the variable was unset.
    QByteArray m_oldTz;
};

struct DueCase
{
    const char *name;
    TDateTime start;
    const char *nowUtc;
    // Two characters, '0' or '1', read as `Done` then `Running`.
    const char *flags; // Done Running
    bool due;
};

TEST_F(BerlinTime, DueDecisions)
{
    // At 01:00 UTC on 2026-03-29 Berlin has just jumped to 03:00 summer time; if the zone did not
    // take effect, every case below would test the wrong offsets.
    ASSERT_EQ(QDateTime::fromString(QStringLiteral("2026-03-29T01:00:00Z"), Qt::ISODate)
                  .toLocalTime()
                  .time()
                  .hour(),
        3)
        << "the time zone did not switch to Europe/Berlin";
    // In Berlin the clock goes from 02:00 straight to 03:00 that morning, and on 2026-10-25 it
    // goes from 03:00 back to 02:00, so 02:30 happens once at 00:30Z and again at 01:30Z.
    const TDateTime gap = wallClock(2026, 3, 29, 2, 30); // never shown on the clock
    const TDateTime repeat = wallClock(2026, 10, 25, 2, 30); // shown twice
    // Winter is UTC+1 and summer UTC+2, so 09:00 local is 08:00Z in January and 07:00Z in July.
    // The cases require the comparison to use the local wall-clock time: at 01:15Z the local clock
    // reads the second 02:15, which is before 02:30, so the entry is not due even though the first
    // 02:30 has already passed in UTC. A set `Done` or `Running` flag keeps an entry from being
    // due in every case.
    const QList<DueCase> cases = {
        { "winter: a minute early", wallClock(2026, 1, 15, 9, 0), "2026-01-15T07:59:00Z", "00", false },
        { "winter: on time", wallClock(2026, 1, 15, 9, 0), "2026-01-15T08:00:00Z", "00", true },
        { "summer: on time", wallClock(2026, 7, 1, 9, 0), "2026-07-01T07:00:00Z", "00", true },
        { "summer: UTC says 8:00, Berlin 10:00 is later", wallClock(2026, 7, 1, 10, 0),
            "2026-07-01T07:59:59Z", "00", false },
        { "DST gap: 01:59:59 before it", gap, "2026-03-29T00:59:59Z", "00", false },
        { "DST gap: runs at 03:00 just after it", gap, "2026-03-29T01:00:00Z", "00", true },
        { "DST repeat: first 02:29", repeat, "2026-10-25T00:29:00Z", "00", false },
        { "DST repeat: first 02:30", repeat, "2026-10-25T00:30:00Z", "00", true },
        { "DST repeat: second 02:30 after it ran", repeat, "2026-10-25T01:30:00Z", "10", false },
        { "DST repeat: second 02:15, not run before", repeat, "2026-10-25T01:15:00Z", "00", false },
        { "missed while off: a day late", wallClock(2026, 5, 1, 9, 0), "2026-05-02T12:00:00Z", "00", true },
        { "clock set back below a done entry", wallClock(2026, 5, 1, 9, 0), "2026-05-01T06:00:00Z", "10",
            false },
        { "clock set back after it ran: still done", wallClock(2026, 5, 1, 9, 0), "2026-05-01T08:00:00Z",
            "10", false },
        { "a failed entry waits for an edit", wallClock(2026, 5, 1, 9, 0), "2026-05-01T08:00:00Z", "01",
            false },
        { "done and running", wallClock(2026, 5, 1, 9, 0), "2026-05-01T08:00:00Z", "11", false },
    };
    for (const DueCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The report flags do not matter for being due; only `Done` and `Running` are overwritten
        // from the case.
        TSchedulerEntry e = SchedulerRules::makeEntry(QStringLiteral("/w/a.vlp"), c.start, false, true);
        e.Done = c.flags[0] == '1';
        e.Running = c.flags[1] == '1';
        EXPECT_EQ(SchedulerDue::isDue(e, atUtc(c.nowUtc)), c.due);
    }
}

// ---------------------------------------------------------------- store

class SchedulerStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Entries left in the settings by an earlier test would change what `load` returns.
        ASSERT_TRUE(m_dir.isValid());
        SettingsLocation::open().remove(QStringLiteral("Scheduler"));
    }
    // Creates a real one-byte file, so the store sees the project as present; the returned path is
    // what the entry refers to.
    QString file(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        TestSupport::writeAll(path, "x");
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(SchedulerStoreTest, KeepsMissingProjectsAndSkipsBadValues)
{
    {
        // The values are written directly, with no store involved, to test reading hand-made data:
        // S1 names a file that does not exist, S2 has an unreadable number, and S3 is already
        // done.
        QSettings raw = SettingsLocation::open();
        raw.setValue(QStringLiteral("Scheduler/S0"),
            file(QStringLiteral("a.vlp")) + QStringLiteral("||46000,5<>1100"));
        raw.setValue(QStringLiteral("Scheduler/S1"), QStringLiteral("/gone/b.vlp||46001.25<>0000"));
        raw.setValue(QStringLiteral("Scheduler/S2"), QStringLiteral("/w/c.vlp||kaputt<>0000"));
        raw.setValue(
            QStringLiteral("Scheduler/S3"), file(QStringLiteral("d.vlp")) + QStringLiteral("||46002<>0010"));
        raw.sync();
    }
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    TSchedulerEntries entries = store.load();
    // S2 is dropped and the rest keep their order, so index 1 is S1, whose file is missing but
    // which is kept, and index 2 is S3.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(1).ProjectFile, QStringLiteral("/gone/b.vlp"));
    EXPECT_EQ(SchedulerDue::stateOf(entries.at(1)), TSchedulerEntryState::Missing);
    EXPECT_EQ(SchedulerDue::stateOf(entries.at(2)), TSchedulerEntryState::Done);

    // Written back whole, in order, with the user's separator; nothing lost.
    ASSERT_TRUE(store.save(entries));
    const QChar point = SchedulerEntryText::userDecimalPoint();
    QSettings raw = SettingsLocation::open();
    raw.sync();
    EXPECT_EQ(raw.value(QStringLiteral("Scheduler/S1")).toString(),
        QStringLiteral("/gone/b.vlp||46001") + point + QStringLiteral("25<>0000"));
    EXPECT_FALSE(raw.contains(QStringLiteral("Scheduler/S3")));
    // Loading what was just saved must give identical entries.
    EXPECT_EQ(store.load(), entries);
}

TEST_F(SchedulerStoreTest, SeesWhatAnotherWriterStored)
{
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    const TSchedulerEntries mine
        = { SchedulerRules::makeEntry(file(QStringLiteral("a.vlp")), 46000, false, true) };
    ASSERT_TRUE(store.save(mine));
    ASSERT_EQ(store.load().size(), 1);
    // Another process replaces the file behind this one's back. The store
    // notices a change by size and modification time (milliseconds).
    QThread::msleep(20);
    const QString conf = SettingsLocation::open().fileName();
    QByteArray text = TestSupport::readAll(conf);
    // `makeEntry(..., false, true)` was stored as `0100`; changing it to `0110` sets `Done` from
    // outside the store.
    text.replace("<>0100", "<>0110");
    ASSERT_TRUE(text.contains("<>0110"));
    // Removing the file first means a new file is created rather than one edited in place.
    QFile::remove(conf);
    ASSERT_TRUE(TestSupport::writeAll(conf, text));
    const TSchedulerEntries seen = store.load();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.at(0).Done);
}

TEST_F(SchedulerStoreTest, TheWindowsCopyKeepsWhatARunDid)
{
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    const QString a = file(QStringLiteral("a.vlp"));
    const QString b = file(QStringLiteral("b.vlp"));
    TSchedulerEntries copy = { SchedulerRules::makeEntry(a, 46000, false, true),
        SchedulerRules::makeEntry(b, 46000, false, true) };
    ASSERT_TRUE(store.save(copy));
    // A run marks both done while the window holds its old copy; the user edits b only.
    TSchedulerEntries ran = copy;
    ran[0].Done = ran[1].Done = true;
    ASSERT_TRUE(store.save(ran));
    // The edit is expected to clear `Done` on `b`, judging by the check below that it is false.
    SchedulerRules::applyEdit(copy[1], 46005, true, false);
    // The flag list marks which entries the window changed: entry 0 keeps the `Done` that the run
    // stored, while entry 1 takes the edited values.
    ASSERT_TRUE(store.saveMerged(copy, { false, true }));
    const TSchedulerEntries stored = store.load();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.at(0).Done);
    EXPECT_FALSE(stored.at(1).Done);
    EXPECT_EQ(stored.at(1).StartTime, 46005);
}

// ---------------------------------------------------------------- ticks and runs

class FakeHost : public TSchedulerHost
{
public:
    // A non-empty text makes the host report itself busy.
    QString busy;
    QStringList ran;
    // What each `WMsgBox` call returned during a run, in call order.
    QList<int> boxAnswers;
    bool failOpen = false;
    QString busyReason() const override { return busy; }
    bool runProject(const TSchedulerEntry &entry, QString &why) override
    {
        ran << QFileInfo(entry.ProjectFile).fileName();
        // The host asks two questions during a run, so the test can check the answers the
        // scheduler gives unattended: Yes/No/Cancel gives `mrCancel` and Yes/No gives `mrNo`.
        boxAnswers << WMsgBox(
            QStringLiteral("Änderungen speichern?"), QStringLiteral("Velmara"), mkQuestion, mbYesNoCancel);
        boxAnswers << WMsgBox(QStringLiteral("Ersetzen?"), QString(), mkQuestion, mbYesNo);
        if (failOpen)
            why = TProject::loadFailedText();
        return !failOpen;
    }
};

class SchedulerTickTest : public SchedulerStoreTest
{
};

TEST_F(SchedulerTickTest, WaitsWhileTheHostIsBusyAndAnswersBoxesNo)
{
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    ASSERT_TRUE(store.save({ SchedulerRules::makeEntry(file(QStringLiteral("a.vlp")), 46000, false, true) }));
    FakeHost host;
    TSchedulerClass scheduler(settings, host);
    // Fixing the clock one day after the entry's start at 46000 makes the entry due on every tick.
    scheduler.clock = [] { return 46001.0; };

    host.busy = QStringLiteral("a project is open");
    // A busy host stops the tick before any project runs.
    EXPECT_EQ(scheduler.Tick(), TSchedulerClass::TickResult::Busy);
    EXPECT_TRUE(host.ran.isEmpty());

    host.busy.clear();
    // Clears the record of boxes shown through the normal presenter, so the check below only sees
    // boxes from this run.
    TestSupport::resetMsgBoxes();
    EXPECT_EQ(scheduler.Tick(), TSchedulerClass::TickResult::Ran);
    EXPECT_EQ(host.ran, QStringList { QStringLiteral("a.vlp") });
    EXPECT_EQ(host.boxAnswers, (QList<int> { mrCancel, mrNo }));
    EXPECT_TRUE(TestSupport::msgBoxes().shown.isEmpty()) << "a box reached the normal presenter";
    // The boxes answered during the run are logged as tab-separated lines tagged `box`.
    const QByteArray log = TestSupport::readAll(SchedulerLog::path());
    EXPECT_TRUE(log.contains("\tbox\t")) << log.constData();
    EXPECT_TRUE(store.load().at(0).Done);
    // After the run the normal presenter answers again.
    WMsgBox(QStringLiteral("danach"));
    EXPECT_EQ(TestSupport::msgBoxes().shown.size(), 1);

    // The entry is now `Done`, so nothing is due.
    EXPECT_EQ(scheduler.Tick(), TSchedulerClass::TickResult::Idle);
    EXPECT_EQ(host.ran.size(), 1);
}

TEST_F(SchedulerTickTest, AFailedOpenKeepsRunningAndIsNotRepeated)
{
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    ASSERT_TRUE(store.save({ SchedulerRules::makeEntry(file(QStringLiteral("a.vlp")), 46000, false, true) }));
    FakeHost host;
    host.failOpen = true;
    TSchedulerClass scheduler(settings, host);
    scheduler.clock = [] { return 46001.0; };
    EXPECT_EQ(scheduler.Tick(), TSchedulerClass::TickResult::Ran);
    const TSchedulerEntry e = store.load().at(0);
    // A failed open leaves `Running` set and `Done` cleared; that state keeps the entry from being
    // due until it is edited, so the second tick stays idle.
    EXPECT_TRUE(e.Running);
    EXPECT_FALSE(e.Done);
    EXPECT_EQ(SchedulerLog::lastFailure(e.ProjectFile), TProject::loadFailedText());
    EXPECT_EQ(scheduler.Tick(), TSchedulerClass::TickResult::Idle);
    EXPECT_EQ(host.ran.size(), 1);
}

TEST_F(SchedulerTickTest, AHeldTimetableLockStopsTheTick)
{
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    ASSERT_TRUE(store.save({ SchedulerRules::makeEntry(file(QStringLiteral("a.vlp")), 46000, false, true) }));
    FakeHost host;
    TSchedulerClass scheduler(settings, host);
    scheduler.clock = [] { return 46001.0; };
    TSchedulerLock other;
    // A second lock object in the same process is enough to hold the timetable lock against the
    // scheduler.
    ASSERT_TRUE(other.tryLock());
    EXPECT_EQ(scheduler.Tick(), TSchedulerClass::TickResult::Locked);
    EXPECT_TRUE(host.ran.isEmpty());
    other.unlock();
    EXPECT_EQ(scheduler.Tick(), TSchedulerClass::TickResult::Ran);
}

TEST(SchedulerBoxes, UnattendedAnswers)
{
    // Any box that offers Cancel gets Cancel, Yes/No gets No, and a plain OK box gets OK.
    EXPECT_EQ(TSchedulerClass::unattendedAnswer(mbYesNo), mrNo);
    EXPECT_EQ(TSchedulerClass::unattendedAnswer(mbYesNoCancel), mrCancel);
    EXPECT_EQ(TSchedulerClass::unattendedAnswer(mbOKCancel), mrCancel);
    EXPECT_EQ(TSchedulerClass::unattendedAnswer(mbRetryCancel), mrCancel);
    EXPECT_EQ(TSchedulerClass::unattendedAnswer(mbOK), mrOK);
}

// ---------------------------------------------------------------- headless runs

class ScheduledRunTest : public SchedulerStoreTest
{
protected:
    // One server serves the whole suite; each test's `SetUp` resets it through `/reset`.
    static void SetUpTestSuite() { server = new HttpTestServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        SchedulerStoreTest::SetUp();
        ASSERT_TRUE(server->ok());
        // Resets the server's counters so `requests()` only counts this test's submissions.
        server->get(QStringLiteral("/reset"));
        m_reports = m_dir.filePath(QStringLiteral("reports"));
        QSettings raw = SettingsLocation::open();
        // Reports go into the temporary directory, so every test run starts without old report
        // files.
        raw.setValue(QStringLiteral("Report Settings/ReportDirectory"), m_reports);
        raw.setValue(QStringLiteral("Internet Settings/Threads"), QStringLiteral("5"));
        raw.setValue(QStringLiteral("Internet Settings/Timeout"), QStringLiteral("20"));
        raw.sync();
        m_engines.AutoEngineList = std::make_unique<TEngineList>();
        m_engines.ManualEngineList = std::make_unique<TEngineList>();
        // `Quick` answers at once and `Slow` after a delay of 3000, which the slow-run test counts
        // as three seconds; `<URL>` stays in the template as a placeholder.
        addEngine(QStringLiteral("Quick"), server->url(QStringLiteral("/inflight?delay=0&u=<URL>")));
        addEngine(QStringLiteral("Slow"), server->url(QStringLiteral("/inflight?delay=3000&u=<URL>")));
    }
    void addEngine(const QString &name, const QString &request)
    {
        auto e = std::make_unique<TEngineEntry>();
        e->Name = name;
        e->PageUrl = QStringLiteral("http://engines.example/") + name;
        e->RequestTemplate = request;
        // The index is taken before the push, so it equals the engine's position in the list.
        e->ListIndex = int(m_engines.AutoEngineList->size());
        m_engines.AutoEngineList->push_back(std::move(e));
    }
    // Saves a project file with one URL and one selected engine, and returns its path for use in
    // scheduler entries.
    QString project(const QString &name, const QString &engine)
    {
        TProjectSettings p;
        setFieldText(p.ProjectName, name);
        TProjectURL url;
        setFieldText(url.URL, QStringLiteral("http://www.site.example/") + name);
        p.URLs.append(url);
        p.SelectedEngines.append({ engine, true, 0, 0 });
        const QString path = m_dir.filePath(name + QStringLiteral(".vlp"));
        p.setProjectFilePath(path);
        TProject saver;
        EXPECT_TRUE(saver.SaveProject(p));
        return path;
    }
    int requests() const
    {
        const QByteArray stats = server->get(QStringLiteral("/stats"));
        const qsizetype at = stats.indexOf("count ");
        // Reads the number after `count ` in the stats text, skipping its six characters; it
        // returns -1 when the line is missing, and `toInt` gives 0 for text it cannot parse.
        return at < 0 ? -1 : stats.mid(at + 6).split('\n').value(0).toInt();
    }
    TDateTime lastSubmission(const QString &path)
    {
        TProjectSettings p;
        p.setProjectFilePath(path);
        EXPECT_TRUE(TProject::readProjectFile(p));
        // `value(0)` gives a default selection when the file has none, rather than failing.
        return p.SelectedEngines.value(0).LastSubmission;
    }

    static HttpTestServer *server;
    TEnginesClass m_engines;
    QString m_reports;
};

HttpTestServer *ScheduledRunTest::server = nullptr;

TEST_F(ScheduledRunTest, DueEntriesRunInListOrderAndAMissingOneFails)
{
    const QString a = project(QStringLiteral("Alpha"), QStringLiteral("Quick"));
    const QString b = project(QStringLiteral("Beta"), QStringLiteral("Quick"));
    const TDateTime now = DateTimeUtils::now();
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    // Three entries are already due, one of them for a missing file, and the last is due a day
    // from now, so one tick should start indices 0 to 2 and leave index 3 untouched.
    ASSERT_TRUE(store.save({ SchedulerRules::makeEntry(a, now - 0.5, true, true),
        SchedulerRules::makeEntry(m_dir.filePath(QStringLiteral("gone.vlp")), now - 0.4, true, true),
        SchedulerRules::makeEntry(b, now - 0.3, true, false),
        SchedulerRules::makeEntry(b, now + 1, true, false) }));

    THeadlessSchedulerHost host(m_engines, settings);
    TSchedulerClass scheduler(settings, host);
    QStringList order;
    QObject::connect(
        &scheduler, &TSchedulerClass::entryStarted, [&order](int i) { order << QString::number(i); });
    EXPECT_EQ(scheduler.Tick(false), TSchedulerClass::TickResult::Ran);
    EXPECT_EQ(order, (QStringList { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2") }));

    const QList<TSchedulerOutcome> &outcomes = scheduler.lastOutcomes();
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_TRUE(outcomes.at(0).ok);
    EXPECT_FALSE(outcomes.at(1).ok);
    EXPECT_TRUE(outcomes.at(2).ok);

    const TSchedulerEntries stored = store.load();
    ASSERT_EQ(stored.size(), 4);
    // `1110` keeps both report flags and adds `Done`; the missing project's `1101` means it failed
    // and is held by `Running`; `1010` is `b` with no HTML report and done; `1000` is the future
    // entry, unchanged.
    EXPECT_EQ(flagsOf(stored.at(0)), QStringLiteral("1110"));
    EXPECT_EQ(flagsOf(stored.at(1)), QStringLiteral("1101"))
        << "the missing project stays in the list, failed";
    EXPECT_EQ(flagsOf(stored.at(2)), QStringLiteral("1010"));
    EXPECT_EQ(flagsOf(stored.at(3)), QStringLiteral("1000"));
    // One request per project that ran, both through the `Quick` engine; the missing project sends
    // none.
    EXPECT_EQ(requests(), 2);

    // Reports and submission dates.
    TBusinessServiceReportSettings rs = settings.ReportSettings;
    EXPECT_TRUE(QFile::exists(SchedulerRules::reportPath(stored.at(0), rs)))
        << SchedulerRules::reportPath(stored.at(0), rs).toStdString();
    EXPECT_TRUE(SchedulerRules::reportPath(stored.at(0), rs).endsWith(QLatin1String("/report.htm")));
    EXPECT_TRUE(QFile::exists(SchedulerRules::reportPath(stored.at(2), rs)))
        << SchedulerRules::reportPath(stored.at(2), rs).toStdString();
    // Both projects recorded a submission within the last day, which an earlier default would not
    // satisfy.
    EXPECT_GT(lastSubmission(a), now - 1);
    EXPECT_GT(lastSubmission(b), now - 1);

    // A second tick finds nothing to do.
    EXPECT_EQ(scheduler.Tick(false), TSchedulerClass::TickResult::Idle);
    // No further submissions, since the due entries are now done or failed.
    EXPECT_EQ(requests(), 2);
}

TEST_F(ScheduledRunTest, AnEntryFallingDueDuringASlowRunRunsInTheSameTick)
{
    const QString slow = project(QStringLiteral("Langsam"), QStringLiteral("Slow"));
    const QString next = project(QStringLiteral("Danach"), QStringLiteral("Quick"));
    const TDateTime now = DateTimeUtils::now();
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    // The second one is due one second after the tick starts; the first run takes three.
    ASSERT_TRUE(store.save({ SchedulerRules::makeEntry(slow, now - 0.001, false, true),
        SchedulerRules::makeEntry(next, now + 1.0 / 86400, false, true) }));
    THeadlessSchedulerHost host(m_engines, settings);
    TSchedulerClass scheduler(settings, host);
    EXPECT_EQ(scheduler.Tick(false), TSchedulerClass::TickResult::Ran);
    ASSERT_EQ(scheduler.lastOutcomes().size(), 2);
    const TSchedulerEntries stored = store.load();
    EXPECT_TRUE(stored.at(0).Done);
    EXPECT_TRUE(stored.at(1).Done);
}

TEST_F(ScheduledRunTest, AProjectOpenInAnotherProcessWaits)
{
    const QString a = project(QStringLiteral("Offen"), QStringLiteral("Quick"));
    TRegistrySettings settings;
    TSchedulerStore store(settings);
    ASSERT_TRUE(store.save({ SchedulerRules::makeEntry(a, DateTimeUtils::now() - 0.1, false, true) }));

    // This test's own program holds the project's lock in a child process.
    QProcess holder;
    // The child gets the project path plus the parent's `XDG_CONFIG_HOME`, so both processes use
    // the same configuration directory.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMARA_HOLD_PROJECT_LOCK"), a);
    env.insert(QStringLiteral("VELMARA_HOLD_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    holder.setProcessEnvironment(env);
    // Restarts this same test program, filtered to the `HoldLock` test only.
    holder.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=HoldLock.*") });
    QByteArray said;
    // Each wait may take up to 30 seconds; the loop ends once the child reports that it holds the
    // lock, or when no output arrives in time.
    while (!said.contains("locked\n") && holder.waitForReadyRead(30000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("locked\n")) << said.constData();

    THeadlessSchedulerHost host(m_engines, settings);
    TSchedulerClass scheduler(settings, host);
    // The result is not checked; what matters is that the outcome is marked as waited, the flags
    // stay `0100`, and nothing is submitted.
    scheduler.Tick(false);
    ASSERT_EQ(scheduler.lastOutcomes().size(), 1);
    EXPECT_TRUE(scheduler.lastOutcomes().at(0).waited);
    EXPECT_EQ(flagsOf(store.load().at(0)), QStringLiteral("0100"));
    EXPECT_EQ(requests(), 0);

    // Closing the child's stdin ends its read loop, so it exits and gives up the lock before the
    // next tick.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(scheduler.Tick(false), TSchedulerClass::TickResult::Ran);
    EXPECT_TRUE(store.load().at(0).Done);
    EXPECT_EQ(requests(), 1);
}

// Not a test of its own: the child process of AProjectOpenInAnotherProcessWaits.
TEST(HoldLock, UntilStdinCloses)
{
    const QString path = qEnvironmentVariable("VELMARA_HOLD_PROJECT_LOCK");
    // Run directly, with the variable unset, the test does nothing.
    if (path.isEmpty())
        GTEST_SKIP() << "only as a child process";
    // Puts back the parent's configuration directory, which arrives under its own variable name.
    qputenv("XDG_CONFIG_HOME", qgetenv("VELMARA_HOLD_CONFIG_HOME"));
    TProjectFileLock lock(path);
    ASSERT_TRUE(lock.tryLock());
    std::printf("locked\n");
    // Flushing makes the line reach the parent now, not when the buffer fills or the process
    // exits.
    std::fflush(stdout);
    char buffer[16];
    // Blocks until stdin reaches end of file; `lock` stays held for as long as the loop runs.
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) { }
}

} // namespace
