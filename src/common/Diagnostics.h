#pragma once

#include <QStringList>

// The diagnostic mode: set by the exact argument "/Spion" anywhere on the
// command line; reports then show more detail and the browser library gets it.
namespace Diagnostics {

bool enabled();
void setEnabled(bool on);
// True when args (without the program name or with it) hold "/Spion", case-sensitive.
bool requestedBy(const QStringList &args);

} // namespace Diagnostics
