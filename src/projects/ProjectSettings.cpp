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

// The key location lives behind the longest key and its terminator.
constexpr qsizetype kKeyLocationOffset = kMaxKeyLength + 1;
constexpr qsizetype kKeyLocationRoom = 290 - kKeyLocationOffset - 1;
// The last byte of Reserved1: 'E' when IndexNow gets every endpoint's own request.
constexpr qsizetype kEachEndpointOffset = 289;

bool isValidLocationBytes(const char *p, qsizetype n)
{
    if (n < 2 || n >= kKeyLocationRoom || p[0] != '/')
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        // Printable ASCII without blank, query or fragment: a plain path.
        if (c <= ' ' || c > '~' || c == '?' || c == '#' || c == '\\')
            return false;
    }
    return true;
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

QString TProjectOptions::indexNowKeyLocation() const
{
    const char *p = Reserved1 + kKeyLocationOffset;
    const qsizetype n = qsizetype(qstrnlen(p, size_t(kKeyLocationRoom)));
    if (n >= kKeyLocationRoom || !isValidLocationBytes(p, n))
        return {};
    return QString::fromLatin1(p, n);
}

bool TProjectOptions::isValidIndexNowKeyLocation(const QString &path)
{
    const QByteArray b = path.toLatin1();
    return path.size() == b.size() && isValidLocationBytes(b.constData(), b.size())
        && !path.contains(QLatin1String("/../")) && !path.endsWith(QLatin1String("/..")) && !path.endsWith(QLatin1Char('/'));
}

bool TProjectOptions::setIndexNowKeyLocation(const QString &path)
{
    if (!path.isEmpty() && !isValidIndexNowKeyLocation(path))
        return false;
    char *p = Reserved1 + kKeyLocationOffset;
    std::memset(p, 0, size_t(kKeyLocationRoom));
    const QByteArray b = path.toLatin1();
    std::memcpy(p, b.constData(), size_t(b.size()));
    return true;
}

bool TProjectOptions::indexNowEachEndpoint() const
{
    return Reserved1[kEachEndpointOffset] == 'E';
}

void TProjectOptions::setIndexNowEachEndpoint(bool each)
{
    Reserved1[kEachEndpointOffset] = each ? 'E' : 0;
}
