#pragma once

#include <gumbo.h>

// Gumbo's default options; nullptr when the library cannot be opened. The
// library itself is opened with the first page parsed (see LazyLibrary).
const GumboOptions *gumboDefaultOptions();
