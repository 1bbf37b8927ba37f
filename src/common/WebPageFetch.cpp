/*
 * Runs one HTTP GET with libcurl. fetch configures an easy handle for redirects, the size cap,
 * timeouts, the proxy and accepted encodings, and collects the body through writeBody into a Sink.
 * It then turns the curl code and the HTTP status into a TFetchResult, naming the proxy when the
 * failure points at it. fetchProcessingEvents runs fetch on a std::thread and polls a shared flag
 * while pumping the caller's events.
 */
#include "common/WebPageFetch.h"

#include "common/CurlSetup.h"
#include "common/OptionsRules.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <thread>

Q_LOGGING_CATEGORY(lcFetch, "velmara.fetch")

namespace {

struct Sink
{
    // tooLarge tells a size abort apart from other write errors.
    QByteArray body;
    bool tooLarge = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    // What is held plus this chunk is checked, so a body may reach kMaxPageBytes exactly; one byte
    // more aborts.
    if (qsizetype(sink->body.size() + n) > WebPageFetch::kMaxPageBytes) {
        sink->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    sink->body.append(data, qsizetype(n));
    return n;
}

} // namespace

namespace WebPageFetch {

QByteArray userAgent()
{
    return QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)");
}

TFetchResult fetch(const QString &url, const TInternetSettings &settings)
{
    TFetchResult result;
    CurlSetup::globalInit();
    // curl_easy_cleanup frees the handle on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
    if (!h) {
        result.error = QStringLiteral("no curl handle");
        return result;
    }
    CURL *c = h.get();
    const QByteArray target = url.toUtf8();
    const QByteArray agent = userAgent();
    Sink sink;
    // The error buffer and the header list are used by pointer during the transfer, so both live
    // until this function returns.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, target.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    CurlSetup::setWebOnly(c);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""); // cookies of the redirects, in memory only
    // An empty string asks for every encoding curl supports, and curl decodes the body before
    // writeBody sees it.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    // A server that announces a larger size is refused before the body comes; writeBody catches
    // those that do not announce it.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxPageBytes));
    // As for submissions: "Timeout" without a byte ends it, and a slow
    // trickle ends at a multiple of it.
    CurlSetup::setTimeouts(c, CurlSetup::timeoutOf(settings));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Accept: text/html, */*"), &curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CurlSetup::setProxy(c, settings);

    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    // status stays 0 when no answer came.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    if (OptionsRules::effectiveUserProxy(settings.UserProxy, settings.ProxyServer)) {
        long connectCode = 0;
        curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        // Besides an unreachable or unresolvable proxy and a refused tunnel, a finished transfer
        // with 502 or 504 is taken as the proxy's gateway failing.
        const bool proxyFailed = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_PROXY
                                 || connectCode >= 300 || (code == CURLE_OK && (status == 502 || status == 504));
        if (proxyFailed)
            result.failedProxy = QStringLiteral("%1:%2").arg(settings.ProxyServer).arg(settings.ProxyPort);
    }
    if (code != CURLE_OK) {
        // When writeBody stopped the transfer, the size message replaces curl's write error;
        // otherwise curl's detailed buffer is preferred to the text of the code.
        result.error = sink.tooLarge ? QStringLiteral("page larger than %1 bytes").arg(kMaxPageBytes)
                                     : QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
        qCInfo(lcFetch) << "fetch failed:" << url << result.error;
        return result;
    }
    // Redirects were already followed, so this is the status of the last answer.
    if (status >= 400) {
        result.error = QStringLiteral("HTTP status %1").arg(status);
        qCInfo(lcFetch) << "fetch failed:" << url << result.error;
        return result;
    }
    result.ok = true;
    result.body = std::move(sink.body);
    return result;
}

TFetchResult fetchProcessingEvents(const QString &url, const TInternetSettings &settings)
{
    // The worker holds its own reference to the flag; result is taken by reference, which the join
    // before returning keeps valid, while url and settings are copied into the lambda.
    auto done = std::make_shared<std::atomic<bool>>(false);
    TFetchResult result;
    std::thread worker([&result, done, url, settings] {
        result = fetch(url, settings);
        done->store(true);
    });
    // Events run for at most 20 ms, then the thread sleeps 10 ms, so windows repaint while the
    // worker blocks in curl.
    while (!done->load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    worker.join();
    return result;
}

} // namespace WebPageFetch
