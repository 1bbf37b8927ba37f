/*
 * Sends an engine's prepared requests over HTTP on a worker thread and writes each URL's answer
 * into the engine's reports. The worker waits until Resume is called, then runs processJob, which
 * either hands the job to its own Work function or splits each request text into steps and runs
 * them through runStep. runStep follows redirects itself and calls perform, which drives one curl
 * multi transfer with its own idle and total time limits. The curl callbacks update the Transfer
 * that m_transfer points to while perform runs, and send progress texts to the main thread through
 * callOnMain, which blocks the worker until the main thread has run the call. The Sync block is
 * shared by pointer so that calls still queued for the main thread can check whether the thread
 * object is gone.
 */
#include "engines/SearchEngineSubmitThreadUnit.h"

#include "common/Cp1252.h"
#include "common/CurlSetup.h"
#include "common/OptionsRules.h"
#include "common/TypeDef.h"
#include "engines/EngineEntry.h"
#include "engines/PostFormDataStream.h"
#include "engines/RequestBuilder.h"
#include "engines/SubmissionRun.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include <curl/curl.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <deque>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Minimum gap between two byte-count progress texts, so a long transfer posts at most about four
// of them a second.
constexpr auto kBytesTextInterval = 250ms;

// The handles are stored as void pointers in the class; these two helpers cast them back to curl's
// types.
CURL *easyOf(void *p)
{
    return static_cast<CURL *>(p);
}

CURLM *multiOf(void *p)
{
    return static_cast<CURLM *>(p);
}

// Engine URLs may carry blanks or 8-bit bytes that a browser would send
// percent-encoded; curl refuses them as they are.
QByteArray urlForCurl(const QByteArray &url)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(url.size());
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        // Every byte at or below 0x20 and at or above 0x7F becomes %XX with upper-case hex. For
        // example, a blank gives "%20" and byte 0xE4 gives "%E4". A '%' already in the URL is
        // kept, so existing escapes are not doubled.
        if (c <= 0x20 || c >= 0x7F) {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        } else {
            out.append(ch);
        }
    }
    return out;
}

// Used so the page URL can go into both the text and the href of an own answer page.
QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Splits a request text at the step separator. *incomplete is set when the
// text after the last separator (or the whole text) is empty: that piece is
// then no step.
QList<QByteArray> splitSteps(const QByteArray &request, bool *incomplete)
{
    QList<QByteArray> steps;
    const QByteArray sep(kStepSeparator);
    qsizetype from = 0;
    for (;;) {
        // Pieces between two adjacent separators are kept as empty steps, which processJob skips.
        // For example, "A´`´`B" gives "A", "" and "B", while "A´`" gives only "A" with *incomplete
        // set. An empty request gives no steps and sets *incomplete.
        const qsizetype at = request.indexOf(sep, from);
        if (at < 0)
            break;
        steps.append(request.mid(from, at - from));
        from = at + sep.size();
    }
    const QByteArray last = request.mid(from);
    *incomplete = last.isEmpty();
    if (!last.isEmpty())
        steps.append(last);
    return steps;
}

// The calls the workers wait for, run in order by the main thread's event
// loop. The queue is ours rather than Qt's so that every hand-over between a
// worker and the main thread goes through one plain mutex.
struct MainQueue
{
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
};

MainQueue &mainQueue()
{
    static MainQueue queue;
    return queue;
}

// Takes one task at a time and runs it with the mutex released, so workers can queue more tasks
// meanwhile. Each run drains the whole queue, so one call may run tasks queued for later calls,
// and those later calls then find the queue empty.
void runMainQueue()
{
    MainQueue &queue = mainQueue();
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.tasks.empty())
                return;
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        task();
    }
}

} // namespace

// Kept in a shared_ptr so that tasks still waiting in the main queue can reach the mutex, the
// condition variable and the dead flag after the thread object has been destroyed.
struct TSearchEngineSubmitThread::Sync
{
    std::mutex mutex;
    std::condition_variable cv;
    // Starts true, so the new worker waits in run until Resume is called.
    bool suspended = true;
    bool dead = false; // main thread only: the thread object is gone
};

// One HTTP exchange: what came back and how it ended.
struct TSearchEngineSubmitThread::Transfer
{
    QByteArray body;
    // Set when the answer reached kAnswerLimit and the rest was refused.
    bool truncated = false;
    // The reason phrase of the last status line seen, used when StatusTextOf knows no text for the
    // code.
    QByteArray reason;
    qint64 received = 0;
    curl_off_t sent = 0;
    // lastActivity moves whenever a callback sees bytes or a header. readTimeout is the allowed
    // idle time. deadline bounds the whole step, including its redirects.
    Clock::time_point lastActivity;
    Clock::time_point lastBytesText;
    Clock::time_point deadline;
    std::chrono::milliseconds readTimeout{90000};
    // began is set by the first status line that is not a 1xx answer. newConnection is set when a
    // socket is opened and cleared once that connection has been announced.
    bool began = false;
    bool newConnection = false;
    bool cancelled = false;
    bool timedOut = false;
    CURLcode result = CURLE_OK;
};

// The thread starts here but stays in its wait until Resume, because suspended starts true.
TSearchEngineSubmitThread::TSearchEngineSubmitThread()
    : m_sync(std::make_shared<Sync>())
{
    CurlSetup::globalInit();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    // The in-memory cookie engine: a form page's session reaches the POST after it.
    curl_easy_setopt(easyOf(m_easy), CURLOPT_COOKIEFILE, "");
    m_thread = std::thread([this] { run(); });
}

TSearchEngineSubmitThread::~TSearchEngineSubmitThread()
{
    // Terminate wakes the worker from its suspend wait, from curl_multi_poll and from a callOnMain
    // wait. The join comes before the handles are freed, so the worker cannot use them afterwards.
    Terminate();
    if (m_thread.joinable())
        m_thread.join();
    curl_multi_cleanup(multiOf(m_multi));
    curl_easy_cleanup(easyOf(m_easy));
    // Set on the main thread, so a task still queued for the main thread then skips its call into
    // this object.
    m_sync->dead = true;
}

void TSearchEngineSubmitThread::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_sync->mutex);
        m_sync->suspended = false;
    }
    m_sync->cv.notify_all();
}

// Only takes effect at the wait at the top of run's loop, that is, after the current job.
void TSearchEngineSubmitThread::Suspend()
{
    std::lock_guard<std::mutex> lock(m_sync->mutex);
    m_sync->suspended = true;
}

bool TSearchEngineSubmitThread::Suspended() const
{
    std::lock_guard<std::mutex> lock(m_sync->mutex);
    return m_sync->suspended;
}

void TSearchEngineSubmitThread::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(m_sync->mutex);
        // Set under the sync mutex so that every condition-variable predicate that reads it sees
        // the change.
        m_terminated = true;
    }
    m_sync->cv.notify_all();
    // Breaks curl_multi_poll in perform, so a transfer in progress stops within one poll.
    curl_multi_wakeup(multiOf(m_multi));
}

void TSearchEngineSubmitThread::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_sync->mutex);
        // Cancelled is only set here, never reset.
        Cancelled = true;
    }
    // Wakes a worker that waits for a progress text to be shown, as well as
    // one inside a request.
    m_sync->cv.notify_all();
    curl_multi_wakeup(multiOf(m_multi));
}

// Returns an empty string for a code not in the table; runStep then falls back to the server's
// reason phrase, then to the bare number.
QString TSearchEngineSubmitThread::StatusTextOf(int code)
{
    static const QHash<int, QString> table = {
        {100, QStringLiteral("Continue")},
        {101, QStringLiteral("Switching Protocols")},
        {200, QStringLiteral("OK")},
        {201, QStringLiteral("Created")},
        {202, QStringLiteral("Accepted")},
        {203, QStringLiteral("Non-Authoritative Information")},
        {204, QStringLiteral("No Content")},
        {205, QStringLiteral("Reset Content")},
        {206, QStringLiteral("Partial Content")},
        {300, QStringLiteral("Multiple Choices")},
        {301, QStringLiteral("Moved Permanently")},
        {302, QStringLiteral("Moved Temporarily")},
        {303, QStringLiteral("See Other")},
        {304, QStringLiteral("Not Modified")},
        {305, QStringLiteral("Use Proxy")},
        {400, QStringLiteral("Bad Request")},
        {401, QStringLiteral("Unauthorized")},
        {402, QStringLiteral("Payment Required")},
        {403, QStringLiteral("Forbidden")},
        {404, QStringLiteral("Not Found")},
        {405, QStringLiteral("Method Not Allowed")},
        {406, QStringLiteral("None Acceptable")},
        {407, QStringLiteral("Proxy Authentication Required")},
        {408, QStringLiteral("Request Timeout")},
        {409, QStringLiteral("Conflict")},
        {410, QStringLiteral("Gone")},
        {411, QStringLiteral("Length Required")},
        {412, QStringLiteral("Unless True")},
        {500, QStringLiteral("Internal Server Error")},
        {501, QStringLiteral("Not Implemented")},
        {502, QStringLiteral("Bad Gateway")},
        {503, QStringLiteral("Service Unavailable")},
        {504, QStringLiteral("Gateway Timeout")},
    };
    return table.value(code);
}

QByteArray TSearchEngineSubmitThread::UserAgentOf(int setting)
{
    // Setting 0 sends the program's own name and version, 2 sends a fixed browser string, and any
    // other value sends the default string.
    switch (setting) {
    case 0:
        return QByteArrayLiteral("Velmara ") + kProgramVersion;
    case 2:
        return QByteArrayLiteral("Mozilla/4.6 [de]C-DT  (Win95; I)");
    default:
        return QByteArrayLiteral("Mozilla/4.0 (compatible; MSIE 5.0; Win32)");
    }
}

// Shown when a URL ended without an answer body. For code 200 the page says the answer could not
// be shown; any other code gives a connection-error page naming the page.
QString TSearchEngineSubmitThread::OwnAnswerPage(int code, const QString &pageUrl)
{
    const QString page = htmlEscaped(pageUrl);
    if (code == 200) {
        return QStringLiteral("<html><body><p>Die Rückgabeseite der Suchmaschinenseite kann nicht angezeigt werden, "
                              "da diese ungültige Zeichen enthielt, die vom %1 nicht gedeutet werden konnten.</p>"
                              "<p><b>Seite:</b> <a href=\"%2\">%2</a><br><b>Rückgabecode:</b> %3 (OK)</p></body></html>")
            .arg(QStringLiteral("Velmara"), page)
            .arg(code);
    }
    return QStringLiteral("<html><body><font size=\"5\"><b>%1 %2</b></font><br><br><p>Fehler während der "
                          "Herstellung der Verbindung zu %3!</p></body></html>")
        .arg(QStringLiteral("Velmara"), QLatin1String(kProgramVersion), page);
}

QString TSearchEngineSubmitThread::truncationNote()
{
    // The limit is shown in whole MiB by integer division.
    return QStringLiteral("\r\n<p><i>Velmara: Die Antwort war l&auml;nger als %1 MiB und wurde hier gek&uuml;rzt.</i></p>")
        .arg(kAnswerLimit / (1024 * 1024));
}

// -- worker -----------------------------------------------------------------

void TSearchEngineSubmitThread::run()
{
    // Each pass waits until resumed or terminated, runs one job, reports LastCode to OnDone on the
    // main thread and then marks itself Idle. The loop never sets suspended itself, so unless
    // Suspend is called, the next pass starts processJob again right after OnDone.
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_sync->mutex);
            m_sync->cv.wait(lock, [this] { return !m_sync->suspended || m_terminated; });
        }
        if (m_terminated)
            break;
        processJob();
        if (m_terminated)
            break;
        if (!Cancelled)
            std::this_thread::sleep_for(1ms);
        if (m_terminated)
            break;
        const int code = LastCode;
        callOnMain([this, code] {
            // A copy: the handler may free this thread (a new run with another pool size).
            const auto done = OnDone;
            if (done)
                done(this, code);
        });
        // Set only after OnDone has run or the wait has ended, because callOnMain blocks until
        // then.
        Idle = true;
        if (m_terminated)
            break;
    }
}

void TSearchEngineSubmitThread::callOnMain(std::function<void()> fn, bool untilCancelled)
{
    // Without an application instance, nothing is queued and fn is never called.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto sync = m_sync;
    auto finished = std::make_shared<bool>(false);
    {
        MainQueue &queue = mainQueue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        // The task holds its own copies of sync and finished, so it can run after the worker has
        // stopped waiting for it. finished is set under the sync mutex so the waiting predicate
        // cannot miss it.
        queue.tasks.push_back([sync, finished, fn = std::move(fn)] {
            if (!sync->dead)
                fn();
            {
                std::lock_guard<std::mutex> lock(sync->mutex);
                *finished = true;
            }
            sync->cv.notify_all();
        });
    }
    // One queued runMainQueue call for each task; because runMainQueue drains the whole queue,
    // some of these calls find nothing to do.
    QMetaObject::invokeMethod(app, &runMainQueue, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(sync->mutex);
    // Terminate and Cancel set m_terminated and Cancelled under this same mutex and then notify,
    // so this wait also ends on either of them.
    sync->cv.wait(lock, [&] { return *finished || m_terminated || (untilCancelled && Cancelled); });
}

void TSearchEngineSubmitThread::status(const QString &suffix)
{
    // m_prefix holds the engine name and, for HTTP steps, the URL index. For example, "Engine [2]"
    // plus " - wird kontaktiert..." gives "Engine [2] - wird kontaktiert...".
    const QString text = m_prefix + suffix;
    // A progress text is not waited for once the job is cancelled: the cancel
    // may come from the handler of this very text.
    callOnMain(
        [this, text] {
            const auto report = OnStatus;
            if (report)
                report(this, text);
        },
        true);
}

void TSearchEngineSubmitThread::configureHandle()
{
    // Run once per job, after the cookie list is cleared. Every callback receives this and reaches
    // the current Transfer through m_transfer.
    CURL *h = easyOf(m_easy);
    CurlSetup::setWebOnly(h);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L); // followed here, with a progress text for each
    // An empty string lets curl offer every content encoding it supports and decode the answer
    // before writeCallback sees it.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TSearchEngineSubmitThread::writeCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TSearchEngineSubmitThread::headerCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TSearchEngineSubmitThread::progressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &TSearchEngineSubmitThread::prereqCallback);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &TSearchEngineSubmitThread::openSocketCallback);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);

    // The step's own clock ends slow answers (see processJob).
    CurlSetup::setTimeouts(h, CurlSetup::timeoutOf(Settings), CurlSetup::SlowTransfer::EndedByCaller);
    CurlSetup::setProxy(h, Settings);
    curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgentOf(Settings.UserAgent).constData());
    const QByteArray referer = urlForCurl(Cp1252::fromUnicode(Referer));
    // An empty referer passes nullptr, so no Referer header is sent.
    curl_easy_setopt(h, CURLOPT_REFERER, referer.isEmpty() ? nullptr : referer.constData());
}

void TSearchEngineSubmitThread::processJob()
{
    // Job may be null; then there is no entry, and results go to the scratch report in the loop
    // below.
    TJob *job = Job;
    TEngineEntry *entry = job ? job->Entry : nullptr;
    const QString engineName = job ? job->EngineName : QString();
    if (entry) {
        for (TSubmitReport &r : entry->Reports) {
            // Every report starts as 600 so that a URL the loop never reaches keeps that code.
            r.Code = 600;
            // Until a URL's request has ended, a cancel is its reason.
            r.Reason = QStringLiteral("Abgebrochen");
        }
    }
    // A job in which no step runs reports 0, not the previous job's code.
    LastCode = 0;
    // A job with its own Work function bypasses the HTTP steps. It gets the cancel flag and a
    // progress callback, and its return value becomes LastCode.
    if (job && job->Work) {
        Idle = false;
        m_prefix = engineName;
        LastCode = job->Work(Cancelled, [this](const QString &text) { status(QStringLiteral(" - ") + text); });
        return;
    }
    // One cookie jar per job.
    curl_easy_setopt(easyOf(m_easy), CURLOPT_COOKIELIST, "ALL");
    configureHandle();

    for (int i = 0; i < Requests.size(); ++i) {
        UrlIndex = i;
        if (Cancelled || m_terminated)
            break;
        Idle = false;
        m_prefix = engineName + QStringLiteral(" [%1]").arg(i);

        TSubmitReport scratch;
        // With no entry, or fewer reports than requests, the scratch report takes the results, and
        // they are then discarded.
        TSubmitReport &report = entry && i < entry->Reports.size() ? entry->Reports[i] : scratch;

        bool incomplete = false;
        const QList<QByteArray> steps = splitSteps(Requests.at(i), &incomplete);
        // runStep overwrites code and status text, so "Incomplete" stays only when no step runs,
        // for example when every piece is empty.
        if (incomplete) {
            report.Answer.clear();
            report.StatusText = QStringLiteral("Incomplete");
            report.Code = 0;
        }
        for (const QByteArray &step : steps) {
            if (Cancelled || m_terminated)
                break;
            if (step.isEmpty())
                continue;
            if (!runStep(step, report))
                break; // a failed step ends its URL: a POST needs the form page before it
        }
        // The answer is empty when no step ran, a step failed (fail clears it) or the last answer
        // had no body. The own page then uses the report's code and Referer, not the step's URL.
        if (report.Answer.isEmpty())
            report.Answer = OwnAnswerPage(report.Code, Referer);

        if (Cancelled || m_terminated)
            break;
        if (i + 1 < Requests.size())
            std::this_thread::sleep_for(1ms);
    }
}

bool TSearchEngineSubmitThread::runStep(const QByteArray &step, TSubmitReport &report)
{
    CURL *h = easyOf(m_easy);
    report.Answer.clear();

    bool post = step.startsWith(kPostPrefix);
    QByteArray url = step;
    QByteArray body;
    QByteArray contentType;
    if (post) {
        url = step.mid(qsizetype(sizeof(kPostPrefix) - 1));
        const qsizetype q = url.lastIndexOf('?');
        if (q >= 0) {
            body = url.mid(q + 1);
            url.truncate(q);
        }
        TFormPostClient client;
        TIdPostFormDataStream form(&client);
        form.AddQuery(body);
        body = form.Body();
        // The content type the form stream set on its client is used, or the stream's default when
        // it set none.
        contentType = client.RequestContentType.isEmpty() ? TIdPostFormDataStream::ContentType()
                                                          : client.RequestContentType;
    }

    status(QStringLiteral(" - wird kontaktiert..."));

    const int timeoutSeconds = int(CurlSetup::timeoutOf(Settings));
    Transfer t;
    // A timeout setting of 30 gives a 30000 ms idle limit. The deadline is set once, before the
    // redirect loop, so every hop shares it.
    t.readTimeout = std::chrono::milliseconds(qint64(timeoutSeconds) * 1000);
    t.deadline = Clock::now() + t.readTimeout * kStepTimeFactor;

    // The code stays the one the summaries count ("Not Found"); the reason
    // beside it says what really happened.
    auto fail = [&](const QString &reason) {
        report.Code = 404;
        report.StatusText = StatusTextOf(404);
        report.Reason = reason;
        report.Answer.clear();
        LastCode = 404;
        status(QStringLiteral(" - Fehler beim Herstellen der Verbindung!"));
        return false;
    };
    report.Reason.clear();

    long code = 0;
    for (int hop = 0;; ++hop) {
        const QByteArray target = urlForCurl(url);
        curl_easy_setopt(h, CURLOPT_URL, target.constData());
        curl_slist *headers = nullptr;
        if (post) {
            headers = curl_slist_append(headers, ("Content-Type: " + contentType).constData());
            // An empty "Expect:" stops curl from adding "Expect: 100-continue" to larger bodies,
            // so the body is sent without waiting for an interim answer.
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
            // COPYPOSTFIELDS makes curl keep its own copy, so clearing body on a redirect does not
            // affect a transfer already set up.
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.constData());
        } else {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

        // Only the fields of one exchange are reset for each hop; cancelled and timedOut are not,
        // but either one ends the step before the next hop.
        t.body.clear();
        t.truncated = false;
        t.reason.clear();
        t.received = 0;
        t.sent = 0;
        t.began = false;
        t.newConnection = false;
        t.result = CURLE_OK;
        perform(t);
        // The header list is unset before it is freed, because curl keeps only a pointer to it.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);

        if (t.cancelled)
            return fail(QStringLiteral("Abgebrochen"));
        if (t.timedOut)
            return fail(QStringLiteral("Zeitüberschreitung"));
        // A write error caused by the answer limit counts as success, and the body up to the limit
        // is kept.
        if (t.result != CURLE_OK && !(t.result == CURLE_WRITE_ERROR && t.truncated))
            return fail(failureReason(int(t.result)));

        code = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
        char *location = nullptr;
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        // curl gives the redirect target as an absolute URL. Because hop starts at 0,
        // kMaxRedirects redirects are followed and the next one fails the step.
        if (code >= 300 && code < 400 && location && *location) {
            if (hop >= kMaxRedirects)
                return fail(QStringLiteral("Zu viele Weiterleitungen"));
            url = QByteArray(location);
            status(QStringLiteral(" - Weiterleitung an: ") + Cp1252::toUnicode(url));
            // As browsers do: the form data is not sent on to a moved page.
            if (code == 303 || ((code == 301 || code == 302) && post)) {
                post = false;
                body.clear();
            }
            continue;
        }
        break;
    }
    status(QStringLiteral(" - Dokumentübertragung beendet."));

    if (!t.body.isEmpty()) {
        report.Answer = Cp1252::toUnicode(t.body);
        if (t.truncated)
            report.Answer += truncationNote();
    }
    // When curl reported no status code but a body arrived, the answer is counted as 200.
    int result = int(code);
    if (result == 0 && !report.Answer.isEmpty())
        result = 200;
    report.Code = result;
    report.StatusText = StatusTextOf(result);
    if (report.StatusText.isEmpty())
        report.StatusText = Cp1252::toUnicode(t.reason);
    if (report.StatusText.isEmpty())
        report.StatusText = QString::number(result);
    LastCode = result;
    // A gateway error through the proxy is the proxy's own answer.
    const bool viaProxy = OptionsRules::effectiveUserProxy(Settings.UserProxy, Settings.ProxyServer);
    // fail replaces the code with 404 and clears the answer, so the real code survives only in the
    // reason. For example, 503 gives "HTTP 503", and 502 through a proxy gives "HTTP 502 vom
    // Proxy".
    if (result >= 400)
        return fail(viaProxy && (result == 502 || result == 504) ? QStringLiteral("HTTP %1 vom Proxy").arg(result)
                                                                 : QStringLiteral("HTTP %1").arg(result));
    return true;
}

QString TSearchEngineSubmitThread::failureReason(int curlCode) const
{
    const bool viaProxy = OptionsRules::effectiveUserProxy(Settings.UserProxy, Settings.ProxyServer);
    const QString proxy = QStringLiteral("%1:%2").arg(Settings.ProxyServer).arg(Settings.ProxyPort);
    CURL *h = easyOf(m_easy);
    long connectCode = 0;
    // The proxy's answer to CONNECT, when it is 300 or more, takes precedence over curl's error
    // code.
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (viaProxy && connectCode >= 300)
        return QStringLiteral("HTTP %1 vom Proxy").arg(connectCode);
    switch (CURLcode(curlCode)) {
    case CURLE_COULDNT_CONNECT:
        return viaProxy ? QStringLiteral("Proxy antwortet nicht (%1)").arg(proxy)
                        : QStringLiteral("Verbindung abgelehnt");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("DNS-Fehler beim Proxy (%1)").arg(proxy);
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("DNS-Fehler");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Zeitüberschreitung");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return QStringLiteral("Zertifikat ungültig");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("TLS-Verbindung fehlgeschlagen");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("Adresse nicht http oder https");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Ungültige Adresse");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        // When no CONNECT answer code was recorded on a proxy connection, the broken connection is
        // attributed to the proxy.
        return viaProxy && connectCode == 0 ? QStringLiteral("Verbindung zum Proxy abgebrochen (%1)").arg(proxy)
                                            : QStringLiteral("Verbindung abgebrochen");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("Abgebrochen");
    default:
        // Any other curl code gives its number and curl's own text.
        return QStringLiteral("Fehler %1: %2").arg(curlCode).arg(QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode))));
    }
}

void TSearchEngineSubmitThread::perform(Transfer &t)
{
    CURL *h = easyOf(m_easy);
    CURLM *m = multiOf(m_multi);
    t.lastActivity = Clock::now();
    // Byte counts are shown for transfers that take a while, not for every small page.
    t.lastBytesText = t.lastActivity;
    // m_transfer is set only while perform runs; callbacks outside that time see null and do
    // nothing.
    m_transfer = &t;
    curl_multi_add_handle(m, h);
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(m, &running);
        // A failure of the multi interface itself is reported as CURLE_FAILED_INIT.
        if (mc != CURLM_OK) {
            t.result = CURLE_FAILED_INIT;
            break;
        }
        // Once nothing is running, the transfer's result comes from its CURLMSG_DONE message.
        if (running == 0) {
            int queued = 0;
            while (CURLMsg *msg = curl_multi_info_read(m, &queued)) {
                if (msg->msg == CURLMSG_DONE)
                    t.result = msg->data.result;
            }
            break;
        }
        if (Cancelled || m_terminated) {
            t.cancelled = true;
            break;
        }
        const auto now = Clock::now();
        const auto idle = now - t.lastActivity;
        if (idle >= t.readTimeout || now >= t.deadline) {
            t.timedOut = true;
            break;
        }
        // The poll lasts until the nearer of the idle limit and the deadline, plus 1 ms so it does
        // not wake just short of it, clamped to 1–1000 ms. For example, 250 ms of idle time left
        // and 10 s to the deadline give a 251 ms poll.
        const auto wait = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(t.readTimeout - idle),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - now));
        curl_multi_poll(m, nullptr, 0, int(std::clamp<qint64>(wait.count() + 1, 1, 1000)), nullptr);
    }
    // Removing an unfinished transfer closes its connection.
    curl_multi_remove_handle(m, h);
    m_transfer = nullptr;
}

size_t TSearchEngineSubmitThread::writeCallback(char *data, size_t size, size_t count, void *self)
{
    auto *thread = static_cast<TSearchEngineSubmitThread *>(self);
    Transfer *t = thread->m_transfer;
    const size_t n = size * count;
    if (!t)
        return n;
    t->lastActivity = Clock::now();
    t->received += qint64(n);
    // For example, with 100 bytes of room and a 300-byte chunk, 100 bytes are kept and returning 0
    // makes curl end with CURLE_WRITE_ERROR. received counts every byte delivered, including the
    // part that was cut off.
    const qsizetype room = kAnswerLimit - t->body.size();
    if (qsizetype(n) > room) {
        t->body.append(data, room);
        t->truncated = true;
        return 0; // the rest is not read: ends the transfer
    }
    t->body.append(data, qsizetype(n));
    if (t->lastActivity - t->lastBytesText >= kBytesTextInterval) {
        t->lastBytesText = t->lastActivity;
        // status blocks this callback, and with it the transfer, until the main thread has shown
        // the text or the job is cancelled.
        thread->status(QStringLiteral(" - Empfange Daten %1 Byte...").arg(t->received));
    }
    return n;
}

size_t TSearchEngineSubmitThread::headerCallback(char *data, size_t size, size_t count, void *self)
{
    auto *thread = static_cast<TSearchEngineSubmitThread *>(self);
    Transfer *t = thread->m_transfer;
    const size_t n = size * count;
    if (!t)
        return n;
    t->lastActivity = Clock::now();
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 302 Found": the reason phrase of this answer.
        const QList<QByteArray> parts = line.split(' ');
        // For "HTTP/1.1 404 Not Found", the text from offset 8+3+2=13 gives "Not Found". A status
        // line of only two parts gives an empty reason.
        t->reason = parts.size() > 2 ? line.mid(parts.at(0).size() + parts.at(1).size() + 2).trimmed() : QByteArray();
        // 1xx interim answers are not the start of the document, so they do not count.
        if (!t->began && !(parts.size() > 1 && parts.at(1).startsWith('1'))) {
            t->began = true;
            thread->status(QStringLiteral(" - Dokumentübertragung beginnt"));
        }
    }
    return n;
}

int TSearchEngineSubmitThread::progressCallback(void *self, long long, long long, long long, long long ulNow)
{
    auto *thread = static_cast<TSearchEngineSubmitThread *>(self);
    // A nonzero return aborts the transfer; perform then also sees the flag and marks it
    // cancelled.
    if (thread->Cancelled || thread->m_terminated)
        return 1;
    Transfer *t = thread->m_transfer;
    // Only upload progress is used here. Bytes sent count as activity, so a slow but moving upload
    // does not hit the idle limit.
    if (t && ulNow > t->sent) {
        t->sent = ulNow;
        t->lastActivity = Clock::now();
        if (t->lastActivity - t->lastBytesText >= kBytesTextInterval) {
            t->lastBytesText = t->lastActivity;
            thread->status(QStringLiteral(" - Sende Daten %1 Byte...").arg(qint64(ulNow)));
        }
    }
    return 0;
}

int TSearchEngineSubmitThread::prereqCallback(void *self, char *, char *, int, int)
{
    auto *thread = static_cast<TSearchEngineSubmitThread *>(self);
    // Only a new connection is announced; a kept-alive one is simply used.
    if (thread->m_transfer && thread->m_transfer->newConnection) {
        thread->m_transfer->newConnection = false;
        thread->status(QStringLiteral(" - Verbindung hergestellt, warte auf Antwort..."));
    }
    return CURL_PREREQFUNC_OK;
}

int TSearchEngineSubmitThread::openSocketCallback(void *self, int purpose, curl_sockaddr *address)
{
    auto *thread = static_cast<TSearchEngineSubmitThread *>(self);
    // Only sockets for the connection itself are announced, and only once until prereqCallback
    // reports the connection ready.
    if (purpose == int(CURLSOCKTYPE_IPCXN) && thread->m_transfer && !thread->m_transfer->newConnection) {
        thread->m_transfer->newConnection = true;
        thread->status(QStringLiteral(" - Verbinde mit Seite..."));
    }
    // SOCK_CLOEXEC keeps the socket from being inherited by a program started with exec. If the
    // call fails, its -1 tells curl the socket could not be opened.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}
