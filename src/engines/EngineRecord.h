#pragma once

#include "engines/EngineEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class ByteReader;
class ByteWriter;

// The scramble of stored texts: every byte is shifted by the key byte at its
// position plus half the key's length; the key restarts with every string.
// The database uses its 19 header bytes as key, an update file its header text.
class TScrambleKey
{
public:
    explicit TScrambleKey(const QByteArray &key);
    int size() const { return int(m_offset.size()); }
    quint8 offset(int k) const { return m_offset[size_t(k)]; }

private:
    std::vector<quint8> m_offset;
};

// A scrambled string: a 16-bit length, then the bytes. False when the length
// runs past the end.
bool readScrambledText(ByteReader &r, const TScrambleKey &key, QString &out);
void writeScrambledText(ByteWriter &w, const TScrambleKey &key, const QByteArray &plain);

// One engine's fields after its body length, from Comment to the reserved
// lengths. False when they are damaged or cut. With keepTildes false the
// categories of engines named in trimNames lose their '~' characters. A
// SpecialType of 20 or more reads as 18.
bool readEngineRecordBody(
    ByteReader &r, const TScrambleKey &key, TEngineEntry &e, bool keepTildes, const QStringList &trimNames);
// The same fields written; a SpecialType of 20 or more is first set to 18 in
// the entry. False (and *error) when a text does not fit its length field.
bool writeEngineRecordBody(ByteWriter &w, const TScrambleKey &key, TEngineEntry &e, QString *error);
