// A sitemap from any bytes, plain or gzipped: never a crash, never more than
// the limits, and a refused file gives an error and no entries.
#include "services/Sitemap.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray xml;
    QString error;
    if (!Sitemap::unpack(raw, &xml, &error)) {
        if (error.isEmpty() || !xml.isEmpty())
            std::abort();
        return 0;
    }
    if (xml.size() > Sitemap::kMaxUnpackedBytes)
        std::abort();
    const Sitemap::TParsed parsed = Sitemap::parse(xml, QStringLiteral("fuzz.xml"));
    if (parsed.ok ? parsed.entries.size() > Sitemap::kMaxUrlsPerFile
                  : (parsed.error.isEmpty() || !parsed.entries.isEmpty()))
        std::abort();
    return 0;
}
