#pragma once

#include "linkcheck/LinkExtractor.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

// One place a link is written: every occurrence is reported, also of links
// already reported by linkFound.
struct TLinkOccurrence
{
    QString Url;      // as in TLinkFound::UrlFound
    QString Fragment; // percent-decoded; null when the link has none
    QString FromUrl;  // the page it is written on
    QString Written;  // the attribute's value
    int Line = 0;     // 1-based line of the tag on that page
};

// One link found on a page. The handler of linkFound may clear
// FollowIfHtmlLink to keep the scanner from fetching it.
struct TLinkFound
{
    QString UrlFound; // absolute; http(s) links without their fragment
    QString TypeLink; // "http", "https", "mail", "call", "javascript", "data" or the scheme
    QString FromUrl;  // the page it was found on
    QString HostName;
    QString HrefOrSrc; // "href" or "src"
    bool FollowIfHtmlLink = true;
};

// A small site crawler on libcurl's multi interface, driven by the event
// loop of the thread that owns it: downloads never block that thread, every
// signal arrives in it, and stop() takes effect at once. Pages whose type
// passes the filter are fetched and their links extracted with gumbo;
// robots.txt is not consulted. Every distinct link is reported once.
class SiteScanner : public QObject
{
    Q_OBJECT

public:
    explicit SiteScanner(QObject *parent = nullptr);
    ~SiteScanner() override;

    QString StartingUrl() const { return m_startingUrl; }
    void setStartingUrl(const QString &url) { m_startingUrl = url; }
    int ConcurrentDownloads() const { return m_concurrent; }
    void setConcurrentDownloads(int count) { m_concurrent = qMax(1, count); }
    int DepthSearchLevel() const { return m_depthLimit; }
    void setDepthSearchLevel(int depth) { m_depthLimit = qMax(0, depth); }
    // File types (extensions without the dot) whose pages are fetched and
    // analysed; a URL without an extension always is.
    QStringList TypeFilter() const { return m_types; }
    void setTypeFilter(const QStringList &types);
    bool TypeFilterEnabled() const { return m_typeFilterEnabled; }
    void setTypeFilterEnabled(bool enabled) { m_typeFilterEnabled = enabled; }
    QString UserAgent() const { return m_userAgent; }
    void setUserAgent(const QString &agent) { m_userAgent = agent; }
    int Retries() const { return m_retries; }
    void setRetries(int retries) { m_retries = qMax(0, retries); }
    // Pages analysed before the scan ends (0: no limit).
    int MaxPages() const { return m_maxPages; }
    void setMaxPages(int pages) { m_maxPages = qMax(0, pages); }
    // Seconds the whole scan may take (0: no limit).
    int MaxTime() const { return m_maxTimeSeconds; }
    void setMaxTime(int seconds) { m_maxTimeSeconds = qMax(0, seconds); }
    // Why the last scan ended.
    enum class EndReason
    {
        Finished,
        Stopped,
        PageLimit,
        TimeLimit
    };
    EndReason endReason() const { return m_endReason; }
    // True when links were left unfollowed because they lay deeper than DepthSearchLevel.
    bool depthLimitReached() const { return m_depthLimitReached; }
    int TimeOut() const { return m_timeoutSeconds; } // seconds per download
    void setTimeOut(int seconds) { m_timeoutSeconds = qMax(1, seconds); }
    int MaxQueueLength() const { return m_maxQueue; }
    void setMaxQueueLength(int length) { m_maxQueue = qMax(1, length); }
    // Links that are followed but are no pages to analyse (images, style
    // sheets, PDFs) are checked with a HEAD request, or a GET cut off after
    // the headers where HEAD is refused; a failure is an error.
    bool CheckOtherLinks() const { return m_checkOthers; }
    void setCheckOtherLinks(bool check) { m_checkOthers = check; }
    // Pause before a download that timed out or got a 5xx answer is tried again.
    void setRetryDelay(int ms) { m_retryDelayMs = qMax(0, ms); }

    // Starts a scan at StartingUrl. False, after telling the user, when the
    // URL is no http(s) address or a scan is already running.
    bool start();
    // Aborts the downloads and empties the queue; working(false) follows.
    void stop();
    bool isWorking() const { return m_running; }
    int queueLength() const { return int(m_queue.size()); }

signals:
    void linkFound(TLinkFound *link);
    void pageReceived(const QString &hostName, const QString &url, const QByteArray &head, const QByteArray &body);
    void error(const QString &url, int errorCode, const QString &errorMsg);
    void log(const QString &message);
    void working(bool working);
    void occurrence(const TLinkOccurrence &occurrence);
    // The ids and <a name>s of an analysed page.
    void anchorsFound(const QString &pageUrl, const QSet<QString> &anchors);
    void redirected(const QString &fromUrl, const QString &toUrl);
    void fetchStarted(const QString &url);

private:
    struct Pending
    {
        QString url;
        int depth = 0;
        int tries = 0;
        bool check = false;       // checked, not analysed
        bool headersOnly = false; // GET cut off after the headers (HEAD refused)
    };
    struct Transfer;
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    friend struct SiteScannerCallbacks;

    void watchSocket(int socket, int what);
    void dropWatch(Watch &watch);
    void socketAction(int socket, int events);
    void collectFinished();
    void pump();
    void startTransfer(const Pending &item);
    void finishTransfer(Transfer *transfer, int curlCode);
    void analyse(const Pending &item, const QString &pageUrl, const QByteArray &contentType, const QByteArray &body,
                 quint64 generation);
    void reportLink(const Pending &item, const QString &pageUrl, const TPageLink &pageLink, const QString &base,
                    quint64 generation);
    void enqueue(const Pending &item);
    bool wantsFetch(const QString &url) const;
    void abortTransfers();
    void finishScan(const QString &message);
    void endAtLimit(EndReason reason);
    bool alive(quint64 generation) const { return m_running && generation == m_generation; }

    QString m_startingUrl;
    QString m_userAgent;
    QStringList m_types;
    bool m_typeFilterEnabled = true;
    bool m_checkOthers = false;
    int m_concurrent = 1;
    int m_depthLimit = 99;
    int m_retries = 3;
    int m_timeoutSeconds = 30;
    int m_maxPages = 0;
    int m_maxTimeSeconds = 0;
    EndReason m_endReason = EndReason::Finished;
    bool m_depthLimitReached = false;
    QTimer m_deadline;
    int m_maxQueue = 5000;
    int m_retryDelayMs = 500;

    void *m_multi = nullptr;
    QTimer m_curlTimer;
    QHash<int, Watch> m_watches;
    QHash<void *, Transfer *> m_transfers;
    QQueue<Pending> m_queue;
    QSet<QString> m_known;    // queued or fetched
    QSet<QString> m_fetched;  // downloaded (also the targets of redirects)
    QSet<QString> m_reported; // links already reported
    int m_waitingRetries = 0;
    int m_pages = 0;
    bool m_queueFullLogged = false;
    bool m_running = false;
    bool m_inDestructor = false;
    quint64 m_generation = 0;
};
