#pragma once

#include <QByteArray>

namespace Utf8 {

// Strict: overlong forms, surrogates and values past U+10FFFF are invalid.
bool isValid(const char *data, qsizetype size);
inline bool isValid(const QByteArray &bytes)
{
    return isValid(bytes.constData(), bytes.size());
}

} // namespace Utf8
