// libFuzzer target: the project file reader on arbitrary bytes. It must
// refuse or accept every input without crashing, reading out of bounds or
// allocating beyond what the input holds; an accepted record must write out
// and read back to the same record.

#include "projects/ProjectClass.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TProjectSettings record;
    if (!TProject::parseProjectData(input, record))
        return 0;
    if (record.URLs.size() > kMaxProjectUrls)
        std::abort();
    // Passwords are protected on writing, which needs a key file; leave them
    // out so that the round trip stays a pure function of the input.
    setFieldText(record.Password, QString());
    record.FTP.Password.clear();
    QByteArray written;
    if (!TProject::projectData(record, written))
        std::abort();
    TProjectSettings again;
    if (!TProject::parseProjectData(written, again))
        std::abort();
    QByteArray rewritten;
    if (!TProject::projectData(again, rewritten) || rewritten != written)
        std::abort();
    return 0;
}
