#pragma once

struct TInternetSettings;
typedef void CURL;

// The one place where a curl handle gets the program's network rules: the
// proxy of the settings (and no other), the time limits, http/https only
// and verified certificates.
namespace CurlSetup {

// A whole request step ends after this many times the "Timeout" setting, so
// a server trickling one byte at a time cannot hold it forever.
constexpr int kStepTimeFactor = 4;

// curl_global_init, once per process; safe from any thread.
void globalInit();

// The settings' timeout in seconds, 90 when unset.
long timeoutOf(const TInternetSettings &settings);

// Who ends a slow transfer: curl (no byte for timeout, or the whole step
// after kStepTimeFactor * timeout), or the caller's own clock.
enum class SlowTransfer { EndedByCurl, EndedByCaller };

// Connect time-out = timeout, and the slow-transfer rule above.
void setTimeouts(CURL *handle, long timeoutSeconds, SlowTransfer slow = SlowTransfer::EndedByCurl);

// http and https only, also on redirects; certificates and host names verified.
void setWebOnly(CURL *handle);

// The proxy the settings name, with Basic authentication towards it. The
// environment's proxy variables (http_proxy, NO_PROXY, ...) never apply:
// without a configured proxy requests go direct, with one every request
// goes through it.
void setProxy(CURL *handle, const TInternetSettings &settings);

} // namespace CurlSetup
