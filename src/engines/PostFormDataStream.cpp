/*
 * Turns query text into an "application/x-www-form-urlencoded" request body. AddQuery splits the
 * text on '&' and '=' and passes each pair to SetField, which decodes it and keeps an ordered list
 * of fields whose names are unique regardless of letter case. Every change clears the built body.
 * The next Read, Seek, Size or Body call rebuilds it through build, which needs a client to
 * receive the content type and moves the read position back to the start. After that the body is
 * read like a read-only stream, and any write throws.
 */
#include "engines/PostFormDataStream.h"

#include "common/Cp1252.h"

#include <cstring>

namespace {

// Upper-case hex digits, so the byte 0x2F is written as "%2F".
const char kHex[] = "0123456789ABCDEF";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte lengths must match before the Cp1252 texts are compared without regard to letter case,
// so "Name" matches "NAME".
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && Cp1252::toUnicode(a).compare(Cp1252::toUnicode(b), Qt::CaseInsensitive) == 0;
}

} // namespace

TIdPostFormDataStream::TIdPostFormDataStream(TFormPostClient *http)
    : m_http(http)
{
}

QByteArray TIdPostFormDataStream::ContentType()
{
    return QByteArrayLiteral("application/x-www-form-urlencoded");
}

void TIdPostFormDataStream::AddQuery(const QByteArray &query)
{
    // A part without '=' becomes the value of the nameless field. A repeated name replaces the
    // earlier value in its place, and an empty value such as "a=" removes the field. Example:
    // "a=1&A=2&b" gives the field a with value 2 and a nameless field with value b.
    for (const QByteArray &part : query.split('&')) {
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            SetField(QByteArray(), part, true);
        else
            SetField(part.left(eq), part.mid(eq + 1), true);
    }
}

QByteArray TIdPostFormDataStream::DecodeValue(const QByteArray &text)
{
    // Each '+' becomes a blank before the percent escapes are decoded, so an escaped "%2B" still
    // comes out as '+'.
    QByteArray plus = text;
    plus.replace('+', ' ');
    QByteArray out;
    out.reserve(plus.size());
    for (qsizetype i = 0; i < plus.size(); ++i) {
        const char c = plus.at(i);
        // A '%' within the last two bytes has no room for two digits and is copied as it is. When
        // only one of the two bytes is a digit, all three bytes are dropped too, so "%4G"
        // vanishes.
        if (c == '%' && i + 2 < plus.size()) {
            const int hi = hexDigit(plus.at(i + 1));
            const int lo = hexDigit(plus.at(i + 2));
            // A zero byte or two non-digits vanish together with the '%'.
            if (hi >= 0 && lo >= 0 && (hi | lo) != 0)
                out.append(char(hi * 16 + lo));
            i += 2;
            continue;
        }
        out.append(c);
    }
    return out;
}

QByteArray TIdPostFormDataStream::EncodeBodyValue(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    // Letters and digits pass. A blank becomes '+'. Printable ASCII outside "&+/:;<=>?\" passes,
    // and every other byte, including those above 0x7E, becomes %XX. Example: "a b&c" gives
    // "a+b%26c".
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alnum) {
            out.append(ch);
        } else if (c == ' ') {
            out.append('+');
        } else if (c >= 0x21 && c <= 0x7E && !std::strchr("&+/:;<=>?\\", ch)) {
            out.append(ch);
        } else {
            out.append('%');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0x0F]);
        }
    }
    return out;
}

void TIdPostFormDataStream::SetField(const QByteArray &name, const QByteArray &value, bool decode)
{
    const QByteArray v = decode ? DecodeValue(value) : value;
    // Clearing the built body makes the next read build it again from the fields.
    m_body.clear();
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (!sameName(m_fields.at(i).name, name))
            continue;
        if (v.isEmpty())
            m_fields.removeAt(i);
        else
            m_fields[i].value = v;
        return;
    }
    if (!v.isEmpty())
        m_fields.append(Field{name, v});
}

void TIdPostFormDataStream::build()
{
    // A non-empty body is current. An empty body is built again on every call, and each such build
    // still requires a client.
    if (!m_body.isEmpty())
        return;
    if (!m_http)
        throw EStreamError("Assign IdHTTP Component first!");
    // The client receives the content type when the body is built, not when the stream is
    // constructed.
    m_http->RequestContentType = ContentType();
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            m_body.append('&');
        // Names are written as they are stored; only values are encoded.
        m_body.append(m_fields.at(i).name);
        m_body.append('=');
        m_body.append(EncodeBodyValue(m_fields.at(i).value));
    }
    // A rebuilt body is read from its start.
    m_pos = 0;
}

qint64 TIdPostFormDataStream::Read(char *buffer, qint64 count)
{
    build();
    // The count is clamped to the bytes that remain, so a negative count or a read at the end
    // returns 0 and copies nothing.
    const qint64 n = qBound<qint64>(0, count, m_body.size() - m_pos);
    if (n > 0) {
        std::memcpy(buffer, m_body.constData() + m_pos, size_t(n));
        m_pos += n;
    }
    return n;
}

qint64 TIdPostFormDataStream::Seek(qint64 offset, SeekOrigin origin)
{
    build();
    qint64 base = 0;
    if (origin == soCurrent)
        base = m_pos;
    else if (origin == soEnd)
        base = m_body.size();
    // The new position is clamped to the range from 0 to the size: Seek(-5, soBeginning) gives 0,
    // and Seek(10, soEnd) gives the size.
    m_pos = qBound<qint64>(0, base + offset, m_body.size());
    return m_pos;
}

qint64 TIdPostFormDataStream::Size()
{
    build();
    return m_body.size();
}

qint64 TIdPostFormDataStream::Write(const char *, qint64)
{
    throw EStreamError("Unsupported operation.");
}

QByteArray TIdPostFormDataStream::Body()
{
    build();
    return m_body;
}
