#pragma once

#include <QString>
#include <QStringList>

namespace StartArguments {

// The project file the program was started with (a file manager's double
// click, "velmara FILE.vlp"), as an absolute path; empty when there is none.
// The first argument after the program's name that is neither "/Spion" nor an
// option counts; a "file:" URL gives its local path.
QString projectFile(const QStringList &arguments);

} // namespace StartArguments
