#pragma once

#include <QByteArray>
#include <QList>

// The byte-level work of the HTML shrinker: code replacement, conversion of
// special characters to entities and the removal of line breaks and
// superfluous blanks. Everything works on a file's bytes; every pass is
// linear so that large files stay fast.
namespace HtmlShrinker {

struct TCodePair
{
    QByteArray search;
    QByteArray replacement;
};

// Replaces the occurrences of one search text, first to last. A replacement
// never feeds the next search: as soon as the first occurrence in the text
// starts inside the previous replacement, the pair is done. An empty search
// text replaces nothing. Returns the number of replacements.
int replaceCode(QByteArray &text, const QByteArray &search, const QByteArray &replacement);
// All pairs in list order; the total number of replacements.
int replaceCodeList(QByteArray &text, const QList<TCodePair> &pairs);

// The entity of the HTML 4.01 Latin-1 set for a code point 0xA0..0xFF
// ("&nbsp;" ... "&yuml;"); empty outside that range.
QByteArray latin1Entity(uint codePoint);

// Replaces the characters U+00A0..U+00FF by their entities: single bytes
// 0xA0..0xFF in a CP1252 text, the two-byte sequences in a UTF-8 text.
// With skipMetaTags the tags from "<META" (any case) through the next '>'
// stay as they are; a "<META" that no '>' closes ends the protection.
// Returns the number of converted characters.
int convertSpecialChars(QByteArray &text, bool utf8, bool skipMetaTags);

// Compresses one block in place: runs of blanks, line breaks, TABs, single
// blanks between tags, trailing white space. True when any of the counted
// steps found something (trailing white space alone does not count).
bool compressBlock(QByteArray &block);

enum class CompressResult {
    Unchanged,
    Changed,
    ScriptNotClosed, // "<script" without "</script>": text left as it was
    PreNotClosed,    // "<pre" without "</pre>": text left as it was
};

// Compresses a whole text; scripts and pre areas are kept as they are.
// On either error the text is not touched.
CompressResult compressText(QByteArray &text);

// Case-insensitive search of an ASCII pattern given in upper case, for a
// match that lies wholly in [from, to); to < 0 means the end of the text.
qsizetype indexOfUpper(const QByteArray &text, const char *upperPattern, qsizetype from = 0, qsizetype to = -1);

} // namespace HtmlShrinker
