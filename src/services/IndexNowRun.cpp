/*
 * Runs one IndexNow submission for a project, in calls that must come in order: loadLedger, then
 * gather, checkKeys and send. gather builds m_urls from the project URLs, the sitemap entries and
 * the ledger URLs that are no longer listed, hashes each page, and classifies it against the
 * ledger. checkKeys confirms the key file on each origin of the selected URLs and caches each
 * fresh check in the ledger. send batches the selected URLs whose origin was confirmed, posts them
 * to every endpoint, and records the accepted ones in the ledger. m_urls, m_checks, m_requests and
 * m_errors carry the state between steps, and the callbacks in m_options carry progress and
 * cancellation.
 */
#include "services/IndexNowRun.h"

#include "projects/ProjectSettings.h"
#include "services/IndexNowHttp.h"
#include "services/IndexNowKeyFile.h"
#include "services/Sitemap.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

// Passed to the page fetch as maxBytes: 16 * 1024 * 1024 = 16,777,216 bytes.
constexpr qint64 kMaxPageBytes = 16 * 1024 * 1024;

// Streams the whole device into SHA-1 and returns 40 hex characters, the same form readPage gives
// a fetched body, so classify compares like with like.
QByteArray hashOf(QIODevice &device)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&device);
    return h.result().toHex();
}

} // namespace

// Takes the key, key location, web folder and URL list from the project once, so later steps never
// consult it again. m_localFolder is true unless the project uses an FTP folder, and it decides
// whether readPage looks on disk first.
TIndexNowRun::TIndexNowRun(const TProjectOptions &project, TIndexNowRunOptions options)
    : m_key(project.indexNowKey())
    , m_keyLocation(project.indexNowKeyLocation())
    , m_webFolder(fieldText(project.WebFolder))
    , m_localFolder(!project.isFtpFolder())
    , m_projectUrls(projectUrls(project))
    , m_options(std::move(options))
    , m_ledgerPath(TIndexNowLedger::pathFor(project.projectFilePath()))
{
    // With no endpoint given, the single default is used, so send always has an endpoint at index
    // 0.
    if (m_options.endpoints.isEmpty())
        m_options.endpoints << QStringLiteral("https://api.indexnow.org/indexnow");
}

// Must run before gather, because classify and the search for dropped URLs both read the ledger.
bool TIndexNowRun::loadLedger(QString *error) { return m_ledger.load(m_ledgerPath, error); }

// Keeps trimmed URLs whose Sitemap::hostKey is non-empty, without duplicates, in the project's
// order.
QStringList TIndexNowRun::projectUrls(const TProjectOptions &project)
{
    QStringList result;
    for (const TProjectURL &u : project.URLs) {
        const QString url = fieldText(u.URL).trimmed();
        if (!Sitemap::hostKey(url).isEmpty() && !result.contains(url))
            result << url;
    }
    return result;
}

QString TIndexNowRun::localFileFor(const QString &webFolder, const QString &url)
{
    const QString path = QUrl(url).path(QUrl::FullyDecoded);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        if (p == QLatin1String("..") || p == QLatin1String("."))
            return {};
    }
    const QString base
        = QDir(webFolder.isEmpty() ? QStringLiteral("/") : webFolder).filePath(parts.join(QLatin1Char('/')));
    const QFileInfo fi(base);
    if (fi.isFile())
        return fi.filePath();
    if (fi.isDir() || path.isEmpty() || path.endsWith(QLatin1Char('/'))) {
        for (const char *index :
            { "index.html", "index.htm", "index.shtml", "index.php", "default.htm", "default.html" }) {
            const QFileInfo candidate(QDir(base).filePath(QLatin1String(index)));
            if (candidate.isFile())
                return candidate.filePath();
        }
    }
    return {};
}

void TIndexNowRun::say(const QString &text) const
{
    if (m_options.progress)
        m_options.progress(text);
}

bool TIndexNowRun::cancelled() const { return m_options.cancel && m_options.cancel->load(); }

// Sets the hash from the local file when one exists and opens. Otherwise it fetches the page: 404
// and 410 mark the page gone, and 2xx hashes the body. A network failure, or any other status,
// leaves the hash empty and gone false.
void TIndexNowRun::readPage(TIndexNowUrl &u) const
{
    if (m_localFolder) {
        const QString file = localFileFor(m_webFolder, u.url);
        if (!file.isEmpty()) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                u.hash = hashOf(f);
                return;
            }
        }
    }
    // Not on the disk (an FTP folder, or a page the server makes): ask the site.
    IndexNowHttp::TOptions options;
    options.maxBytes = kMaxPageBytes;
    options.cancel = m_options.cancel;
    const IndexNowHttp::TExchange page = IndexNowHttp::get(u.url, m_options.settings, options);
    if (page.failure != IndexNowHttp::TExchange::Failure::None)
        return;
    if (page.status == 404 || page.status == 410)
        u.gone = true;
    else if (page.status >= 200 && page.status < 300)
        u.hash = QCryptographicHash::hash(page.body, QCryptographicHash::Sha1).toHex();
}

void TIndexNowRun::gather()
{
    m_urls.clear();
    m_errors.clear();
    // The host keys of the project URLs limit both the sitemap entries (through collect) and the
    // dropped ledger URLs to the project's own hosts.
    QSet<QString> allowed;
    for (const QString &u : m_projectUrls)
        allowed.insert(Sitemap::hostKey(u));

    say(QStringLiteral("Sitemaps werden gelesen..."));
    const Sitemap::TCollected collected = Sitemap::collect(m_options.sitemaps,
        m_options.discoverSitemaps ? IndexNowCheck::origins(m_projectUrls) : QStringList(), allowed,
        m_options.settings, m_options.cancel);
    m_errors << collected.errors;
    m_sitemapFiles = collected.files;

    // Each URL appears once. Project URLs come first and carry no lastmod; sitemap entries follow
    // in collected order.
    QSet<QString> seen;
    for (const QString &u : m_projectUrls) {
        if (!seen.contains(u)) {
            seen.insert(u);
            m_urls.append(TIndexNowUrl { u });
        }
    }
    for (const Sitemap::TEntry &e : collected.urls) {
        if (seen.contains(e.url))
            continue;
        seen.insert(e.url);
        TIndexNowUrl u;
        u.url = e.url;
        u.lastmod = e.lastmod;
        m_urls.append(std::move(u));
    }
    // Pages the ledger knows that are no longer listed may have gone away.
    QStringList dropped;
    for (const QString &url : m_ledger.urls()) {
        if (!seen.contains(url) && allowed.contains(Sitemap::hostKey(url)))
            dropped << url;
    }
    // Sorted because QHash key order is arbitrary, so the dropped URLs keep a stable order between
    // runs.
    dropped.sort();
    for (const QString &url : dropped) {
        const TLedgerEntry *e = m_ledger.find(url);
        // Already recorded as gone, so it is not announced again.
        if (e && e->gone)
            continue;
        TIndexNowUrl u;
        u.url = url;
        u.gone = true; // confirmed below, when pages are read
        m_urls.append(std::move(u));
    }

    qsizetype done = 0;
    for (TIndexNowUrl &u : m_urls) {
        // A cancel leaves the remaining URLs unclassified: reason stays Unchanged and selected
        // stays false.
        if (cancelled())
            break;
        if (m_options.readPages) {
            // Reports on the 1st, 101st, 201st URL and so on.
            if (++done % 100 == 1)
                say(QStringLiteral("Seiten werden geprüft: %1 von %2").arg(done).arg(m_urls.size()));
            // The provisional gone flag of a dropped URL is kept here and cleared, so only the
            // page's answer decides. If the page still answers, or cannot be read, it gets a note,
            // and that note keeps it unselected below.
            const bool unlisted = u.gone;
            u.gone = false;
            readPage(u);
            // A page dropped from the sitemap that still answers is left alone.
            if (unlisted && !u.gone)
                u.note = QStringLiteral("nicht mehr in der Sitemap");
        }
        u.reason = TIndexNowLedger::classify(m_ledger.find(u.url), u.hash, u.lastmod, u.gone);
        // Any note forces the URL out. Otherwise it is selected when sendAll is set or when the
        // reason is not Unchanged.
        u.selected = !u.note.isEmpty() ? false : (m_options.sendAll || u.reason != TSendReason::Unchanged);
        if (u.selected && !underKeyFolder(u.url)) {
            u.selected = false;
            u.note = QStringLiteral("außerhalb des Ordners der Schlüsseldatei");
        }
    }
    // Without reading pages a dropped URL cannot be told gone; keep it out.
    if (!m_options.readPages) {
        // Only dropped URLs are missing from seen, so listed pages stay even if classified gone.
        m_urls.erase(std::remove_if(m_urls.begin(), m_urls.end(),
                         [&](const TIndexNowUrl &u) { return u.gone && !seen.contains(u.url); }),
            m_urls.end());
    }
}

// The folder is everything up to and including the last '/'. "/keys/abc.txt" gives "/keys/", so
// "/keys/p.html" passes and "/blog/x" fails. An empty location, or one without '/', lets every
// path pass.
bool TIndexNowRun::underKeyFolder(const QString &url) const
{
    if (m_keyLocation.isEmpty())
        return true;
    const QString folder = m_keyLocation.left(m_keyLocation.lastIndexOf(QLatin1Char('/')) + 1);
    return QUrl(url).path().startsWith(folder);
}

QString TIndexNowRun::keyLocationUrl(const QString &origin) const
{
    // An empty result leaves keyLocation out of the JSON body.
    return m_keyLocation.isEmpty() ? QString() : origin + m_keyLocation;
}

// Checks the origins of the selected URLs, or of all project URLs when none is selected. The
// default site path is "/<key>.txt". A cached check from validCheck is taken as it stands and does
// not lower allFound. Each fresh check is remembered in the ledger, but it reaches disk only
// through saveLedger. On cancel this returns false with m_checks partly filled.
bool TIndexNowRun::checkKeys(bool useCache)
{
    m_checks.clear();
    QStringList selected;
    for (const TIndexNowUrl &u : m_urls) {
        if (u.selected)
            selected << u.url;
    }
    const QString sitePath
        = m_keyLocation.isEmpty() ? QLatin1Char('/') + m_key + QStringLiteral(".txt") : m_keyLocation;
    bool allFound = true;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString &origin : IndexNowCheck::origins(selected.isEmpty() ? m_projectUrls : selected)) {
        if (cancelled())
            return false;
        if (useCache) {
            if (auto cached = m_ledger.validCheck(origin, m_key, now)) {
                // The cached URL is rebuilt from the current site path.
                cached->url = IndexNowCheck::keyFileUrl(origin, sitePath);
                m_checks << *cached;
                continue;
            }
        }
        say(QStringLiteral("Schlüsseldatei wird geprüft: %1").arg(origin));
        const IndexNowCheck::THostCheck c
            = IndexNowCheck::check(origin, sitePath, m_key, m_options.settings, m_options.cancel);
        m_ledger.rememberCheck(c, m_key);
        m_checks << c;
        allFound = allFound && c.state == IndexNowCheck::TKeyFileState::Found;
    }
    return allFound;
}

void TIndexNowRun::send()
{
    m_requests.clear();
    QSet<QString> found;
    for (const IndexNowCheck::THostCheck &c : m_checks) {
        if (c.state == IndexNowCheck::TKeyFileState::Found)
            found.insert(c.origin);
    }
    QStringList toSend;
    // Maps each URL to its position in m_urls, so each answer can be written back to its URL.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < m_urls.size(); ++i) {
        TIndexNowUrl &u = m_urls[i];
        if (!u.selected)
            continue;
        const QString origin = IndexNowCheck::originOf(u.url);
        // A dry run does not require a confirmed key file.
        if (!m_options.dryRun && !found.contains(origin)) {
            u.note = QStringLiteral("Schlüsseldatei auf %1 nicht bestätigt").arg(origin);
            continue;
        }
        toSend << u.url;
        index.insert(u.url, i);
    }
    // Built once and reused for every endpoint.
    const QList<IndexNowSubmit::TBatch> batches = IndexNowSubmit::batches(
        toSend, m_key, [this](const QString &origin) { return keyLocationUrl(origin); });

    IndexNowSubmit::TSendOptions sendOptions;
    sendOptions.settings = m_options.settings;
    sendOptions.cancel = m_options.cancel;
    sendOptions.wait = m_options.wait;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool ledgerChanged = false;
    for (qsizetype e = 0; e < m_options.endpoints.size(); ++e) {
        const QString &endpoint = m_options.endpoints.at(e);
        bool stopped = false;
        for (const IndexNowSubmit::TBatch &b : batches) {
            TIndexNowRequest r;
            r.endpoint = endpoint;
            r.batch = b;
            // After a 429 reply, the rest of that endpoint's batches are recorded as unsent with a
            // deferred text. stopped is reset for each endpoint.
            if (m_options.dryRun || stopped || cancelled()) {
                r.answer.text = m_options.dryRun ? QStringLiteral("nicht gesendet (Probelauf)")
                                                 : QStringLiteral("zurückgestellt bis zum nächsten Lauf");
                m_requests << r;
                continue;
            }
            say(QStringLiteral("Meldung an %1: %2 URLs von %3").arg(endpoint).arg(b.urls.size()).arg(b.host));
            r.answer = IndexNowSubmit::send(endpoint, b, sendOptions);
            r.sent = true;
            if (r.answer.kind == IndexNowSubmit::TAnswerKind::TooMany)
                stopped = true; // the rest waits for the next run
            for (const QString &url : b.urls) {
                TIndexNowUrl &u = m_urls[index.value(url)];
                // The first endpoint's answer is always written to the URL; a later endpoint
                // overwrites it only when it accepted.
                if (e == 0 || r.answer.accepted()) {
                    u.sent = true;
                    u.status = r.answer.status;
                    u.note = r.answer.text;
                }
                if (r.answer.accepted()) {
                    m_ledger.markSent(url, u.hash, u.lastmod, u.gone, endpoint, now);
                    ledgerChanged = true;
                }
            }
            m_requests << r;
        }
    }
    // Untouched unless something was accepted: a refused run leaves the file as it was.
    if (!m_options.dryRun && ledgerChanged)
        saveLedger();
}

// A failed save adds its error to m_errors, which makes allAccepted false.
bool TIndexNowRun::saveLedger()
{
    QString error;
    if (m_ledger.save(m_ledgerPath, &error))
        return true;
    m_errors << error;
    return false;
}

// Counts over all gathered URLs, selected or not.
int TIndexNowRun::count(TSendReason reason) const
{
    return int(std::count_if(
        m_urls.cbegin(), m_urls.cend(), [reason](const TIndexNowUrl &u) { return u.reason == reason; }));
}

int TIndexNowRun::selectedCount() const
{
    return int(
        std::count_if(m_urls.cbegin(), m_urls.cend(), [](const TIndexNowUrl &u) { return u.selected; }));
}

// Fails on any error, on any check whose state is not Found, or on any request not accepted.
// Dry-run and deferred requests keep the default Error kind, so they fail too. Then every selected
// URL must have been sent and answered with 200 or 202. With nothing gathered, checked or sent, it
// returns true.
bool TIndexNowRun::allAccepted() const
{
    if (!m_errors.isEmpty())
        return false;
    for (const IndexNowCheck::THostCheck &c : m_checks) {
        if (c.state != IndexNowCheck::TKeyFileState::Found)
            return false;
    }
    for (const TIndexNowRequest &r : m_requests) {
        if (!r.answer.accepted())
            return false;
    }
    for (const TIndexNowUrl &u : m_urls) {
        if (u.selected && !(u.sent && (u.status == 200 || u.status == 202)))
            return false;
    }
    return true;
}
