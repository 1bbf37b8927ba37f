// Stand-ins for the browser library in the loader tests. Built twice: as a
// library that lacks ApplicationMessageHandler, and (VELNAV_STUB_COMPLETE) as
// a complete one named libvelnav.so that lies on the library search path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {

__attribute__((visibility("default"))) uint8_t Init(uintptr_t, uintptr_t, void (*)(int32_t), uint8_t)
{
    if (const char *marker = std::getenv("VELNAV_STUB_MARKER")) {
        if (FILE *f = std::fopen(marker, "w"))
            std::fclose(f);
    }
    return 1;
}
__attribute__((visibility("default"))) void SetData(const char *, const char *, const char *, const char *,
    const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *,
    const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *,
    const char *, const char *)
{
}
__attribute__((visibility("default"))) void Navigate(const char *, const char *) { }
__attribute__((visibility("default"))) void CloseBrowserWindow() { }
#ifdef VELNAV_STUB_COMPLETE
__attribute__((visibility("default"))) void ApplicationMessageHandler(void *, uint8_t *) { }
#endif
}
