/*
 * Runs one blocking HTTP exchange per call on its own libcurl handle. get and postJson both go to
 * perform, which sets up the handle from the internet settings, the size limit and the callbacks,
 * plus a JSON body for a post. Redirects are followed by hand, not by libcurl, so each hop can be
 * checked for scheme, host and count. Each hop gets a fresh Sink that gathers the body and the
 * Retry-After value and carries the cancel flag to the callbacks. The result keeps the status, the
 * body and the first failure met.
 */
#include "services/IndexNowHttp.h"

#include "common/CurlSetup.h"
#include "engines/SearchEngineSubmitThreadUnit.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace IndexNowHttp {

namespace {

// Requests in all, the first one included: hops 0 to 4 may run, and a redirect met on hop 4 ends
// the exchange with an error.
constexpr int kMaxRedirects = 5;

// State shared with the three callbacks through their user pointer; a new one per hop keeps an
// earlier answer out of the next.
struct Sink
{
    QByteArray body;
    QByteArray retryAfter;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    const std::atomic_bool *cancel = nullptr;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    // Returning less than n makes libcurl stop with a write error, and tooLarge lets perform
    // report that as TooLarge. Example: 60 KiB held plus 8 KiB more against a 64 KiB limit stops.
    if (sink->body.size() + qint64(n) > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body.append(data, qsizetype(n));
    return n;
}

size_t readHeader(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    // libcurl hands over one header line at a time, the status line included.
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    // The prefix is matched in lower case; mid(12) skips the 12 characters of "retry-after:".
    if (line.toLower().startsWith("retry-after:"))
        sink->retryAfter = line.mid(12).trimmed();
    else if (line.startsWith("HTTP/"))
        sink->retryAfter.clear(); // a new answer after a redirect
    return n;
}

int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *sink = static_cast<Sink *>(user);
    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which perform reports
    // as Cancelled.
    return sink->cancel && sink->cancel->load() ? 1 : 0;
}

// TLS codes are kept apart so that a key-file check can report TlsError instead of unreachable.
bool isTlsError(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

void configure(CURL *c, const TInternetSettings &settings, QByteArray &keep)
{
    // Keeps libcurl from using signals for timeouts, which matters when it runs off the main
    // thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    CurlSetup::setWebOnly(c);
    CurlSetup::setTimeouts(c, CurlSetup::timeoutOf(settings));
    CurlSetup::setProxy(c, settings);
    keep = TSearchEngineSubmitThread::UserAgentOf(settings.UserAgent);
    curl_easy_setopt(c, CURLOPT_USERAGENT, keep.constData());
}

TExchange perform(const QString &startUrl, const QByteArray *postBody, const TInternetSettings &settings,
    const TOptions &options)
{
    TExchange result;
    CurlSetup::globalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
    if (!h) {
        result.failure = TExchange::Failure::Network;
        result.error = QStringLiteral("no curl handle");
        return result;
    }
    CURL *c = h.get();
    QByteArray agent;
    configure(c, settings, agent);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl refuses an answer whose announced size is over the limit; writeBody catches one that
    // arrives without a size.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
    if (postBody) {
        // The list belongs to headers and is freed when perform returns.
        headers.reset(curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
    } else {
        // An empty string makes libcurl offer every encoding it supports and decode the answer.
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    }

    QString url = startUrl;
    // Same-host checks compare each hop with the starting host, not with the hop before.
    const QString startHost = QUrl(startUrl).host().toLower();
    for (int hop = 0;; ++hop) {
        Sink sink;
        sink.maxBytes = options.maxBytes;
        sink.cancel = options.cancel;
        const QByteArray target = url.toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, target.constData());
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
        // Cleared before each hop so that an earlier hop's message is never reported.
        errorBuffer[0] = 0;
        const CURLcode code = curl_easy_perform(c);
        // Read even on failure, so a status that came before the error is kept.
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
        result.finalUrl = url;
        if (code != CURLE_OK) {
            // Either limit counts as TooLarge before any other code is looked at.
            if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                result.failure = TExchange::Failure::TooLarge;
                result.error = QStringLiteral("größer als %1 Byte").arg(options.maxBytes);
            } else if (code == CURLE_ABORTED_BY_CALLBACK) {
                result.failure = TExchange::Failure::Cancelled;
                result.error = QStringLiteral("abgebrochen");
            } else {
                result.failure = isTlsError(code) ? TExchange::Failure::Tls : TExchange::Failure::Network;
                // Prefers libcurl's detailed message and falls back to the generic text of the
                // code.
                result.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
            }
            return result;
        }
        result.body = std::move(sink.body);
        // Each hop overwrites the body and Retry-After, so only the last answer's values remain.
        result.retryAfterSeconds = sink.retryAfter.isEmpty() ? -1 : parseRetryAfter(sink.retryAfter);
        char *location = nullptr;
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        // Posts never follow redirects, and a 3xx without a location also ends here with its
        // status.
        if (postBody || result.status < 300 || result.status >= 400 || !location)
            return result;
        const QString next = QString::fromUtf8(location);
        const QUrl nextUrl(next);
        // A redirect to another scheme is not followed; the 3xx status comes back with no failure.
        if (nextUrl.scheme() != QLatin1String("http") && nextUrl.scheme() != QLatin1String("https"))
            return result;
        if (options.sameHostRedirectsOnly && nextUrl.host().toLower() != startHost) {
            result.redirectTarget = next;
            return result;
        }
        if (hop + 1 >= kMaxRedirects) {
            result.failure = TExchange::Failure::Network;
            result.error = QStringLiteral("zu viele Weiterleitungen");
            return result;
        }
        url = next;
    }
}

} // namespace

TExchange get(const QString &url, const TInternetSettings &settings, const TOptions &options)
{
    return perform(url, nullptr, settings, options);
}

TExchange postJson(
    const QString &url, const QByteArray &body, const TInternetSettings &settings, const TOptions &options)
{
    return perform(url, &body, settings, options);
}

int parseRetryAfter(const QByteArray &value)
{
    bool ok = false;
    const qint64 seconds = value.trimmed().toLongLong(&ok);
    // A negative number counts as unreadable and a large one is capped at a day: "90000" gives
    // 86400.
    if (ok)
        return seconds < 0 ? -1 : int(qMin<qint64>(seconds, 24 * 3600));
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value.trimmed()), Qt::RFC2822Date);
    if (!when.isValid())
        return -1;
    // A date already past gives 0, and one more than a day ahead gives 86400.
    return int(qBound(qint64(0), QDateTime::currentDateTimeUtc().secsTo(when), qint64(24 * 3600)));
}

} // namespace IndexNowHttp
