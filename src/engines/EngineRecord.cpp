/*
 * Reads and writes one engine's stored fields, with every text scrambled by a key and held as
 * CP1252 bytes. Reading unscrambles and decodes each byte in one step through a 256-entry table.
 * Writing converts to CP1252 first and refuses any text too long for its 16-bit length. The
 * categories sit in a block with a 32-bit length, which the writer fills in after them.
 */
#include "engines/EngineRecord.h"

#include "common/ByteStream.h"
#include "common/Cp1252.h"

#include <limits>

namespace {

constexpr int kReservedWords = 30;
constexpr int kReservedLengths = 33;
constexpr quint8 kSpecialTypeLimit = 20;
constexpr quint8 kSpecialTypeFallback = 18; // "für Sonstiges"

// CP1252 byte to UTF-16, as a table: the reader decodes while it unscrambles.
struct DecodeTable
{
    char16_t unit[256];

    DecodeTable()
    {
        for (int b = 0; b < 256; ++b)
            unit[b] = Cp1252::decodeByte(quint8(b)).unicode();
    }
};

} // namespace

// Each offset is the key byte plus half the key length, wrapping at 256. Example: a 4-byte key
// gives a shift of 2, so key byte 10 becomes offset 12, and plain byte 65 is stored as 77.
TScrambleKey::TScrambleKey(const QByteArray &key)
{
    const int shift = int(key.size() / 2);
    m_offset.reserve(size_t(key.size()));
    for (const char c : key)
        m_offset.push_back(quint8(quint8(c) + shift));
    // An empty key still gets one offset of 0, so size() is never zero and the position counter in
    // the loops wraps back to the start.
    if (m_offset.empty())
        m_offset.push_back(0);
}

bool readScrambledText(ByteReader &r, const TScrambleKey &key, QString &out)
{
    static const DecodeTable table;
    const quint16 n = r.u16();
    // The length is checked against the remaining bytes before any of them is read straight from
    // the reader's buffer.
    if (!r.has(n)) {
        r.fail();
        return false;
    }
    out = QString(n, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const quint8 *>(r.current());
    QChar *to = out.data();
    const int keySize = key.size();
    for (int i = 0, k = 0; i < n; ++i) {
        to[i] = QChar(table.unit[quint8(in[i] - key.offset(k))]);
        if (++k == keySize)
            k = 0;
    }
    r.skip(n);
    return true;
}

void writeScrambledText(ByteWriter &w, const TScrambleKey &key, const QByteArray &plain)
{
    const qsizetype n = plain.size();
    // Callers keep plain within 65535 bytes; the text lambda in writeEngineRecordBody checks this
    // before calling.
    w.u16(quint16(n));
    QByteArray out(n, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const quint8 *>(plain.constData());
    char *to = out.data();
    const int keySize = key.size();
    for (qsizetype i = 0, k = 0; i < n; ++i) {
        to[i] = char(quint8(in[i] + key.offset(int(k))));
        if (++k == keySize)
            k = 0;
    }
    w.bytes(out);
}

bool readEngineRecordBody(
    ByteReader &r, const TScrambleKey &s, TEngineEntry &e, bool keepTildes, const QStringList &trimNames)
{
    if (!readScrambledText(r, s, e.Comment))
        return false;
    e.Reserved1 = r.u8();
    if (!readScrambledText(r, s, e.Name) || !readScrambledText(r, s, e.PageUrl)
        || !readScrambledText(r, s, e.RequestTemplate))
        return false;
    e.CountryIndex = r.u8();

    const qint32 blockLength = r.i32();
    if (!r.has(blockLength))
        return false;
    const qsizetype blockEnd = r.pos() + blockLength;
    // Tildes are removed only when keepTildes is false and the engine's name is in trimNames,
    // compared without case.
    const bool trim = !keepTildes && !trimNames.isEmpty() && trimNames.contains(e.Name, Qt::CaseInsensitive);
    while (r.pos() < blockEnd) {
        QString category;
        // A category whose string ends past the block's stated length counts as damage.
        if (!readScrambledText(r, s, category) || r.pos() > blockEnd)
            return false;
        if (trim)
            category.remove(QLatin1Char('~'));
        e.Categories.append(category);
    }

    e.SpecialType = r.u8();
    // Example: a stored 25 becomes 18.
    if (e.SpecialType >= kSpecialTypeLimit)
        e.SpecialType = kSpecialTypeFallback;
    e.ManualOnly = r.u8();
    e.KeywordCountLimit = r.u16();
    e.KeywordLengthLimit = r.u16();
    e.DescriptionWordLimit = r.u16();
    e.DescriptionLengthLimit = r.u16();
    e.Reserved2 = r.u8();
    e.DeselectAfterSuccess = r.u8();
    e.KeywordSeparator = char(r.u8());
    e.TitleLengthLimit = r.u16();
    e.TopRank = r.i8();
    // After TopRank come one reserved byte and 30 reserved 16-bit words, then 33 blocks, each
    // skipped by its 32-bit length.
    r.u8(); // reserved
    r.skip(2 * kReservedWords);
    for (int i = 0; i < kReservedLengths && r.ok(); ++i) {
        const qint32 n = r.i32();
        if (n != 0 && !r.skip(n))
            return false;
    }
    return r.ok();
}

bool writeEngineRecordBody(ByteWriter &w, const TScrambleKey &s, TEngineEntry &e, QString *error)
{
    // The entry itself is changed, even when a later text does not fit.
    if (e.SpecialType >= kSpecialTypeLimit)
        e.SpecialType = kSpecialTypeFallback;
    const auto text = [&](const QString &value, const char *field) {
        const QByteArray plain = Cp1252::fromUnicode(value);
        if (plain.size() > std::numeric_limits<quint16>::max()) {
            if (error)
                *error = QStringLiteral("Der Text %1 der Suchmaschine \"%2\" ist länger als 65535 Bytes "
                                        "und kann nicht gespeichert werden.")
                             .arg(QLatin1String(field), e.Name.left(100));
            return false;
        }
        writeScrambledText(w, s, plain);
        return true;
    };

    if (!text(e.Comment, "Comment"))
        return false;
    w.u8(e.Reserved1);
    if (!text(e.Name, "Name") || !text(e.PageUrl, "PageUrl") || !text(e.RequestTemplate, "RequestTemplate"))
        return false;
    w.u8(e.CountryIndex);
    // Writes a zero length now and patches it at the end with the block's real size.
    const qsizetype blockAt = w.size();
    w.i32(0);
    for (const QString &category : std::as_const(e.Categories)) {
        if (!text(category, "Categories"))
            return false;
    }
    // Minus 4 for the length field itself.
    const qsizetype blockLength = w.size() - blockAt - 4;
    if (blockLength > std::numeric_limits<qint32>::max()) {
        if (error)
            *error = QStringLiteral(
                "Die Kategorien der Suchmaschine \"%1\" sind zu groß, um gespeichert zu werden.")
                         .arg(e.Name.left(100));
        return false;
    }
    w.u8(e.SpecialType);
    w.u8(e.ManualOnly);
    w.u16(e.KeywordCountLimit);
    w.u16(e.KeywordLengthLimit);
    w.u16(e.DescriptionWordLimit);
    w.u16(e.DescriptionLengthLimit);
    w.u8(e.Reserved2);
    w.u8(e.DeselectAfterSuccess);
    w.u8(quint8(e.KeywordSeparator));
    w.u16(e.TitleLengthLimit);
    w.i8(e.TopRank);
    w.u8(0);
    // 192 zero bytes: the reserved words and 33 zero lengths, which the reader skips as empty
    // blocks.
    w.zeros(2 * kReservedWords + 4 * kReservedLengths);
    w.patchI32(blockAt, qint32(blockLength));
    return true;
}
