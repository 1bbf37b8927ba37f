#pragma once

#include <QByteArray>
#include <QString>

// The text encoding of an HTML file. A UTF-16 byte-order mark makes it
// UTF-16 in that byte order. A UTF-8 byte-order mark, a UTF-8 declaration in
// the head (<meta charset="utf-8"> or a content type with charset=utf-8), or
// valid UTF-8 with non-ASCII bytes and no declaration of another charset make
// a file UTF-8; every other file is CP1252.
// The head code works on 8-bit text only: a UTF-16 file is worked on as UTF-8
// (toWorkingText) and written back in UTF-16 with its mark (fromWorkingText).
enum class HtmlFileEncoding
{
    Cp1252,
    Utf8,
    Utf16Le,
    Utf16Be
};

namespace HtmlEncoding {

HtmlFileEncoding detect(const QByteArray &bytes);

// What the head declares: nothing, UTF-8, or some other charset.
enum class Declared { None, Utf8, Other };
Declared declaredCharset(const QByteArray &bytes);

bool hasUtf8Bom(const QByteArray &bytes);
// A UTF-16 byte-order mark (either order): text this program does not edit.
bool isUtf16(const QByteArray &bytes);
bool isValidUtf8(const char *data, qsizetype size);

bool isUtf16(HtmlFileEncoding encoding);

// The bytes the head code works on, and the encoding they are in: a UTF-16
// file as UTF-8 without its mark, any other file as it is. False when a
// UTF-16 file is damaged (odd length, a lone surrogate): writing it back
// would change it, so it must not be rewritten.
bool toWorkingText(const QByteArray &file, HtmlFileEncoding encoding, QByteArray *working,
    HtmlFileEncoding *workingEncoding);
// The file again from working text: UTF-16 with its byte-order mark, or as it is.
QByteArray fromWorkingText(const QByteArray &working, HtmlFileEncoding encoding);

// Bytes of a file in the given encoding to text and back. Text that CP1252
// cannot hold is written as numeric character references, so nothing is lost.
QString decode(const QByteArray &bytes, HtmlFileEncoding encoding);
QByteArray encode(const QString &text, HtmlFileEncoding encoding);

// "cp1252", "utf-8", "utf-16le" or "utf-16be".
QString name(HtmlFileEncoding encoding);

} // namespace HtmlEncoding
