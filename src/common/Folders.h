#pragma once

#include <QString>

// The program's folders. Every folder name ends with '/'.
namespace Folders {

// The folder of the running executable. Never written to.
QString programFolder();
// The read-only data shipped with the program (engine database, catalogue,
// name lists): beside the executable when it lies there (a build folder), else
// "../share/velmara/" relative to it (an installed program).
QString programDataFolder();
// Where the program's private shared libraries lie (the companion browser
// library): beside the executable, or its folder below "../lib/" when installed.
QString privateLibraryFolder();
// True when the program runs from the installed layout rather than from a
// folder that holds its data beside it.
bool isInstalledLayout();
// Where per-user files live that the system would keep in its own folder
// ("DizeraR.ini", the protection key, the catalogue copy). Created on first use.
QString userConfigFolder();
// The data folder: "DataPath" when set; otherwise the program folder when the
// data lies beside the executable and the folder is writable; otherwise the
// per-user data folder, seeded on first use with the engine database and its
// name lists from the program data folder.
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
