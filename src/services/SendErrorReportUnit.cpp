/*
 * Builds the error report about failed search engine submissions and posts it over HTTP with
 * libcurl. FailureBlocks and ReportText make the text, RequestBody and PostUrl make the request,
 * and Post sends it. During the post, every callback shares one PostState on Post's stack. The
 * state turns curl's connect, upload, header and body events into status texts and collects the
 * answer page.
 */
#include "services/SendErrorReportUnit.h"

#include "common/Cp1252.h"
#include "common/CurlSetup.h"
#include "common/DateTimeUtils.h"
#include "engines/Engines.h"
#include "engines/SearchEngineSubmitThreadUnit.h"
#include "engines/SubmissionRun.h"

#include <curl/curl.h>

namespace {

struct PostState
{
    // Points at the caller's function, which Post holds by reference for the whole transfer.
    const std::function<void(const QString &)> *onStatus = nullptr;
    QByteArray answer;
    bool sentReported = false;
    bool headerReported = false;
    bool bodyReported = false;

    void status(const QString &text) const
    {
        if (onStatus && *onStatus)
            (*onStatus)(text);
    }
};

size_t writeAnswer(char *data, size_t size, size_t count, void *p)
{
    auto *s = static_cast<PostState *>(p);
    const size_t n = size * count;
    // The first body data reports reception once. The answer is capped at the submit thread's
    // answer limit; returning 0 aborts the transfer.
    if (!s->bodyReported) {
        s->bodyReported = true;
        s->status(QStringLiteral("Empfange Bestätigung für den Fehlerreports..."));
    }
    if (s->answer.size() + qsizetype(n) > TSearchEngineSubmitThread::kAnswerLimit)
        return 0;
    s->answer.append(data, qsizetype(n));
    return n;
}

// Header bytes are only noticed, never kept; returning the full size lets curl go on.
size_t headerSeen(char *, size_t size, size_t count, void *p)
{
    auto *s = static_cast<PostState *>(p);
    if (!s->headerReported) {
        s->headerReported = true;
        s->status(QStringLiteral("Beginne Empfang für Bestätigung des Fehlerreports..."));
    }
    return size * count;
}

// Called just before the request goes out on an established connection, so both texts follow the
// connect.
int connected(void *p, char *, char *, int, int)
{
    auto *s = static_cast<PostState *>(p);
    s->status(QStringLiteral("Verbindung hergestellt."));
    s->status(QStringLiteral("Beginne Versand des Fehlerreports..."));
    return CURL_PREREQFUNC_OK;
}

int progress(void *p, curl_off_t, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto *s = static_cast<PostState *>(p);
    // Reported once, when the upload total is known and reached; while ulTotal is still 0, nothing
    // is reported.
    if (!s->sentReported && ulTotal > 0 && ulNow >= ulTotal) {
        s->sentReported = true;
        s->status(QStringLiteral("Fehlerreports versandt."));
    }
    return 0;
}

} // namespace

namespace SendErrorReport {

QString FailureBlocks(const TSubmitResultView &view, const TEnginesClass &engines)
{
    QString blocks;
    for (int line = 0; line < view.resultLineCount(); ++line) {
        // Each result line's engine is looked up among the automatic entries; a line whose engine
        // is not found is skipped.
        const TEngineEntry *entry = engines.AutoEntry(engines.IndexOfAuto(view.resultLineEngine(line)));
        if (!entry)
            continue;
        for (const TSubmitReport &r : entry->Reports) {
            // Status 200 counts as success. For code 0, a fixed text replaces the status text.
            if (r.Code == 200)
                continue;
            blocks += QStringLiteral("Suchmaschine  : %1\r\nReturnCode    : %2\r\nReturnText    : %3\r\n"
                                     "Datum/Uhrzeit : %4\r\n\r\n")
                          .arg(entry->Name, QString::number(r.Code),
                               r.Code == 0 ? QStringLiteral("Keine Eintragung/Abgebrochen") : r.StatusText,
                               DateTimeUtils::formatDateTime(QStringLiteral("dd/mm/yyyy tt"), entry->LastSubmission));
        }
    }
    return blocks;
}

QString ReportText(const QString &databaseDate, const QString &systemText, const QString &failureBlocks)
{
    return QStringLiteral("Fehlerreport der Suchmaschineneintragung für Velmara 1.70\r\nVelmara-DB vom: ")
           + databaseDate + QStringLiteral("\r\nBetriebssystem: ") + systemText + QStringLiteral("\r\n\r\n")
           + failureBlocks;
}

QByteArray RequestBody(const QString &email, const QString &text)
{
    // The fields are joined as they stand, without URL encoding, in CP1252. The content starts
    // with CRLF.
    QByteArray body = QByteArrayLiteral("subject=Fehlerreport+Suchmaschineneintragung");
    if (!email.isEmpty())
        body += QByteArrayLiteral("&email=") + Cp1252::fromUnicode(email);
    body += QByteArrayLiteral("&inhalt=\r\n") + Cp1252::fromUnicode(text);
    return body;
}

QString PostUrl(const QString &server)
{
    QString base = server.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QString::fromLatin1(kPath);
}

bool Post(const TInternetSettings &settings, const QString &email, const QString &text, QByteArray *answer,
          const std::function<void(const QString &status)> &onStatus)
{
    PostState state;
    state.onStatus = &onStatus;
    state.status(QStringLiteral("Stelle Verbindung zur Velmara-Webseite her..."));

    CurlSetup::globalInit();
    CURL *h = curl_easy_init();
    if (!h)
        return false;
    const QByteArray url = PostUrl(settings.ErrorReportServer).toUtf8();
    const QByteArray body = RequestBody(email, text);
    const QByteArray agent = TSearchEngineSubmitThread::UserAgentOf(settings.UserAgent);

    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/html");
    headers = curl_slist_append(headers, "Accept: text/html, */*");
    // An empty "Expect:" keeps curl from sending "Expect: 100-continue" and waiting before the
    // body.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    CurlSetup::setWebOnly(h);
    CurlSetup::setTimeouts(h, CurlSetup::timeoutOf(settings));
    CurlSetup::setProxy(h, settings);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(TSearchEngineSubmitThread::kMaxRedirects));
    // An empty cookie file turns on curl's cookie engine, so cookies set during redirects are sent
    // back.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // The explicit size keeps curl from measuring the body with strlen; body stays alive until the
    // transfer ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeAnswer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &headerSeen);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &connected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &state);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
    const CURLcode result = curl_easy_perform(h);
    long code = 0;
    // The code stays 0 when no response came, which fails the check below.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    state.status(QStringLiteral("Verbindung beendet."));

    // With redirects followed, the code is that of the last response; success needs curl's OK and
    // a status from 1 to 399.
    const bool ok = result == CURLE_OK && code > 0 && code < 400;
    if (ok && answer)
        *answer = state.answer;
    return ok;
}

} // namespace SendErrorReport
