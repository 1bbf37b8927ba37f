/*
 * Crawls a web site with libcurl's multi interface, driven by Qt's event loop. libcurl reports the
 * sockets and the timeout it wants through SiteScannerCallbacks; these become QSocketNotifiers and
 * m_curlTimer, whose events lead to socketAction, collectFinished and pump. start seeds a FIFO
 * queue of Pending items with the starting URL, and pump keeps up to m_concurrent transfers
 * running. finishTransfer sorts each result into a retry, an error, a HEAD-to-GET fallback or a
 * received page, and analyse and reportLink emit that page's links and queue the ones to follow.
 * m_generation is raised on each start and captured before signals are emitted; alive(generation)
 * is then checked, so every step returns as soon as a handler has stopped or restarted the scan.
 */
#include "linkcheck/SiteScanner.h"

#include "common/Cp1252.h"
#include "common/CurlSetup.h"
#include "common/Utf8.h"
#include "common/WMsgBox.h"
#include "linkcheck/LinkExtractor.h"

#include <QSocketNotifier>
#include <QUrl>

#include <curl/curl.h>

namespace {

// A page larger than this is not a page a link checker needs to read.
constexpr qsizetype kMaxPageBytes = 16 * 1024 * 1024;

// The form in which a web URL is fetched and compared: no fragment, "/" for an empty path.
QString fetchForm(QUrl url)
{
    url.setFragment(QString());
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url.toString(QUrl::FullyEncoded);
}

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString typeOfScheme(const QString &scheme)
{
    if (scheme == QLatin1String("mailto"))
        return QStringLiteral("mail");
    if (scheme == QLatin1String("tel") || scheme == QLatin1String("callto"))
        return QStringLiteral("call");
    return scheme.isEmpty() ? QStringLiteral("unknown") : scheme;
}

// Only a server that was reached and then ran out of time is asked again; a
// dead address (no name, refused, no connection within the time) costs one try.
bool isRetryable(CURLcode code, bool connected) { return code == CURLE_OPERATION_TIMEDOUT && connected; }

// The lower-case extension of the URL's last path segment; empty when it has none.
QString extensionOf(const QString &url)
{
    const QString path = QUrl(url).path();
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

} // namespace

// One libcurl easy handle, together with the Pending item and the generation it was started in.
// The callbacks fill body, head and statusLine, and libcurl writes its error text into
// errorBuffer. m_transfers holds the Transfer until collectFinished takes it out; after that it is
// deleted by finishTransfer, or by abortTransfers when the scan is cut short.
struct SiteScanner::Transfer
{
    CURL *easy = nullptr;
    Pending item;
    quint64 generation = 0;
    QByteArray body;
    QByteArray head;
    QByteArray statusLine;
    bool tooLarge = false;
    bool cutAfterHeaders = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// libcurl's C callbacks, with access to the scanner's inside.
struct SiteScannerCallbacks
{
    static int onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
    {
        static_cast<SiteScanner *>(self)->watchSocket(int(socket), what);
        return 0;
    }

    // A negative timeout means libcurl has no timeout pending. Otherwise the single-shot timer is
    // (re)started, and its value is clamped to one day so that it fits an int. A timeout of 0
    // fires on the next pass of the event loop.
    static int onTimer(CURLM *, long timeoutMs, void *self)
    {
        auto *scanner = static_cast<SiteScanner *>(self);
        if (timeoutMs < 0)
            scanner->m_curlTimer.stop();
        else
            scanner->m_curlTimer.start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    }

    // Returning less than len makes libcurl abort the transfer with CURLE_WRITE_ERROR. This is
    // done for headersOnly items, right at the first body bytes (finishTransfer treats that as
    // success), and for bodies past kMaxPageBytes, which are reported as an error.
    static size_t onBody(char *data, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<SiteScanner::Transfer *>(user);
        const size_t len = size * count;
        if (t->item.headersOnly) {
            t->cutAfterHeaders = true;
            return 0;
        }
        if (t->body.size() + qsizetype(len) > kMaxPageBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->body.append(data, qsizetype(len));
        return len;
    }

    // libcurl hands over one header line at a time, including each status line. head keeps at most
    // about 256 KiB; further lines are dropped, but they are still acknowledged, so the transfer
    // goes on.
    static size_t onHeader(char *data, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<SiteScanner::Transfer *>(user);
        const size_t len = size * count;
        const QByteArray line(data, qsizetype(len));
        if (line.startsWith("HTTP/")) {
            // Each answer of a redirect chain starts anew.
            t->head.clear();
            t->statusLine = line.trimmed();
        }
        if (t->head.size() < 256 * 1024)
            t->head += line;
        return len;
    }
};

// m_curlTimer tells libcurl through CURL_SOCKET_TIMEOUT that its timeout is due. m_deadline ends
// the whole scan once the time limit is reached.
SiteScanner::SiteScanner(QObject *parent)
    : QObject(parent)
    , m_userAgent(QStringLiteral("Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)"))
    , m_types({QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("php"), QStringLiteral("phtml")})
{
    CurlSetup::globalInit();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &SiteScannerCallbacks::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &SiteScannerCallbacks::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_curlTimer.setSingleShot(true);
    connect(&m_curlTimer, &QTimer::timeout, this, [this] { socketAction(int(CURL_SOCKET_TIMEOUT), 0); });
    connect(&m_deadline, &QTimer::timeout, this, [this] { endAtLimit(EndReason::TimeLimit); });
}

// m_inDestructor keeps finishScan silent and makes watchSocket ignore new socket interest. The
// socket and timer callbacks are unset before curl_multi_cleanup, so the cleanup does not call
// back into the scanner being destroyed.
SiteScanner::~SiteScanner()
{
    m_inDestructor = true;
    m_running = false;
    abortTransfers();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, nullptr);
    for (Watch &w : m_watches)
        dropWatch(w);
    m_watches.clear();
    curl_multi_cleanup(m_multi);
}

void SiteScanner::setTypeFilter(const QStringList &types)
{
    m_types.clear();
    for (const QString &t : types)
        m_types.append(t.trimmed().toLower());
}

// Refused while a scan runs, and refused with a message box when the URL is not http(s) with a
// host. On success, all per-scan sets and counters are reset; m_deadline is armed only when
// m_maxTimeSeconds is above 0.
bool SiteScanner::start()
{
    if (m_running)
        return false;
    const QString text = m_startingUrl.trimmed();
    const QUrl url(text);
    if (!url.isValid() || !isWebScheme(url.scheme().toLower()) || url.host().isEmpty()) {
        WMsgBox(QStringLiteral("Ungültige URL: ") + text);
        return false;
    }
    ++m_generation;
    const quint64 generation = m_generation;
    m_queue.clear();
    m_known.clear();
    m_fetched.clear();
    m_reported.clear();
    m_waitingRetries = 0;
    m_pages = 0;
    m_queueFullLogged = false;
    m_endReason = EndReason::Finished;
    m_depthLimitReached = false;
    m_running = true;
    if (m_maxTimeSeconds > 0) {
        m_deadline.setSingleShot(true);
        m_deadline.start(m_maxTimeSeconds * 1000);
    }

    const QString first = fetchForm(url);
    m_known.insert(first);
    // The first URL enters at depth 0 with no tries.
    m_queue.enqueue({first, 0, 0});
    emit working(true);
    if (alive(generation))
        emit log(QStringLiteral("Scan gestartet: ") + first);
    // The first pump is deferred to the event loop, so start returns before any transfer begins.
    // The generation check drops it if the scan was stopped or restarted in the meantime.
    QTimer::singleShot(0, this, [this, generation] {
        if (alive(generation))
            pump();
    });
    return true;
}

// Retries still waiting in their timers see !m_running later and are dropped.
void SiteScanner::stop()
{
    if (!m_running)
        return;
    abortTransfers();
    m_queue.clear();
    m_endReason = EndReason::Stopped;
    finishScan(QStringLiteral("Scan abgebrochen: %1 Seite(n) geladen").arg(m_pages));
}

// Reached from m_deadline (time limit) and from finishTransfer (page limit). Like stop, it
// discards the running transfers and the queue, but it records why the scan ended.
void SiteScanner::endAtLimit(EndReason reason)
{
    if (!m_running)
        return;
    abortTransfers();
    m_queue.clear();
    m_endReason = reason;
    finishScan(reason == EndReason::PageLimit
            ? QStringLiteral("Seitenlimit erreicht: Scan nach %1 Seite(n) beendet").arg(m_pages)
            : QStringLiteral("Zeitlimit erreicht: Scan nach %1 s und %2 Seite(n) beendet")
                  .arg(m_maxTimeSeconds)
                  .arg(m_pages));
}

// m_running is cleared before log is emitted, so its handlers already see the scan as ended.
// working(false) is sent only when no handler of that log line has started a new scan.
void SiteScanner::finishScan(const QString &message)
{
    m_running = false;
    m_deadline.stop();
    if (m_inDestructor)
        return;
    const quint64 generation = m_generation;
    emit log(message);
    if (generation == m_generation && !m_running)
        emit working(false);
}

// Works on a copy and empties m_transfers first. The aborted transfers never reach finishTransfer,
// so no signal is emitted for them.
void SiteScanner::abortTransfers()
{
    const auto transfers = m_transfers;
    m_transfers.clear();
    for (Transfer *t : transfers) {
        curl_multi_remove_handle(m_multi, t->easy);
        curl_easy_cleanup(t->easy);
        delete t;
    }
}

// The notifier is disabled at once, so it fires no more. It is deleted later because this can run
// inside that notifier's own activated handler: socketAction calls libcurl, and libcurl calls
// onSocket with CURL_POLL_REMOVE.
void SiteScanner::dropWatch(Watch &watch)
{
    for (QSocketNotifier *n : {watch.read, watch.write}) {
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    watch = Watch();
}

// Each socket has at most one read and one write notifier. They are created on first need and
// afterwards only enabled or disabled; for example, CURL_POLL_INOUT followed by CURL_POLL_IN
// disables the write notifier without deleting it.
void SiteScanner::watchSocket(int socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        auto it = m_watches.find(socket);
        if (it != m_watches.end()) {
            dropWatch(*it);
            m_watches.erase(it);
        }
        return;
    }
    // Removal is still served in the destructor, where abortTransfers makes libcurl give up its
    // sockets, but new interest is not.
    if (m_inDestructor)
        return;
    Watch &w = m_watches[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantRead && !w.read) {
        w.read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
        connect(w.read, &QSocketNotifier::activated, this, [this, socket] { socketAction(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && !w.write) {
        w.write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, this);
        connect(w.write, &QSocketNotifier::activated, this, [this, socket] { socketAction(socket, CURL_CSELECT_OUT); });
    }
    if (w.read)
        w.read->setEnabled(wantRead);
    if (w.write)
        w.write->setEnabled(wantWrite);
}

void SiteScanner::socketAction(int socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, curl_socket_t(socket), events, &running);
    collectFinished();
}

// Gathers every finished transfer first, then takes all of them out of the multi handle and
// m_transfers, then finishes each one, and finally refills the free slots if the scan is still
// running.
void SiteScanner::collectFinished()
{
    QList<QPair<Transfer *, CURLcode>> done;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        Transfer *t = nullptr;
        // CURLINFO_PRIVATE returns the Transfer that startTransfer stored with CURLOPT_PRIVATE.
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        if (t)
            done.append({t, msg->data.result});
    }
    // Out of the multi handle before any signal: a handler may stop the scan.
    for (const auto &d : done) {
        curl_multi_remove_handle(m_multi, d.first->easy);
        m_transfers.remove(d.first->easy);
    }
    for (const auto &d : done)
        finishTransfer(d.first, int(d.second));
    if (m_running)
        pump();
}

// Starts queued items until the concurrency limit is reached, the queue is empty or a signal ended
// the scan. The scan is finished only when no transfer is running, nothing is queued and no retry
// is waiting.
void SiteScanner::pump()
{
    const quint64 generation = m_generation;
    while (alive(generation) && m_transfers.size() < m_concurrent && !m_queue.isEmpty()) {
        const Pending item = m_queue.dequeue();
        // An item whose URL has meanwhile been fetched, for example as the target of a redirect,
        // is dropped without a transfer.
        if (!m_fetched.contains(item.url))
            startTransfer(item);
    }
    if (alive(generation) && m_transfers.isEmpty() && m_queue.isEmpty() && m_waitingRetries == 0)
        finishScan(QStringLiteral("Scan beendet: %1 Seite(n) geladen").arg(m_pages));
}

// The URL goes into m_fetched before any signal is emitted. Both signals may end the scan, in
// which case no handle is created.
void SiteScanner::startTransfer(const Pending &item)
{
    const quint64 generation = m_generation;
    m_fetched.insert(item.url);
    emit log((item.check ? QStringLiteral("Prüfe ") : QStringLiteral("Lade ")) + item.url);
    if (!alive(generation))
        return;
    emit fetchStarted(item.url);
    if (!alive(generation))
        return;

    auto *t = new Transfer;
    t->item = item;
    t->generation = generation;
    t->easy = curl_easy_init();
    CURL *e = t->easy;
    // libcurl keeps its own copy of string options, so the temporary UTF-8 buffers may go away
    // after each call.
    curl_easy_setopt(e, CURLOPT_URL, item.url.toUtf8().constData());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_USERAGENT, m_userAgent.toUtf8().constData());
    // Redirects are followed, at most 10 of them, and only to http or https.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_TIMEOUT, long(m_timeoutSeconds));
    // The connection phase gets at most 30 s. A 60 s timeout gives 30 s for connecting, a 10 s
    // timeout gives 10 s.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, long(qMin(m_timeoutSeconds, 30)));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // An empty string lets libcurl offer every encoding it supports and hand over the decoded
    // body.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &SiteScannerCallbacks::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &SiteScannerCallbacks::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    // Check items use HEAD. headersOnly items use GET instead, and onBody cuts that GET off at the
    // first body bytes.
    if (item.check && !item.headersOnly)
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    m_transfers.insert(e, t);
    curl_multi_add_handle(m_multi, e);
}

// Copies everything it needs out of the Transfer and frees it before emitting anything. It then
// takes the first matching case in this order: retry, transfer error, HEAD fallback, HTTP error,
// end of a check, redirect and page.
void SiteScanner::finishTransfer(Transfer *t, int curlCode)
{
    const Pending item = t->item;
    const quint64 generation = t->generation;
    long status = 0;
    char *effective = nullptr;
    char *contentType = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
    curl_easy_getinfo(t->easy, CURLINFO_CONTENT_TYPE, &contentType);
    const QString effectiveUrl = effective ? QString::fromUtf8(effective) : QString();
    const QByteArray type = contentType ? QByteArray(contentType) : QByteArray();
    const QByteArray head = t->head;
    const QByteArray body = t->body;
    const QByteArray statusLine = t->statusLine;
    const bool tooLarge = t->tooLarge;
    const bool cutAfterHeaders = t->cutAfterHeaders;
    const QString errorText = QString::fromUtf8(t->errorBuffer);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(t->easy, CURLINFO_CONNECT_TIME_T, &connectTime);
    curl_easy_cleanup(t->easy);
    delete t;
    if (!alive(generation))
        return;

    auto code = CURLcode(curlCode);
    if (code == CURLE_WRITE_ERROR && cutAfterHeaders)
        code = CURLE_OK; // we stopped it ourselves once the headers were in
    // Transient means a timeout after the connection was made, or a 5xx answer. With m_retries 3,
    // items with tries 0, 1 and 2 are retried, so a URL gets at most four attempts.
    const bool transient
        = (code != CURLE_OK && isRetryable(code, connectTime > 0)) || (code == CURLE_OK && status >= 500);
    if (transient && item.tries < m_retries) {
        emit log(QStringLiteral("Neuer Versuch: ") + item.url);
        // m_waitingRetries keeps pump from finishing the scan while the retry waits in its timer.
        ++m_waitingRetries;
        Pending again = item;
        ++again.tries;
        QTimer::singleShot(m_retryDelayMs, this, [this, generation, again] {
            if (generation != m_generation)
                return;
            --m_waitingRetries;
            if (!m_running)
                return;
            // The URL leaves m_fetched so that pump does not skip it, and prepend puts it ahead of
            // everything already queued.
            m_fetched.remove(again.url);
            m_queue.prepend(again);
            pump();
        });
        return;
    }

    if (code != CURLE_OK) {
        // The message comes first from the size limit, then from libcurl's error buffer, and last
        // from the generic text of the code.
        QString message = tooLarge ? QStringLiteral("Seite größer als %1 MB").arg(kMaxPageBytes / (1024 * 1024))
                                   : errorText;
        if (message.isEmpty())
            message = QString::fromUtf8(curl_easy_strerror(code));
        emit error(item.url, int(code), message);
        return;
    }
    // A server that rejects HEAD with 405 or 501 is asked again with GET. The item goes back to
    // the front of the queue with a fresh retry count.
    if (item.check && !item.headersOnly && (status == 405 || status == 501)) {
        // HEAD refused: the headers of a GET tell the same.
        Pending again = item;
        again.headersOnly = true;
        again.tries = 0;
        m_fetched.remove(item.url);
        m_queue.prepend(again);
        return;
    }
    if (status >= 400) {
        // statusLine belongs to the last answer of a redirect chain. "HTTP/1.1 404 Not Found"
        // gives the reason "Not Found".
        const int space = statusLine.indexOf(' ');
        const QString reason = space > 0 ? QString::fromLatin1(statusLine.mid(space + 1)) : QString::number(status);
        emit error(item.url, int(status), QStringLiteral("HTTP ") + reason);
        return;
    }

    // A successful check emits nothing further.
    if (item.check)
        return;

    QString pageUrl = item.url;
    const QUrl finalUrl(effectiveUrl);
    if (finalUrl.isValid() && isWebScheme(finalUrl.scheme().toLower())) {
        const QString target = fetchForm(finalUrl);
        if (target != item.url) {
            emit redirected(item.url, target);
            if (!alive(generation))
                return;
            // A redirect: its target counts as fetched, once.
            if (m_fetched.contains(target))
                return;
            m_fetched.insert(target);
            m_known.insert(target);
            emit log(QStringLiteral("Umgeleitet: ") + item.url + QStringLiteral(" -> ") + target);
            if (!alive(generation))
                return;
            pageUrl = target;
        }
    }
    // With m_maxPages 100, the 100th page is still analysed and its links reported, and then the
    // scan ends.
    ++m_pages;
    emit pageReceived(QUrl(pageUrl).host(), pageUrl, head, body);
    if (alive(generation))
        analyse(item, pageUrl, type, body, generation);
    // The links of the last page are still reported; none of them is fetched.
    if (alive(generation) && m_maxPages > 0 && m_pages >= m_maxPages)
        endAtLimit(EndReason::PageLimit);
}

void SiteScanner::analyse(const Pending &item, const QString &pageUrl, const QByteArray &contentType,
                          const QByteArray &body, quint64 generation)
{
    // A page of a listed type is read whatever the server calls it (a static
    // server may send .php as "application/x-httpd-php"); others only as HTML.
    const QString extension = extensionOf(pageUrl);
    const bool listed = !extension.isEmpty() && m_types.contains(extension);
    // An empty body is never read. A page with no listed extension is skipped only when its server
    // names a content type that does not contain "html"; with no content type at all, it is read.
    if (body.isEmpty() || (!listed && !contentType.isEmpty() && !contentType.toLower().contains("html")))
        return;
    // A body that is not valid UTF-8 is converted with Cp1252::toUnicode before extraction.
    const QByteArray utf8 = Utf8::isValid(body) ? body : Cp1252::toUnicode(body).toUtf8();
    const LinkExtractor::Result page = LinkExtractor::extract(utf8);
    if (!page.treeParsed) {
        emit log(QStringLiteral("Sehr tief verschachtelt, Links tagweise gelesen: ") + pageUrl);
        if (!alive(generation))
            return;
    }

    emit anchorsFound(pageUrl, page.anchors);
    if (!alive(generation))
        return;

    QString base = pageUrl;
    // A base href is resolved against the page URL. When the result is not http(s), it is ignored
    // and links resolve against the page itself.
    if (!page.baseHref.isNull()) {
        const QUrl resolved = QUrl(pageUrl).resolved(QUrl(page.baseHref.trimmed()));
        if (resolved.isValid() && isWebScheme(resolved.scheme().toLower()))
            base = resolved.toString(QUrl::FullyEncoded);
    }
    for (const TPageLink &link : page.links) {
        reportLink(item, pageUrl, link, base, generation);
        if (!alive(generation))
            return;
    }
}

// Every written link is emitted as an occurrence. linkFound is emitted only for the first link
// with a given UrlFound in this scan, and only that first report can queue the URL.
void SiteScanner::reportLink(const Pending &item, const QString &pageUrl, const TPageLink &pageLink,
                             const QString &base, quint64 generation)
{
    const QString text = pageLink.value.trimmed();
    if (text.isEmpty())
        return; // the page itself
    const QUrl relative(text);
    if (!relative.isValid())
        return;
    const QUrl absolute = QUrl(base).resolved(relative);
    const QString scheme = absolute.scheme().toLower();

    TLinkFound link;
    link.FromUrl = pageUrl;
    link.HrefOrSrc = pageLink.attribute;
    link.HostName = absolute.host();
    const bool web = isWebScheme(scheme);
    // A web link without a host is dropped entirely, so it emits no occurrence either.
    if (web) {
        if (absolute.host().isEmpty())
            return;
        link.UrlFound = fetchForm(absolute);
        link.TypeLink = scheme;
    } else {
        link.TypeLink = typeOfScheme(scheme);
        // A data URL's payload is no address worth listing.
        link.UrlFound = scheme == QLatin1String("data") ? text.left(text.indexOf(QLatin1Char(','))) : text;
    }
    TLinkOccurrence occurrence;
    occurrence.Url = link.UrlFound;
    // The fragment stays on the occurrence only; UrlFound never has one.
    if (web && absolute.hasFragment())
        occurrence.Fragment = absolute.fragment(QUrl::FullyDecoded);
    occurrence.FromUrl = pageUrl;
    occurrence.Written = pageLink.value;
    occurrence.Line = pageLink.line;
    emit this->occurrence(occurrence);
    if (!alive(generation))
        return;
    if (m_reported.contains(link.UrlFound))
        return;
    m_reported.insert(link.UrlFound);
    // The handler receives a pointer to the link, and FollowIfHtmlLink is read after the handler
    // returns, so the handler's value decides whether the link is followed.
    emit linkFound(&link);
    if (!alive(generation) || !web || !link.FollowIfHtmlLink)
        return;
    const bool page = wantsFetch(link.UrlFound);
    // A URL that is not a page (it fails the type filter) is queued only when m_checkOthers is
    // set, and then as a check item.
    if (m_known.contains(link.UrlFound) || (!page && !m_checkOthers))
        return;
    // Links deeper than the limit are not queued, and this is logged once per scan. The queue cap
    // below is logged in the same way.
    if (item.depth + 1 > m_depthLimit) {
        if (!m_depthLimitReached) {
            m_depthLimitReached = true;
            emit log(QStringLiteral("Tiefenlimit erreicht (%1): tiefere Links werden nicht verfolgt")
                         .arg(m_depthLimit));
        }
        return;
    }
    if (m_queue.size() >= m_maxQueue) {
        if (!m_queueFullLogged) {
            m_queueFullLogged = true;
            emit log(QStringLiteral("Warteschlange voll (%1 URLs): weitere Links werden nicht verfolgt").arg(m_maxQueue));
        }
        return;
    }
    m_known.insert(link.UrlFound);
    m_queue.enqueue({link.UrlFound, item.depth + 1, 0, !page, false});
}

bool SiteScanner::wantsFetch(const QString &url) const
{
    if (!m_typeFilterEnabled)
        return true;
    const QString extension = extensionOf(url);
    return extension.isEmpty() || m_types.contains(extension);
}
