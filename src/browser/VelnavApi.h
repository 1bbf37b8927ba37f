#ifndef VELMARA_VELNAV_API_H
#define VELMARA_VELNAV_API_H

/* The one interface between the program and the companion browser library
 * libvelnav. Plain C with fixed-width types, so that both sides may be built
 * apart. Every string is zero-terminated CP1252; the receiving side copies it,
 * so a buffer need only live for the duration of the call. Booleans are one
 * byte: 0 false, any other value true. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the user pressed in the browser window; other codes are ignored. */
typedef int32_t TBrowserCommand;
enum {
    bcEntryOK = 1,     /* "Eintrag erfolgreich" */
    bcNextEngine = 5,  /* "Nächste" */
    bcPrevEngine = 6,  /* "Vorherige" */
    bcInfo = 255       /* "In&fo" */
};

/* Called on the program's GUI thread from within the library's button
 * handlers; it may call SetData and Navigate again. */
typedef void (*TBrowserCallback)(TBrowserCommand command);

/* The entry points, as the loader looks them up by name. */
typedef uint8_t (*TVelnavInit)(uintptr_t appWindow, uintptr_t ownerWindow, TBrowserCallback callback,
    uint8_t showSubmitString);
typedef void (*TVelnavSetData)(const char *urls, const char *title, const char *keywords,
    const char *shortDescription, const char *longDescription, const char *email, const char *company,
    const char *salutation, const char *lastName, const char *firstName, const char *street,
    const char *postalCode, const char *city, const char *region, const char *country, const char *countryCode,
    const char *areaCode, const char *phone, const char *fax, const char *userName, const char *password,
    const char *language);
typedef void (*TVelnavNavigate)(const char *url, const char *info);
typedef void (*TVelnavCloseBrowserWindow)(void);
/* msg is the program's QEvent; handled points to the program's flag. */
typedef void (*TVelnavApplicationMessageHandler)(void *msg, uint8_t *handled);

#define VELNAV_SETDATA_FIELD_COUNT 22

#if defined(VELNAV_BUILDING_LIBRARY)
#define VELNAV_EXPORT __attribute__((visibility("default")))
#else
#define VELNAV_EXPORT
#endif

#if defined(VELNAV_BUILDING_LIBRARY)
/* The library's exports. The first Init creates the window (it returns 0 when
 * the process has no QApplication); the others do nothing before it. */
VELNAV_EXPORT uint8_t Init(uintptr_t appWindow, uintptr_t ownerWindow, TBrowserCallback callback,
    uint8_t showSubmitString);
VELNAV_EXPORT void SetData(const char *urls, const char *title, const char *keywords,
    const char *shortDescription, const char *longDescription, const char *email, const char *company,
    const char *salutation, const char *lastName, const char *firstName, const char *street,
    const char *postalCode, const char *city, const char *region, const char *country, const char *countryCode,
    const char *areaCode, const char *phone, const char *fax, const char *userName, const char *password,
    const char *language);
VELNAV_EXPORT void Navigate(const char *url, const char *info);
VELNAV_EXPORT void CloseBrowserWindow(void);
VELNAV_EXPORT void ApplicationMessageHandler(void *msg, uint8_t *handled);
#endif

#ifdef __cplusplus
}
#endif

#endif
