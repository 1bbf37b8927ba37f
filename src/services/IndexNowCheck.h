#pragma once

#include "common/RegistrySettingsUnit.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

// Whether each host of the URLs to send publishes the key file, fetched the
// way the IndexNow endpoints fetch it.
namespace IndexNowCheck {

enum class TKeyFileState
{
    Found,
    Missing,
    OtherContent,
    Moved,
    TlsError,
    Unreachable
};

struct THostCheck
{
    QString origin; // "https://example.org" or "http://127.0.0.1:8080"
    QString url; // the key file's address on that host
    TKeyFileState state = TKeyFileState::Unreachable;
    QString detail; // the redirect target, the status or the network error
    QDateTime checkedAt;
};

// A found key file counts for this long before it is fetched again.
inline constexpr qint64 kValidSeconds = 24 * 3600;

// "scheme://host[:port]" of an http(s) URL, the host in lower case and a
// default port left out; empty for anything else.
QString originOf(const QString &url);
// The origins of the URLs, each once, in order of appearance.
QStringList origins(const QStringList &urls);
// The key file's address on an origin.
QString keyFileUrl(const QString &origin, const QString &sitePath);

THostCheck check(const QString &origin, const QString &sitePath, const QString &key,
    const TInternetSettings &settings, const std::atomic_bool *cancel = nullptr);

QString stateName(TKeyFileState state); // "found", "missing", … for JSON and files
QString stateText(TKeyFileState state); // German, for windows and reports
bool stateFromName(const QString &name, TKeyFileState *state);

} // namespace IndexNowCheck
