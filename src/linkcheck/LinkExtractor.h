#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// A link as written on a page, before it is resolved.
struct TPageLink
{
    QString value;
    QString attribute; // "href" or "src"
    int line = 0;      // 1-based line of the tag
};

// The links of an HTML page in document order (href of a, area, link; src of
// img, script, frame, iframe, embed, source, audio, video) and its first
// <base href>. Pages are parsed with gumbo; a page nested so deeply that the
// tree builder would take ages (its cost grows with the square of the depth)
// is read tag by tag instead, which finds the same links in linear time.
namespace LinkExtractor {

struct Result
{
    QList<TPageLink> links;
    QString baseHref; // null when the page has none
    QSet<QString> anchors; // every id, and the name of every <a>: what a fragment may point at
    bool treeParsed = true;
};

// Depth beyond which the tag-by-tag reading takes over.
inline constexpr int kMaxTreeDepth = 400;

Result extract(const QByteArray &utf8Html);

// The tag-by-tag reading alone; depth receives the nesting left open at the
// end (kMaxTreeDepth + 1 once the limit was passed anywhere).
Result scanTags(const QByteArray &utf8Html, int *depth = nullptr);

} // namespace LinkExtractor
