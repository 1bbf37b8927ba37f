#include "metatags/HtmlEncoding.h"

#include "common/Cp1252.h"
#include "common/Utf8.h"

#include <cstring>

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
// Without a closing head tag the declaration is looked for this far.
constexpr qsizetype kPrescanBytes = 8192;

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// First position of the lower-case ASCII word needle in data[from, to), any letter case.
qsizetype findNoCase(const char *data, qsizetype from, qsizetype to, const char *needle)
{
    const qsizetype n = qsizetype(std::strlen(needle));
    const bool letter = needle[0] >= 'a' && needle[0] <= 'z';
    for (qsizetype i = from; i + n <= to; ++i) {
        if (!letter) {
            const void *hit = std::memchr(data + i, needle[0], size_t(to - n + 1 - i));
            if (!hit)
                return -1;
            i = static_cast<const char *>(hit) - data;
        } else if (asciiLower(data[i]) != needle[0]) {
            continue;
        }
        qsizetype k = 1;
        while (k < n && asciiLower(data[i + k]) == needle[k])
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool isLabelChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == ':';
}

} // namespace

namespace HtmlEncoding {

bool hasUtf8Bom(const QByteArray &bytes)
{
    return bytes.startsWith(kBom);
}

bool isValidUtf8(const char *data, qsizetype size)
{
    return Utf8::isValid(data, size);
}

Declared declaredCharset(const QByteArray &bytes)
{
    const char *d = bytes.constData();
    qsizetype end = findNoCase(d, 0, bytes.size(), "</head");
    if (end < 0)
        end = qMin(bytes.size(), kPrescanBytes);
    qsizetype at = 0;
    while ((at = findNoCase(d, at, end, "charset")) >= 0) {
        qsizetype i = at + 7;
        at = i;
        while (i < end && isSpace(d[i]))
            ++i;
        if (i >= end || d[i] != '=')
            continue;
        ++i;
        while (i < end && (isSpace(d[i]) || d[i] == '"' || d[i] == '\''))
            ++i;
        const qsizetype start = i;
        while (i < end && isLabelChar(d[i]))
            ++i;
        if (i == start)
            continue;
        QByteArray label(d + start, i - start);
        label = label.toLower();
        return (label == "utf-8" || label == "utf8") ? Declared::Utf8 : Declared::Other;
    }
    return Declared::None;
}

HtmlFileEncoding detect(const QByteArray &bytes)
{
    if (hasUtf8Bom(bytes))
        return HtmlFileEncoding::Utf8;
    switch (declaredCharset(bytes)) {
    case Declared::Utf8:
        return HtmlFileEncoding::Utf8;
    case Declared::Other:
        return HtmlFileEncoding::Cp1252;
    case Declared::None:
        break;
    }
    bool nonAscii = false;
    const char *d = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= size && !nonAscii; i += 8) {
        quint64 word;
        std::memcpy(&word, d + i, 8);
        nonAscii = (word & 0x8080808080808080ULL) != 0;
    }
    for (; i < size && !nonAscii; ++i)
        nonAscii = static_cast<unsigned char>(d[i]) >= 0x80;
    return (nonAscii && isValidUtf8(bytes.constData(), bytes.size())) ? HtmlFileEncoding::Utf8
                                                                      : HtmlFileEncoding::Cp1252;
}

QString decode(const QByteArray &bytes, HtmlFileEncoding encoding)
{
    return encoding == HtmlFileEncoding::Utf8 ? QString::fromUtf8(bytes) : Cp1252::toUnicode(bytes);
}

QByteArray encode(const QString &text, HtmlFileEncoding encoding)
{
    if (encoding == HtmlFileEncoding::Utf8)
        return text.toUtf8();
    if (Cp1252::canEncode(text))
        return Cp1252::fromUnicode(text);
    QByteArray out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t cp = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        } else if (Cp1252::canEncode(QString(c))) {
            out.append(Cp1252::encodeChar(c));
            continue;
        }
        out.append("&#" + QByteArray::number(uint(cp)) + ';');
    }
    return out;
}

QString name(HtmlFileEncoding encoding)
{
    return encoding == HtmlFileEncoding::Utf8 ? QStringLiteral("utf-8") : QStringLiteral("cp1252");
}

} // namespace HtmlEncoding
