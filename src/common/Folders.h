#pragma once

#include <QString>

// The program's folders. Every folder name ends with '/'.
namespace Folders {

// The folder of the running executable.
QString programFolder();
// Where per-user files live that the system would keep in its own folder
// ("DizeraR.ini", the protection key, the catalogue copy). Created on first use.
QString userConfigFolder();
// The data folder: "DataPath" when set; otherwise the program folder when it
// is writable; otherwise the per-user data folder, seeded on first use with the
// engine database and its name lists from the program folder.
QString dataFolder();
// The user's own data folder (created 0700), whatever "DataPath" says.
QString userDataFolder();
// The system's temporary folder, or the data folder when there is none.
QString tempFolder();
// A new unique file "htm*" in the temporary folder; the file stays.
QString newTempHtmlFileName();
// The same, but the file is removed again and the name ends in ".htm".
QString newTempHtmlFileNameHtm();

// Adds the trailing '/' that folder names carry, unless the text is empty.
QString withSlash(const QString &folder);

// Tests and the command-line tool point the program folder elsewhere.
void setProgramFolderOverride(const QString &folder);

} // namespace Folders
