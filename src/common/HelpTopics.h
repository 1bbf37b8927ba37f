#pragma once

#include <QString>

// The help pages shipped with the program and the context numbers that
// dialogs ask for. Pages live in the resource folder ":/help/".
namespace HelpTopics {

inline constexpr int kContents = 0;

// The page of a context number; the contents page for an unknown number.
QString pageFor(int context);
// The page's resource URL ("qrc:/help/<page>").
QString urlFor(int context);

} // namespace HelpTopics
