/*
 * Opens the library once, on the first lookup, under a once-flag so that concurrent first calls do
 * not race. Each requested name is then resolved with dlsym.
 */
#include "common/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>

void *LazyLibrary::symbol(const char *name)
{
    std::call_once(m_opened, [this] {
        // RTLD_LOCAL: the library's names never take the place of another's.
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            std::fprintf(stderr, "velmara: %s\n", dlerror());
    });
    if (!m_handle)
        return nullptr;
    void *address = dlsym(m_handle, name);
    if (!address)
        std::fprintf(stderr, "velmara: %s: %s fehlt\n", m_soname, name);
    return address;
}
