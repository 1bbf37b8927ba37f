// The update file reader on arbitrary bytes: the signature check and the
// parser must end in one of their statuses, and a file the parser accepts
// must survive a rebuild and a second parse.

#include "engines/UpdateFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QByteArray key(UpdateFile::kPublicKeySize, '\x42');
    UpdateFile::verify(bytes, key);

    TUpdateFileData parsed;
    if (UpdateFile::parse(bytes, parsed) != TUpdateFileStatus::Ok)
        return 0;
    QByteArray rebuilt;
    if (!UpdateFile::build(parsed.newDate, parsed.embeddedIni, parsed.changes, rebuilt))
        std::abort();
    TUpdateFileData again;
    if (UpdateFile::parse(rebuilt, again) != TUpdateFileStatus::Ok
        || again.changes.size() != parsed.changes.size() || again.newDate != parsed.newDate
        || again.embeddedIni != parsed.embeddedIni)
        std::abort();
    QByteArray twice;
    if (!UpdateFile::build(again.newDate, again.embeddedIni, again.changes, twice) || twice != rebuilt)
        std::abort();
    return 0;
}
