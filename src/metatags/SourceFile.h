#pragma once

#include "metatags/HtmlEncoding.h"

#include <QByteArray>
#include <QString>

// How the source editor reads and writes a file: the encoding found by the
// HTML detector, but UTF-8 only when the bytes are valid UTF-8 (a stray
// CP1252 byte would otherwise become U+FFFD and be lost on saving); a UTF-8
// byte-order mark kept; the line ending of the file's first line break used
// for new lines; characters CP1252 lacks written as numeric references.
struct TSourceFormat
{
    HtmlFileEncoding encoding = HtmlFileEncoding::Utf8; // new texts are UTF-8
    bool bom = false;
    QByteArray eol = "\n";

    // "UTF-8", "UTF-8 (BOM)" or "CP1252" for the status bar.
    QString label() const;
};

namespace SourceFile {

struct Loaded
{
    QString text;
    TSourceFormat format;
};

// Reads a file; false with a reason when it cannot be read or holds a zero
// byte (the editor control would cut the text there).
bool load(const QString &path, Loaded &out, QString *error);
// The file's bytes in the given format.
QByteArray encode(const QString &text, const TSourceFormat &format);
// Writes the text whole (QSaveFile); false with a reason.
bool save(const QString &path, const QString &text, const TSourceFormat &format, QString *error);

TSourceFormat formatOf(const QByteArray &bytes);
QString decode(const QByteArray &bytes, const TSourceFormat &format);

// Replaces every match of find, going once through the text and continuing
// after each replacement (a replacement that contains the search text is
// never searched again). Whole words are bounded by characters other than
// letters, digits and '_'. Returns the number of replacements.
int replaceAll(
    QString &text, const QString &find, const QString &replacement, bool caseSensitive, bool wholeWord);

} // namespace SourceFile
