#include "browser/BrowserSite.h"

#include <arpa/inet.h>

namespace BrowserSite {

namespace {

bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// QUrl has already written an address in its one form ("127.1" as "127.0.0.1").
bool isIpAddress(const QString &host)
{
    const QByteArray text = host.toLatin1();
    unsigned char address[16];
    // inet_pton returns 1 only for a complete address of that family; the 16-byte buffer is large
    // enough for an IPv6 address.
    return inet_pton(AF_INET, text.constData(), address) == 1 || inet_pton(AF_INET6, text.constData(), address) == 1;
}

// sub lies below parent; a bare top-level name is nobody's parent.
bool isSubdomain(const QString &sub, const QString &parent)
{
    // The leading dot keeps "notexample.com" from counting as below "example.com".
    return parent.contains(QLatin1Char('.')) && sub.endsWith(QLatin1Char('.') + parent);
}

} // namespace

QString siteHost(const QUrl &url)
{
    if (!isWeb(url))
        return QString();
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.startsWith(QLatin1String("www.")) && !isIpAddress(host))
        host.remove(0, 4);
    return host;
}

bool isEngineSite(const QString &engineUrl, const QString &pageUrl)
{
    const QString engine = siteHost(QUrl(engineUrl));
    const QString page = siteHost(QUrl(pageUrl));
    if (engine.isEmpty() || page.isEmpty())
        return false;
    if (engine == page)
        return true;
    // Numeric addresses count as one site only when they are equal; a suffix test would tie
    // together unrelated addresses.
    if (isIpAddress(engine) || isIpAddress(page))
        return false;
    return isSubdomain(page, engine) || isSubdomain(engine, page);
}

QUrl formTarget(const QString &baseUrl, const QString &action, const QString &documentUrl)
{
    const QString trimmed = action.trimmed();
    // An empty or blank action sends the form to the document's own address, or to the base when
    // there is no document address.
    if (trimmed.isEmpty())
        return QUrl(documentUrl.isEmpty() ? baseUrl : documentUrl);
    return QUrl(baseUrl).resolved(QUrl(trimmed));
}

} // namespace BrowserSite
