#include "metatags/HtmlShrinker.h"

#include "common/WMsgBox.h"

#include <QString>

#include <cstring>
#include <new>

namespace HtmlShrinker {

namespace {

const char *const kLatin1Entities[96] = {
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect",
    "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr",
    "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
    "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil",
    "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml",
    "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig",
    "agrave", "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil",
    "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml",
    "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide",
    "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml",
};

inline char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

inline bool matchesUpperAt(const char *d, qsizetype n, qsizetype at, const char *upper, qsizetype len)
{
    if (at + len > n)
        return false;
    for (qsizetype k = 0; k < len; ++k) {
        if (upperAscii(d[at + k]) != upper[k])
            return false;
    }
    return true;
}

void appendEntity(QByteArray &out, uint codePoint)
{
    out.append('&');
    out.append(kLatin1Entities[codePoint - 0xA0]);
    out.append(';');
}

// The first byte at or after i that is not ASCII, eight bytes at a time.
qsizetype nextNonAscii(const unsigned char *d, qsizetype i, qsizetype to)
{
    for (; i + 8 <= to; i += 8) {
        quint64 word;
        std::memcpy(&word, d + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < to && d[i] < 0x80)
        ++i;
    return i;
}

// Converts [from, to) of text onto out.
int convertRange(const QByteArray &text, qsizetype from, qsizetype to, bool utf8, QByteArray &out)
{
    const auto *d = reinterpret_cast<const unsigned char *>(text.constData());
    int count = 0;
    qsizetype plain = from; // start of the bytes not yet copied
    for (qsizetype i = from; (i = nextNonAscii(d, i, to)) < to; ++i) {
        const unsigned char c = d[i];
        uint cp = 0;
        qsizetype width = 1;
        if (!utf8) {
            if (c < 0xA0)
                continue;
            cp = c;
        } else {
            // U+00A0..U+00BF is C2 A0..BF, U+00C0..U+00FF is C3 80..BF.
            if ((c != 0xC2 && c != 0xC3) || i + 1 >= to)
                continue;
            const unsigned char c2 = d[i + 1];
            if (c == 0xC2 && c2 >= 0xA0 && c2 <= 0xBF)
                cp = c2;
            else if (c == 0xC3 && c2 >= 0x80 && c2 <= 0xBF)
                cp = 0x40u + c2;
            else
                continue;
            width = 2;
        }
        out.append(text.constData() + plain, i - plain);
        appendEntity(out, cp);
        ++count;
        i += width - 1;
        plain = i + 1;
    }
    out.append(text.constData() + plain, to - plain);
    return count;
}

bool hasConvertible(const QByteArray &text, bool utf8)
{
    const auto *d = reinterpret_cast<const unsigned char *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; (i = nextNonAscii(d, i, n)) < n; ++i) {
        if (utf8 ? (d[i] == 0xC2 || d[i] == 0xC3) : d[i] >= 0xA0)
            return true;
    }
    return false;
}

inline bool keepsBlankAfterBreak(char c)
{
    return c == ' ' || c == '<' || c == '=' || c == '>';
}

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighs = 0x8080808080808080ULL;

inline quint64 load8(const char *p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

// True when some byte of x is zero (exact as a whole, not per byte).
inline bool hasZeroByte(quint64 x)
{
    return ((x - kOnes) & ~x & kHighs) != 0;
}

// The first i in [from, n) where d[i..] starts with the two or three bytes
// of seq, comparing eight positions at a time; -1 when there is none.
// foldSecond compares the second byte with its ASCII letter case ignored.
qsizetype findShort(const char *d, qsizetype from, qsizetype n, const char *seq, int len, bool foldSecond = false)
{
    const quint64 fold = foldSecond ? kOnes * 0x20 : 0;
    const quint64 p0 = kOnes * uchar(seq[0]);
    const quint64 p1 = kOnes * uchar(seq[1] | (foldSecond ? 0x20 : 0));
    const quint64 p2 = len > 2 ? kOnes * uchar(seq[2]) : 0;
    auto matchAt = [&](qsizetype i) {
        if (d[i] != seq[0] || char(d[i + 1] | (foldSecond ? 0x20 : 0)) != char(p1 & 0xFF))
            return false;
        return len < 3 || d[i + 2] == seq[2];
    };
    qsizetype i = from;
    for (; i + len + 7 <= n; i += 8) {
        quint64 x = (load8(d + i) ^ p0) | ((load8(d + i + 1) | fold) ^ p1);
        if (len > 2)
            x |= load8(d + i + 2) ^ p2;
        if (hasZeroByte(x)) {
            for (int k = 0; k < 8; ++k) {
                if (matchAt(i + k))
                    return i + k;
            }
        }
    }
    for (; i + len <= n; ++i) {
        if (matchAt(i))
            return i;
    }
    return -1;
}

// The passes below work in place and copy the stretches between two finds
// with memmove, so that text without anything to do costs a memchr.

// Deletes the line breaks that begin with `first` (CR LF when pairWithLf,
// otherwise the single character); where a character follows that is not a
// blank, '<', '=' or '>', a blank takes the break's place.
qsizetype dropBreaks(char *d, qsizetype n, char first, bool pairWithLf, bool &changed)
{
    qsizetype w = 0; // write position
    qsizetype c = 0; // first byte not yet copied
    qsizetype r = 0; // search position
    while (r < n) {
        const auto *hit = static_cast<const char *>(std::memchr(d + r, first, size_t(n - r)));
        if (!hit)
            break;
        const qsizetype at = hit - d;
        const qsizetype len = pairWithLf ? ((at + 1 < n && d[at + 1] == '\n') ? 2 : 0) : 1;
        if (len == 0) {
            r = at + 1;
            continue;
        }
        changed = true;
        std::memmove(d + w, d + c, size_t(at - c));
        w += at - c;
        c = r = at + len;
        if (r < n && !keepsBlankAfterBreak(d[r]))
            d[w++] = ' ';
    }
    std::memmove(d + w, d + c, size_t(n - c));
    return w + (n - c);
}

// Deletes every occurrence of one character.
qsizetype dropChar(char *d, qsizetype n, char ch, bool &changed)
{
    qsizetype w = 0;
    qsizetype c = 0;
    while (c < n) {
        const auto *hit = static_cast<const char *>(std::memchr(d + c, ch, size_t(n - c)));
        const qsizetype at = hit ? hit - d : n;
        std::memmove(d + w, d + c, size_t(at - c));
        w += at - c;
        c = at + (hit ? 1 : 0);
        changed |= hit != nullptr;
    }
    return w;
}

// Runs of blanks become one blank.
qsizetype collapseBlanks(char *d, qsizetype n, bool &changed)
{
    qsizetype w = 0;
    qsizetype c = 0;
    while (c < n) {
        const qsizetype hit = findShort(d, c, n, "  ", 2);
        if (hit < 0)
            break;
        changed = true;
        const qsizetype keep = hit + 1; // through the first blank of the run
        std::memmove(d + w, d + c, size_t(keep - c));
        w += keep - c;
        c = keep;
        while (c < n && d[c] == ' ')
            ++c;
    }
    std::memmove(d + w, d + c, size_t(n - c));
    return w + (n - c);
}

// "> <" loses its blank, except before a link ("> <a"). Deleting a blank
// cannot form a new "> <", so finding them in one sweep is exact.
qsizetype dropBlanksBetweenTags(char *d, qsizetype n, bool &changed)
{
    qsizetype w = 0;
    qsizetype c = 0;
    qsizetype r = 0;
    while (r < n) {
        const qsizetype hit = findShort(d, r, n, "> <", 3);
        if (hit < 0)
            break;
        const qsizetype blank = hit + 1;
        r = blank + 1;
        if (blank + 2 < n && d[blank + 2] == 'a')
            continue;
        changed = true;
        std::memmove(d + w, d + c, size_t(blank - c));
        w += blank - c;
        c = blank + 1;
    }
    std::memmove(d + w, d + c, size_t(n - c));
    return w + (n - c);
}

inline bool isTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// "<SCRIPT", "</SCRIPT", "<PRE" and "</PRE" in any case become lower case.
void lowerScriptAndPreTags(char *d, qsizetype n)
{
    static const struct
    {
        const char *name;
        qsizetype len;
    } names[] = {{"SCRIPT", 6}, {"/SCRIPT", 7}, {"PRE", 3}, {"/PRE", 4}};
    for (const char *p = static_cast<const char *>(std::memchr(d, '<', size_t(n))); p;) {
        const qsizetype at = p - d + 1;
        const char next = at < n ? upperAscii(d[at]) : '\0';
        for (const auto &[name, len] : names) {
            if (next != name[0])
                continue;
            if (matchesUpperAt(d, n, at, name, len)) {
                for (qsizetype k = 0; k < len; ++k) {
                    if (d[at + k] >= 'A' && d[at + k] <= 'Z')
                        d[at + k] = char(d[at + k] - 'A' + 'a');
                }
                break;
            }
        }
        if (at >= n)
            break;
        p = static_cast<const char *>(std::memchr(d + at, '<', size_t(n - at)));
    }
}

// The block steps on d[0..n) in place. Returns the length without the
// trailing white space; sets changed when steps 1 to 5 found something. When
// they found nothing the bytes are untouched.
qsizetype compressRange(char *d, qsizetype n, bool &changed)
{
    n = collapseBlanks(d, n, changed);         // 1.
    n = dropBreaks(d, n, '\r', true, changed);  // 2. CR LF
    n = dropBreaks(d, n, '\r', false, changed); // 3. lone CR,
    n = dropBreaks(d, n, '\n', false, changed); //    then lone LF
    n = dropChar(d, n, '\t', changed);          // 4.
    n = dropBlanksBetweenTags(d, n, changed);  // 5.

    // 6. Trailing white space.
    while (n > 0 && isTrimmed(d[n - 1]))
        --n;
    return n;
}

// Appends text[from, to) with its script and pre tags in lower case.
qsizetype appendLowered(const QByteArray &text, qsizetype from, qsizetype to, QByteArray &out)
{
    const qsizetype at = out.size();
    out.append(text.constData() + from, to - from);
    lowerScriptAndPreTags(out.data() + at, to - from);
    return at;
}

// Appends text[from, to) compressed as one block.
void appendBlock(const QByteArray &text, qsizetype from, qsizetype to, QByteArray &out, bool &changed)
{
    const qsizetype at = appendLowered(text, from, to, out);
    out.truncate(at + compressRange(out.data() + at, to - from, changed));
}

// Appends a part outside scripts, compressed with its pre areas kept, and
// trimmed at its start and, when asked, at its end. False for an unclosed pre.
bool appendPart(const QByteArray &text, qsizetype from, qsizetype to, bool trimEnd, QByteArray &out, bool &changed)
{
    const qsizetype start = out.size();
    qsizetype pos = from;
    for (;;) {
        const qsizetype pre = indexOfUpper(text, "<PRE", pos, to);
        if (pre < 0)
            break;
        const qsizetype end = indexOfUpper(text, "</PRE>", pre, to);
        if (end < 0)
            return false;
        appendBlock(text, pos, pre, out, changed);
        appendLowered(text, pre, end + 6, out);
        pos = end + 6;
    }
    appendBlock(text, pos, to, out, changed);

    qsizetype lead = start;
    while (lead < out.size() && isTrimmed(out.at(lead)))
        ++lead;
    if (lead > start)
        out.remove(start, lead - start);
    if (trimEnd) {
        qsizetype n = out.size();
        while (n > start && isTrimmed(out.at(n - 1)))
            --n;
        out.truncate(n);
    }
    return true;
}

} // namespace

qsizetype indexOfUpper(const QByteArray &text, const char *upperPattern, qsizetype from, qsizetype to)
{
    const qsizetype len = qsizetype(std::strlen(upperPattern));
    const char *d = text.constData();
    const qsizetype n = (to < 0 || to > text.size()) ? text.size() : to;
    if (len == 0)
        return from <= n ? from : -1;
    const char first = upperPattern[0];
    qsizetype i = qMax<qsizetype>(from, 0);
    if (len >= 2 && first == '<') {
        // Tags: find '<' with the right next byte quickly, then compare the rest.
        const char second = upperPattern[1];
        const bool letter = second >= 'A' && second <= 'Z';
        const char seq[2] = {'<', letter ? char(second + 0x20) : second};
        for (; (i = findShort(d, i, n, seq, 2, letter)) >= 0; ++i) {
            if (matchesUpperAt(d, n, i, upperPattern, len))
                return i;
        }
        return -1;
    }
    for (; i + len <= n; ++i) {
        if (matchesUpperAt(d, n, i, upperPattern, len))
            return i;
    }
    return -1;
}

int replaceCode(QByteArray &text, const QByteArray &search, const QByteArray &replacement)
{
    const qsizetype slen = search.size();
    if (slen == 0 || text.isEmpty())
        return 0;
    qsizetype at = text.indexOf(search);
    if (at < 0)
        return 0;

    // The text as it stands after each replacement is out + text[src..].
    // Its first occurrence either begins before the end of the replacement
    // just made (which ends the pair) or lies wholly in the untouched rest.
    // Earlier beginnings are impossible: that prefix held none before.
    QByteArray out;
    out.reserve(text.size() + qMax<qsizetype>(0, replacement.size() - slen) * 16);
    qsizetype src = 0;
    int count = 0;
    for (;;) {
        out.append(text.constData() + src, at - src);
        out.append(replacement);
        src = at + slen;
        ++count;
        const qsizetype back = qMin<qsizetype>(out.size(), replacement.size() + slen - 1);
        const QByteArray window = out.right(back) + text.mid(src, slen - 1);
        const qsizetype hit = window.indexOf(search);
        if (hit >= 0 && hit < back)
            break;
        at = text.indexOf(search, src);
        if (at < 0)
            break;
    }
    out.append(text.constData() + src, text.size() - src);
    text = out;
    return count;
}

int replaceCodeList(QByteArray &text, const QList<TCodePair> &pairs)
{
    int count = 0;
    for (const TCodePair &pair : pairs)
        count += replaceCode(text, pair.search, pair.replacement);
    return count;
}

QByteArray latin1Entity(uint codePoint)
{
    if (codePoint < 0xA0 || codePoint > 0xFF)
        return QByteArray();
    QByteArray out;
    appendEntity(out, codePoint);
    return out;
}

int convertSpecialChars(QByteArray &text, bool utf8, bool skipMetaTags)
{
    if (text.isEmpty() || !hasConvertible(text, utf8))
        return 0;
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    int count = 0;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (skipMetaTags) {
        const qsizetype meta = indexOfUpper(text, "<META", pos);
        if (meta < 0)
            break;
        const qsizetype close = text.indexOf('>', meta);
        if (close < 0) {
            // An open tag cannot be protected: the rest is converted once.
            count += convertRange(text, pos, n, utf8, out);
            pos = n;
            break;
        }
        count += convertRange(text, pos, meta, utf8, out);
        out.append(text.constData() + meta, close + 1 - meta);
        pos = close + 1;
    }
    count += convertRange(text, pos, n, utf8, out);
    if (count > 0)
        text = out;
    return count;
}

bool compressBlock(QByteArray &block)
{
    if (block.isEmpty())
        return false;
    char *d = nullptr;
    try {
        d = block.data();
    } catch (const std::bad_alloc &) {
        WMsgBox(QStringLiteral("Exception während der Komprimierung des HTML Blocks!"));
        return false;
    }
    bool changed = false;
    block.truncate(compressRange(d, block.size(), changed));
    return changed;
}

CompressResult compressText(QByteArray &text)
{
    if (text.isEmpty())
        return CompressResult::Unchanged;
    if (indexOfUpper(text, "<SCRIPT") < 0 && indexOfUpper(text, "<PRE") < 0) {
        // In place: with nothing found the bytes stay as they are, trailing
        // white space included, since dropping that alone is no change.
        bool changed = false;
        const qsizetype n = compressRange(text.data(), text.size(), changed);
        if (!changed)
            return CompressResult::Unchanged;
        text.truncate(n);
        return CompressResult::Changed;
    }

    // Scripts and pre areas are copied as they are; the parts between them
    // are compressed and trimmed. Built aside, so that an error leaves the
    // text alone.
    QByteArray out;
    out.reserve(text.size());
    bool changed = false;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype start = indexOfUpper(text, "<SCRIPT", pos);
        if (start < 0)
            break;
        const qsizetype end = indexOfUpper(text, "</SCRIPT>", start);
        if (end < 0)
            return CompressResult::ScriptNotClosed;
        if (!appendPart(text, pos, start, true, out, changed))
            return CompressResult::PreNotClosed;
        appendLowered(text, start, end + 9, out);
        pos = end + 9;
    }
    if (pos < text.size() && !appendPart(text, pos, text.size(), false, out, changed))
        return CompressResult::PreNotClosed;
    if (!changed)
        return CompressResult::Unchanged;
    text = std::move(out);
    return CompressResult::Changed;
}

} // namespace HtmlShrinker
