/*
 * Reads and writes a catalogue of meta tag entries as a flat run of records with no header or
 * count. Each record holds eight length-prefixed fields in a fixed order, with texts in CP1252 and
 * flags as one-byte fields. read and write use the same field order, so a written list reads back
 * as the same entries.
 */
#include "metatags/MetaCatalogueFile.h"

#include "common/ByteStream.h"
#include "common/Cp1252.h"

namespace {

// Reads a u16 length and then that many bytes. The length is checked against maxSize and the bytes
// left before it is consumed, so a damaged length fails rather than reading past the end.
bool readField(ByteReader &r, int maxSize, QByteArray *out)
{
    const quint16 size = r.u16();
    if (!r.ok() || size > maxSize || !r.has(size))
        return false;
    *out = r.bytes(size);
    return r.ok();
}

// A flag or the edit type: one byte, or none (zero) as a zero-filled record reads it.
bool readByte(ByteReader &r, quint8 *value)
{
    QByteArray b;
    if (!readField(r, 1, &b))
        return false;
    *value = b.isEmpty() ? 0 : quint8(b.at(0));
    return true;
}

// The length is narrowed to quint16, so write checks each text against its limit before calling
// this.
void writeField(ByteWriter &w, const QByteArray &bytes)
{
    w.u16(quint16(bytes.size()));
    w.bytes(bytes);
}

void writeByte(ByteWriter &w, quint8 value)
{
    w.u16(1);
    w.u8(value);
}

} // namespace

namespace MetaCatalogueFile {

bool read(const QByteArray &bytes, QList<TMetaTagEntry> *entries)
{
    entries->clear();
    ByteReader r(bytes);
    while (!r.atEnd()) {
        // A catalogue has some dozens of tags; a file of millions of empty
        // records is damaged or hostile, not a catalogue.
        if (entries->size() >= kMaxEntries) {
            entries->clear();
            return false;
        }
        TMetaTagEntry e;
        QByteArray name, options, separator, description, reserved;
        quint8 shown = 0, editType = 0, httpEquiv = 0;
        // The field order must match write's: name, shown, edit type, options, separator,
        // http-equiv, description, reserved. An edit type at or above kMetaTagEditTypeCount fails
        // the whole file.
        if (!readField(r, kMetaTagTextMax, &name) || !readByte(r, &shown) || !readByte(r, &editType)
            || !readField(r, kMetaTagLongTextMax, &options) || !readField(r, kMetaTagLongTextMax, &separator)
            || !readByte(r, &httpEquiv) || !readField(r, kMetaTagTextMax, &description)
            || !readField(r, kMetaTagReservedSize, &reserved) || editType >= kMetaTagEditTypeCount) {
            // Every failure empties the list, so a caller never gets a partial catalogue.
            entries->clear();
            return false;
        }
        e.Name = Cp1252::toUnicode(name);
        e.Shown = shown != 0;
        e.EditType = TMetaTagEditType(editType);
        e.Options = Cp1252::toUnicode(options);
        e.Separator = Cp1252::toUnicode(separator);
        e.HttpEquiv = httpEquiv != 0;
        e.Description = Cp1252::toUnicode(description);
        // A short reserved field, such as a zero-length one, is padded with zeros to
        // kMetaTagReservedSize.
        reserved.append(QByteArray(kMetaTagReservedSize - reserved.size(), '\0'));
        e.Reserved = reserved;
        entries->append(e);
    }
    return true;
}

bool write(const QList<TMetaTagEntry> &entries, QByteArray *out, QString *badName)
{
    ByteWriter w;
    for (const TMetaTagEntry &e : entries) {
        const QByteArray name = Cp1252::fromUnicode(e.Name);
        const QByteArray options = Cp1252::fromUnicode(e.Options);
        const QByteArray separator = Cp1252::fromUnicode(e.Separator);
        const QByteArray description = Cp1252::fromUnicode(e.Description);
        // Limits apply to the CP1252 byte counts. On failure only badName is set and out is left
        // as it was.
        if (name.size() > kMetaTagTextMax || description.size() > kMetaTagTextMax
            || options.size() > kMetaTagLongTextMax || separator.size() > kMetaTagLongTextMax) {
            if (badName)
                *badName = e.Name;
            return false;
        }
        QByteArray reserved = e.Reserved.left(kMetaTagReservedSize);
        reserved.append(QByteArray(kMetaTagReservedSize - reserved.size(), '\0'));
        writeField(w, name);
        writeByte(w, e.Shown ? 1 : 0);
        writeByte(w, quint8(e.EditType));
        writeField(w, options);
        writeField(w, separator);
        writeByte(w, e.HttpEquiv ? 1 : 0);
        writeField(w, description);
        writeField(w, reserved);
    }
    *out = w.data();
    return true;
}

} // namespace MetaCatalogueFile
