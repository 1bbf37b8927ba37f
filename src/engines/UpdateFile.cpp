/*
 * Reads, writes, signs and checks update files in the layout described in UpdateFile.h. build
 * writes the header, a zeroed signature area around the embedded size, the embedded file and the
 * scrambled change records. sign then fills the 64 signature bytes with an Ed25519 signature over
 * the whole file with those bytes zero, and verify rebuilds that same zeroed message to check
 * them. parse reads the layout back without looking at the signature, so a caller runs verify
 * first. Keys come from a 32-byte seed through libsodium, which is initialised once on first use.
 */
#include "engines/UpdateFile.h"

#include "common/ByteStream.h"
#include "engines/EngineRecord.h"

#include <QDate>

#include <sodium.h>

#include <cstring>

namespace {

// The magic without its terminating NUL, so it matches the bytes build writes, where the date
// follows directly.
constexpr int kMagicSize = int(sizeof(UpdateFile::kMagic)) - 1;
constexpr int kDateSize = 8;
// Offset of the 4-byte embedded size inside the 68-byte block; the 12 bytes before it and the 52
// after it together form the 64-byte signature area.
constexpr int kEmbeddedSizeAt = 12;

// Where the header block starts, or -1 when the file is too short for it.
qsizetype blockStart(const QByteArray &data)
{
    // The block follows the header directly: for a header length of 25 it starts at 2 + 25 = 27,
    // and 68 bytes must remain from there.
    ByteReader r(data);
    const quint16 h = r.u16();
    if (!r.skip(h) || !r.has(UpdateFile::kBlockSize))
        return -1;
    return r.pos();
}

bool hasMagic(const QByteArray &data)
{
    ByteReader r(data);
    const quint16 h = r.u16();
    // The header must be at least as long as the magic and fully present; only its first bytes are
    // compared, and the date after them is left to parse.
    return r.ok() && h >= kMagicSize && r.has(h)
        && std::memcmp(r.current(), UpdateFile::kMagic, kMagicSize) == 0;
}

// The 64 signature bytes: block bytes 0..11 and 16..67.
QByteArray signatureOf(const QByteArray &data, qsizetype block)
{
    // Reads the two pieces in the order sign writes them: the first 12 signature bytes, then the
    // remaining 52, skipping the embedded size between them.
    return data.mid(block, kEmbeddedSizeAt)
        + data.mid(block + kEmbeddedSizeAt + 4, UpdateFile::kBlockSize - 16);
}

// Takes data by value and zeroes both signature pieces in the copy, giving exactly the message
// sign signs and verify checks; the embedded size stays in it and is covered by the signature.
QByteArray withoutSignature(QByteArray data, qsizetype block)
{
    std::memset(data.data() + block, 0, kEmbeddedSizeAt);
    std::memset(data.data() + block + kEmbeddedSizeAt + 4, 0, UpdateFile::kBlockSize - 16);
    return data;
}

bool sodiumReady()
{
    // sodium_init returns 0 or 1 on success and -1 on failure; the static makes the call happen
    // once, and every later caller gets the same answer.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

namespace UpdateFile {

int dateKey(const QString &d)
{
    if (d.size() != kDateSize)
        return -1;
    // Digits only, so signs or spaces that toInt would accept are refused before the parts are
    // read.
    for (const QChar c : d) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    const int month = d.mid(0, 2).toInt();
    const int day = d.mid(2, 2).toInt();
    const int year = d.mid(4, 4).toInt();
    // QDate::isValid refuses month 13 or day 30 of month 2; years before 1900 are refused as well.
    if (!QDate::isValid(year, month, day) || year < 1900)
        return -1;
    // Year, month and day take separate decimal places, so plain integer comparison orders dates;
    // month 1, day 5 of a year Y gives Y*10000 + 105.
    return year * 10000 + month * 100 + day;
}

TUpdateFileStatus verify(const QByteArray &data, const QByteArray &publicKey)
{
    const qsizetype block = blockStart(data);
    if (block < 0 || !hasMagic(data))
        return TUpdateFileStatus::Damaged;
    const QByteArray signature = signatureOf(data, block);
    // All 64 bytes zero is what build leaves behind, so such a file counts as unsigned rather than
    // as carrying a bad signature.
    if (signature.count('\0') == signature.size())
        return TUpdateFileStatus::Unsigned;
    // A key of the wrong size or a failed libsodium start gives BadSignature, so nothing unchecked
    // is reported as Ok.
    if (publicKey.size() != kPublicKeySize || !sodiumReady())
        return TUpdateFileStatus::BadSignature;
    const QByteArray message = withoutSignature(data, block);
    const int rc = crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
        reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()),
        reinterpret_cast<const unsigned char *>(publicKey.constData()));
    return rc == 0 ? TUpdateFileStatus::Ok : TUpdateFileStatus::BadSignature;
}

TUpdateFileStatus parse(const QByteArray &data, TUpdateFileData &out)
{
    // Cleared first so that the caller sees no partial data on any Damaged return.
    out = TUpdateFileData();
    if (!hasMagic(data))
        return TUpdateFileStatus::Damaged;
    ByteReader r(data);
    const quint16 h = r.u16();
    const QByteArray header = r.bytes(h);
    // The date is whatever follows the magic; any header of another length fails dateKey, which
    // wants exactly 8 characters.
    const QByteArray date = header.mid(kMagicSize);
    if (!r.ok() || dateKey(QString::fromLatin1(date)) < 0)
        return TUpdateFileStatus::Damaged;
    out.newDate = QString::fromLatin1(date);

    // Skips the first signature piece, reads the embedded size, then skips the second piece.
    r.skip(kEmbeddedSizeAt);
    const quint32 embedded = r.u32();
    r.skip(kBlockSize - kEmbeddedSizeAt - 4);
    // An embedded size reaching past the end of the data is refused before any bytes are taken.
    if (!r.has(qint64(embedded)))
        return TUpdateFileStatus::Damaged;
    out.embeddedIni = r.bytes(qint64(embedded));

    // The whole header text, magic and date, is the scramble key, so records only read back with
    // the header build used to write them.
    const TScrambleKey key(header);
    // Records are read until the exact end of the data; one that is cut short fails the reader and
    // makes the whole parse Damaged.
    while (r.ok() && !r.atEnd()) {
        TVLRUpdate change;
        change.Action = r.u8();
        change.Reserved = r.bytes(kReservedSize);
        change.Engine.CategoryIndex = -1;
        if (!readEngineRecordBody(r, key, change.Engine, true, QStringList())) {
            // Marks the reader failed so the check below clears out and reports Damaged even if
            // the body reader stopped without failing the stream.
            r.fail();
            break;
        }
        out.changes.push_back(std::move(change));
    }
    if (!r.ok()) {
        out = TUpdateFileData();
        return TUpdateFileStatus::Damaged;
    }
    return TUpdateFileStatus::Ok;
}

bool build(const QString &date, const QByteArray &embeddedIni, std::vector<TVLRUpdate> &changes,
    QByteArray &out, QString *error)
{
    if (dateKey(date) < 0) {
        if (error)
            *error = QStringLiteral("Das Datum \"%1\" ist kein gültiges Datum der Form MMTTJJJJ.").arg(date);
        return false;
    }
    // Magic and date make a 25-byte header, stored behind its 16-bit length.
    const QByteArray header = QByteArray(kMagic) + date.toLatin1();
    const TScrambleKey key(header);
    ByteWriter w;
    w.u16(quint16(header.size()));
    w.bytes(header);
    // The signature area is written as zeros around the embedded size, so the result is unsigned
    // until sign fills it.
    w.zeros(kEmbeddedSizeAt);
    w.u32(quint32(embeddedIni.size()));
    w.zeros(kBlockSize - kEmbeddedSizeAt - 4);
    w.bytes(embeddedIni);
    for (TVLRUpdate &change : changes) {
        w.u8(change.Action);
        // Reserved is cut or padded with zeros to exactly 48 bytes, so the record layout never
        // depends on what the caller stored there.
        QByteArray reserved = change.Reserved.left(kReservedSize);
        reserved.append(kReservedSize - reserved.size(), '\0');
        w.bytes(reserved);
        // A record that cannot be written stops the build; out is left untouched and *error comes
        // from the record writer.
        if (!writeEngineRecordBody(w, key, change.Engine, error))
            return false;
    }
    out = std::move(w.data());
    return true;
}

bool sign(QByteArray &data, const QByteArray &seed)
{
    const qsizetype block = blockStart(data);
    if (block < 0 || !hasMagic(data) || seed.size() != kSeedSize || !sodiumReady())
        return false;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // The seed fully determines the key pair, so signing with a seed matches the key
    // publicKeyOfSeed reports for it.
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char *>(seed.constData()));
    // Any earlier signature is cleared first, so signing an already signed file still signs the
    // message verify rebuilds.
    data = withoutSignature(data, block);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(data.constData()),
        quint64(data.size()), sk);
    // The secret key is wiped from the stack as soon as the signature exists.
    sodium_memzero(sk, sizeof sk);
    // The 64 signature bytes are split as signatureOf reads them: 12 before the embedded size, 52
    // after it.
    std::memcpy(data.data() + block, signature, kEmbeddedSizeAt);
    std::memcpy(data.data() + block + kEmbeddedSizeAt + 4, signature + kEmbeddedSizeAt,
        crypto_sign_BYTES - kEmbeddedSizeAt);
    return true;
}

QByteArray publicKeyOfSeed(const QByteArray &seed)
{
    if (seed.size() != kSeedSize || !sodiumReady())
        return QByteArray();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char *>(seed.constData()));
    // Only the public half is returned; the secret half is wiped before leaving.
    sodium_memzero(sk, sizeof sk);
    return QByteArray(reinterpret_cast<const char *>(pk), crypto_sign_PUBLICKEYBYTES);
}

QByteArray newSeed()
{
    if (!sodiumReady())
        return QByteArray();
    QByteArray seed(kSeedSize, Qt::Uninitialized);
    randombytes_buf(seed.data(), size_t(seed.size()));
    return seed;
}

QByteArray decodeKey(const QString &base64, int size)
{
    // Surrounding whitespace is dropped; an invalid base64 character aborts decoding instead of
    // being skipped.
    const auto result = QByteArray::fromBase64Encoding(
        base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A key that decodes to any other length is refused as empty.
    if (!result || result.decoded.size() != size)
        return QByteArray();
    return result.decoded;
}

} // namespace UpdateFile
