// A fetched mail turned into text, as the retrieval does it: any bytes give
// a result; the text is valid UTF-8; the file name base from its recipients
// is one harmless path component.
#include "common/Utf8.h"
#include "services/EMailRetrieval.h"
#include "services/MailMessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    MailMessage::TText result;
    const QByteArray text = MailMessage::toText(bytes, &result);
    if (!Utf8::isValid(text))
        std::abort();
    MailMessage::parseHeader(bytes);
    const QString base = TEMailRetrieval::baseName(result.header.to);
    if (base.size() > 60 || base.contains(QLatin1Char('/')) || base.startsWith(QLatin1Char('.')))
        std::abort();
    for (const QChar c : base)
        if (c.unicode() < 0x20)
            std::abort();
    return 0;
}
