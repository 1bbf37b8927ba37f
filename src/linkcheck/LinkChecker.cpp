/*
 * Checks a website's links by driving a SiteScanner and turning its signals into page, link and
 * error rows, with a counter for each kind. start runs a full scan from a normalised prefix;
 * recheck scans one row's URL again at depth 0 and rewrites only that row. While m_recheck.row is
 * 0 or more, the signal handlers leave the full scan's rows and occurrences alone. When the
 * scanner stops working, scanEnded either finishes the recheck or, if anchor checking is on,
 * checks the fragments of in-site links against the anchors each page declared, following recorded
 * redirects.
 */
#include "linkcheck/LinkChecker.h"

#include <QUrl>

#include <algorithm>

namespace {

// Sets the fragment as decoded text and returns the fully encoded URL; anchor rows use this form
// as their URL and key.
QString withFragment(const QString &url, const QString &fragment)
{
    QUrl u(url);
    u.setFragment(fragment, QUrl::DecodedMode);
    return u.toString(QUrl::FullyEncoded);
}

QString anchorMessage(const QString &url) { return QStringLiteral("Anker nicht gefunden -> ") + url; }

} // namespace

LinkChecker::LinkChecker(QObject *parent)
    : QObject(parent)
{
    // During a recheck, links add no rows and are not followed. In a full scan, only links inside
    // the site become rows and may be followed.
    connect(&m_scanner, &SiteScanner::linkFound, this, [this](TLinkFound *link) {
        if (m_recheck.row >= 0)
            link->FollowIfHtmlLink = false;
        else if (inSite(link->UrlFound))
            addRow(link->UrlFound, QStringLiteral("OK"), link->TypeLink, TLinkRowKind::Link);
        else
            link->FollowIfHtmlLink = false;
    });
    connect(&m_scanner, &SiteScanner::occurrence, this, [this](const TLinkOccurrence &o) {
        // Occurrences are grouped by target URL and kept only in a full scan; anchor checks and
        // exports read them.
        if (m_recheck.row < 0)
            m_occurrences[o.Url].append(o);
    });
    connect(&m_scanner, &SiteScanner::pageReceived, this,
        [this](const QString &hostName, const QString &url, const QByteArray &, const QByteArray &) {
            // A page row carries the host name in its status column.
            if (m_recheck.row < 0)
                addRow(url, hostName, QString(), TLinkRowKind::Page);
        });
    connect(&m_scanner, &SiteScanner::anchorsFound, this,
        [this](const QString &url, const QSet<QString> &anchors) { m_anchors.insert(url, anchors); });
    connect(&m_scanner, &SiteScanner::redirected, this,
        [this](const QString &from, const QString &to) { m_redirects.insert(from, to); });
    connect(&m_scanner, &SiteScanner::error, this, [this](const QString &url, int, const QString &errorMsg) {
        // A page that fails now has no anchors to check against.
        m_anchors.remove(url);
        const QString message = errorMsg + QStringLiteral(" -> ") + url;
        // In a recheck the error is only remembered; finishRecheck writes it into the row.
        if (m_recheck.row >= 0) {
            m_recheck.failed = true;
            m_recheck.message = message;
            return;
        }
        addRow(url, QStringLiteral("Error"), message, TLinkRowKind::Error);
    });
    connect(&m_scanner, &SiteScanner::fetchStarted, this, [this](const QString &url) {
        m_loading = url;
        emit progress();
    });
    connect(&m_scanner, &SiteScanner::log, this, &LinkChecker::logLine);
    connect(&m_scanner, &SiteScanner::working, this, [this](bool working) {
        // The scan counts as over when the scanner reports that it is no longer working.
        if (!working)
            scanEnded();
    });
}

bool LinkChecker::canStart(const QString &urlText) { return urlText.trimmed().size() > 7; }

QString LinkChecker::prefixOf(const QString &urlText)
{
    const QString text = urlText.trimmed();
    QUrl url(text);
    if (!url.isValid())
        return text;
    // Paths on most servers are case-sensitive: only scheme and host fold.
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    return url.toString(QUrl::FullyEncoded);
}

// A sentence on the limit that ended the scan; empty when it was stopped, or finished without
// reaching the depth limit.
QString LinkChecker::limitReached() const
{
    switch (m_scanner.endReason()) {
    case SiteScanner::EndReason::PageLimit:
        return QStringLiteral("Seitenlimit erreicht (%1 Seiten): nicht alle Links wurden geprüft.")
            .arg(m_maxPages);
    case SiteScanner::EndReason::TimeLimit:
        return QStringLiteral("Zeitlimit erreicht (%1 s): nicht alle Links wurden geprüft.").arg(m_maxTime);
    case SiteScanner::EndReason::Finished:
        if (m_scanner.depthLimitReached())
            return QStringLiteral("Tiefenlimit erreicht (%1): tiefere Links wurden nicht verfolgt.")
                .arg(m_maxDepth);
        break;
    case SiteScanner::EndReason::Stopped:
        break;
    }
    return QString();
}

bool LinkChecker::isFreeFragment(const QString &fragment)
{
    // Fragments never checked: empty ones, "top" in any case, and text fragments starting with
    // ":~:".
    return fragment.isEmpty() || fragment.compare(QLatin1String("top"), Qt::CaseInsensitive) == 0
        || fragment.startsWith(QLatin1String(":~:"));
}

void LinkChecker::startScanner(const QString &url, int depth)
{
    // One download at a time; only htm, html, php and phtml pages are parsed, other links are
    // still checked, and the limits come from the checker's settings.
    m_scanner.setConcurrentDownloads(1);
    m_scanner.setDepthSearchLevel(depth);
    m_scanner.setTypeFilter(
        { QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("php"), QStringLiteral("phtml") });
    m_scanner.setTypeFilterEnabled(true);
    m_scanner.setCheckOtherLinks(true);
    m_scanner.setTimeOut(m_timeout);
    m_scanner.setRetries(m_retries);
    m_scanner.setMaxPages(m_maxPages);
    m_scanner.setMaxTime(m_maxTime);
    m_scanner.setStartingUrl(url);
}

bool LinkChecker::start(const QString &urlText)
{
    // A start while a scan or recheck runs is refused.
    if (m_busy)
        return false;
    m_prefix = prefixOf(urlText);
    startScanner(m_prefix, m_maxDepth);
    m_anchors.clear();
    m_redirects.clear();
    m_anchorRowKeys.clear();
    // Resetting the recheck makes the handlers treat every signal as part of a full scan.
    m_recheck = Recheck();
    setBusy(true);
    // When the scanner refuses to start, busy drops again and the caller gets false.
    if (!m_scanner.start()) {
        setBusy(false);
        return false;
    }
    return true;
}

bool LinkChecker::recheck(int row)
{
    if (m_busy || row < 0 || row >= m_rows.size())
        return false;
    QUrl url(m_rows.at(row).url);
    Recheck r;
    r.row = row;
    if (m_rows.at(row).kind == TLinkRowKind::Anchor && url.hasFragment())
        r.fragment = url.fragment(QUrl::FullyDecoded);
    url.setFragment(QString());
    r.url = url.toString(QUrl::FullyEncoded);
    startScanner(r.url, 0);
    // Set before the scanner starts, so signals sent during start already see the recheck.
    m_recheck = r;
    setBusy(true);
    if (!m_scanner.start()) {
        m_recheck = Recheck();
        setBusy(false);
        return false;
    }
    return true;
}

void LinkChecker::stop() { m_scanner.stop(); }

void LinkChecker::scanEnded()
{
    // The rows are final before progress is sent and busy drops, so listeners reacting to either
    // see the finished state.
    m_loading.clear();
    if (m_recheck.row >= 0)
        finishRecheck();
    else if (m_checkAnchors)
        checkAnchorsOfScan();
    emit progress();
    setBusy(false);
}

QString LinkChecker::finalUrl(const QString &url) const
{
    QString at = url;
    // At most 32 hops, so a redirect loop a to b to a ends instead of running forever.
    for (int hops = 0; hops < 32 && m_redirects.contains(at); ++hops)
        at = m_redirects.value(at);
    return at;
}

bool LinkChecker::anchorMissing(const QString &url, const QString &fragment) const
{
    const auto page = m_anchors.constFind(finalUrl(url));
    // Missing only when the anchors of the final page are known and lack the fragment; a page
    // never read, or one that failed, counts as not missing.
    return page != m_anchors.constEnd() && !page->contains(fragment);
}

void LinkChecker::checkAnchorsOfScan()
{
    // Occurrences in the order their pages were read, so the rows come out stable.
    QList<const TLinkOccurrence *> all;
    for (auto it = m_occurrences.cbegin(); it != m_occurrences.cend(); ++it) {
        for (const TLinkOccurrence &o : it.value())
            all.append(&o);
    }
    // Sorted by linking page, then by line; the stable sort keeps equal entries in hash order.
    std::stable_sort(all.begin(), all.end(), [this](const TLinkOccurrence *a, const TLinkOccurrence *b) {
        return a->FromUrl == b->FromUrl ? a->Line < b->Line : a->FromUrl < b->FromUrl;
    });
    for (const TLinkOccurrence *o : all) {
        // Skips occurrences without a fragment, free fragments and targets outside the site.
        if (o->Fragment.isNull() || isFreeFragment(o->Fragment) || !inSite(o->Url))
            continue;
        const QString key = withFragment(o->Url, o->Fragment);
        // Each URL with fragment gets at most one anchor row per scan, however many pages link to
        // it.
        if (m_anchorRowKeys.contains(key) || !anchorMissing(o->Url, o->Fragment))
            continue;
        m_anchorRowKeys.insert(key);
        addRow(key, QStringLiteral("Error"), anchorMessage(key), TLinkRowKind::Anchor);
    }
}

void LinkChecker::finishRecheck()
{
    const Recheck r = m_recheck;
    m_recheck = Recheck();
    TLinkCheckRow &row = m_rows[r.row];
    // The row leaves its old counter before it changes and joins the new one afterwards, so the
    // error, page and link totals stay consistent.
    countRow(row, -1);
    // A failed fetch wins over a missing anchor. Page rows get their host back, and every other
    // row, including a former error row, becomes "OK" with the URL's scheme as type.
    if (r.failed) {
        row.status = QStringLiteral("Error");
        row.type = r.message;
    } else if (row.kind == TLinkRowKind::Anchor && anchorMissing(r.url, r.fragment)) {
        row.status = QStringLiteral("Error");
        row.type = anchorMessage(row.url);
    } else if (row.kind == TLinkRowKind::Page) {
        row.status = QUrl(r.url).host();
        row.type.clear();
    } else {
        row.status = QStringLiteral("OK");
        row.type = QUrl(r.url).scheme();
    }
    countRow(row, 1);
    emit rowChanged(r.row);
}

QList<TLinkOccurrence> LinkChecker::occurrencesOf(const TLinkCheckRow &row) const
{
    QUrl url(row.url);
    const QString fragment = url.fragment(QUrl::FullyDecoded);
    const bool anchor = row.kind == TLinkRowKind::Anchor;
    url.setFragment(QString());
    const QList<TLinkOccurrence> all
        = m_occurrences.value(anchor ? url.toString(QUrl::FullyEncoded) : row.url);
    if (!anchor)
        return all;
    QList<TLinkOccurrence> matching;
    for (const TLinkOccurrence &o : all) {
        if (o.Fragment == fragment)
            matching.append(o);
    }
    return matching;
}

QStringList LinkChecker::fromUrlsOf(const TLinkCheckRow &row) const
{
    // The linking pages, each once, in first-seen order.
    QStringList pages;
    for (const TLinkOccurrence &o : occurrencesOf(row)) {
        if (!pages.contains(o.FromUrl))
            pages.append(o.FromUrl);
    }
    return pages;
}

void LinkChecker::countRow(const TLinkCheckRow &row, int delta)
{
    // The error check comes first, so an error row counts as an error whatever its kind.
    if (row.isError())
        m_errorRows += delta;
    else if (row.kind == TLinkRowKind::Page)
        m_pageRows += delta;
    else
        m_linkRows += delta;
}

void LinkChecker::addRow(const QString &url, const QString &status, const QString &type, TLinkRowKind kind)
{
    m_rows.append({ url, status, type, kind });
    countRow(m_rows.last(), 1);
    // Listeners get a reference to the stored row, after the counters include it.
    emit rowAdded(m_rows.last());
    emit progress();
}

void LinkChecker::setBusy(bool busy)
{
    // Emits only on a real change, so a repeated setBusy(false) stays quiet.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}
