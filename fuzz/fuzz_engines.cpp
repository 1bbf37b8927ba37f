// The engine database reader on arbitrary bytes: it must end in one of its
// statuses, and a file it accepts must survive a write and a second read.

#include "engines/Engines.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TEnginesClass engines;
    engines.TrimNames << QStringLiteral("a");
    TEngineList list;
    if (engines.readEngineData(bytes, list, true) != TEngineFileStatus::Ok)
        return 0;

    // Headers with other bytes than digits in the date are readable but not writable.
    QByteArray written;
    if (!TEnginesClass::buildEngineData(list, engines.DatabaseDateRaw(), written))
        return 0;
    TEngineList again;
    if (engines.readEngineData(written, again, true) != TEngineFileStatus::Ok || again.size() != list.size())
        std::abort();
    QByteArray rewritten;
    if (!TEnginesClass::buildEngineData(again, engines.DatabaseDateRaw(), rewritten) || rewritten != written)
        std::abort();
    return 0;
}
