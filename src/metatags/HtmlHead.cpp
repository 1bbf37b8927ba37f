#include "metatags/HtmlHead.h"

#include <array>
#include <cstring>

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

bool insideComment(const QByteArray &u, qsizetype pos)
{
    const qsizetype open = u.lastIndexOf("<!--", pos);
    if (open < 0)
        return false;
    const qsizetype close = u.indexOf("-->", open + 4);
    return close < 0 || close + 3 > pos;
}

// Where upperName stands as a whole attribute value: after '=' (blanks and
// one quote between are allowed) and closed by that quote, or unquoted by a
// blank, '/', '>' or the end. From from on; -1 when nowhere.
qsizetype findAttributeValue(const QByteArray &u, const QByteArray &upperName, qsizetype from, bool skipComments)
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
        if (!closed || (skipComments && insideComment(u, at)))
            continue;
        return at;
    }
    return -1;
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
    for (qsizetype at = findAttributeValue(U, upperName, 0, false); at >= 0;
         at = findAttributeValue(U, upperName, at + 1, false)) {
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
    const qsizetype headOpen = indexOfNoCase(text, "<HEAD>");
    const qsizetype headClose = indexOfNoCase(text, "</HEAD>");
    const qsizetype html = (headOpen >= 0 && headClose >= 0) ? -1 : indexOfNoCase(text, "<HTML>");
    if (headOpen >= 0 && headClose >= 0) {
        head = text.left(headClose);
        rest = text.mid(headClose);
    } else if (html >= 0) {
        head = text.left(html) + "<html>";
        rest = text.mid(html + 6);
    } else {
        rest = text;
    }

    QByteArray hu = upper(head, encoding);
    for (const NewTag &tag : tags) {
        const QByteArray n = upper(tag.name, encoding);
        // Every tag that has the name as a whole attribute value outside comments goes.
        qsizetype from = 0;
        while (!n.isEmpty()) {
            const qsizetype pos = findAttributeValue(hu, n, from, true);
            if (pos < 0)
                break;
            const qsizetype lt = hu.lastIndexOf('<', pos);
            const qsizetype gt = hu.indexOf('>', pos);
            const qsizetype end = gt < 0 ? hu.size() : gt + 1;
            if (lt < 0 || tag.httpEquiv != hu.mid(lt, end - lt).contains("HTTP-EQUIV")) {
                from = pos + 1;
                continue;
            }
            head.remove(lt, end - lt);
            hu.remove(lt, end - lt);
            from = lt;
        }
        if (!tag.content.isEmpty()) {
            head += tag.httpEquiv ? QByteArrayLiteral("\r\n<meta http-equiv=\"") : QByteArrayLiteral("\r\n<meta name=\"");
            head += tag.name;
            head += "\" content=\"";
            head += tag.content;
            head += "\">";
        }
    }

    // Every empty line of the head goes; a deletion can only make a new
    // occurrence where it was made.
    qsizetype from = 0;
    qsizetype at;
    while ((at = head.indexOf("\r\n\r\n", from)) >= 0) {
        head.remove(at, 2);
        from = qMax<qsizetype>(0, at - 3);
    }

    return bom + head + rest;
}

} // namespace HtmlHead
