#pragma once

#include "common/RegistrySettingsUnit.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// The few HTTP exchanges of IndexNow (key file, sitemaps, pages, bulk
// submissions) on one libcurl handle each, through the program's internet
// settings. Blocking; safe on any thread.
namespace IndexNowHttp {

struct TExchange
{
    enum class Failure
    {
        None,
        Tls,
        Network,
        TooLarge,
        Cancelled
    };
    Failure failure = Failure::None;
    long status = 0; // of the last answer; 0 when none came
    QByteArray body; // the answer, up to the size limit
    QString finalUrl; // after redirects
    QString redirectTarget; // set when a redirect to another host was not followed
    int retryAfterSeconds = -1; // the Retry-After header in seconds, -1 when absent or unreadable
    QString error; // why it failed, for reports and logs

    bool answered() const { return failure == Failure::None && status > 0; }
};

struct TOptions
{
    qint64 maxBytes = 4 * 1024 * 1024;
    // Redirects within the starting host are followed; one to another host is
    // reported, not followed, since the key must lie on the host itself.
    bool sameHostRedirectsOnly = false;
    const std::atomic_bool *cancel = nullptr;
};

TExchange get(const QString &url, const TInternetSettings &settings, const TOptions &options = {});
TExchange postJson(const QString &url, const QByteArray &body, const TInternetSettings &settings,
    const TOptions &options = {});

// Retry-After as seconds: a number, or an HTTP date counted from now.
int parseRetryAfter(const QByteArray &value);

} // namespace IndexNowHttp
