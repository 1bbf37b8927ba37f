// ExtractTagContent, DecodeEntities and the head writer on any text. Input:
// one byte of flags (1 http-equiv, 2 UTF-8), a tag name up to the first
// newline, then the head text.
#include "metatags/HtmlHead.h"
#include "metatags/MetaTagsClassUnit.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool httpEquiv = data[0] & 1;
    const HtmlFileEncoding enc = (data[0] & 2) ? HtmlFileEncoding::Utf8 : HtmlFileEncoding::Cp1252;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype nl = input.indexOf('\n');
    const QByteArray rawName = nl < 0 ? input.left(40) : input.left(qMin<qsizetype>(nl, 40));
    const QByteArray text = nl < 0 ? QByteArray() : input.mid(nl + 1);
    const QString name = HtmlEncoding::decode(rawName, enc);

    static TMetaTagsClass empty{QString()};
    const QByteArray content = empty.ExtractTagContent(text, name, httpEquiv, enc);
    if (!content.isEmpty() && (content.contains('"') || static_cast<unsigned char>(content.front()) <= 0x20
                               || static_cast<unsigned char>(content.back()) <= 0x20))
        std::abort();

    // The '=' index must agree with a plain search.
    const HtmlHead::HeadText head(text, enc);
    const QByteArray upperName = HtmlHead::upper(HtmlEncoding::encode(name, enc), enc);
    const bool plain = head.upper().contains('=' + upperName) || head.upper().contains("=\"" + upperName);
    if (!upperName.isEmpty() && head.hasAssigned(upperName) != plain)
        std::abort();

    const QString decoded = empty.DecodeEntities(HtmlEncoding::decode(text, enc));
    if (!text.contains('&') && decoded != HtmlEncoding::decode(text, enc))
        std::abort();

    // A catalogue of this one name: read the file, then write it back changed.
    if (!name.isEmpty()) {
        TMetaTagsClass cat{QString()};
        TMetaTagEntry e;
        e.Name = name;
        e.HttpEquiv = httpEquiv;
        cat.Add(e);
        TMetaTagList tags = cat.ReadTags(text);
        tags[0].Content = QStringLiteral("neu");
        const QByteArray rewritten = cat.RewriteText(text, tags);
        if (rewritten.isEmpty())
            std::abort();
    }
    return 0;
}
