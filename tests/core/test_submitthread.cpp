/*
 * Runs the search-engine submission thread against a local HTTP test server and a proxy that
 * demands Basic authentication, then checks each step's code, status text, answer, reason and
 * progress texts. Every job goes through submitOn. It fills an engine entry with one report per
 * request, points a job at that entry, starts the thread with Resume and spins a QEventLoop until
 * OnDone quits it. Results are read back from the entry's reports after the loop, and each
 * callback is checked to run on the main thread. Both servers are started once for the whole
 * suite.
 */
#include "HttpTestServer.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include "common/Cp1252.h"
#include "engines/EngineEntry.h"
#include "engines/PostFormDataStream.h"
#include "engines/RequestBuilder.h"
#include "engines/SearchEngineSubmitThreadUnit.h"
#include "engines/SubmissionRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The "<1>" in the query makes the referer contain characters that may be percent-encoded on the
// way, which is why the referer check further down accepts both spellings; OwnAnswerPage is
// compared with this same URL.
const QString kPageUrl = QStringLiteral("http://engine.example/add?x=<1>");

// Joins the steps of one request; text after a separator that starts with "<POST>" is sent as a
// form post, and a request ending in a separator leaves an empty last step.
QByteArray sep()
{
    return QByteArray(kStepSeparator);
}

// callbacksOnMainThread starts true and is and-ed with the check made in every callback, so a
// single callback on another thread keeps it false. code stays -1 and doneCalls 0 if OnDone never
// runs, and doneCalls above 1 shows a second OnDone.
struct Outcome
{
    QList<TSubmitReport> reports;
    QStringList progress;
    int code = -1;
    int doneCalls = 0;
    bool callbacksOnMainThread = true;
    qint64 elapsedMs = 0;
};

// The timeout is in seconds, judging by the trickle test, which expects at least 1000 ms times
// kStepTimeFactor for a timeout of 1. UserAgent and Threads are fixed here; tests that need
// another agent overwrite the field afterwards.
TInternetSettings settingsWith(int timeout)
{
    TInternetSettings s;
    s.Timeout = timeout;
    s.UserAgent = 1;
    s.Threads = 5;
    return s;
}

// Hands one job to thread and waits, in the event loop, for its OnDone.
Outcome submitOn(TSearchEngineSubmitThread &thread, const QList<QByteArray> &requests, const TInternetSettings &s,
                 const std::function<void(TSearchEngineSubmitThread &, const QString &)> &onStatus = {})
{
    // entry and job live on this stack frame and the thread writes into them through job.Entry, so
    // this function must not return before OnDone; the event loop below makes sure of that.
    TEngineEntry entry;
    entry.Name = QStringLiteral("TestEngine");
    entry.PageUrl = kPageUrl;
    // One report per request, in request order, so report i always belongs to request i; Request
    // holds the bytes decoded from CP1252.
    for (const QByteArray &r : requests) {
        TSubmitReport report;
        report.Url = QStringLiteral("http://site.example/");
        report.Request = Cp1252::toUnicode(r);
        entry.Reports.append(report);
    }
    TJob job;
    job.EngineName = entry.Name;
    job.Entry = &entry;
    job.Requests = requests;
    job.Referer = entry.PageUrl;
    job.Settings = s;

    Outcome out;
    QEventLoop loop;
    QThread *mainThread = QCoreApplication::instance()->thread();
    // Both callbacks capture out and loop by reference, which is why they are set back to nullptr
    // before returning: a later job on the same thread must not reach this dead frame.
    thread.OnStatus = [&](TSearchEngineSubmitThread *t, const QString &text) {
        out.callbacksOnMainThread &= QThread::currentThread() == mainThread;
        out.progress << text;
        if (onStatus)
            onStatus(*t, text);
    };
    thread.OnDone = [&](TSearchEngineSubmitThread *t, int code) {
        out.callbacksOnMainThread &= QThread::currentThread() == mainThread;
        out.code = code;
        ++out.doneCalls;
        // Suspending from inside OnDone puts the thread back to waiting, so the same thread object
        // can take the next submitOn, as the cookie and incomplete-request tests do.
        t->Suspend();
        loop.quit();
    };
    thread.Settings = s;
    thread.Requests = requests;
    thread.Referer = entry.PageUrl;
    thread.Job = &job;
    // Cancelled and Idle are reset because a previous job on the same thread may have left them
    // changed.
    thread.Cancelled = false;
    thread.Idle = true;
    QElapsedTimer timer;
    timer.start();
    // A single-shot guard of 120 s aborts the run with qFatal if OnDone never comes, instead of
    // hanging the suite; it dies with this frame, so it cannot fire after a normal return.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { qFatal("the submission thread never reported back"); });
    guard.start(120000);
    // Resume comes only after every field is set, since the thread reads them once it starts;
    // loop.exec returns when OnDone calls quit.
    thread.Resume();
    loop.exec();
    // Measured from just before Resume to OnDone, so it covers the whole job.
    out.elapsedMs = timer.elapsed();
    out.reports = entry.Reports;
    thread.OnStatus = nullptr;
    thread.OnDone = nullptr;
    return out;
}

// A fresh thread per call, destroyed when this function returns.
Outcome submit(const QList<QByteArray> &requests, const TInternetSettings &s,
               const std::function<void(TSearchEngineSubmitThread &, const QString &)> &onStatus = {})
{
    TSearchEngineSubmitThread thread;
    return submitOn(thread, requests, s, onStatus);
}

// Binds a free port on localhost, keeps its number and closes the socket, leaving a port where
// nobody listens; the refused case and the silent proxy both rely on it.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

class SubmitThreadTest : public ::testing::Test
{
protected:
    // The proxy is started with the credentials that the proxy test's first case sends.
    static void SetUpTestSuite()
    {
        server = new HttpTestServer;
        proxy = new HttpTestServer({QStringLiteral("--proxy-auth"), QStringLiteral("proxyuser:geheim")});
    }
    static void TearDownTestSuite()
    {
        delete proxy;
        delete server;
        proxy = server = nullptr;
    }
    void SetUp() override
    {
        // Fails every test at once if either server did not start.
        ASSERT_TRUE(server->ok());
        ASSERT_TRUE(proxy->ok());
    }
    // Requests are byte arrays, so the server's URL is handed over as Latin-1.
    static QByteArray url(const QString &path) { return server->url(path).toLatin1(); }

    static HttpTestServer *server;
    static HttpTestServer *proxy;
};

HttpTestServer *SubmitThreadTest::server = nullptr;
HttpTestServer *SubmitThreadTest::proxy = nullptr;

} // namespace

// StatusTextOf returns an empty text for codes it has no entry for, such as 207 and 600.
TEST(SubmitThreadTables, StatusTextsAndUserAgents)
{
    EXPECT_EQ(TSearchEngineSubmitThread::StatusTextOf(200), QStringLiteral("OK"));
    EXPECT_EQ(TSearchEngineSubmitThread::StatusTextOf(302), QStringLiteral("Moved Temporarily"));
    EXPECT_EQ(TSearchEngineSubmitThread::StatusTextOf(406), QStringLiteral("None Acceptable"));
    EXPECT_EQ(TSearchEngineSubmitThread::StatusTextOf(412), QStringLiteral("Unless True"));
    EXPECT_TRUE(TSearchEngineSubmitThread::StatusTextOf(207).isEmpty());
    EXPECT_TRUE(TSearchEngineSubmitThread::StatusTextOf(600).isEmpty());
    EXPECT_EQ(TSearchEngineSubmitThread::UserAgentOf(2), QByteArray("Mozilla/4.6 [de]C-DT  (Win95; I)"));
}

// One request with one step; the expected code is checked both in the report and in the value
// passed to OnDone.
struct StepCase
{
    const char *name;
    QString path; // empty: a port where nobody listens
    int timeout;
    int code;
    QString statusText;
    QString answerHas; // empty: the program's own page for the code
    QString reason;    // what the user is told beside the status
};

class SubmitThreadSteps : public SubmitThreadTest, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(SubmitThreadSteps, EndsWithCodeStatusAndAnswer)
{
    const StepCase &c = GetParam();
    // An empty path makes the request go to a port where nobody listens.
    const QByteArray request = c.path.isEmpty()
                                   ? QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()).toLatin1()
                                   : url(c.path);
    const Outcome out = submit({request}, settingsWith(c.timeout));
    ASSERT_EQ(out.doneCalls, 1);
    ASSERT_EQ(out.reports.size(), 1);
    const TSubmitReport &r = out.reports.first();
    EXPECT_EQ(r.Code, c.code);
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(r.StatusText, c.statusText);
    EXPECT_EQ(r.Reason, c.reason);
    // With no answerHas, the answer must be exactly the program's own page for that code and
    // kPageUrl.
    if (c.answerHas.isEmpty())
        EXPECT_EQ(r.Answer, TSearchEngineSubmitThread::OwnAnswerPage(c.code, kPageUrl));
    else
        EXPECT_TRUE(r.Answer.contains(c.answerHas)) << r.Answer.left(200).toStdString();
    EXPECT_TRUE(out.callbacksOnMainThread);
    EXPECT_EQ(out.progress.first(), QStringLiteral("TestEngine [0] - wird kontaktiert..."));
    // A failed step ends its progress with the connection error text; every other outcome includes
    // the text saying the transfer ended.
    if (c.code == 404)
        EXPECT_EQ(out.progress.last(), QStringLiteral("TestEngine [0] - Fehler beim Herstellen der Verbindung!"));
    else
        EXPECT_TRUE(out.progress.contains(QStringLiteral("TestEngine [0] - Dokumentübertragung beendet.")));
}

// Every failure (5xx, 4xx, dropped connection, time-out, refused, endless redirects) comes out as
// code 404 "Not Found" and differs only in Reason. A 302 with no target is kept as 302, and a 299
// keeps the server's own reason phrase. The time-out case uses a 1-second timeout to stay short.
INSTANTIATE_TEST_SUITE_P(
    Answers, SubmitThreadSteps,
    ::testing::Values(StepCase{"ok", QStringLiteral("/status/200"), 5, 200, QStringLiteral("OK"), QStringLiteral("status 200"), QString()},
                      StepCase{"emptyBody", QStringLiteral("/empty"), 5, 200, QStringLiteral("OK"), QString(), QString()},
                      StepCase{"redirectChain", QStringLiteral("/redirect/3"), 5, 200, QStringLiteral("OK"),
                               QStringLiteral("final"), QString()},
                      StepCase{"redirectWithoutTarget", QStringLiteral("/status/302"), 5, 302,
                               QStringLiteral("Moved Temporarily"), QStringLiteral("status 302"), QString()},
                      StepCase{"reasonPhrase", QStringLiteral("/status/299?reason=Fast%20OK"), 5, 299,
                               QStringLiteral("Fast OK"), QStringLiteral("status 299"), QString()},
                      StepCase{"serverError", QStringLiteral("/status/500"), 5, 404, QStringLiteral("Not Found"), QString(),
                               QStringLiteral("HTTP 500")},
                      StepCase{"clientError", QStringLiteral("/status/403"), 5, 404, QStringLiteral("Not Found"), QString(),
                               QStringLiteral("HTTP 403")},
                      StepCase{"droppedConnection", QStringLiteral("/drop"), 5, 404, QStringLiteral("Not Found"), QString(),
                               QStringLiteral("Verbindung abgebrochen")},
                      StepCase{"noAnswerTimesOut", QStringLiteral("/hang"), 1, 404, QStringLiteral("Not Found"), QString(),
                               QStringLiteral("Zeitüberschreitung")},
                      StepCase{"refused", QString(), 5, 404, QStringLiteral("Not Found"), QString(),
                               QStringLiteral("Verbindung abgelehnt")},
                      StepCase{"endlessRedirects", QStringLiteral("/loop"), 5, 404, QStringLiteral("Not Found"), QString(),
                               QStringLiteral("Zu viele Weiterleitungen")}),
    [](const ::testing::TestParamInfo<StepCase> &info) { return std::string(info.param.name); });

// /redirect/2 leads to /redirect/1 and then /redirect/0, and each hop gets one progress text with
// the full target URL.
TEST_F(SubmitThreadTest, EveryRedirectHasItsProgressText)
{
    const Outcome out = submit({url(QStringLiteral("/redirect/2"))}, settingsWith(5));
    const QStringList redirects = out.progress.filter(QStringLiteral(" - Weiterleitung an: "));
    ASSERT_EQ(redirects.size(), 2);
    EXPECT_EQ(redirects.at(0), QStringLiteral("TestEngine [0] - Weiterleitung an: ") + server->url(QStringLiteral("/redirect/1")));
    EXPECT_EQ(redirects.at(1), QStringLiteral("TestEngine [0] - Weiterleitung an: ") + server->url(QStringLiteral("/redirect/0")));
}

// The GET of /form gets a session cookie that must come back on the POST to /echo in the same
// request, so the cookie jar is kept across the steps of one request.
TEST_F(SubmitThreadTest, FormPageThenPostSharesTheSessionAndSendsTheFormBody)
{
    // The query mixes a plus, a percent escape, an empty value, a repeated key and a URL, to
    // exercise every rule of the form encoding.
    const QByteArray query = "name=Foo+Bar&x=%41&empty=&a=1&a=2&url=http://site.example/";
    const QByteArray request = url(QStringLiteral("/form")) + sep() + "<POST>" + url(QStringLiteral("/echo")) + "?" + query;
    TSearchEngineSubmitThread thread;
    const Outcome out = submitOn(thread, {request}, settingsWith(5));
    ASSERT_EQ(out.reports.size(), 1);
    const QString answer = out.reports.first().Answer;
    EXPECT_EQ(out.reports.first().Code, 200);
    EXPECT_TRUE(answer.contains(QStringLiteral("METHOD: POST"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("CTYPE: application/x-www-form-urlencoded")));
    EXPECT_TRUE(answer.contains(QRegularExpression(QStringLiteral("COOKIE: session=[0-9a-f]{16}\n"))));

    // The body is compared with what TIdPostFormDataStream builds for the same query and with a
    // literal. The literal shows that empty drops out, a=2 replaces a=1, %41 becomes A, and the
    // URL's colon and slashes are percent-encoded.
    TFormPostClient client;
    TIdPostFormDataStream form(&client);
    form.AddQuery(query);
    EXPECT_TRUE(answer.contains(QStringLiteral("BODY: ") + QString::fromLatin1(form.Body()) + QLatin1Char('\n')));
    EXPECT_TRUE(answer.contains(QStringLiteral("BODY: name=Foo+Bar&x=A&a=2&url=http%3A%2F%2Fsite.example%2F\n")));

    // The next job on the same thread starts with an empty jar.
    const Outcome next = submitOn(thread, {url(QStringLiteral("/echo"))}, settingsWith(5));
    // "-" is what /echo prints when no cookie arrived.
    EXPECT_TRUE(next.reports.first().Answer.contains(QStringLiteral("COOKIE: -")));
}

// /reset clears the server's counters, so a count of 0 for /inflight shows that the POST after the
// failed GET never reached the server.
TEST_F(SubmitThreadTest, AFailedFirstStepKeepsThePostFromBeingSent)
{
    server->get(QStringLiteral("/reset"));
    const QByteArray request = url(QStringLiteral("/status/500")) + sep() + "<POST>" + url(QStringLiteral("/inflight")) + "?delay=0";
    const Outcome out = submit({request}, settingsWith(5));
    EXPECT_EQ(out.reports.first().Code, 404);
    EXPECT_EQ(server->stat(QStringLiteral("count")), 0);
}

// The answer comes from the request that follows the /see-other answer, and that request must be a
// GET.
TEST_F(SubmitThreadTest, SeeOtherTurnsThePostIntoAGet)
{
    const Outcome out = submit({"<POST>" + url(QStringLiteral("/see-other")) + "?a=1"}, settingsWith(5));
    EXPECT_EQ(out.reports.first().Code, 200);
    EXPECT_TRUE(out.reports.first().Answer.contains(QStringLiteral("METHOD: GET")));
}

TEST_F(SubmitThreadTest, IncompleteRequests)
{
    // Steps before a trailing separator run and replace "Incomplete".
    Outcome out = submit({url(QStringLiteral("/status/200")) + sep(), sep(), QByteArray()}, settingsWith(5));
    // One report per request, with the same three-report layout for all three.
    ASSERT_EQ(out.reports.size(), 3);
    EXPECT_EQ(out.reports.at(0).Code, 200);
    EXPECT_EQ(out.reports.at(0).StatusText, QStringLiteral("OK"));
    for (int i : {1, 2}) {
        EXPECT_EQ(out.reports.at(i).Code, 0);
        EXPECT_EQ(out.reports.at(i).StatusText, QStringLiteral("Incomplete"));
        EXPECT_EQ(out.reports.at(i).Answer, TSearchEngineSubmitThread::OwnAnswerPage(0, kPageUrl));
    }
    EXPECT_EQ(out.code, 200); // the last step that ran

    // A job without a step that runs reports 0, whatever the thread did before.
    TSearchEngineSubmitThread thread;
    // A first job on this thread ends with 404. The next job, made only of a separator, must still
    // report 0, so the code is not carried over between jobs.
    submitOn(thread, {url(QStringLiteral("/status/500"))}, settingsWith(5));
    out = submitOn(thread, {sep()}, settingsWith(5));
    EXPECT_EQ(out.code, 0);
}

// Settings 1 and 3 are both expected to send the same agent string; setting 0 sends the program's
// own name and version.
TEST_F(SubmitThreadTest, UserAgentAndRefererReachTheServer)
{
    const struct
    {
        int setting;
        const char *agent;
    } cases[] = {
        {0, "Velmara 1.70"},
        {1, "Mozilla/4.0 (compatible; MSIE 5.0; Win32)"},
        {2, "Mozilla/4.6 [de]C-DT  (Win95; I)"},
        {3, "Mozilla/4.0 (compatible; MSIE 5.0; Win32)"},
    };
    for (const auto &c : cases) {
        TInternetSettings s = settingsWith(5);
        s.UserAgent = c.setting;
        const Outcome out = submit({url(QStringLiteral("/echo"))}, s);
        const QString answer = out.reports.first().Answer;
        EXPECT_TRUE(answer.contains(QStringLiteral("UA: ") + QLatin1String(c.agent) + QLatin1Char('\n'))) << c.setting;
        // Either the percent-encoded or the raw form of kPageUrl is accepted as referer.
        EXPECT_TRUE(answer.contains(QStringLiteral("REFERER: http://engine.example/add?x=%3C1%3E\n"))
                    || answer.contains(QStringLiteral("REFERER: http://engine.example/add?x=<1>\n")))
            << answer.toStdString();
        // "AUTH: -" means the target got no Authorization header.
        EXPECT_TRUE(answer.contains(QStringLiteral("AUTH: -\n")));
    }
}

// Only the right password gets through. A wrong or empty one makes the proxy answer 407, which
// becomes a 404 with Reason "HTTP 407". On success, VIA shows the request went through the proxy,
// and the two "-" values show that the target got neither Proxy-Authorization nor Authorization.
TEST_F(SubmitThreadTest, ProxyGetsBasicAuthenticationAndTheTargetNever)
{
    const struct
    {
        const char *user;
        const char *password;
        int code;
    } cases[] = {
        {"proxyuser", "geheim", 200},
        {"proxyuser", "falsch", 404},
        {"", "", 404}, // the proxy asks (407): a failure
    };
    for (const auto &c : cases) {
        TInternetSettings s = settingsWith(5);
        s.UserProxy = true;
        s.ProxyServer = QStringLiteral("127.0.0.1");
        s.ProxyPort = proxy->port();
        s.ProxyUserName = QString::fromLatin1(c.user);
        s.ProxyPassword = QString::fromLatin1(c.password);
        const Outcome out = submit({url(QStringLiteral("/echo"))}, s);
        const TSubmitReport &r = out.reports.first();
        EXPECT_EQ(r.Code, c.code) << c.password;
        if (c.code == 200) {
            EXPECT_TRUE(r.Answer.contains(QStringLiteral("VIA: 1.1 velmara-test-proxy")));
            EXPECT_TRUE(r.Answer.contains(QStringLiteral("PROXYAUTH: -")));
            EXPECT_TRUE(r.Answer.contains(QStringLiteral("AUTH: -")));
        } else {
            EXPECT_EQ(r.Reason, QStringLiteral("HTTP 407")) << c.password;
        }
    }

    // A proxy that does not answer is named as the reason, not the engine.
    TInternetSettings s = settingsWith(5);
    s.UserProxy = true;
    s.ProxyServer = QStringLiteral("127.0.0.1");
    // The proxy points at a closed port, so the Reason must name the proxy's host and port.
    const int port = closedPort();
    s.ProxyPort = port;
    const Outcome out = submit({url(QStringLiteral("/echo"))}, s);
    EXPECT_EQ(out.reports.first().Code, 404);
    EXPECT_EQ(out.reports.first().Reason, QStringLiteral("Proxy antwortet nicht (127.0.0.1:%1)").arg(port));
}

// Of three requests, the first hangs and is cancelled; it ends as 404 with an answer. The other
// two never run and stay at 600 with an empty status and answer.
TEST_F(SubmitThreadTest, CancelEndsTheRunningRequestAndLeavesTheRestAt600)
{
    const QList<QByteArray> requests = {url(QStringLiteral("/hang")), url(QStringLiteral("/status/200")),
                                        url(QStringLiteral("/status/200"))};
    bool cancelled = false;
    const Outcome out = submit(requests, settingsWith(30), [&](TSearchEngineSubmitThread &t, const QString &text) {
        // The flag makes only the first "contact" text start the cancel timer, which fires 300 ms
        // later.
        if (!cancelled && text.endsWith(QLatin1String(" - wird kontaktiert..."))) {
            cancelled = true;
            // Give the request time to reach the server before cutting it off.
            QTimer::singleShot(300, [&t] { t.Cancel(); });
        }
    });
    ASSERT_TRUE(cancelled);
    ASSERT_EQ(out.doneCalls, 1);
    EXPECT_EQ(out.reports.at(0).Code, 404);
    EXPECT_EQ(out.reports.at(0).StatusText, QStringLiteral("Not Found"));
    EXPECT_FALSE(out.reports.at(0).Answer.isEmpty());
    for (int i : {1, 2}) {
        EXPECT_EQ(out.reports.at(i).Code, 600);
        EXPECT_TRUE(out.reports.at(i).StatusText.isEmpty());
        EXPECT_TRUE(out.reports.at(i).Answer.isEmpty());
    }
    // The request was cut off, not left to its 30-second time-out.
    EXPECT_LT(out.elapsedMs, 15000);
}

TEST_F(SubmitThreadTest, HostileServersNeitherHangNorFillMemory)
{
    // 1 GiB: the first 4 MiB are kept and marked, the rest is never read.
    Outcome out = submit({url(QStringLiteral("/huge"))}, settingsWith(5));
    const TSubmitReport &huge = out.reports.first();
    EXPECT_EQ(huge.Code, 200);
    // The answer is cut to exactly kAnswerLimit characters, with the truncation note appended
    // after them.
    EXPECT_EQ(huge.Answer.size(),
              TSearchEngineSubmitThread::kAnswerLimit + TSearchEngineSubmitThread::truncationNote().size());
    EXPECT_TRUE(huge.Answer.endsWith(TSearchEngineSubmitThread::truncationNote()));

    // A byte every 0.4 s never trips the 1-second read time-out; the step's
    // total limit ends it.
    out = submit({url(QStringLiteral("/trickle?interval=0.4"))}, settingsWith(1));
    // The slow stream is a failure like any other, so the code is 404.
    EXPECT_EQ(out.reports.first().Code, 404);
    // The 200 ms slack allows for timer granularity below the step limit of kStepTimeFactor times
    // the 1-second timeout.
    EXPECT_GE(out.elapsedMs, 1000 * TSearchEngineSubmitThread::kStepTimeFactor - 200);
}

// The thread is destroyed while its /hang request is pending under a 30-second timeout. Finishing
// well under 15 s shows that the destructor cuts the request off. No callbacks are set, so nothing
// calls back into this test.
TEST_F(SubmitThreadTest, DestroyingAWorkingThreadCutsItOff)
{
    TEngineEntry entry;
    entry.Reports.append(TSubmitReport());
    TJob job;
    job.Entry = &entry;
    QElapsedTimer timer;
    timer.start();
    {
        TSearchEngineSubmitThread thread;
        thread.Settings = settingsWith(30);
        thread.Requests = {url(QStringLiteral("/hang"))};
        thread.Job = &job;
        thread.Resume();
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_LT(timer.elapsed(), 15000);
}
