/*
 * Converts between Windows-1252 bytes and QString. Bytes 0x80..0x9F are looked up in kHigh, and
 * every other byte maps to the code point of the same value. Encoding runs this in reverse through
 * byteOf and writes '?' for any character outside the page.
 */
#include "common/Cp1252.h"

#include <array>

namespace {

// 0x80..0x9F; undefined positions keep their own value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns -1 when the code point has no byte; a code point in 0x80..0x9F matches only where kHigh
// keeps it, found by a linear scan.
int byteOf(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

namespace Cp1252 {

QChar decodeByte(unsigned char b)
{
    // Example: byte 0x85 reads kHigh[5], and byte 0x41 stays 0x41.
    if (b >= 0x80 && b < 0xA0)
        return QChar(kHigh[b - 0x80]);
    return QChar(char16_t(b));
}

QString toUnicode(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = decodeByte(static_cast<unsigned char>(data[i]));
    return out;
}

QString toUnicode(const QByteArray &bytes)
{
    return toUnicode(bytes.constData(), bytes.size());
}

char encodeChar(QChar c)
{
    const int b = byteOf(c.unicode());
    return b < 0 ? '?' : char(b);
}

// The output is never longer than the input, since each UTF-16 unit yields at most one byte.
// Example: "a" plus one surrogate pair is 3 units and gives the 2 bytes "a?".
QByteArray fromUnicode(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character outside the code page: one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        dst[n++] = encodeChar(c);
    }
    out.truncate(n);
    return out;
}

// Checks each UTF-16 unit on its own, so any surrogate makes the result false.
bool canEncode(const QString &text)
{
    for (QChar c : text) {
        if (byteOf(c.unicode()) < 0)
            return false;
    }
    return true;
}

} // namespace Cp1252
