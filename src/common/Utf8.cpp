/*
 * Checks a byte range for strict UTF-8 in one pass. Each lead byte fixes how many continuation
 * bytes follow; the code point is rebuilt from them and then range-checked.
 */
#include "common/Utf8.h"

namespace Utf8 {

bool isValid(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned int cp;
        // Lead bytes 0xC0, 0xC1 and 0xF5 and above are refused, which already rules out every
        // overlong two-byte form.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its continuations must fit: two bytes left with extra 2 fails.
        if (size - i <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            // Six payload bits per continuation byte: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, while
            // E0 80 80 rebuilds 0, which is overlong, and ED A0 80 gives 0xD800, a surrogate.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace Utf8
