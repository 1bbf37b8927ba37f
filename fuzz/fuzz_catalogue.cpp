// The catalogue reader on any bytes: never reads past the end, and what it
// accepts writes back and reads again unchanged.
#include "metatags/MetaCatalogueFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<TMetaTagEntry> entries;
    if (!MetaCatalogueFile::read(bytes, &entries)) {
        if (!entries.isEmpty())
            std::abort();
        return 0;
    }
    QByteArray written;
    if (!MetaCatalogueFile::write(entries, &written))
        std::abort();
    QList<TMetaTagEntry> again;
    if (!MetaCatalogueFile::read(written, &again) || again != entries)
        std::abort();
    return 0;
}
