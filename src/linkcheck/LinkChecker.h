#pragma once

#include "linkcheck/SiteScanner.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// What a row stands for; decides what a re-check makes of it.
enum class TLinkRowKind
{
    Link,
    Page,
    Error,
    Anchor
};

// One row of the link checker's grid.
struct TLinkCheckRow
{
    QString url;
    QString status; // "OK", "Error" or, for a received page, its host name
    QString type;
    TLinkRowKind kind = TLinkRowKind::Link;

    bool isError() const { return status == QLatin1String("Error"); }
};

// What the link checker window does with the site scanner, without the
// widgets: the per-scan settings, the site prefix that decides which links
// are followed, the rows in arrival order, where each link is written, the
// anchor check and the busy state. The window shows the rows and the log
// and locks its controls while busy.
class LinkChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeout = 30; // seconds per download
    static constexpr int kDefaultRetries = 3;
    // An endless generated site must end: pages analysed, link depth, seconds in all (0: none).
    static constexpr int kDefaultMaxPages = 10000;
    static constexpr int kDefaultMaxDepth = 99;
    static constexpr int kDefaultMaxTime = 0;

    explicit LinkChecker(QObject *parent = nullptr);

    // "Start" is offered once the trimmed text is longer than "http://".
    static bool canStart(const QString &urlText);
    // The trimmed text with scheme and host in lower case (the path keeps its
    // case), in the form the scanner gives its URLs, so that a path with
    // umlauts matches the links found.
    static QString prefixOf(const QString &urlText);

    // A fragment that names no element and never fails ("", "top", text fragments).
    static bool isFreeFragment(const QString &fragment);

    // Links with a fragment to an analysed page of the site must find an
    // element with that id or an <a name> there.
    void setCheckAnchors(bool check) { m_checkAnchors = check; }
    bool checkAnchors() const { return m_checkAnchors; }
    void setTimeOut(int seconds) { m_timeout = seconds; }
    void setRetries(int retries) { m_retries = retries; }
    void setMaxPages(int pages) { m_maxPages = pages; }
    void setMaxDepth(int depth) { m_maxDepth = depth; }
    void setMaxTime(int seconds) { m_maxTime = seconds; }
    int maxPages() const { return m_maxPages; }
    int maxDepth() const { return m_maxDepth; }
    int maxTime() const { return m_maxTime; }
    // What ended the last scan early, for the user: empty when it ran to its end or was stopped.
    QString limitReached() const;

    // Starts a scan at prefixOf(urlText), which is also the site prefix. False (and idle again) when the
    // scanner refuses.
    bool start(const QString &urlText);
    // Fetches the URL of one row again and updates that row.
    bool recheck(int row);
    void stop();
    bool isBusy() const { return m_busy; }
    // Closing is refused while a scan runs.
    bool canClose() const { return !m_busy; }

    QString sitePrefix() const { return m_prefix; }
    // Rows stay across scans; a new scan appends.
    const QList<TLinkCheckRow> &rows() const { return m_rows; }
    // Every place the row's link is written (for an anchor row: with that fragment).
    QList<TLinkOccurrence> occurrencesOf(const TLinkCheckRow &row) const;
    // The pages the row's link is written on, each once, in order of discovery.
    QStringList fromUrlsOf(const TLinkCheckRow &row) const;

    int pageCount() const { return m_pageRows; }
    int linkCount() const { return m_linkRows; }
    int errorCount() const { return m_errorRows; }
    int queueLength() const { return m_scanner.queueLength(); }
    QString loadingUrl() const { return m_loading; }

    SiteScanner &scanner() { return m_scanner; }

signals:
    void rowAdded(const TLinkCheckRow &row);
    void rowChanged(int row);
    void logLine(const QString &message);
    void busyChanged(bool busy);
    // Pages, links, errors, queue or the URL being loaded changed.
    void progress();

private:
    struct Recheck
    {
        int row = -1;
        QString url;
        QString fragment;
        bool failed = false;
        QString message;
    };

    void addRow(const QString &url, const QString &status, const QString &type, TLinkRowKind kind);
    void countRow(const TLinkCheckRow &row, int delta);
    void setBusy(bool busy);
    bool inSite(const QString &url) const { return url.startsWith(m_prefix); }
    void scanEnded();
    void checkAnchorsOfScan();
    void finishRecheck();
    // The page a URL ends on after its redirects.
    QString finalUrl(const QString &url) const;
    // Whether the analysed page behind url lacks the fragment's target.
    bool anchorMissing(const QString &url, const QString &fragment) const;
    void startScanner(const QString &url, int depth);

    SiteScanner m_scanner;
    QString m_prefix;
    QList<TLinkCheckRow> m_rows;
    QHash<QString, QList<TLinkOccurrence>> m_occurrences; // by TLinkOccurrence::Url
    QHash<QString, QSet<QString>> m_anchors; // of every analysed page
    QHash<QString, QString> m_redirects;
    QSet<QString> m_anchorRowKeys;
    Recheck m_recheck;
    QString m_loading;
    int m_pageRows = 0;
    int m_linkRows = 0;
    int m_errorRows = 0;
    bool m_checkAnchors = false;
    int m_timeout = kDefaultTimeout;
    int m_retries = kDefaultRetries;
    int m_maxPages = kDefaultMaxPages;
    int m_maxDepth = kDefaultMaxDepth;
    int m_maxTime = kDefaultMaxTime;
    bool m_busy = false;
};
