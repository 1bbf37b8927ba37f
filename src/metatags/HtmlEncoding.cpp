/*
 * Detects and converts the text encoding of HTML files. detect checks the UTF-16 marks, then the
 * UTF-8 mark, then the charset the head declares, then whether the file's non-ASCII bytes form
 * valid UTF-8, and otherwise picks CP1252. toWorkingText and fromWorkingText turn a UTF-16 file
 * into UTF-8 and back, so the head code only sees 8-bit text. decode and encode convert bytes to a
 * QString and back; CP1252 output writes any character it cannot hold as a numeric reference.
 */
#include "metatags/HtmlEncoding.h"

#include "common/Cp1252.h"
#include "common/Utf8.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
// Without a closing head tag the declaration is looked for this far.
constexpr qsizetype kPrescanBytes = 8192;

char asciiLower(char c)
{
    // Folds only A to Z; bytes from 0x80 up stay as they are.
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// First position of the lower-case ASCII word needle in data[from, to), any letter case.
qsizetype findNoCase(const char *data, qsizetype from, qsizetype to, const char *needle)
{
    const qsizetype n = qsizetype(std::strlen(needle));
    const bool letter = needle[0] >= 'a' && needle[0] <= 'z';
    for (qsizetype i = from; i + n <= to; ++i) {
        if (!letter) {
            // For a needle that does not start with a letter, such as "</head", memchr jumps to
            // the next candidate. The search covers only starts that leave room for the whole
            // needle.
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

// Whole code units, every surrogate in a pair: only then does the text come
// back byte for byte (Qt's decoder lets both faults pass unflagged).
bool isWellFormedUtf16(const QByteArray &bytes, bool littleEndian)
{
    const qsizetype n = bytes.size();
    // An odd byte count leaves half a code unit, which the decoder would not flag.
    if (n % 2 != 0)
        return false;
    const auto *d = reinterpret_cast<const unsigned char *>(bytes.constData());
    auto unit = [&](qsizetype i) {
        return littleEndian ? char16_t(d[i] | (d[i + 1] << 8)) : char16_t((d[i] << 8) | d[i + 1]);
    };
    for (qsizetype i = 0; i < n; i += 2) {
        const char16_t u = unit(i);
        // A low surrogate reached here has no high surrogate before it.
        if (QChar::isLowSurrogate(u))
            return false;
        if (QChar::isHighSurrogate(u)) {
            if (i + 2 >= n || !QChar::isLowSurrogate(unit(i + 2)))
                return false;
            // Steps over the low half; the loop's own step then moves past the pair.
            i += 2;
        }
    }
    return true;
}

bool isLabelChar(char c)
{
    // The label ends at a quote, blank, ';' or '>', so "utf-8;" yields "utf-8".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == ':';
}

} // namespace

namespace HtmlEncoding {

bool hasUtf8Bom(const QByteArray &bytes)
{
    return bytes.startsWith(kBom);
}

bool isUtf16(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool isValidUtf8(const char *data, qsizetype size)
{
    return Utf8::isValid(data, size);
}

Declared declaredCharset(const QByteArray &bytes)
{
    const char *d = bytes.constData();
    // The search stops at the closing head tag, or after the first 8192 bytes when there is none.
    qsizetype end = findNoCase(d, 0, bytes.size(), "</head");
    if (end < 0)
        end = qMin(bytes.size(), kPrescanBytes);
    qsizetype at = 0;
    while ((at = findNoCase(d, at, end, "charset")) >= 0) {
        qsizetype i = at + 7;
        // The next search resumes after this "charset", so a word without '=' (text such as
        // "charset is") does not stop the scan.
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
        // An empty value such as charset="" counts as no declaration here.
        if (i == start)
            continue;
        QByteArray label(d + start, i - start);
        label = label.toLower();
        // The first complete declaration decides: ` charset = "UTF-8"` gives Utf8, "windows-1252"
        // gives Other.
        return (label == "utf-8" || label == "utf8") ? Declared::Utf8 : Declared::Other;
    }
    return Declared::None;
}

bool isUtf16(HtmlFileEncoding encoding)
{
    return encoding == HtmlFileEncoding::Utf16Le || encoding == HtmlFileEncoding::Utf16Be;
}

HtmlFileEncoding detect(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return HtmlFileEncoding::Utf16Le;
    if (bytes.startsWith("\xFE\xFF"))
        return HtmlFileEncoding::Utf16Be;
    if (hasUtf8Bom(bytes))
        return HtmlFileEncoding::Utf8;
    switch (declaredCharset(bytes)) {
    case Declared::Utf8:
        return HtmlFileEncoding::Utf8;
    // A declaration of another charset wins even over bytes that are valid UTF-8.
    case Declared::Other:
        return HtmlFileEncoding::Cp1252;
    case Declared::None:
        break;
    }
    bool nonAscii = false;
    const char *d = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    // Reads eight bytes at a time; memcpy avoids unaligned reads, and the mask tests the top bit
    // of each byte. The loop below checks the remaining bytes one by one.
    for (; i + 8 <= size && !nonAscii; i += 8) {
        quint64 word;
        std::memcpy(&word, d + i, 8);
        nonAscii = (word & 0x8080808080808080ULL) != 0;
    }
    for (; i < size && !nonAscii; ++i)
        nonAscii = static_cast<unsigned char>(d[i]) >= 0x80;
    // A pure ASCII file is reported as CP1252, whose bytes are the same, and the full UTF-8 check
    // runs only when a non-ASCII byte exists.
    return (nonAscii && isValidUtf8(bytes.constData(), bytes.size())) ? HtmlFileEncoding::Utf8
                                                                      : HtmlFileEncoding::Cp1252;
}

bool toWorkingText(
    const QByteArray &file, HtmlFileEncoding encoding, QByteArray *working, HtmlFileEncoding *workingEncoding)
{
    if (!isUtf16(encoding)) {
        *working = file;
        *workingEncoding = encoding;
        return true;
    }
    *workingEncoding = HtmlFileEncoding::Utf8;
    // Once the mark is cut here, ConvertInitialBom keeps a further leading U+FEFF as a character,
    // so the round trip keeps it.
    const QByteArray body = isUtf16(file) ? file.mid(2) : file;
    QStringDecoder decoder(
        encoding == HtmlFileEncoding::Utf16Le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(body);
    *working = text.toUtf8();
    // The working text is filled even when the file is damaged; the result only tells the caller
    // not to write it back.
    return isWellFormedUtf16(body, encoding == HtmlFileEncoding::Utf16Le);
}

QByteArray fromWorkingText(const QByteArray &working, HtmlFileEncoding encoding)
{
    if (!isUtf16(encoding))
        return working;
    const QByteArray mark
        = encoding == HtmlFileEncoding::Utf16Le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    return mark + encode(QString::fromUtf8(working), encoding);
}

QString decode(const QByteArray &bytes, HtmlFileEncoding encoding)
{
    switch (encoding) {
    case HtmlFileEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case HtmlFileEncoding::Utf16Le:
    case HtmlFileEncoding::Utf16Be: {
        QStringDecoder decoder(
            encoding == HtmlFileEncoding::Utf16Le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(isUtf16(bytes) ? bytes.mid(2) : bytes);
    }
    case HtmlFileEncoding::Cp1252:
        break;
    }
    return Cp1252::toUnicode(bytes);
}

QByteArray encode(const QString &text, HtmlFileEncoding encoding)
{
    if (encoding == HtmlFileEncoding::Utf8)
        return text.toUtf8();
    if (isUtf16(encoding)) {
        QStringEncoder encoder(
            encoding == HtmlFileEncoding::Utf16Le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
            QStringEncoder::Flag::Stateless);
        return encoder.encode(text);
    }
    // If CP1252 can hold the whole text, one conversion is enough; otherwise the text is converted
    // character by character.
    if (Cp1252::canEncode(text))
        return Cp1252::fromUnicode(text);
    QByteArray out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t cp = c.unicode();
        // A surrogate pair becomes one reference to the full code point. U+1F600 is written as
        // "&#128512;", and U+2192, which CP1252 lacks, as "&#8594;".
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
    switch (encoding) {
    case HtmlFileEncoding::Utf8:
        return QStringLiteral("utf-8");
    case HtmlFileEncoding::Utf16Le:
        return QStringLiteral("utf-16le");
    case HtmlFileEncoding::Utf16Be:
        return QStringLiteral("utf-16be");
    case HtmlFileEncoding::Cp1252:
        break;
    }
    // CP1252 also serves as the answer for any encoding the switch does not return.
    return QStringLiteral("cp1252");
}

} // namespace HtmlEncoding
