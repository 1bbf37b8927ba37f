#include "metatags/HtmlHead.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using FoldTable = std::array<unsigned char, 256>;

FoldTable makeFoldTable(bool cp1252)
{
    FoldTable t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = static_cast<unsigned char>(c - 32);
    if (cp1252) {
        // The code page's own case pairs: š œ ž ÿ and à..þ without ÷.
        t[0x9A] = 0x8A;
        t[0x9C] = 0x8C;
        t[0x9E] = 0x8E;
        t[0xFF] = 0x9F;
        for (int c = 0xE0; c <= 0xFE; ++c) {
            if (c != 0xF7)
                t[c] = static_cast<unsigned char>(c - 32);
        }
    }
    return t;
}

const FoldTable &foldTable(HtmlFileEncoding encoding)
{
    static const FoldTable cp = makeFoldTable(true);
    static const FoldTable ascii = makeFoldTable(false);
    return encoding == HtmlFileEncoding::Utf8 ? ascii : cp;
}

bool isTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// Replaces the first occurrence of what in both copies, which stay aligned.
void replaceFirstInBoth(QByteArray &a, QByteArray &b, const QByteArray &what)
{
    const qsizetype at = a.indexOf(what);
    if (at < 0)
        return;
    a.replace(at, what.size(), " ", 1);
    b.replace(at, what.size(), " ", 1);
}

// Where the value of the content attribute starts to be looked for: after
// " CONTENT"; failing that, after a CONTENT that follows another blank, a
// control character or a quote and is followed by '='.
qsizetype afterContentWord(const QByteArray &u)
{
    const qsizetype spaced = u.indexOf(" CONTENT");
    if (spaced >= 0)
        return spaced + 8;
    qsizetype at = 0;
    while ((at = u.indexOf("CONTENT", at)) >= 0) {
        const qsizetype next = at + 7;
        if (at > 0) {
            const char before = u.at(at - 1);
            if (isTrimmed(before) || before == '"' || before == '\'') {
                qsizetype k = next;
                while (k < u.size() && isTrimmed(u.at(k)))
                    ++k;
                if (k < u.size() && u.at(k) == '=')
                    return next;
            }
        }
        at = next;
    }
    return -1;
}

// Where upperName stands as a whole attribute value: after '=' (blanks and
// one quote between are allowed) and closed by that quote, or unquoted by a
// blank, '/', '>' or the end. From from on; -1 when nowhere.
qsizetype findAttributeValue(const QByteArray &u, const QByteArray &upperName, qsizetype from)
{
    const qsizetype n = upperName.size();
    const qsizetype size = u.size();
    if (n == 0)
        return -1;
    for (qsizetype eq = u.indexOf('=', qMax<qsizetype>(from - 1, 0)); eq >= 0; eq = u.indexOf('=', eq + 1)) {
        qsizetype at = eq + 1;
        while (at < size && isTrimmed(u.at(at)))
            ++at;
        char quote = 0;
        if (at < size && (u.at(at) == '"' || u.at(at) == '\'')) {
            quote = u.at(at);
            ++at;
        }
        if (at < from || at + n > size || std::memcmp(u.constData() + at, upperName.constData(), size_t(n)) != 0)
            continue;
        const qsizetype end = at + n;
        const bool closed = quote ? (end < size && u.at(end) == quote)
                                  : (end == size || isTrimmed(u.at(end)) || u.at(end) == '>' || u.at(end) == '/');
        if (!closed)
            continue;
        return at;
    }
    return -1;
}

// Comment spans of a text, in order, for a forward walk that asks whether a
// position lies inside one. An unclosed comment runs to the end.
class CommentWalk
{
public:
    explicit CommentWalk(const QByteArray &u)
    {
        for (qsizetype open = u.indexOf("<!--"); open >= 0;) {
            const qsizetype close = u.indexOf("-->", open + 4);
            const qsizetype end = close < 0 ? u.size() : close + 3;
            m_spans.push_back({ open, end });
            if (close < 0)
                break;
            open = u.indexOf("<!--", end);
        }
    }
    // Positions must not go down between calls.
    bool inside(qsizetype pos)
    {
        while (m_next < m_spans.size() && m_spans[m_next].second <= pos)
            ++m_next;
        return m_next < m_spans.size() && m_spans[m_next].first < pos;
    }

private:
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;
    size_t m_next = 0;
};

// Removes every tag that carries upperName as a whole attribute value outside
// comments and matches httpEquiv, from head and its upper-case copy alike. One
// pass that copies what stays: thousands of repeated tags cost no more than
// one long tag.
void removeTags(QByteArray &head, QByteArray &hu, const QByteArray &upperName, bool httpEquiv)
{
    CommentWalk comments(hu);
    QByteArray keptText;
    QByteArray keptUpper;
    qsizetype copied = 0; // hu[0, copied) is decided: kept or removed
    qsizetype ltScanned = 0; // every kept '<' of hu below this is in lts
    // Kept '<' signs: position in hu and in the kept text. An unappended one
    // at q sits at keptUpper.size() + q - copied, which a removal after it keeps.
    std::vector<std::pair<qsizetype, qsizetype>> lts;
    for (qsizetype from = 0;;) {
        const qsizetype pos = findAttributeValue(hu, upperName, from);
        if (pos < 0)
            break;
        from = pos + 1;
        if (comments.inside(pos))
            continue;
        for (; ltScanned < pos; ++ltScanned) {
            if (hu.at(ltScanned) == '<')
                lts.emplace_back(ltScanned, keptUpper.size() + ltScanned - copied);
        }
        if (lts.empty())
            continue;
        const auto [lt, keptAt] = lts.back();
        const qsizetype gt = hu.indexOf('>', pos);
        const qsizetype end = gt < 0 ? hu.size() : gt + 1;
        // The tag as the text now stands: an earlier removal may lie inside it.
        const QByteArray tagText
            = lt >= copied ? hu.mid(lt, end - lt) : keptUpper.mid(keptAt) + hu.mid(copied, end - copied);
        if (httpEquiv != tagText.contains("HTTP-EQUIV"))
            continue;
        if (lt >= copied) {
            keptText.append(head.constData() + copied, lt - copied);
            keptUpper.append(hu.constData() + copied, lt - copied);
        } else {
            keptText.truncate(keptAt);
            keptUpper.truncate(keptAt);
        }
        lts.pop_back();
        copied = end;
        ltScanned = qMax(ltScanned, end);
        from = qMax(from, end);
    }
    if (copied == 0 && keptUpper.isEmpty())
        return;
    keptText.append(head.constData() + copied, head.size() - copied);
    keptUpper.append(hu.constData() + copied, hu.size() - copied);
    head = keptText;
    hu = keptUpper;
}

// Drops every empty line: each run of two or more CR LF becomes one CR LF.
QByteArray withoutEmptyLines(const QByteArray &head)
{
    if (!head.contains("\r\n\r\n"))
        return head;
    QByteArray out;
    out.reserve(head.size());
    const char *d = head.constData();
    const qsizetype size = head.size();
    for (qsizetype i = 0; i < size;) {
        if (d[i] == '\r' && i + 1 < size && d[i + 1] == '\n') {
            out.append("\r\n", 2);
            i += 2;
            while (i + 1 < size && d[i] == '\r' && d[i + 1] == '\n')
                i += 2;
            continue;
        }
        out.append(d[i]);
        ++i;
    }
    return out;
}

} // namespace

namespace HtmlHead {

QByteArray upper(const QByteArray &text, HtmlFileEncoding encoding)
{
    const FoldTable &t = foldTable(encoding);
    QByteArray out(text.size(), Qt::Uninitialized);
    const auto *src = reinterpret_cast<const unsigned char *>(text.constData());
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        dst[i] = t[src[i]];
    return out;
}

qsizetype indexOfNoCase(const QByteArray &text, const char *upperNeedle, qsizetype from)
{
    const qsizetype n = qsizetype(std::strlen(upperNeedle));
    const char *d = text.constData();
    const qsizetype size = text.size();
    from = qMax<qsizetype>(from, 0);
    if (n == 0)
        return from <= size ? from : -1;
    const char first = upperNeedle[0];
    const bool letter = first >= 'A' && first <= 'Z';
    const char firstLower = letter ? char(first + 32) : first;
    for (qsizetype i = from; i + n <= size; ++i) {
        if (!letter) {
            // The needles start with '<': let memchr find the candidates.
            const void *hit = std::memchr(d + i, first, size_t(size - n + 1 - i));
            if (!hit)
                return -1;
            i = static_cast<const char *>(hit) - d;
        } else if (d[i] != first && d[i] != firstLower) {
            continue;
        }
        qsizetype k = 1;
        for (; k < n; ++k) {
            char c = d[i + k];
            if (c >= 'a' && c <= 'z')
                c = char(c - 32);
            if (c != upperNeedle[k])
                break;
        }
        if (k == n)
            return i;
    }
    return -1;
}

HeadText::HeadText(const QByteArray &text, HtmlFileEncoding encoding)
    : m_text(text)
    , m_upper(HtmlHead::upper(text, encoding))
{
    const char *d = m_upper.constData();
    const char *end = d + m_upper.size();
    for (const char *p = d; (p = static_cast<const char *>(std::memchr(p, '=', size_t(end - p)))) != nullptr; ++p)
        m_equals.push_back(p - d);
}

bool HeadText::hasAssigned(const QByteArray &upperName) const
{
    const qsizetype n = upperName.size();
    const char *d = m_upper.constData();
    const qsizetype size = m_upper.size();
    if (n == 0)
        return false;
    const char first = upperName.at(0);
    for (const qsizetype eq : m_equals) {
        qsizetype at = eq + 1;
        if (at < size && d[at] == '"')
            ++at;
        // After "=\"" only a name that starts with a quote could also match right after the '='.
        if (at + n <= size && d[at] == first && std::memcmp(d + at, upperName.constData(), size_t(n)) == 0)
            return true;
        if (at != eq + 1 && first == '"' && eq + 1 + n <= size
            && std::memcmp(d + eq + 1, upperName.constData(), size_t(n)) == 0)
            return true;
    }
    return false;
}

QByteArray readableHead(const QByteArray &file)
{
    qsizetype end = file.size();
    if (const void *zero = std::memchr(file.constData(), 0, size_t(end)))
        end = static_cast<const char *>(zero) - file.constData();
    QByteArray text = file.left(end);
    const qsizetype headEnd = indexOfNoCase(text, "</HEAD>");
    if (headEnd >= 0)
        text.truncate(headEnd);
    // Neither marker has a letter, so the text itself can be searched. No
    // marker can lie wholly before the comment just cut out, so each search
    // goes on from just before it.
    qsizetype from = 0;
    for (;;) {
        const qsizetype a = text.indexOf("<!--", from);
        if (a < 0)
            break;
        const qsizetype b = text.indexOf("-->", from);
        if (b < 0 || a >= b)
            break;
        text.remove(a, b + 3 - a);
        from = qMax<qsizetype>(0, a - 3);
    }
    return text;
}

QByteArray title(const HeadText &head)
{
    const QByteArray &u = head.upper();
    const qsizetype open = u.indexOf("<TITLE>");
    const qsizetype close = u.indexOf("</TITLE>");
    if (open < 0 || close < 0)
        return QByteArray();
    const qsizetype start = open + 7;
    if (close < start)
        return QByteArray();
    return head.text().mid(start, close - start);
}

QByteArray extractTagContent(const HeadText &head, const QByteArray &upperName, bool httpEquiv)
{
    if (upperName.isEmpty())
        return QByteArray();
    const QByteArray &U = head.upper();
    // The name counts only as a whole attribute value: DC.Description is no description.
    for (qsizetype at = findAttributeValue(U, upperName, 0); at >= 0;
         at = findAttributeValue(U, upperName, at + 1)) {
        const qsizetype lt = U.lastIndexOf('<', at);
        const qsizetype p = lt < 0 ? 0 : lt;
        const qsizetype gt = U.indexOf('>', p);
        if (gt < 0)
            return QByteArray();
        QByteArray u = U.mid(p, gt - p);
        if (httpEquiv != u.contains("HTTP-EQUIV") || !u.contains("CONTENT"))
            continue;
        QByteArray t = head.text().mid(p, gt - p);

        replaceFirstInBoth(u, t, QByteArrayLiteral("\r\n"));
        replaceFirstInBoth(u, t, QByteArrayLiteral("\r"));
        replaceFirstInBoth(u, t, QByteArrayLiteral("\n"));

        const qsizetype after = afterContentWord(u);
        if (after < 0 || after >= t.size())
            return QByteArray();
        t.remove(0, after);
        const qsizetype eq = t.indexOf('=');
        if (eq < 0)
            return QByteArray();
        QByteArray value = t.mid(eq + 1);
        value.replace('"', QByteArray());
        qsizetype b = 0;
        qsizetype e = value.size();
        while (b < e && isTrimmed(value.at(b)))
            ++b;
        while (e > b && isTrimmed(value.at(e - 1)))
            --e;
        value = value.mid(b, e - b);
        value.replace("\r\n", " ");
        value.replace('\r', ' ');
        value.replace('\n', ' ');
        return value;
    }
    return QByteArray();
}

namespace {

// Where the start tag upperName ("<HEAD", "<HTML") stands with or without
// attributes, any case; tagEnd gets the position after its '>'. -1 if none.
qsizetype startTag(const QByteArray &text, const char *upperName, qsizetype *tagEnd)
{
    const qsizetype n = qsizetype(std::strlen(upperName));
    for (qsizetype at = indexOfNoCase(text, upperName); at >= 0;
         at = indexOfNoCase(text, upperName, at + 1)) {
        const qsizetype after = at + n;
        if (after >= text.size())
            return -1;
        const char c = text.at(after);
        // "<head>" or "<head attr…>", never "<header>".
        if (c != '>' && c != '/' && !isTrimmed(c))
            continue;
        const qsizetype gt = text.indexOf('>', after);
        if (gt < 0)
            return -1;
        if (tagEnd)
            *tagEnd = gt + 1;
        return at;
    }
    return -1;
}

} // namespace

QByteArray rewrite(const QByteArray &file, const QList<NewTag> &tags, HtmlFileEncoding encoding)
{
    QByteArray bom;
    QByteArray text = file;
    if (encoding == HtmlFileEncoding::Utf8 && HtmlEncoding::hasUtf8Bom(text)) {
        bom = text.left(3);
        text.remove(0, 3);
    }

    QByteArray head;
    QByteArray rest;
    const qsizetype headOpen = startTag(text, "<HEAD", nullptr);
    const qsizetype headClose = indexOfNoCase(text, "</HEAD>");
    qsizetype htmlEnd = -1;
    const qsizetype html = (headOpen >= 0 && headClose >= 0) ? -1 : startTag(text, "<HTML", &htmlEnd);
    if (headOpen >= 0 && headClose >= 0) {
        head = text.left(headClose);
        rest = text.mid(headClose);
    } else if (html >= 0) {
        // The bare tag is written in lower case; one with attributes stays as written.
        head
            = text.left(html) + (htmlEnd - html == 6 ? QByteArray("<html>") : text.mid(html, htmlEnd - html));
        rest = text.mid(htmlEnd);
    } else {
        rest = text;
    }

    QByteArray hu = upper(head, encoding);
    for (const NewTag &tag : tags) {
        const QByteArray n = upper(tag.name, encoding);
        if (!n.isEmpty())
            removeTags(head, hu, n, tag.httpEquiv);
        if (!tag.content.isEmpty()) {
            head += tag.httpEquiv ? QByteArrayLiteral("\r\n<meta http-equiv=\"") : QByteArrayLiteral("\r\n<meta name=\"");
            head += tag.name;
            head += "\" content=\"";
            head += tag.content;
            head += "\">";
        }
    }
    return bom + withoutEmptyLines(head) + rest;
}

} // namespace HtmlHead
