/*
 * Turns a UTF-8 HTML page into its links, its first base href and the names a fragment may point
 * at (every id and the name of every a). extract first runs scanTags, one forward pass over the
 * bytes that also tracks a stack of open element names to estimate the nesting depth. Only when
 * that depth stays within kMaxTreeDepth is the page parsed with gumbo, and collectTree walks that
 * tree to build a fresh Result that replaces the scanned one. When the limit was passed, or gumbo
 * has no default options, the tag scan's Result is returned with treeParsed set to false.
 */
#include "linkcheck/LinkExtractor.h"

#include "linkcheck/GumboLibrary.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace LinkExtractor {

namespace {

// Maps a lower-case tag name to the attribute that holds its link: "href" for a, area and link,
// "src" for the media and frame tags, null for every other tag. Callers read null as "this tag
// carries no link". The comparison is exact, so the name must already be in lower case.
const char *linkAttribute(const QByteArray &tag)
{
    static const char *const hrefTags[] = {"a", "area", "link"};
    static const char *const srcTags[] = {"img", "script", "frame", "iframe", "embed", "source", "audio", "video"};
    for (const char *t : hrefTags) {
        if (tag == t)
            return "href";
    }
    for (const char *t : srcTags) {
        if (tag == t)
            return "src";
    }
    return nullptr;
}

// Elements that never nest: void ones and those whose end tag is optional
// (the parser closes them itself).
bool neverNests(const QByteArray &tag)
{
    static const char *const names[] = {
        "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track",
        "wbr", "p", "li", "dt", "dd", "option", "optgroup", "tr", "td", "th", "thead", "tbody", "tfoot",
        "colgroup", "rb", "rt", "rp", "html", "head", "body", "!doctype",
    };
    for (const char *n : names) {
        if (tag == n)
            return true;
    }
    return false;
}

// Walks the tree depth-first with an explicit stack instead of recursion. Text, comment and
// whitespace nodes are skipped, and only their element ancestors are read.
void collectTree(const GumboNode *root, Result &result)
{
    std::vector<const GumboNode *> stack{root};
    while (!stack.empty()) {
        const GumboNode *node = stack.back();
        stack.pop_back();
        // Template nodes also carry a GumboElement, so their attributes and children are read like
        // those of any element.
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement &element = node->v.element;
        if (const GumboAttribute *id = gumbo_get_attribute(&element.attributes, "id"))
            result.anchors.insert(QString::fromUtf8(id->value));
        if (element.tag == GUMBO_TAG_A) {
            if (const GumboAttribute *name = gumbo_get_attribute(&element.attributes, "name"))
                result.anchors.insert(QString::fromUtf8(name->value));
        }
        // A first <base> without an href leaves baseHref null, so a later <base> that has an href
        // still counts. A base tag itself is never listed as a link.
        if (element.tag == GUMBO_TAG_BASE) {
            if (result.baseHref.isNull()) {
                if (const GumboAttribute *a = gumbo_get_attribute(&element.attributes, "href"))
                    result.baseHref = QString::fromUtf8(a->value);
            }
        } else if (const char *attribute = linkAttribute(QByteArray(gumbo_normalized_tagname(element.tag)))) {
            if (const GumboAttribute *a = gumbo_get_attribute(&element.attributes, attribute))
                result.links.append({QString::fromUtf8(a->value), QString::fromLatin1(attribute),
                                     int(element.start_pos.line)});
        }
        // Children are pushed last to first, so the first child is popped next and the links come
        // out in document order.
        for (unsigned i = element.children.length; i-- > 0;)
            stack.push_back(static_cast<const GumboNode *>(element.children.data[i]));
    }
}

// The character references that matter in URLs; others stay as written.
QString decodeReferences(const QByteArray &raw)
{
    // Without a '&' there is nothing to decode, so the whole input is converted at once.
    if (!raw.contains('&'))
        return QString::fromUtf8(raw);
    QString out;
    const QString text = QString::fromUtf8(raw);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
            continue;
        }
        // When no ';' follows, semi is -1 and the name is empty. When a ';' lies far away, the
        // name contains characters no reference has and simply matches nothing.
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        const QString name = semi > i ? text.mid(i + 1, semi - i - 1) : QString();
        bool ok = false;
        uint code = 0;
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt(&ok, 10);
        else if (name == QLatin1String("amp"))
            code = '&', ok = true;
        else if (name == QLatin1String("quot"))
            code = '"', ok = true;
        else if (name == QLatin1String("apos"))
            code = '\'', ok = true;
        else if (name == QLatin1String("lt"))
            code = '<', ok = true;
        else if (name == QLatin1String("gt"))
            code = '>', ok = true;
        // Zero, values past 0x10FFFF and surrogate code points are not decoded. In that case only
        // the '&' is copied, and scanning goes on with the next character. Setting i to semi makes
        // the loop's ++i continue right after the ';'.
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t c = code;
            out += QString::fromUcs4(&c, 1);
            i = semi;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// The HTML whitespace set, which is used for separating tag names, attributes and unquoted values.
inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Reads tags in a single linear pass without building a tree. Links, anchors and the base href are
// taken from start tags, and the open-element stack feeds the depth estimate. treeParsed is left
// at its default; only extract sets it.
Result scanTags(const QByteArray &html, int *depth)
{
    Result result;
    const char *d = html.constData();
    const qsizetype n = html.size();
    // Open elements, for the depth estimate. An end tag closes the nearest
    // open element of its name and is ignored when there is none, as the
    // parser does; past the limit the answer is known and tracking stops.
    std::vector<QByteArray> open;
    bool tooDeep = false;
    qsizetype i = 0;
    // Lines are counted lazily up to each tag's start.
    int line = 1;
    qsizetype counted = 0;
    while (i < n) {
        const char *lt = static_cast<const char *>(std::memchr(d + i, '<', size_t(n - i)));
        if (!lt)
            break;
        // Only the bytes between the last counted position and this '<' are counted, so each
        // newline is counted once and the 1-based tagLine costs linear time over the whole page.
        line += int(std::count(d + counted, lt, '\n'));
        counted = lt - d;
        const int tagLine = line;
        i = lt - d + 1;
        if (i >= n)
            break;
        // A comment is skipped up to its "-->", and an unterminated comment swallows the rest of
        // the page.
        if (html.mid(i, 3) == "!--") {
            const qsizetype end = html.indexOf("-->", i + 3);
            i = end < 0 ? n : end + 3;
            continue;
        }
        const bool closing = d[i] == '/';
        if (closing)
            ++i;
        // After '<' or '</', a non-letter means this is no tag (as in "a <3 b"), and scanning
        // resumes just past the '<'. "<!" (doctype, CDATA) and "<?" are skipped up to the next
        // '>'.
        if (i >= n || !isAsciiLetter(d[i])) {
            if (i < n && (d[i] == '!' || d[i] == '?')) {
                const qsizetype end = html.indexOf('>', i);
                i = end < 0 ? n : end + 1;
            }
            continue;
        }
        qsizetype nameEnd = i;
        // The name ends at whitespace, '>' or '/', so "<br/>" gives "br".
        while (nameEnd < n && !isSpace(d[nameEnd]) && d[nameEnd] != '>' && d[nameEnd] != '/')
            ++nameEnd;
        const QByteArray name = html.mid(i, nameEnd - i).toLower();
        i = nameEnd;

        // Attributes up to the closing '>'.
        const char *wanted = closing ? nullptr : linkAttribute(name);
        const bool isBase = !closing && name == "base";
        bool selfClosing = false;
        // selfClosing ends up true only when a '/' is the last thing before '>'. Any attribute
        // resets it: "<div />" counts as self-closing, "<div / id=a>" does not.
        while (i < n && d[i] != '>') {
            if (isSpace(d[i]) || d[i] == '/') {
                selfClosing = d[i] == '/';
                ++i;
                continue;
            }
            selfClosing = false;
            qsizetype attrEnd = i;
            while (attrEnd < n && !isSpace(d[attrEnd]) && d[attrEnd] != '=' && d[attrEnd] != '>' && d[attrEnd] != '/')
                ++attrEnd;
            // A name that would be empty (a stray '=' here) is read as one character, so the loop
            // always advances.
            if (attrEnd == i)
                ++attrEnd;
            const QByteArray attr = html.mid(i, attrEnd - i).toLower();
            i = attrEnd;
            qsizetype probe = i;
            while (probe < n && isSpace(d[probe]))
                ++probe;
            // An attribute with no '=' has no value; the next iteration reads whatever follows as
            // a new attribute.
            if (probe >= n || d[probe] != '=')
                continue;
            i = probe + 1;
            while (i < n && isSpace(d[i]))
                ++i;
            QByteArray value;
            // A quoted value may contain spaces and '>'. When the closing quote is missing, the
            // value runs to the end of the page.
            if (i < n && (d[i] == '"' || d[i] == '\'')) {
                const char quote = d[i];
                const qsizetype end = html.indexOf(quote, i + 1);
                const qsizetype stop = end < 0 ? n : end;
                value = html.mid(i + 1, stop - i - 1);
                i = end < 0 ? n : end + 1;
            } else {
                qsizetype end = i;
                while (end < n && !isSpace(d[end]) && d[end] != '>')
                    ++end;
                value = html.mid(i, end - i);
                i = end;
            }
            if (attr == "id" || (attr == "name" && name == "a"))
                result.anchors.insert(decodeReferences(value));
            // The link gets the line of its tag's '<', not the line of the attribute.
            if (wanted && attr == wanted) {
                result.links.append({decodeReferences(value), QString::fromLatin1(wanted), tagLine});
                wanted = nullptr; // the first one counts, as in the tree
            } else if (isBase && attr == "href" && result.baseHref.isNull()) {
                result.baseHref = decodeReferences(value);
            }
        }
        if (i < n)
            ++i; // '>'

        // An end tag drops its nearest open namesake and every element opened after it. With [div,
        // span, b] open, "</span>" leaves [div]. End tags of never-nesting elements, and those
        // with no open match, change nothing.
        if (closing) {
            if (!tooDeep && !neverNests(name)) {
                for (size_t k = open.size(); k-- > 0;) {
                    if (open[k] == name) {
                        open.resize(k);
                        break;
                    }
                }
            }
            continue;
        }
        // The search looks for the next "</" followed by the same name, ignoring case. The scan
        // resumes there, so that end tag is read as an ordinary end tag on the next round. A
        // raw-text element that is never closed ends the scan.
        if (name == "script" || name == "style" || name == "textarea" || name == "title") {
            // Raw text: nothing inside is a tag.
            const QByteArray end = "</" + name;
            qsizetype at = i;
            for (;;) {
                at = html.indexOf("</", at);
                if (at < 0 || html.mid(at, end.size()).toLower() == end)
                    break;
                at += 2;
            }
            i = at < 0 ? n : at;
            continue;
        }
        // Once more than kMaxTreeDepth elements are open, tooDeep stays set and the stack is no
        // longer touched.
        if (!tooDeep && !selfClosing && !neverNests(name)) {
            open.push_back(name);
            tooDeep = open.size() > size_t(kMaxTreeDepth);
        }
    }
    // For example, "<div><section>" without end tags reports 2.
    if (depth)
        *depth = tooDeep ? kMaxTreeDepth + 1 : int(open.size());
    return result;
}

Result extract(const QByteArray &html)
{
    int depth = 0;
    Result scanned = scanTags(html, &depth);
    // Too deep for the tree builder: the links found by the tag scan are the answer.
    if (depth > kMaxTreeDepth) {
        scanned.treeParsed = false;
        return scanned;
    }
    const GumboOptions *options = gumboDefaultOptions();
    GumboOutput *output = options ? gumbo_parse_with_options(options, html.constData(), size_t(html.size())) : nullptr;
    if (!output) {
        scanned.treeParsed = false; // no parser: the tag scan is all there is
        return scanned;
    }
    // The tree result starts empty, so nothing from the tag scan is carried over.
    Result result;
    collectTree(output->root, result);
    // collectTree has already copied every value into QStrings, so the gumbo output can be freed
    // before the Result is returned.
    gumbo_destroy_output(options, output);
    return result;
}

} // namespace LinkExtractor
