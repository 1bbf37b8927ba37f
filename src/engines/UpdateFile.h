#pragma once

#include "engines/EngineEntry.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One change of an update file: the engine as it is to be, and what to do.
struct TVLRUpdate
{
    TEngineEntry Engine;
    quint8 Action = 0; // 0 delete, 1 add, 2 change; other values are ignored
    QByteArray Reserved; // 48 bytes, carried through
};

// What an update file holds once it passed its checks.
struct TUpdateFileData
{
    QString newDate; // MMDDYYYY: the date of the database after the update
    QByteArray embeddedIni; // a complete new "Velmara.ini", or empty
    std::vector<TVLRUpdate> changes;
};

enum class TUpdateFileStatus
{
    Ok,
    Damaged, // no magic, no real date, a length past the end, records not ending at the end
    Unsigned, // the signature bytes are all zero
    BadSignature, // signed, but not by the given key
};

// The update file: a 16-bit header length, the header text (magic + date,
// also the scramble key), a 68-byte block (bytes 12..15 the size of an
// embedded "Velmara.ini", the other 64 an Ed25519 signature of the whole file
// with those 64 bytes zero), the embedded file, then change records to the end.
namespace UpdateFile {

inline constexpr char kMagic[] = "VELMARAUPDATE0130";
inline constexpr int kBlockSize = 68;
inline constexpr int kReservedSize = 48;
inline constexpr int kPublicKeySize = 32;
inline constexpr int kSeedSize = 32;

// Checks the layout up to the header block and the signature with the
// 32-byte public key. Nothing past the header is interpreted before the
// signature holds.
TUpdateFileStatus verify(const QByteArray &data, const QByteArray &publicKey);
// Parses a file (its signature unchecked).
TUpdateFileStatus parse(const QByteArray &data, TUpdateFileData &out);

// Builds an unsigned file. False (and *error) for a date that is not
// MMDDYYYY or a text that does not fit its length field.
bool build(const QString &date, const QByteArray &embeddedIni, std::vector<TVLRUpdate> &changes,
    QByteArray &out, QString *error = nullptr);
// Signs data in place with the key pair made from a 32-byte seed. False when
// data is not an update file.
bool sign(QByteArray &data, const QByteArray &seed);

// The public key of a 32-byte seed.
QByteArray publicKeyOfSeed(const QByteArray &seed);
// A new random seed.
QByteArray newSeed();
// A base64 key of the expected size, or empty.
QByteArray decodeKey(const QString &base64, int size);

// "MMDDYYYY" as a sortable YYYYMMDD number, or -1 when it is no real date.
int dateKey(const QString &mmddyyyy);

} // namespace UpdateFile
