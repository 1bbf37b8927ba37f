/*
 * Provides the Gumbo HTML parser's functions and default options as C symbols that forward to
 * libgumbo, opened through LazyLibrary. Each function is given a fallback value to the macro:
 * nullptr, nothing, or an empty string.
 */
#include "linkcheck/GumboLibrary.h"

#include "common/LazyLibrary.h"

namespace {

LazyLibrary &gumboLibrary()
{
    // A function-local static, so all symbols share one LazyLibrary, created on first use.
    static LazyLibrary library("libgumbo.so.1");
    return library;
}

} // namespace

const GumboOptions *gumboDefaultOptions()
{
    // Looked up once; later calls return the same pointer, even when it was null.
    static const auto *options = static_cast<const GumboOptions *>(gumboLibrary().symbol("kGumboDefaultOptions"));
    return options;
}

#define GUMBO_FUNCTION(ret, name, params, args, fail) \
    VELMARA_LAZY_FUNCTION(gumboLibrary(), ret, name, params, args, fail)

extern "C" {

GUMBO_FUNCTION(GumboOutput *, gumbo_parse_with_options,
               (const GumboOptions *options, const char *buffer, size_t length), (options, buffer, length), nullptr)
GUMBO_FUNCTION(void, gumbo_destroy_output, (const GumboOptions *options, GumboOutput *output), (options, output),
               void())
GUMBO_FUNCTION(GumboAttribute *, gumbo_get_attribute, (const GumboVector *attributes, const char *name),
               (attributes, name), nullptr)
GUMBO_FUNCTION(const char *, gumbo_normalized_tagname, (GumboTag tag), (tag), "")

} // extern "C"
