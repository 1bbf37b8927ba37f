#pragma once

#include <QByteArray>

// The text encoding of an HTML file: declared UTF-8, a UTF-8 byte-order mark,
// or valid UTF-8 with non-ASCII bytes and no other declaration make it UTF-8;
// everything else is CP1252.
enum class HtmlFileEncoding { Cp1252, Utf8 };

namespace HtmlEncoding {

HtmlFileEncoding detect(const QByteArray &bytes);

}
