#pragma once

#include "common/FtpClient.h"

#include <QList>
#include <QString>

// What the FTP folder browser shows and allows, apart from its widgets.
namespace FtpBrowserRules {

// "Directory", "File", "Symbolic link", "Unknown file".
QString typeText(FtpEntry::Type type);
// By type (directory, file, symbolic link, unknown), then by name.
void sortEntries(QList<FtpEntry> &entries);

// The new folder name as it is created: every blank removed. Empty when
// nothing usable remains; *refused is set for a name that is not acceptable
// (a separator, a control character, "." or "..").
QString newFolderName(const QString &answer, bool *refused);

// The folder above an absolute one ("/a/b" -> "/a", "/a" -> "/"); "/" stays "/".
QString parentFolder(const QString &folder);
// A child of an absolute folder.
QString childFolder(const QString &folder, const QString &name);

} // namespace FtpBrowserRules
