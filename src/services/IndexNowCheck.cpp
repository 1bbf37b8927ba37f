/*
 * Turns URLs into distinct origins and checks, for each origin, whether the key file is served
 * with the key. check builds the file's address from the origin and the site path. It fetches the
 * file through IndexNowHttp with a 64 KiB limit, following same-host redirects only, and maps the
 * outcome to a TKeyFileState with a detail. A table pairs each state with a stable name for files
 * and a German text for display, and stateFromName reads a name back.
 */
#include "services/IndexNowCheck.h"

#include "services/IndexNowHttp.h"
#include "services/IndexNowKeyFile.h"
#include "services/Sitemap.h"

#include <QSet>
#include <QUrl>

namespace IndexNowCheck {

namespace {

// One row per state: its stored name and its display text.
struct TStateNames
{
    TKeyFileState state;
    const char *name;
    const char *text;
};

// Searched in order. A state without a row gets an empty name and text, and its name never parses
// back.
const TStateNames kStates[] = {
    { TKeyFileState::Found, "found", "gefunden" },
    { TKeyFileState::Missing, "missing", "fehlt" },
    { TKeyFileState::OtherContent, "other-content", "anderer Inhalt" },
    { TKeyFileState::Moved, "moved", "auf anderen Host umgeleitet" },
    { TKeyFileState::TlsError, "tls-error", "TLS-Fehler" },
    { TKeyFileState::Unreachable, "unreachable", "nicht erreichbar" },
};

} // namespace

QString originOf(const QString &url)
{
    const QString key = Sitemap::hostKey(url);
    // An empty key means the URL gave no host, so the origin is empty as well.
    if (key.isEmpty())
        return {};
    const bool https = url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    // The default port is left out, as the key file's address shows it.
    const QLatin1String defaultPort(https ? ":443" : ":80");
    // Only a trailing default port of the URL's own scheme is cut. Example: "example.org:443"
    // under https becomes "example.org", while "example.org:8443" stays as it is.
    const QString authority = key.endsWith(defaultPort) ? key.chopped(defaultPort.size()) : key;
    return (https ? QLatin1String("https://") : QLatin1String("http://")) + authority;
}

QStringList origins(const QStringList &urls)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &u : urls) {
        const QString origin = originOf(u);
        // The set drops repeats, keeping first-seen order; URLs with no origin are skipped.
        if (!origin.isEmpty() && !seen.contains(origin)) {
            seen.insert(origin);
            result << origin;
        }
    }
    return result;
}

QString keyFileUrl(const QString &origin, const QString &sitePath) { return origin + sitePath; }

THostCheck check(const QString &origin, const QString &sitePath, const QString &key,
    const TInternetSettings &settings, const std::atomic_bool *cancel)
{
    THostCheck c;
    c.origin = origin;
    c.url = keyFileUrl(origin, sitePath);
    c.checkedAt = QDateTime::currentDateTimeUtc();
    IndexNowHttp::TOptions options;
    // A key file is small; a larger answer comes back as TooLarge and is counted below as other
    // content.
    options.maxBytes = 64 * 1024;
    // A redirect to another host is not followed but comes back as redirectTarget, which becomes
    // Moved.
    options.sameHostRedirectsOnly = true;
    options.cancel = cancel;
    const IndexNowHttp::TExchange answer = IndexNowHttp::get(c.url, settings, options);
    using F = IndexNowHttp::TExchange::Failure;
    // Transport failures are judged before the redirect and the status, because the status then is
    // 0 or belongs to an earlier answer.
    if (answer.failure == F::Tls) {
        c.state = TKeyFileState::TlsError;
        c.detail = answer.error;
    } else if (answer.failure == F::TooLarge) {
        c.state = TKeyFileState::OtherContent;
        c.detail = answer.error;
    } else if (answer.failure != F::None) {
        c.state = TKeyFileState::Unreachable;
        c.detail = answer.error;
    } else if (!answer.redirectTarget.isEmpty()) {
        c.state = TKeyFileState::Moved;
        c.detail = answer.redirectTarget;
    } else if (answer.status == 404 || answer.status == 410) {
        c.state = TKeyFileState::Missing;
        c.detail = QStringLiteral("HTTP %1").arg(answer.status);
    } else if (answer.status >= 200 && answer.status < 300) {
        // A 2xx body must hold the key itself; anything else served there is OtherContent, with no
        // detail.
        c.state = IndexNowKeyFile::holdsKey(answer.body, key) ? TKeyFileState::Found
                                                              : TKeyFileState::OtherContent;
    } else {
        c.state = TKeyFileState::Unreachable;
        c.detail = QStringLiteral("HTTP %1").arg(answer.status);
    }
    return c;
}

QString stateName(TKeyFileState state)
{
    for (const auto &s : kStates) {
        if (s.state == state)
            return QString::fromLatin1(s.name);
    }
    return {};
}

QString stateText(TKeyFileState state)
{
    for (const auto &s : kStates) {
        if (s.state == state)
            return QString::fromUtf8(s.text);
    }
    return {};
}

bool stateFromName(const QString &name, TKeyFileState *state)
{
    for (const auto &s : kStates) {
        // Names compare case-sensitively; an unknown name leaves *state untouched and returns
        // false.
        if (name == QLatin1String(s.name)) {
            *state = s.state;
            return true;
        }
    }
    return false;
}

} // namespace IndexNowCheck
