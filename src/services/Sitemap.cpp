/*
 * Collects page URLs from sitemap files on the allowed hosts. collect hands each given source to a
 * Collector, then discovers sitemaps for each origin through its robots.txt or /sitemap.xml.
 * Collector::read loads a file over HTTP or from disk, unpacks gzip, and parses the XML. It then
 * either follows the child sitemaps of an index or keeps the new page URLs. Seen files and seen
 * URLs are kept for the whole collection, so a file is read once and a URL kept once. Errors and
 * the count of skipped URLs gather in one result.
 */
#include "services/Sitemap.h"

#include "services/IndexNowHttp.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <zlib.h>

namespace Sitemap {

namespace {

// A sitemap needs three levels of elements; deeper nesting up to this limit is tolerated and
// ignored.
constexpr int kMaxElementDepth = 16;
constexpr qint64 kMaxRobotsBytes = 512 * 1024;

// W3C datetime: a day alone is midnight UTC; a time without offset counts as UTC.
QDateTime parseLastmod(const QString &text)
{
    const QString t = text.trimmed();
    // A plain day is recognised by its shape, and year, month and day are read separately; an
    // impossible day such as month 13 gives an invalid date.
    if (t.size() == 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        bool y = false, m = false, d = false;
        const QDate day(t.left(4).toInt(&y), t.mid(5, 2).toInt(&m), t.mid(8, 2).toInt(&d));
        return y && m && d && day.isValid() ? QDateTime(day, QTime(0, 0), Qt::UTC) : QDateTime();
    }
    QDateTime when = QDateTime::fromString(t, Qt::ISODate);
    if (!when.isValid())
        return {};
    // A time without a zone comes back as local time and is relabelled as UTC, not converted; with
    // an offset such as +02:00, two hours are taken off.
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    return when.toUTC();
}

QString lineError(const QString &source, qint64 line, const QString &message)
{
    return QStringLiteral("%1, Zeile %2: %3").arg(source).arg(line).arg(message);
}

} // namespace

bool unpack(const QByteArray &raw, QByteArray *xml, QString *error)
{
    xml->clear();
    // Data without the gzip magic bytes is taken as plain XML and only checked for size.
    if (raw.size() < 2 || uchar(raw[0]) != 0x1f || uchar(raw[1]) != 0x8b) {
        if (raw.size() > kMaxUnpackedBytes) {
            *error = QStringLiteral("größer als %1 MB").arg(kMaxUnpackedBytes / (1024 * 1024));
            return false;
        }
        *xml = raw;
        return true;
    }
    z_stream z = {};
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        *error = QStringLiteral("gzip kann nicht entpackt werden");
        return false;
    }
    xml->clear();
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    z.avail_in = uInt(raw.size());
    char buffer[64 * 1024];
    int rc = Z_OK;
    // Each round inflates into the 64 KiB buffer until zlib reports the end of the stream.
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            xml->clear();
            *error = QStringLiteral("gzip-Daten sind beschädigt");
            return false;
        }
        const qsizetype produced = qsizetype(sizeof buffer - z.avail_out);
        // The size is checked before appending, so memory stays capped even when a small file
        // expands far.
        if (xml->size() + produced > kMaxUnpackedBytes) {
            inflateEnd(&z);
            xml->clear();
            *error = QStringLiteral("entpackt größer als %1 MB").arg(kMaxUnpackedBytes / (1024 * 1024));
            return false;
        }
        xml->append(buffer, produced);
        // No output, no input left and no stream end means the data stopped before its trailer.
        if (rc == Z_OK && produced == 0 && z.avail_in == 0) {
            inflateEnd(&z);
            xml->clear();
            *error = QStringLiteral("gzip-Daten sind unvollständig");
            return false;
        }
    }
    inflateEnd(&z);
    return true;
}

// Accepts a urlset or sitemapindex root. Items are the url or sitemap elements at depth 2, with
// loc and lastmod at depth 3; other elements are passed over. Any failure clears the entries and
// reports source and line.
TParsed parse(const QByteArray &xml, const QString &source)
{
    TParsed result;
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool rootSeen = false;
    bool inItem = false;
    QString field; // "loc" or "lastmod" while inside one
    TEntry current;
    QString lastmodText;
    auto fail = [&](const QString &message) {
        result.ok = false;
        result.entries.clear();
        result.error = lineError(source, reader.lineNumber(), message);
        return result;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities are where hostile files hide their expansion bombs.
            return fail(QStringLiteral("DTD und Entitäten sind in Sitemaps nicht erlaubt"));
        case QXmlStreamReader::EntityReference:
            // Any entity reference the reader reports stops the parse with its name.
            return fail(QStringLiteral("unbekannte Entität &%1;").arg(reader.name()));
        case QXmlStreamReader::StartElement: {
            // depth counts open elements, with the root at 1.
            if (++depth > kMaxElementDepth)
                return fail(QStringLiteral("zu tief verschachtelt"));
            const auto name = reader.name();
            // The first start element decides the kind of file, and with it the item element name:
            // sitemap in an index, url otherwise.
            if (!rootSeen) {
                rootSeen = true;
                if (name == QLatin1String("sitemapindex"))
                    result.isIndex = true;
                else if (name != QLatin1String("urlset"))
                    return fail(QStringLiteral("keine Sitemap (Wurzelelement <%1>)").arg(name));
            } else if (depth == 2 && name == QLatin1String(result.isIndex ? "sitemap" : "url")) {
                inItem = true;
                current = TEntry();
                lastmodText.clear();
            } else if (inItem && depth == 3
                && (name == QLatin1String("loc") || name == QLatin1String("lastmod"))) {
                field = name.toString();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // Text arrives only inside loc or lastmod and may come in several pieces, so it is
            // appended.
            if (field == QLatin1String("loc"))
                current.url += reader.text();
            else if (field == QLatin1String("lastmod"))
                lastmodText += reader.text();
            // Limits per item: 4096 characters of URL and 64 of date.
            if (current.url.size() > 4096 || lastmodText.size() > 64)
                return fail(QStringLiteral("Eintrag zu lang"));
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 3)
                field.clear();
            // An item is finished when its depth-2 element closes; items without a loc are dropped
            // without a count.
            if (depth == 2 && inItem) {
                inItem = false;
                current.url = current.url.trimmed();
                current.lastmod = parseLastmod(lastmodText);
                if (!current.url.isEmpty()) {
                    // The count is checked before adding, so kMaxUrlsPerFile entries pass and one
                    // more fails.
                    if (result.entries.size() >= kMaxUrlsPerFile)
                        return fail(QStringLiteral("mehr als %1 Einträge").arg(kMaxUrlsPerFile));
                    result.entries.append(std::move(current));
                }
            }
            // Decremented last, because the checks above use the depth of the element that closes.
            --depth;
            break;
        default:
            break;
        }
    }
    // Reader errors such as unbalanced tags end the loop too, so they are checked after it.
    if (reader.hasError())
        return fail(reader.errorString());
    if (!rootSeen)
        return fail(QStringLiteral("leere Datei"));
    result.ok = true;
    return result;
}

QStringList robotsSitemaps(const QByteArray &robots)
{
    QStringList result;
    for (const QByteArray &raw : robots.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.size() > 8 && line.left(8).toLower() == "sitemap:")
            result << QString::fromUtf8(line.mid(8).trimmed());
    }
    return result;
}

QString hostKey(const QString &url)
{
    // The common form "http(s)://host[:port]/..." without a URL parser: this
    // runs once per sitemap entry.
    const bool https = url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const bool http = !https && url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    if (!http && !https)
        return {};
    const qsizetype start = https ? 8 : 7;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != QLatin1Char('/') && url.at(end) != QLatin1Char('?')
        && url.at(end) != QLatin1Char('#'))
        ++end;
    const QString authority = url.mid(start, end - start).toLower();
    // User info, bracketed IPv6 addresses and percent escapes go through QUrl instead of the quick
    // scan.
    if (authority.isEmpty() || authority.contains(QLatin1Char('@')) || authority.contains(QLatin1Char('['))
        || authority.contains(QLatin1Char('%'))) {
        const QUrl u(url);
        if (u.host().isEmpty())
            return {};
        return u.host().toLower() + QLatin1Char(':') + QString::number(u.port(https ? 443 : 80));
    }
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return authority + (https ? QLatin1String(":443") : QLatin1String(":80"));
    bool ok = false;
    const int port = QStringView(authority).mid(colon + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535 || colon == 0)
        return {};
    return authority;
}

namespace {

// Holds the state of one collection; m_allowed and m_settings are references that collect keeps
// alive for its whole run.
class Collector
{
public:
    Collector(const QSet<QString> &allowed, const TInternetSettings &settings, const std::atomic_bool *cancel)
        : m_allowed(allowed)
        , m_settings(settings)
        , m_cancel(cancel)
    {
    }

    // A sitemap file read from the site or the disk; quietMissing for guesses
    // such as /sitemap.xml, whose absence is no error.
    void read(const QString &source, int depth, bool quietMissing)
    {
        // A source is marked seen before it is fetched, so indexes pointing at each other end, and
        // a failed file is not tried again.
        if (cancelled() || m_seenFiles.contains(source))
            return;
        m_seenFiles.insert(source);
        // files counts every source that unpacked, including ones that then fail to parse.
        if (m_result.files.size() >= kMaxFiles) {
            m_result.errors << QStringLiteral("%1: mehr als %2 Sitemap-Dateien, Rest übergangen")
                                   .arg(source)
                                   .arg(kMaxFiles);
            return;
        }
        QByteArray raw;
        const bool remote = source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        if (remote) {
            IndexNowHttp::TOptions options;
            options.maxBytes = kMaxUnpackedBytes;
            options.cancel = m_cancel;
            const IndexNowHttp::TExchange answer = IndexNowHttp::get(source, m_settings, options);
            // For a guessed file, a 404 or 410 answer means there is none and adds no error.
            if (quietMissing && answer.failure == IndexNowHttp::TExchange::Failure::None
                && (answer.status == 404 || answer.status == 410))
                return;
            if (answer.failure != IndexNowHttp::TExchange::Failure::None) {
                m_result.errors << source + QStringLiteral(": ") + answer.error;
                return;
            }
            if (answer.status < 200 || answer.status >= 300) {
                m_result.errors << source + QStringLiteral(": HTTP %1").arg(answer.status);
                return;
            }
            raw = answer.body;
        } else {
            QFile f(source);
            if (!f.open(QIODevice::ReadOnly)) {
                m_result.errors << source + QStringLiteral(": ") + f.errorString();
                return;
            }
            if (f.size() > kMaxUnpackedBytes) {
                m_result.errors << source
                        + QStringLiteral(": größer als %1 MB").arg(kMaxUnpackedBytes / (1024 * 1024));
                return;
            }
            raw = f.readAll();
        }
        QByteArray xml;
        QString error;
        if (!unpack(raw, &xml, &error)) {
            m_result.errors << source + QStringLiteral(": ") + error;
            return;
        }
        // The raw bytes are freed before parsing, so only the unpacked copy stays in memory.
        raw.clear();
        m_result.files << source;
        TParsed parsed = parse(xml, source);
        if (!parsed.ok) {
            m_result.errors << parsed.error;
            return;
        }
        if (parsed.isIndex) {
            // Top-level sources start at depth 1, so a chain of indexes stops after kMaxIndexDepth
            // levels.
            if (depth >= kMaxIndexDepth) {
                m_result.errors << QStringLiteral("%1: Sitemap-Indizes tiefer als %2 Ebenen")
                                       .arg(source)
                                       .arg(kMaxIndexDepth);
                return;
            }
            for (const TEntry &child : parsed.entries) {
                // Child sitemaps on hosts outside the allowed set are skipped and counted as
                // skipped.
                if (accept(child.url))
                    read(child.url, depth + 1, false);
            }
            return;
        }
        for (TEntry &e : parsed.entries) {
            // A URL already kept from another file is dropped without counting as skipped.
            if (!accept(e.url) || m_seenUrls.contains(e.url))
                continue;
            m_seenUrls.insert(e.url);
            m_result.urls.append(std::move(e));
        }
    }

    // robots.txt is read with a 512 KiB cap; a failure, a non-2xx answer or no Sitemap line falls
    // back to /sitemap.xml as a quiet guess.
    void discover(const QString &origin)
    {
        IndexNowHttp::TOptions options;
        options.maxBytes = kMaxRobotsBytes;
        options.cancel = m_cancel;
        const IndexNowHttp::TExchange robots
            = IndexNowHttp::get(origin + QStringLiteral("/robots.txt"), m_settings, options);
        QStringList listed;
        if (robots.answered() && robots.status >= 200 && robots.status < 300)
            listed = robotsSitemaps(robots.body);
        if (listed.isEmpty()) {
            read(origin + QStringLiteral("/sitemap.xml"), 1, true);
            return;
        }
        for (const QString &s : listed) {
            // Sitemaps listed on other hosts are reported as errors and never fetched.
            if (hostKey(s).isEmpty() || !m_allowed.contains(hostKey(s)))
                m_result.errors << QStringLiteral("%1/robots.txt: Sitemap auf fremdem Host übergangen: %2")
                                       .arg(origin, s);
            else
                read(s, 1, false);
        }
    }

    // Moves the result out, so it belongs at the end of a collection.
    TCollected take() { return std::move(m_result); }

private:
    bool cancelled() const { return m_cancel && m_cancel->load(); }

    bool accept(const QString &url)
    {
        const QString key = hostKey(url);
        // URLs with a fragment are refused and counted along with those on other hosts.
        if (key.isEmpty() || !m_allowed.contains(key) || url.contains(QLatin1Char('#'))) {
            ++m_result.skipped;
            return false;
        }
        return true;
    }

    const QSet<QString> &m_allowed;
    const TInternetSettings &m_settings;
    const std::atomic_bool *m_cancel;
    QSet<QString> m_seenFiles;
    QSet<QString> m_seenUrls;
    TCollected m_result;
};

} // namespace

TCollected collect(const QStringList &sources, const QStringList &discoverOrigins,
    const QSet<QString> &allowedHosts, const TInternetSettings &settings, const std::atomic_bool *cancel)
{
    Collector c(allowedHosts, settings, cancel);
    // Given sources are read before discovery, so a file named both ways is read only once.
    for (const QString &s : sources)
        c.read(s, 1, false);
    for (const QString &o : discoverOrigins)
        c.discover(o);
    return c.take();
}

} // namespace Sitemap
