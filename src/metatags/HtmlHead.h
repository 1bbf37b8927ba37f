#pragma once

#include "metatags/HtmlEncoding.h"

#include <QByteArray>
#include <QList>

#include <vector>

// The byte-level work on the head of an HTML file: no parser, only searches
// in an upper-case copy whose positions apply to the text itself.
namespace HtmlHead {

// The upper-case copy every search runs on. ASCII letters fold; in CP1252
// text the bytes from 128 on fold by the code page's case mapping, in UTF-8
// text they stay. Either way the length is kept.
QByteArray upper(const QByteArray &text, HtmlFileEncoding encoding);

// First position of an ASCII needle given in upper case, any letter case; -1 if none.
qsizetype indexOfNoCase(const QByteArray &text, const char *upperNeedle, qsizetype from = 0);

// A head prepared for searching: the text, its upper-case copy, and where its
// equals signs stand (a tag's name is looked for after them first).
class HeadText
{
public:
    HeadText(const QByteArray &text, HtmlFileEncoding encoding);

    const QByteArray &text() const { return m_text; }
    const QByteArray &upper() const { return m_upper; }
    // True when "=NAME" or "=\"NAME" occurs.
    bool hasAssigned(const QByteArray &upperName) const;

private:
    QByteArray m_text;
    QByteArray m_upper;
    std::vector<qsizetype> m_equals;
};

// What the reader searches in a file: the text up to its first zero byte and
// before the first "</head>", with comments removed.
QByteArray readableHead(const QByteArray &file);

// The text between the first "<title>" and the first "</title>", undecoded.
QByteArray title(const HeadText &head);

// The raw content of the META tag named upperName (given in upper case).
QByteArray extractTagContent(const HeadText &head, const QByteArray &upperName, bool httpEquiv);

struct NewTag
{
    QByteArray name;    // as written into the tag
    QByteArray content; // empty: the tag is only removed
    bool httpEquiv = false;
};

// The file with its head rewritten: old tags of these names removed, the
// non-empty ones appended in order, empty lines of the head dropped. Bytes
// after the head, and a UTF-8 byte-order mark, stay as they are.
QByteArray rewrite(const QByteArray &file, const QList<NewTag> &tags, HtmlFileEncoding encoding);

} // namespace HtmlHead
