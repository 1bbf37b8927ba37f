// Link extraction from arbitrary page bytes, by tags and by the tree.
#include "linkcheck/LinkExtractor.h"
// Compiled into the target, not taken from the core library, so that the
// fuzzer sees the branches of the code under test.
#include "linkcheck/LinkExtractor.cpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    int depth = 0;
    const LinkExtractor::Result tags = LinkExtractor::scanTags(in, &depth);
    if (depth < 0 || depth > LinkExtractor::kMaxTreeDepth + 1)
        __builtin_trap();
    const LinkExtractor::Result page = LinkExtractor::extract(in);
    for (const TPageLink &link : tags.links + page.links) {
        if (link.attribute != QLatin1String("href") && link.attribute != QLatin1String("src"))
            __builtin_trap();
    }
    return 0;
}
