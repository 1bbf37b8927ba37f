#pragma once

#include <QByteArray>
#include <QString>

// Stored text is 8-bit Windows-1252. The five bytes that code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, as Windows does, so every byte survives a round trip.
namespace Cp1252 {

QString toUnicode(const QByteArray &bytes);
QString toUnicode(const char *data, qsizetype size);
// Characters outside the code page become '?'.
QByteArray fromUnicode(const QString &text);
// True when every character of text has a byte in the code page.
bool canEncode(const QString &text);
// The byte of one character, or '?' when it has none.
char encodeChar(QChar c);
QChar decodeByte(unsigned char b);

} // namespace Cp1252
