#include "projects/ProjectSettings.h"

namespace {

constexpr int kMinKeyLength = 8;
constexpr int kMaxKeyLength = 128;

bool isKeyChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isValidKeyBytes(const char *p, qsizetype n)
{
    if (n < kMinKeyLength || n > kMaxKeyLength)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (!isKeyChar(p[i]))
            return false;
    }
    return true;
}

// The stored key's length, or 0 when Reserved1 holds none (older files keep
// it zero; anything else there is not ours to interpret).
qsizetype storedKeyLength(const char (&reserved)[290])
{
    const qsizetype n = qsizetype(qstrnlen(reserved, sizeof reserved));
    if (n >= qsizetype(sizeof reserved))
        return 0;
    return isValidKeyBytes(reserved, n) ? n : 0;
}

} // namespace

QString TProjectOptions::projectFilePath() const
{
    return m_filePath.isEmpty() ? fieldText(FileName) : m_filePath;
}

void TProjectOptions::setProjectFilePath(const QString &path)
{
    m_filePath = path;
    setFieldText(FileName, path);
}

QString TProjectOptions::indexNowKey() const
{
    return QString::fromLatin1(Reserved1, storedKeyLength(Reserved1));
}

bool TProjectOptions::isValidIndexNowKey(const QString &key)
{
    const QByteArray b = key.toLatin1();
    return key.size() == b.size() && isValidKeyBytes(b.constData(), b.size());
}

bool TProjectOptions::setIndexNowKey(const QString &key)
{
    if (!key.isEmpty() && !isValidIndexNowKey(key))
        return false;
    // Clear only the old key and its terminator; the rest of the range is kept.
    const qsizetype old = storedKeyLength(Reserved1);
    if (old > 0)
        std::memset(Reserved1, 0, size_t(old + 1));
    const QByteArray b = key.toLatin1();
    std::memcpy(Reserved1, b.constData(), size_t(b.size()));
    Reserved1[b.size()] = 0;
    return true;
}
