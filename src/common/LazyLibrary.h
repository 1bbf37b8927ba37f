#pragma once

#include <mutex>

// A C library that only a few commands need, opened by its soname the first
// time one of its functions is called instead of by the dynamic loader at
// start. The program then does not pay, in every idle window, for the
// library and everything it depends on (libcurl alone brings two TLS stacks,
// LDAP, Kerberos and SSH). Forwarders made with VELMARA_LAZY_FUNCTION keep
// the library's own names, so callers include its header as before.
class LazyLibrary
{
public:
    explicit LazyLibrary(const char *soname)
        : m_soname(soname)
    {
    }
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    // The function's address, or nullptr when the library or the name is
    // missing; the first failure is written to stderr once. Thread-safe.
    void *symbol(const char *name);

    const char *soname() const { return m_soname; }

private:
    const char *const m_soname;
    std::once_flag m_opened;
    void *m_handle = nullptr;
};

// Defines the function `name` (declared by the library's header) as a
// forwarder into `lib`; when the library cannot be opened it returns `fail`.
// The name is parenthesised so that a header's function-like macro of the
// same name (curl's type checks) is not expanded.
#define VELMARA_LAZY_FUNCTION(lib, ret, name, params, args, fail)                   \
    ret(name) params                                                                \
    {                                                                               \
        using Fn = ret(*) params;                                                   \
        static const Fn fn = reinterpret_cast<Fn>((lib).symbol(#name));             \
        return fn ? fn args : fail;                                                 \
    }
