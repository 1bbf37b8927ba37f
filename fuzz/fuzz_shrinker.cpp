// The shrinker's byte work on arbitrary page bytes: no crash, no hang, and
// compression never makes a text longer.
#include "metatags/HtmlShrinker.h"
// Compiled into the target, not taken from the core library, so that the
// fuzzer sees the branches of the code under test.
#include "metatags/HtmlShrinker.cpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));

    QByteArray compressed = in;
    if (HtmlShrinker::compressText(compressed) == HtmlShrinker::CompressResult::Changed
        && compressed.size() > in.size())
        __builtin_trap();

    for (const bool utf8 : {false, true}) {
        QByteArray converted = in;
        const int count = HtmlShrinker::convertSpecialChars(converted, utf8, true);
        if ((count == 0) != (converted == in))
            __builtin_trap();
    }

    // The first two bytes choose a search text and a replacement from the rest.
    if (size >= 2) {
        const qsizetype searchLen = data[0] % 5;
        const qsizetype replaceLen = data[1] % 7;
        const QByteArray rest = in.mid(2);
        QByteArray text = rest.mid(searchLen + replaceLen);
        HtmlShrinker::replaceCode(text, rest.left(searchLen), rest.mid(searchLen, replaceLen));
    }
    return 0;
}
