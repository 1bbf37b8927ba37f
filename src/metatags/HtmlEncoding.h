#pragma once

#include <QByteArray>
#include <QString>

// The text encoding of an HTML file. A UTF-8 byte-order mark, a UTF-8
// declaration in the head (<meta charset="utf-8"> or a content type with
// charset=utf-8), or valid UTF-8 with non-ASCII bytes and no declaration of
// another charset make a file UTF-8; every other file is CP1252.
enum class HtmlFileEncoding { Cp1252, Utf8 };

namespace HtmlEncoding {

HtmlFileEncoding detect(const QByteArray &bytes);

// What the head declares: nothing, UTF-8, or some other charset.
enum class Declared { None, Utf8, Other };
Declared declaredCharset(const QByteArray &bytes);

bool hasUtf8Bom(const QByteArray &bytes);
// A UTF-16 byte-order mark (either order): text this program does not edit.
bool isUtf16(const QByteArray &bytes);
bool isValidUtf8(const char *data, qsizetype size);

// Bytes of a file in the given encoding to text and back. Text that CP1252
// cannot hold is written as numeric character references, so nothing is lost.
QString decode(const QByteArray &bytes, HtmlFileEncoding encoding);
QByteArray encode(const QString &text, HtmlFileEncoding encoding);

// "cp1252" or "utf-8".
QString name(HtmlFileEncoding encoding);

} // namespace HtmlEncoding
