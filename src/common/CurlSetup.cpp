/*
 * Puts the program's network rules onto a curl handle that the caller made and later performs.
 * globalInit runs curl_global_init behind a static initializer, so only the first call does any
 * work. The set functions each only set options, and curl copies string options, so the temporary
 * byte arrays passed here may end right after each call. setProxy always sets or clears every
 * proxy option, so a reused handle keeps nothing from its earlier setup.
 */
#include "common/CurlSetup.h"

#include "common/Cp1252.h"
#include "common/OptionsRules.h"
#include "common/RegistrySettingsUnit.h"

#include <curl/curl.h>

namespace CurlSetup {

void globalInit()
{
    // A local static is initialised exactly once, even when threads race, so curl_global_init
    // never runs twice.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

long timeoutOf(const TInternetSettings &settings)
{
    // Zero or negative means unset, so the function returns 90.
    return settings.Timeout > 0 ? settings.Timeout : 90;
}

void setTimeouts(CURL *handle, long timeoutSeconds, SlowTransfer slow)
{
    // Without signals curl can time out while other threads run; signal-based timeouts are
    // unusable in a threaded program.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutSeconds * 1000);
    // Only the connect limit applies here; the caller's clock ends everything else.
    if (slow == SlowTransfer::EndedByCaller)
        return;
    // A transfer averaging under 1 byte per second for timeoutSeconds is aborted; the whole step
    // is capped at 90 × 4 = 360 seconds for the default timeout.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds * kStepTimeFactor);
}

void setWebOnly(CURL *handle)
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // Level 2 requires the certificate to name the host connected to.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
}

void setProxy(CURL *handle, const TInternetSettings &settings)
{
    if (OptionsRules::effectiveUserProxy(settings.UserProxy, settings.ProxyServer)) {
        curl_easy_setopt(handle, CURLOPT_PROXY, settings.ProxyServer.toUtf8().constData());
        // The port is cast to long because curl reads options in the long range as a long.
        curl_easy_setopt(handle, CURLOPT_PROXYPORT, long(settings.ProxyPort));
        // Without this curl still sends hosts named in NO_PROXY around the
        // proxy the user chose.
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
        if (!settings.ProxyUserName.isEmpty() && !settings.ProxyPassword.isEmpty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            // Credentials go out as Windows-1252 bytes, and characters outside that code page
            // become '?'.
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, Cp1252::fromUnicode(settings.ProxyUserName).constData());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, Cp1252::fromUnicode(settings.ProxyPassword).constData());
        } else {
            // Setting null returns curl to its default, so credentials from an earlier
            // configuration of this handle are dropped.
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, nullptr);
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, nullptr);
        }
        return;
    }
    // An empty proxy keeps curl from taking one from the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, nullptr);
    curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, nullptr);
}

} // namespace CurlSetup
