/*
 * Loads and saves text files for editing while keeping their byte form. formatOf records the
 * encoding, BOM and line-break style, and decode and encode convert with that format. load and
 * save wrap these around a bounded read and a QSaveFile write. replaceAll performs
 * find-and-replace over the decoded text.
 */
#include "metatags/SourceFile.h"

#include "common/BoundedFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

// The three bytes of the UTF-8 byte order mark.
constexpr char kBom[] = "\xEF\xBB\xBF";

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

QString TSourceFormat::label() const
{
    if (encoding == HtmlFileEncoding::Cp1252)
        return QStringLiteral("CP1252");
    return bom ? QStringLiteral("UTF-8 (BOM)") : QStringLiteral("UTF-8");
}

namespace SourceFile {

TSourceFormat formatOf(const QByteArray &bytes)
{
    TSourceFormat format;
    format.bom = HtmlEncoding::hasUtf8Bom(bytes);
    const qsizetype skip = format.bom ? 3 : 0;
    // A file counts as UTF-8 only when detection says so and the bytes after any BOM are valid
    // UTF-8; otherwise it is treated as CP1252.
    const bool utf8 = HtmlEncoding::detect(bytes) == HtmlFileEncoding::Utf8
        && HtmlEncoding::isValidUtf8(bytes.constData() + skip, bytes.size() - skip);
    format.encoding = utf8 ? HtmlFileEncoding::Utf8 : HtmlFileEncoding::Cp1252;
    if (!utf8)
        format.bom = false; // three CP1252 characters, kept as text
    const qsizetype lf = bytes.indexOf('\n');
    const qsizetype cr = bytes.indexOf('\r');
    // The first line break decides the style. "a\r\nb\n" gives "\r\n", "a\nb\r\n" gives "\n", and
    // text without any break gets "\n".
    if (cr >= 0 && (lf < 0 || cr < lf))
        format.eol
            = (cr + 1 < bytes.size() && bytes.at(cr + 1) == '\n') ? QByteArray("\r\n") : QByteArray("\r");
    else
        format.eol = "\n";
    return format;
}

QString decode(const QByteArray &bytes, const TSourceFormat &format)
{
    return HtmlEncoding::decode(format.bom ? bytes.mid(3) : bytes, format.encoding);
}

QByteArray encode(const QString &text, const TSourceFormat &format)
{
    QByteArray bytes = HtmlEncoding::encode(text, format.encoding);
    if (format.bom && format.encoding == HtmlFileEncoding::Utf8)
        bytes.prepend(kBom);
    return bytes;
}

bool load(const QString &path, Loaded &out, QString *error)
{
    BoundedFile::Result file = BoundedFile::read(path, BoundedFile::kHtmlPageLimit);
    if (!file.ok()) {
        if (error)
            *error = file.error;
        return false;
    }
    const QByteArray bytes = std::move(file.data);
    if (bytes.contains('\0')) {
        if (error)
            *error = QStringLiteral("Die Datei enthält Nullbytes und ist keine Textdatei.");
        return false;
    }
    out.format = formatOf(bytes);
    out.text = decode(bytes, out.format);
    return true;
}

bool save(const QString &path, const QString &text, const TSourceFormat &format, QString *error)
{
    const QByteArray bytes = encode(text, format);
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a short write leaves the old file as it
    // was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

int replaceAll(
    QString &text, const QString &find, const QString &replacement, bool caseSensitive, bool wholeWord)
{
    if (find.isEmpty())
        return 0;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QString out;
    int count = 0;
    qsizetype from = 0;
    qsizetype copied = 0;
    for (;;) {
        const qsizetype at = text.indexOf(find, from, cs);
        if (at < 0)
            break;
        const qsizetype end = at + find.size();
        // With wholeWord, a hit next to a letter, digit or underscore is skipped and the search
        // resumes one character later. "cat" in "cats cat" skips position 0 and replaces the hit
        // at 5, returning 1.
        if (wholeWord
            && ((at > 0 && isWordChar(text.at(at - 1))) || (end < text.size() && isWordChar(text.at(end))))) {
            from = at + 1;
            continue;
        }
        out += QStringView(text).mid(copied, at - copied);
        out += replacement;
        copied = end;
        // The search resumes after the match, so matches never overlap and inserted replacement
        // text is never searched.
        from = end;
        ++count;
    }
    // text is rebuilt only when something was replaced.
    if (count > 0) {
        out += QStringView(text).mid(copied);
        text = out;
    }
    return count;
}

} // namespace SourceFile
