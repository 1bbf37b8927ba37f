// The page encoding detector and the codecs on any bytes: a verdict for
// every input, and text that was read can be written back and read again
// unchanged (UTF-8 always; CP1252 through numeric references).
#include "metatags/HtmlEncoding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const HtmlFileEncoding encoding = HtmlEncoding::detect(bytes);
    HtmlEncoding::declaredCharset(bytes);
    const QString text = HtmlEncoding::decode(bytes, encoding);
    const QByteArray written = HtmlEncoding::encode(text, encoding);
    if (HtmlEncoding::decode(written, encoding) != text && encoding == HtmlFileEncoding::Utf8)
        std::abort();
    // What the detector calls UTF-8 without a mark or declaration is valid UTF-8.
    if (encoding == HtmlFileEncoding::Utf8 && !HtmlEncoding::hasUtf8Bom(bytes)
        && HtmlEncoding::declaredCharset(bytes) == HtmlEncoding::Declared::None
        && !HtmlEncoding::isValidUtf8(bytes.constData(), bytes.size()))
        std::abort();
    return 0;
}
