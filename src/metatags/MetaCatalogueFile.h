#pragma once

#include "metatags/MetaTagEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The catalogue file "Velmara.vlg": entries one after another to the end of
// the file, each eight fields of a 16-bit little-endian byte count and that
// many bytes. Text is CP1252.
namespace MetaCatalogueFile {

// More entries than this make a file damaged.
inline constexpr int kMaxEntries = 10000;

// False for a damaged file: a count past the end or past its field's size, an
// unknown edit type, or more than kMaxEntries entries. entries is then empty.
bool read(const QByteArray &bytes, QList<TMetaTagEntry> *entries);

// False, with the offending entry's name in *badName, when a text does not
// fit its field (Name and Description 299 bytes, Options and Separator 65535).
bool write(const QList<TMetaTagEntry> &entries, QByteArray *out, QString *badName = nullptr);

} // namespace MetaCatalogueFile
