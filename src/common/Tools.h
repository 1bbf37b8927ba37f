#pragma once

#include <QString>

namespace Tools {

// A name from outside (a project name used as a folder, a file name from a
// mail header) reduced to one safe path component: separators, control
// characters and characters that some file systems refuse become '_', leading
// dots and trailing blanks and dots go; "" when nothing is left.
QString safePathComponent(const QString &name);

// A name sent by a server (FTP listing, mail header) that may be used as
// it is: no control character, no path separator, not "." or "..".
bool isAcceptableRemoteName(const QString &name);

// True for addresses the program may open or navigate to: http and https.
bool isWebUrl(const QString &url);

} // namespace Tools
