/*
 * Checks and cleans names and addresses that come from outside. safePathComponent rewrites a name
 * into one path component, isAcceptableRemoteName only tests a name without changing it, and
 * isWebUrl admits http and https addresses that have a host.
 */
#include "common/Tools.h"

#include <QUrl>

namespace Tools {

QString safePathComponent(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c);
        out += bad ? QLatin1Char('_') : c;
    }
    // Dots and blanks are stripped from both ends: ". x ." becomes "x".
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

bool isAcceptableRemoteName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

bool isWebUrl(const QString &url)
{
    // The address is trimmed first; the host test refuses forms such as "http:foo".
    const QUrl u(url.trimmed());
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

} // namespace Tools
