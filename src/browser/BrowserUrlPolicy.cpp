#include "browser/BrowserUrlPolicy.h"

#include <QRegularExpression>

namespace BrowserUrlPolicy {

bool isAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    return url.toString() == QLatin1String("about:blank");
}

QUrl fromTyped(const QString &text)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("about:blank"))
        return QUrl(t);
    // A scheme is letters and the like before "://" or a known one before ':'
    // ("mailto:"); "host:port/path" has digits after the colon and is no scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
    if (scheme.match(t).hasMatch())
        return QUrl(t);
    return QUrl(QStringLiteral("http://") + t);
}

QString refusedCaption(const QUrl &url)
{
    return QStringLiteral("Adresse nicht geöffnet: nur http, https und about:blank sind erlaubt (%1)")
        .arg(url.toDisplayString().left(200));
}

} // namespace BrowserUrlPolicy
