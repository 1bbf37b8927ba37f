/*
 * Tests a submission run end to end: a TAutoSubmitPage drives TEnginesClass over engine lists
 * built by fillEngines, whose request templates point at one local HttpTestServer, and each test
 * then reads what the run left in the engines, in a RecordingView and in the sound hook. The
 * server is shared by the whole suite and must report ok before each test. SetUp also clears the
 * message-box stubs and routes every sound the player is asked to play into the fixture's list.
 * Runs end asynchronously, so tests call waitForRun or spin their own QEventLoop until
 * OnRunFinished fires, with a guard timer that aborts the binary if it never does.
 */
#include "HttpTestServer.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include "common/Cp1252.h"
#include "common/DateTimeUtils.h"
#include "engines/AutoSubmitPage.h"
#include "engines/Engines.h"
#include "engines/SearchEngineSubmitThreadUnit.h"
#include "engines/SoundPlayer.h"
#include "engines/SubmissionRun.h"
#include "projects/ProjectSettings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A view that records what the run asks of the windows.
class RecordingView : public TAutoSubmitView
{
public:
    // Hands the run the member list, so the run's result lines land directly in results, which the
    // tests read through lines(), resultLineCount and the other resultLine accessors.
    TSubmitResultView *resultView() override { return &results; }
    // Each setter appends every call rather than keeping the latest value, so a test can check the
    // whole sequence; two runs give running == {true, false, true, false}.
    void setProgressText(const QString &text) override { progress << text; }
    void setMainStatusText(const QString &text) override { statusBar << text; }
    void setRunning(bool on) override { running << on; }
    void setCancelEnabled(bool on) override { cancelEnabled << on; }
    void setReportCommandsEnabled(bool on) override { reportCommands << on; }
    // Unlike the lists, this keeps only the latest value, so a test sees the state the window was
    // left in.
    void setWindowEnabled(bool on) override { windowEnabled = on; }
    // These counters count calls, and focusEngine keeps only the name of the engine focused last.
    void showAllEngines() override { ++allEnginesShown; }
    void focusEngine(const TEngineEntry &engine) override { focused = engine.Name; }
    void rememberEngineFilter() override { ++filterRemembered; }
    void restoreEngineFilter() override { ++filterRestored; }

    TSubmitResultList results;
    QStringList progress;
    QStringList statusBar;
    QList<bool> running;
    QList<bool> cancelEnabled;
    QList<bool> reportCommands;
    // Starts true, so a false value after a run shows that the run turned the window off.
    bool windowEnabled = true;
    int allEnginesShown = 0;
    int filterRemembered = 0;
    int filterRestored = 0;
    QString focused;
};

// Each field is copied by fillEngines into the TEngineEntry of the same meaning; the defaults give
// a selected engine at category index 0 that stays selected after success, so most tests list just
// a name and a template.
struct EngineSpec
{
    QString name;
    QString requestTemplate;
    QStringList categories;
    // The tests use -1 together with a non-empty category list for an engine that has no chosen
    // category, which the pre-run check asks about.
    int categoryIndex = 0;
    bool selected = true;
    bool deselectAfterSuccess = false;
};

// Names must come in name order: the list is searched by name.
void fillEngines(TEnginesClass &engines, const QList<EngineSpec> &specs)
{
    // Replaces the whole list, so a second call drops the earlier engines while the thread pool in
    // engines.Threads is kept.
    engines.AutoEngineList = std::make_unique<TEngineList>();
    for (const EngineSpec &s : specs) {
        auto e = std::make_unique<TEngineEntry>();
        e->Name = s.name;
        e->PageUrl = QStringLiteral("http://engines.example/") + s.name;
        e->RequestTemplate = s.requestTemplate;
        e->Categories = s.categories;
        e->CategoryIndex = s.categoryIndex;
        e->Selected = s.selected;
        e->DeselectAfterSuccess = s.deselectAfterSuccess;
        // Taken before the push, so entries get ListIndex 0, 1, 2 and so on in the order of specs.
        e->ListIndex = int(engines.AutoEngineList->size());
        engines.AutoEngineList->push_back(std::move(e));
    }
}

// One URL entry per pair, in order; an empty list gives a project with no URLs, and a pair of
// empty strings gives a blank URL, which the run skips.
TProjectSettings projectWith(const QList<QPair<QString, QString>> &urls)
{
    TProjectSettings p;
    setFieldText(p.ProjectName, QStringLiteral("Testprojekt"));
    setFieldText(p.PageTitle, QStringLiteral("Seite"));
    for (const auto &u : urls) {
        TProjectURL entry;
        setFieldText(entry.URL, u.first);
        setFieldText(entry.StartPage, u.second);
        p.URLs.append(entry);
    }
    return p;
}

// The three sound names differ, so the sound hook can count each kind separately; the default
// timeout is 10.
TInternetSettings settingsWith(int threads, int timeout = 10)
{
    TInternetSettings s;
    s.Threads = threads;
    s.Timeout = timeout;
    s.UserAgent = 0;
    s.SndSuccessful = QStringLiteral("ok.wav");
    s.SndFailure = QStringLiteral("bad.wav");
    s.SndAllDone = QStringLiteral("done.wav");
    return s;
}

// Waits in the event loop until the page's run has finished.
void waitForRun(TAutoSubmitPage &page)
{
    // Without this return, a finished run would leave loop.exec waiting for an OnRunFinished call
    // that has already come and gone.
    if (page.RunDone)
        return;
    QEventLoop loop;
    // The hook is installed before RunDone is checked again, so a run that ends between the two
    // checks still quits the loop or skips it.
    page.OnRunFinished = [&loop] { loop.quit(); };
    QTimer guard;
    // Aborts the whole test binary after 120 s instead of letting a stuck run hang the suite.
    QObject::connect(&guard, &QTimer::timeout, [] { qFatal("the run never finished"); });
    guard.start(120000);
    if (!page.RunDone)
        loop.exec();
    // Cleared because the lambda refers to the local loop, which is destroyed when this function
    // returns.
    page.OnRunFinished = nullptr;
}

class SubmissionRunTest : public ::testing::Test
{
protected:
    // One server serves every test in the suite; its request statistics are cleared through
    // "/reset" where a test needs them.
    static void SetUpTestSuite() { server = new HttpTestServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->ok());
        TestSupport::resetMsgBoxes();
        sounds.clear();
        // The hook captures this, so TearDown clears it before the fixture is destroyed.
        SoundPlayer::setHook([this](const QString &file) { sounds << file; });
    }
    void TearDown() override { SoundPlayer::setHook({}); }

    // The server's address with an empty path; templates append paths such as "/status/200".
    static QString base() { return server->url(QString()); }

    static HttpTestServer *server;
    QStringList sounds;
};

HttpTestServer *SubmissionRunTest::server = nullptr;

} // namespace

TEST(SubmissionSummary, GroupsTheStatusTexts)
{
    // Summary counts texts as "NxText" joined by ", "; {"OK", "Not Found", "OK"} has Not Found
    // once and OK twice, giving "1xNot Found, 2xOK", a single distinct text is shown alone without
    // a count, an empty text counts as "Keine Eintragung", and no counted report gives
    // "Unauthorized".
    const struct
    {
        QStringList texts;
        const char *summary;
    } cases[] = {
        {{"OK", "OK", "OK"}, "OK"},
        {{"OK", "Not Found", "OK"}, "1xNot Found, 2xOK"},
        {{"OK", "", "Incomplete"}, "1xIncomplete, 1xKeine Eintragung, 1xOK"},
        {{"ok", "OK", "ok"}, "1xOK, 2xok"}, // texts that differ in case only stay apart
        {{}, "Unauthorized"},
    };
    for (const auto &c : cases) {
        TEngineEntry e;
        for (const QString &t : c.texts) {
            TSubmitReport r;
            r.Request = QStringLiteral("http://x/");
            r.StatusText = t;
            e.Reports.append(r);
        }
        // A report without a request does not count.
        TSubmitReport unused;
        unused.StatusText = QStringLiteral("Bad Request");
        e.Reports.append(unused);
        EXPECT_EQ(TEnginesClass::Summary(e), QString::fromLatin1(c.summary)) << c.summary;
    }
    TEngineEntry e;
    // A report with code 600 and an empty status text, filled positionally.
    e.Reports.append({QStringLiteral("u"), 600, QString(), QStringLiteral("r"), QString()});
    TEnginesClass::Summary(e);
    // Summary writes "Keine Eintragung" back into a report whose status text is empty, not just
    // into its returned text.
    EXPECT_EQ(e.Reports.first().StatusText, QStringLiteral("Keine Eintragung"));
}

TEST_F(SubmissionRunTest, SummariesDatesDeselectionAndSounds)
{
    TEnginesClass engines;
    // The start page of each project URL names the status the server answers.
    const QString byStartPage = base() + QStringLiteral("/status/<STARTPAGE>");
    // Alpha deselects itself after success, Gamma answers its fixed path for every URL, NoCategory
    // has a category list but index -1, and Unselected is not selected; neither of the last two
    // gets a result line or a report.
    fillEngines(engines, {
                             {QStringLiteral("Alpha"), byStartPage, {}, 0, true, true},
                             {QStringLiteral("Beta"), byStartPage, {}, 0, true, false},
                             {QStringLiteral("Gamma"), base() + QStringLiteral("/status/500"), {}, 0, true, false},
                             {QStringLiteral("NoCategory"), byStartPage, {QStringLiteral("A [a]")}, -1, true, false},
                             {QStringLiteral("Unselected"), byStartPage, {}, 0, false, false},
                         });
    RecordingView view;
    TAutoSubmitPage page(engines, view);

    // 200, a blank URL (skipped), 200, 500.
    TProjectSettings p = projectWith({{QStringLiteral("http://site.example/1"), QStringLiteral("200")},
                                      {QString(), QString()},
                                      {QStringLiteral("http://site.example/2"), QStringLiteral("200")},
                                      {QStringLiteral("http://site.example/3"), QStringLiteral("500")}});

    // Taken before the run, so any LastSubmission set by the run compares greater or equal.
    const TDateTime before = DateTimeUtils::now();
    ASSERT_TRUE(page.StartSubmit(settingsWith(5), p));
    waitForRun(page);

    QMap<QString, QString> lines;
    for (const auto &l : view.results.lines())
        lines.insert(l.engine, l.status);
    // One line each for Alpha, Beta and Gamma; Gamma's three answers share one text, so its
    // summary has no count.
    EXPECT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.value(QStringLiteral("Alpha")), QStringLiteral("1xNot Found, 2xOK"));
    EXPECT_EQ(lines.value(QStringLiteral("Beta")), QStringLiteral("1xNot Found, 2xOK"));
    EXPECT_EQ(lines.value(QStringLiteral("Gamma")), QStringLiteral("Not Found"));
    // Four project URLs but three reports: the blank URL is skipped, so report 1 belongs to the
    // second non-blank URL.
    ASSERT_EQ(engines.AutoEntry(0)->Reports.size(), 3);
    EXPECT_EQ(engines.AutoEntry(0)->Reports.at(1).Url, QStringLiteral("http://site.example/2"));
    // Only an engine whose every URL is "OK" gets a date; none here.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(engines.AutoEntry(i)->LastSubmission, 0);
    EXPECT_TRUE(engines.AutoEntry(0)->Selected);

    // Without the failing URL: "OK", a date, and Alpha deselects itself.
    p.URLs.removeLast();
    // The second run uses two URLs, both answering 200, while Gamma still gets its failing path.
    ASSERT_TRUE(page.StartSubmit(settingsWith(5), p));
    waitForRun(page);
    // Three lines again rather than six, as the result list is cleared at each start.
    EXPECT_EQ(view.results.resultLineCount(), 3) << "the list starts empty for every run";
    EXPECT_EQ(engines.AutoEntry(0)->Reports.size(), 2);
    EXPECT_GE(engines.AutoEntry(0)->LastSubmission, before);
    EXPECT_FALSE(engines.AutoEntry(0)->Selected);
    EXPECT_GE(engines.AutoEntry(1)->LastSubmission, before);
    EXPECT_TRUE(engines.AutoEntry(1)->Selected);
    EXPECT_EQ(engines.AutoEntry(2)->LastSubmission, 0);
    EXPECT_TRUE(engines.AutoEntry(3)->Reports.isEmpty());
    EXPECT_TRUE(engines.AutoEntry(4)->Reports.isEmpty());

    // Each engine's sound follows the code of its last step; the all-done sound ends each run.
    EXPECT_EQ(sounds.count(QStringLiteral("ok.wav")), 2);
    // Run one ends Alpha, Beta and Gamma on a failing step (3 bad); run two ends Alpha and Beta on
    // OK (2 ok) and Gamma on a failure (1 bad); each run adds one done sound.
    EXPECT_EQ(sounds.count(QStringLiteral("bad.wav")), 3 + 1);
    EXPECT_EQ(sounds.count(QStringLiteral("done.wav")), 2);
    EXPECT_EQ(sounds.last(), QStringLiteral("done.wav"));

    EXPECT_EQ(view.progress.last(), QStringLiteral("Eintragung abgeschlossen!"));
    EXPECT_TRUE(view.progress.contains(QStringLiteral("Alpha [0] - wird kontaktiert...")));
    // Each run sets running to true at its start and false at its end.
    EXPECT_EQ(view.running, (QList<bool>{true, false, true, false}));
    // Only the first start passes false; the three later calls across both runs pass true.
    EXPECT_EQ(view.reportCommands, (QList<bool>{false, true, true, true}));
    EXPECT_TRUE(page.RunDone);
    EXPECT_GE(page.FinishTime, page.StartTime);
    // The engine filter is restored once per run.
    EXPECT_EQ(view.filterRestored, 2);
}

TEST_F(SubmissionRunTest, SoundsAreLeftOutWhenNotSet)
{
    TEnginesClass engines;
    fillEngines(engines, {{QStringLiteral("Good"), base() + QStringLiteral("/status/200")},
                          {QStringLiteral("Bad"), base() + QStringLiteral("/status/500")}});
    // Swapping gives the order Bad, Good, which is the name order fillEngines asks for.
    std::swap((*engines.AutoEngineList)[0], (*engines.AutoEngineList)[1]);
    RecordingView view;
    TAutoSubmitPage page(engines, view);
    TInternetSettings s = settingsWith(5);
    // With all three names empty the hook is never called, not even for the all-done sound.
    s.SndSuccessful.clear();
    s.SndFailure.clear();
    s.SndAllDone.clear();
    ASSERT_TRUE(page.StartSubmit(s, projectWith({{QStringLiteral("http://site.example/"), QStringLiteral("x")}})));
    waitForRun(page);
    EXPECT_EQ(view.results.resultLineCount(), 2);
    EXPECT_TRUE(sounds.isEmpty()) << sounds.join(QLatin1Char(',')).toStdString();
}

TEST_F(SubmissionRunTest, PoolNeverRunsMoreRequestsThanThreads)
{
    const struct
    {
        int threads;
        int busyThreads;
    } cases[] = {{5, 5}, {30, 12}};
    for (const auto &c : cases) {
        // Clears the server's count and max statistics so each case measures only its own
        // requests.
        server->get(QStringLiteral("/reset"));
        TEnginesClass engines;
        QList<EngineSpec> specs;
        // Names are zero-padded, "Engine00" to "Engine11", so that name order matches list order.
        for (int i = 0; i < 12; ++i)
            specs.append({QStringLiteral("Engine%1").arg(i, 2, 10, QLatin1Char('0')),
                          base() + QStringLiteral("/inflight?delay=150&n=<URL>")});
        fillEngines(engines, specs);
        RecordingView view;
        TAutoSubmitPage page(engines, view);
        int allDone = 0;
        ASSERT_TRUE(page.StartSubmit(settingsWith(c.threads),
                                     projectWith({{QStringLiteral("http://site.example/a"), QStringLiteral("x")},
                                                  {QStringLiteral("http://site.example/b"), QStringLiteral("x")}})));
        // Installed after StartSubmit returns, so the test relies on the run not finishing before
        // that; the callback ends the page's run itself and counts the calls.
        engines.OnAllDone = [&page, &allDone](TEnginesClass *) {
            ++allDone;
            page.RunFinished();
        };
        waitForRun(page);
        EXPECT_EQ(allDone, 1);
        EXPECT_EQ(view.results.resultLineCount(), 12);
        for (const auto &l : view.results.lines())
            EXPECT_EQ(l.status, QStringLiteral("OK")) << l.engine.toStdString();
        // 12 engines times 2 URLs; the 150 ms delay makes requests overlap, so the server's max
        // counts how many were in flight at once.
        EXPECT_EQ(server->stat(QStringLiteral("count")), 24);
        EXPECT_LE(server->stat(QStringLiteral("max")), c.threads);
        // At least two at once shows that requests overlap rather than run one by one.
        EXPECT_GE(server->stat(QStringLiteral("max")), 2);
        // The pool has exactly as many threads as the setting, even when there are fewer jobs.
        ASSERT_EQ(int(engines.Threads.size()), c.threads);
        int used = 0;
        for (const auto &t : engines.Threads)
            used += t->Job ? 1 : 0;
        // With 5 threads all 5 take jobs; with 30 threads only 12, one per engine, receive a Job.
        EXPECT_EQ(used, c.busyThreads) << "threads beyond the jobs stay suspended";
        EXPECT_TRUE(engines.AllIdle());
    }
}

TEST_F(SubmissionRunTest, ProjectWithoutUrlsGivesUnauthorized)
{
    TEnginesClass engines;
    fillEngines(engines, {{QStringLiteral("A"), base() + QStringLiteral("/status/200")},
                          {QStringLiteral("B"), base() + QStringLiteral("/status/200")}});
    RecordingView view;
    TAutoSubmitPage page(engines, view);
    // With no project URLs each selected engine's line reads "Unauthorized", as in the Summary
    // case with no counted report.
    ASSERT_TRUE(page.StartSubmit(settingsWith(5), projectWith({})));
    waitForRun(page);
    ASSERT_EQ(view.results.resultLineCount(), 2);
    EXPECT_EQ(view.results.resultLineStatus(0), QStringLiteral("Unauthorized"));
    EXPECT_EQ(view.results.resultLineStatus(1), QStringLiteral("Unauthorized"));
}

TEST_F(SubmissionRunTest, CancelFinishesTheRunningEnginesAndStartsNoOther)
{
    TEnginesClass engines;
    QList<EngineSpec> specs;
    for (int i = 0; i < 8; ++i)
        specs.append({QStringLiteral("Slow%1").arg(i), base() + QStringLiteral("/hang?u=<URL>")});
    fillEngines(engines, specs);
    RecordingView view;
    TAutoSubmitPage page(engines, view);
    int allDone = 0;
    const TProjectSettings p = projectWith({{QStringLiteral("http://site.example/a"), QStringLiteral("x")},
                                            {QStringLiteral("http://site.example/b"), QStringLiteral("x")}});
    // 8 engines but only 5 threads, so three engines wait for a free thread; the timeout is 30.
    ASSERT_TRUE(page.StartSubmit(settingsWith(5, 30), p));
    engines.OnAllDone = [&page, &allDone](TEnginesClass *) {
        ++allDone;
        page.RunFinished();
    };
    // Let the five threads send their first requests, then cancel.
    QElapsedTimer waited;
    waited.start();
    // Polls the event loop every 20 ms, for at most 30 s, until each of the five running engines
    // reports a connection on its first URL.
    while (view.progress.filter(QStringLiteral("[0] - Verbindung hergestellt, warte auf Antwort...")).size() < 5
           && waited.elapsed() < 30000) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    // The checks below follow without any waiting, so CancelSubmit ends the run before it returns.
    page.CancelSubmit();
    page.CancelSubmit(); // a second cancel does nothing

    // Still 1 after the second cancel, which confirms that it did nothing.
    EXPECT_EQ(allDone, 1);
    EXPECT_TRUE(page.RunDone);
    ASSERT_EQ(view.results.resultLineCount(), 5);
    for (int line = 0; line < 5; ++line) {
        // Maps each result line's engine name back to its entry through IndexOfAuto.
        const TEngineEntry *e = engines.AutoEntry(engines.IndexOfAuto(view.results.resultLineEngine(line)));
        ASSERT_TRUE(e);
        // Each started engine has a 404 report for its first URL and a 600 report for its second,
        // which the summary shows as "1xKeine Eintragung, 1xNot Found".
        EXPECT_EQ(e->Reports.at(0).Code, 404);
        EXPECT_EQ(e->Reports.at(1).Code, 600);
        EXPECT_EQ(view.results.resultLineStatus(line), QStringLiteral("1xKeine Eintragung, 1xNot Found"));
    }
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(engines.AutoEntry(i)->Reports.at(0).Code, 0) << "never started";
    }
    EXPECT_TRUE(view.progress.contains(QStringLiteral("Eintragung wird abgebrochen...")));
    EXPECT_EQ(view.progress.last(), QStringLiteral("Eintragung abgebrochen!"));
    // The cancel button is turned off once and never turned back on.
    EXPECT_EQ(view.cancelEnabled, QList<bool>{false});

    // The pool is kept and serves the next run.
    const auto *firstThread = engines.Threads.front().get();
    fillEngines(engines, {{QStringLiteral("Quick"), base() + QStringLiteral("/status/200")}});
    // Cleared so the second run does not call the counting lambda, which refers to this test's
    // allDone.
    engines.OnAllDone = nullptr;
    ASSERT_TRUE(page.StartSubmit(settingsWith(5), p));
    waitForRun(page);
    EXPECT_EQ(engines.Threads.front().get(), firstThread);
    ASSERT_EQ(view.results.resultLineCount(), 1);
    EXPECT_EQ(view.results.resultLineStatus(0), QStringLiteral("OK"));
}

TEST_F(SubmissionRunTest, TheAccountPasswordIsSentButNeverKeptForReports)
{
    TEnginesClass engines;
    // The "<POST>" prefix makes the second engine post the query part as its body; the echo path
    // answers with PATH and BODY lines.
    fillEngines(engines, {{QStringLiteral("Get"), base() + QStringLiteral("/echo?u=<USERNAME>&p=<PASSWORD>")},
                          {QStringLiteral("Post"), QStringLiteral("<POST>") + base()
                                                       + QStringLiteral("/echo?u=<USERNAME>&p=<PASSWORD>&r=<RANDOMNUMBER=3>")}});
    RecordingView view;
    TAutoSubmitPage page(engines, view);
    TProjectSettings p = projectWith({{QStringLiteral("http://site.example/"), QStringLiteral("x")}});
    setFieldText(p.UserName, QStringLiteral("anna"));
    // The space and slash show the encoding: the sent password reads "ge+heim%2F1".
    setFieldText(p.Password, QStringLiteral("ge heim/1"));
    ASSERT_TRUE(page.StartSubmit(settingsWith(5), p));
    waitForRun(page);

    const TSubmitReport &get = engines.AutoEntry(0)->Reports.first();
    EXPECT_TRUE(get.Answer.contains(QStringLiteral("PATH: /echo?u=anna&p=ge+heim%2F1\n"))) << get.Answer.toStdString();
    // The report's request keeps the user name but shows the password as eight asterisks.
    EXPECT_TRUE(get.Request.endsWith(QStringLiteral("/echo?u=anna&p=********"))) << get.Request.toStdString();

    const TSubmitReport &post = engines.AutoEntry(1)->Reports.first();
    EXPECT_TRUE(post.Answer.contains(QRegularExpression(QStringLiteral("BODY: u=anna&p=ge\\+heim%2F1&r=\\d+\n"))))
        << post.Answer.toStdString();
    // In the posted request the password is masked the same way, and no part of it remains.
    EXPECT_TRUE(post.Request.contains(QStringLiteral("p=********&r="))) << post.Request.toStdString();
    EXPECT_FALSE(post.Request.contains(QStringLiteral("heim")));
}

TEST_F(SubmissionRunTest, ChecksBeforeTheRun)
{
    TEnginesClass engines;
    // All three engines start unselected, and B and C have no chosen category.
    fillEngines(engines, {{QStringLiteral("A"), base() + QStringLiteral("/status/200"), {}, 0, false},
                          {QStringLiteral("B"), base() + QStringLiteral("/status/200"), {QStringLiteral("x [1]")}, -1,
                           false},
                          {QStringLiteral("C"), base() + QStringLiteral("/status/200"), {QStringLiteral("y [2]")}, -1,
                           false}});
    RecordingView view;
    TAutoSubmitPage page(engines, view);
    const TProjectSettings p = projectWith({{QStringLiteral("http://site.example/"), QStringLiteral("x")}});

    // Nothing selected: the error box, no run.
    EXPECT_FALSE(page.StartSubmit(settingsWith(5), p));
    // With nothing selected, StartSubmit shows one error box, returns false and never calls
    // setRunning.
    ASSERT_EQ(TestSupport::msgBoxes().shown.size(), 1);
    EXPECT_EQ(TestSupport::msgBoxes().shown.first().text, TAutoSubmitPage::nothingSelectedText());
    EXPECT_TRUE(view.running.isEmpty());

    // Selected engines without a category: only the first is asked about.
    engines.AutoEntry(0)->Selected = true;
    engines.AutoEntry(1)->Selected = true;
    engines.AutoEntry(2)->Selected = true;
    TestSupport::resetMsgBoxes();
    // Queues a No answer; only B, the first engine without a category, is asked about, after the
    // view shows all engines and focuses B.
    TestSupport::msgBoxes().answers = {mrNo};
    EXPECT_FALSE(page.StartSubmit(settingsWith(5), p));
    ASSERT_EQ(TestSupport::msgBoxes().shown.size(), 1);
    EXPECT_EQ(TestSupport::msgBoxes().shown.first().text, TAutoSubmitPage::noCategoryText(QStringLiteral("B")));
    EXPECT_EQ(TestSupport::msgBoxes().shown.first().buttons, int(mbYesNo));
    EXPECT_EQ(view.focused, QStringLiteral("B"));
    EXPECT_EQ(view.allEnginesShown, 1);

    // Yes: the run goes on without the engines that have no category.
    TestSupport::resetMsgBoxes();
    // With Yes both B and C are left out, and still only one box is shown.
    TestSupport::msgBoxes().answers = {mrYes};
    ASSERT_TRUE(page.StartSubmit(settingsWith(5), p));
    waitForRun(page);
    EXPECT_EQ(TestSupport::msgBoxes().shown.size(), 1);
    ASSERT_EQ(view.results.resultLineCount(), 1);
    EXPECT_EQ(view.results.resultLineEngine(0), QStringLiteral("A"));

    // Unattended: no questions, the window stays disabled.
    TestSupport::resetMsgBoxes();
    // StartRunUnattended shows no box at all and leaves the window disabled after the run.
    page.Unattended = true;
    ASSERT_TRUE(page.StartRunUnattended(settingsWith(5), p));
    waitForRun(page);
    EXPECT_TRUE(TestSupport::msgBoxes().shown.isEmpty());
    EXPECT_FALSE(view.windowEnabled);
    EXPECT_TRUE(page.RunDone);
    EXPECT_EQ(view.results.resultLineCount(), 1);
}

TEST_F(SubmissionRunTest, ANewRunMayStartWhenTheLastOneEnds)
{
    TEnginesClass engines;
    fillEngines(engines, {{QStringLiteral("A"), base() + QStringLiteral("/status/200")}});
    RecordingView view;
    TAutoSubmitPage page(engines, view);
    const TProjectSettings p = projectWith({{QStringLiteral("http://site.example/"), QStringLiteral("x")}});
    int runs = 0;
    QEventLoop loop;
    // Counts finished runs; the first one starts the next run from inside this callback with 6
    // threads, and the second one ends the wait.
    page.OnRunFinished = [&] {
        ++runs;
        // The scheduler's next entry: started from inside the finished run,
        // with another pool size.
        if (runs == 1)
            page.StartSubmit(settingsWith(6), p);
        else
            loop.quit();
    };
    ASSERT_TRUE(page.StartSubmit(settingsWith(5), p));
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] { qFatal("the second run never finished"); });
    guard.start(60000);
    loop.exec();
    EXPECT_EQ(runs, 2);
    // The pool grew from 5 to 6 threads for the second run.
    EXPECT_EQ(engines.Threads.size(), 6u);
    EXPECT_EQ(view.results.resultLineStatus(0), QStringLiteral("OK"));
}

TEST_F(SubmissionRunTest, CancelFromInsideAProgressText)
{
    TEnginesClass engines;
    fillEngines(engines, {{QStringLiteral("A"), base() + QStringLiteral("/hang?u=<URL>")},
                          {QStringLiteral("B"), base() + QStringLiteral("/hang?u=<URL>")}});
    RecordingView view;
    TAutoSubmitPage page(engines, view);
    ASSERT_TRUE(page.StartSubmit(settingsWith(5, 30),
                                 projectWith({{QStringLiteral("http://site.example/"), QStringLiteral("x")}})));
    // The worker that sent this text waits for it while the cancel waits for that worker.
    engines.OnProgress = [&](const QString &text) {
        view.progress << text;
        if (text.endsWith(QLatin1String(" - Verbindung hergestellt, warte auf Antwort...")))
            page.CancelSubmit();
    };
    waitForRun(page);
    // Both engines still get a result line after a cancel sent from inside a worker's progress
    // text.
    EXPECT_TRUE(engines.Cancelled);
    EXPECT_EQ(view.results.resultLineCount(), 2);
    EXPECT_EQ(view.progress.last(), QStringLiteral("Eintragung abgebrochen!"));
}
