// libcurl's functions as the program uses them, opened on the first transfer
// (see LazyLibrary). Without the library every call fails with curl's own
// error codes, which each caller already reports.
#include "common/LazyLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {

// One LazyLibrary for the whole process, built on the first call of any wrapper below; C++ makes
// the construction of this local static thread-safe.
LazyLibrary &curlLibrary()
{
    static LazyLibrary library("libcurl.so.4");
    return library;
}

// curl reads a setopt argument by the option's number range; so does this,
// and hands it on with the same type.
template<typename Handle, typename Option, typename Result>
Result forwardOption(Result (*fn)(Handle, Option, ...), Handle handle, Option option, va_list args, Result fail)
{
    // A null fn means the library or the symbol could not be loaded: the caller's error code is
    // returned without reading any argument.
    if (!fn)
        return fail;
    // curl numbers each option as its type base plus an offset, the bases being multiples of
    // 10000; CURLOPT_TIMEOUT (13) gives 0, a long, and CURLOPT_PROXY (10004) gives 10000, a
    // pointer.
    const int type = int(option) / 10000 * 10000;
    switch (type) {
    case CURLOPTTYPE_LONG:
        // va_arg must read the type the caller actually passed, so the option's range picks it,
        // just as curl itself reads the argument.
        return fn(handle, option, va_arg(args, long));
    case CURLOPTTYPE_FUNCTIONPOINT:
        return fn(handle, option, va_arg(args, void (*)()));
    case CURLOPTTYPE_OFF_T:
        return fn(handle, option, va_arg(args, curl_off_t));
    default: // object, string, list and blob pointers
        return fn(handle, option, va_arg(args, void *));
    }
}

} // namespace

extern "C" {

// The parentheses around the name keep curl.h's function-like macro of the same name from
// expanding, so this defines the real extern "C" symbol that callers link against.
CURLcode(curl_easy_setopt)(CURL *handle, CURLoption option, ...)
{
    using Fn = CURLcode (*)(CURL *, CURLoption, ...);
    // Looked up once, on the first call; a failed lookup stays null, and every later call then
    // returns CURLE_FAILED_INIT.
    static const auto fn = reinterpret_cast<Fn>(curlLibrary().symbol("curl_easy_setopt"));
    va_list args;
    va_start(args, option);
    const CURLcode rc = forwardOption(fn, handle, option, args, CURLE_FAILED_INIT);
    va_end(args);
    return rc;
}

// Multi options use the same number ranges as easy options, so the same forwarding applies.
CURLMcode(curl_multi_setopt)(CURLM *handle, CURLMoption option, ...)
{
    using Fn = CURLMcode (*)(CURLM *, CURLMoption, ...);
    static const auto fn = reinterpret_cast<Fn>(curlLibrary().symbol("curl_multi_setopt"));
    va_list args;
    va_start(args, option);
    const CURLMcode rc = forwardOption(fn, handle, option, args, CURLM_INTERNAL_ERROR);
    va_end(args);
    return rc;
}

// Every kind of information is returned through one pointer.
CURLcode(curl_easy_getinfo)(CURL *handle, CURLINFO info, ...)
{
    using Fn = CURLcode (*)(CURL *, CURLINFO, ...);
    static const auto fn = reinterpret_cast<Fn>(curlLibrary().symbol("curl_easy_getinfo"));
    va_list args;
    va_start(args, info);
    // Only one argument follows info, so it is read as a plain pointer and handed on unchanged.
    void *target = va_arg(args, void *);
    va_end(args);
    return fn ? fn(handle, info, target) : CURLE_FAILED_INIT;
}

// Each line defines the named curl function on top of the lazily opened library; the last argument
// is what it returns when the library is missing, such as nullptr from curl_easy_init.
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURL *, curl_easy_init, (), (), nullptr)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLcode, curl_easy_perform, (CURL * handle), (handle), CURLE_FAILED_INIT)
VELMARA_LAZY_FUNCTION(curlLibrary(), void, curl_easy_cleanup, (CURL * handle), (handle), void())
VELMARA_LAZY_FUNCTION(curlLibrary(), void, curl_easy_reset, (CURL * handle), (handle), void())
VELMARA_LAZY_FUNCTION(curlLibrary(), const char *, curl_easy_strerror, (CURLcode code), (code),
                      "libcurl fehlt")
VELMARA_LAZY_FUNCTION(curlLibrary(), curl_slist *, curl_slist_append, (curl_slist * list, const char *text),
                      (list, text), nullptr)
VELMARA_LAZY_FUNCTION(curlLibrary(), void, curl_slist_free_all, (curl_slist * list), (list), void())
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLM *, curl_multi_init, (), (), nullptr)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi), CURLM_BAD_HANDLE)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL *handle),
                      (multi, handle), CURLM_BAD_HANDLE)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL *handle),
                      (multi, handle), CURLM_BAD_HANDLE)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLMcode, curl_multi_perform, (CURLM * multi, int *running),
                      (multi, running), CURLM_BAD_HANDLE)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLMsg *, curl_multi_info_read, (CURLM * multi, int *queued),
                      (multi, queued), nullptr)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLMcode, curl_multi_socket_action,
                      (CURLM * multi, curl_socket_t socket, int events, int *running),
                      (multi, socket, events, running), CURLM_BAD_HANDLE)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLMcode, curl_multi_poll,
                      (CURLM * multi, curl_waitfd *extra, unsigned int extraCount, int timeoutMs, int *ready),
                      (multi, extra, extraCount, timeoutMs, ready), CURLM_BAD_HANDLE)
VELMARA_LAZY_FUNCTION(curlLibrary(), CURLMcode, curl_multi_wakeup, (CURLM * multi), (multi), CURLM_BAD_HANDLE)

} // extern "C"
