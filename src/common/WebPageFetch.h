#pragma once

#include "common/RegistrySettingsUnit.h"

#include <QByteArray>
#include <QString>

// Fetches one web page with an HTTP GET through the program's internet
// settings: the proxy when one is set (basic authentication only with both
// user name and password), verified certificates, only http and https, a few
// redirects at most, and a cap on the page's size.
namespace WebPageFetch {

inline constexpr long kMaxRedirects = 5;
inline constexpr qsizetype kMaxPageBytes = 4 * 1024 * 1024;

struct TFetchResult
{
    bool ok = false;
    long status = 0;    // the last HTTP status, 0 when no answer came
    QByteArray body;    // the page, when ok
    QString error;      // why it failed, for the log
    // The proxy ("host:port") when the failure lay with it: no connection to
    // it, or its refusal of the tunnel or gateway.
    QString failedProxy;
};

// The browser identification of page imports.
QByteArray userAgent(); // "Mozilla/3.0 (compatible; Indy Library)"

// Blocking; safe on any thread. An answer of 400 or above counts as failed.
TFetchResult fetch(const QString &url, const TInternetSettings &settings);

// The same on a worker thread; the calling thread processes its events
// meanwhile, so its windows stay painted.
TFetchResult fetchProcessingEvents(const QString &url, const TInternetSettings &settings);

} // namespace WebPageFetch
