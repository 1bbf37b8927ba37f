#pragma once

#include "common/RegistrySettingsUnit.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

// Reads a site's sitemaps: <urlset> and <sitemapindex> files, plain or
// gzipped, from the site or from a local file. Everything that comes from
// outside is bounded: bytes per file, URLs per file, depth of indexes, files
// per collection. Broken or hostile XML is an error naming file and line.
namespace Sitemap {

inline constexpr qint64 kMaxUnpackedBytes = 50LL * 1024 * 1024;
inline constexpr int kMaxUrlsPerFile = 50000;
inline constexpr int kMaxIndexDepth = 3;
inline constexpr int kMaxFiles = 500;

struct TEntry
{
    QString url;
    QDateTime lastmod; // invalid when the file gives none
};

struct TParsed
{
    bool ok = false;
    bool isIndex = false; // entries are sitemaps, not pages
    QList<TEntry> entries;
    QString error; // "<source>, Zeile <n>: …" when !ok
};

// Unpacks gzip data (recognised by its magic bytes) and leaves other data as
// it is; false with an error beyond kMaxUnpackedBytes or on damaged data.
bool unpack(const QByteArray &raw, QByteArray *xml, QString *error);
// Parses one sitemap file; source names it in errors.
TParsed parse(const QByteArray &xml, const QString &source);

// The "Sitemap:" lines of a robots.txt.
QStringList robotsSitemaps(const QByteArray &robots);

// "host:port" of a URL, the port made explicit; empty for anything but http(s).
QString hostKey(const QString &url);

struct TCollected
{
    QList<TEntry> urls; // pages of the allowed hosts, each once
    QStringList files; // the sitemap files read
    QStringList errors; // one line per file that could not be read
    int skipped = 0; // URLs dropped: other hosts, other schemes, fragments
};

// Collects pages from sources (http(s) URLs or local files) and, for every
// origin in discoverOrigins, from its robots.txt lines or else /sitemap.xml.
// Only pages and sitemaps whose hostKey is in allowedHosts are taken.
TCollected collect(const QStringList &sources, const QStringList &discoverOrigins,
    const QSet<QString> &allowedHosts, const TInternetSettings &settings,
    const std::atomic_bool *cancel = nullptr);

} // namespace Sitemap
