// libzip's functions as the Word report uses them, opened with the first
// report (see LazyLibrary): libzip brings OpenSSL along. Without the library
// no archive is made and the report says it could not be written.
#include "common/LazyLibrary.h"

#include <zip.h>

#include <cstring>

namespace {

// A function-local static, so the library object is built on the first call that needs it and is
// then shared by every wrapper below.
LazyLibrary &zipLibrary()
{
    static LazyLibrary library("libzip.so.4");
    return library;
}

} // namespace

// Each entry gives the return type, the name, the parameter list, the arguments to pass on and,
// last, what to yield when the call cannot be made: -1 or nullptr for the int and pointer results,
// nothing for the void ones.
#define ZIP_FUNCTION(ret, name, params, args, fail) VELMARA_LAZY_FUNCTION(zipLibrary(), ret, name, params, args, fail)

extern "C" {

// Defined inside extern "C" under libzip's own names, so report code calls these wrappers just as
// it would call libzip. Without the library the error struct is still zeroed, so a caller that
// reads it afterwards finds it cleared rather than uninitialised.
ZIP_FUNCTION(void, zip_error_init, (zip_error_t * error), (error), (void)std::memset(error, 0, sizeof *error))
ZIP_FUNCTION(zip_source_t *, zip_source_buffer_create,
             (const void *data, zip_uint64_t length, int freeWhenDone, zip_error_t *error),
             (data, length, freeWhenDone, error), nullptr)
ZIP_FUNCTION(zip_source_t *, zip_source_buffer, (zip_t * archive, const void *data, zip_uint64_t length, int freeWhenDone),
             (archive, data, length, freeWhenDone), nullptr)
ZIP_FUNCTION(void, zip_source_keep, (zip_source_t * source), (source), void())
ZIP_FUNCTION(void, zip_source_free, (zip_source_t * source), (source), void())
ZIP_FUNCTION(int, zip_source_open, (zip_source_t * source), (source), -1)
ZIP_FUNCTION(int, zip_source_close, (zip_source_t * source), (source), -1)
ZIP_FUNCTION(int, zip_source_seek, (zip_source_t * source, zip_int64_t offset, int whence), (source, offset, whence),
             -1)
ZIP_FUNCTION(zip_int64_t, zip_source_tell, (zip_source_t * source), (source), -1)
ZIP_FUNCTION(zip_int64_t, zip_source_read, (zip_source_t * source, void *data, zip_uint64_t length),
             (source, data, length), -1)
ZIP_FUNCTION(zip_t *, zip_open_from_source, (zip_source_t * source, int flags, zip_error_t *error),
             (source, flags, error), nullptr)
ZIP_FUNCTION(zip_int64_t, zip_file_add, (zip_t * archive, const char *name, zip_source_t *source, zip_flags_t flags),
             (archive, name, source, flags), -1)
ZIP_FUNCTION(int, zip_close, (zip_t * archive), (archive), -1)
ZIP_FUNCTION(void, zip_discard, (zip_t * archive), (archive), void())

} // extern "C"
