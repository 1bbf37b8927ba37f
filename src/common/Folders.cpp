/*
 * Works out where the program, its shipped data, its private libraries, the per-user folders and
 * temporary files live, always as folder names ending in '/'. programFolder, or an override of it,
 * is the base that isInstalledLayout inspects, and that answer picks between the executable's own
 * folder and the share or lib folders beside it. dataFolder tries a configured path, then a
 * writable build folder, then a per-user folder seeded from the shipped data, in that order.
 */
#include "common/Folders.h"

#include "common/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef VELMARA_PRIVATE_LIBRARY_DIR
#define VELMARA_PRIVATE_LIBRARY_DIR "lib/velmara"
#endif

namespace {

// A function-local static, so the override exists before any other code reads it; empty means no
// override is set.
QString &programOverride()
{
    static QString folder;
    return folder;
}

// The program's own per-user folders hold the password key and the
// settings: only their owner may enter them, whatever the umask.
void makePrivateFolder(const QString &folder)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The folder must already end in '/', because the pattern is appended directly. The probe file is
// removed again when it goes out of scope, so a successful open is the whole test.
bool isWritableFolder(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("probe-XXXXXX"));
    return probe.open();
}

} // namespace

namespace Folders {

// Example: "/opt/x" becomes "/opt/x/", "/opt/x/" stays as it is, and "" stays empty rather than
// turning into the root "/".
QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

void setProgramFolderOverride(const QString &folder)
{
    programOverride() = withSlash(folder);
}

QString programFolder()
{
    if (!programOverride().isEmpty())
        return programOverride();
    return withSlash(QCoreApplication::applicationDirPath());
}

bool isInstalledLayout()
{
    const QString program = programFolder();
    // The engine database marks the data folder; the build folder carries it beside the programs.
    return !QFileInfo::exists(program + QStringLiteral("Velmara.vlr"))
        && QFileInfo(program + QStringLiteral("../share/velmara")).isDir();
}

QString programDataFolder()
{
    if (!isInstalledLayout())
        return programFolder();
    return withSlash(QDir::cleanPath(programFolder() + QStringLiteral("../share/velmara")));
}

QString privateLibraryFolder()
{
    if (!isInstalledLayout())
        return programFolder();
    return withSlash(QDir::cleanPath(programFolder() + QStringLiteral("../" VELMARA_PRIVATE_LIBRARY_DIR)));
}

QString userConfigFolder()
{
    const QString folder = withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        + QStringLiteral("Velmara/");
    makePrivateFolder(folder);
    return folder;
}

QString userDataFolder()
{
    const QString folder = withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        + QStringLiteral("Velmara/");
    makePrivateFolder(folder);
    return folder;
}

QString dataFolder()
{
    QSettings settings = SettingsLocation::open();
    const QString dataPath = settings.value(QStringLiteral("Options/DataPath")).toString();
    if (!dataPath.isEmpty())
        return withSlash(QDir::fromNativeSeparators(dataPath));

    const QString program = programFolder();
    // A build folder is used as it is only if a probe file can be created there; otherwise the
    // per-user folder takes over.
    if (!isInstalledLayout() && isWritableFolder(program))
        return program;
    const QString shipped = programDataFolder();

    const QString user = userDataFolder();
    // Only files missing from the user folder are copied, so a database or list the user has
    // changed is never replaced. A name missing from the shipped folder is skipped.
    for (const QString &name : {QStringLiteral("Velmara.vlr"), QStringLiteral("Velmara.ini")}) {
        if (!QFileInfo::exists(user + name) && QFileInfo::exists(shipped + name))
            QFile::copy(shipped + name, user + name);
    }
    return user;
}

QString tempFolder()
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (temp.isEmpty() || !QFileInfo(temp).isDir())
        return dataFolder();
    return withSlash(temp);
}

QString newTempHtmlFileName()
{
    QTemporaryFile file(tempFolder() + QStringLiteral("htmXXXXXX.tmp"));
    // With autoRemove off the file stays on disk after the QTemporaryFile is destroyed, which
    // reserves the name for the caller. An empty result means it could not be created.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

QString newTempHtmlFileNameHtm()
{
    const QString name = newTempHtmlFileName();
    if (name.isEmpty())
        return name;
    QFile::remove(name);
    // Example: "/tmp/htmAb12Cd.tmp" yields "/tmp/htmAb12Cd.htm"; completeBaseName drops only the
    // last suffix.
    return QFileInfo(name).path() + QLatin1Char('/') + QFileInfo(name).completeBaseName() + QStringLiteral(".htm");
}

} // namespace Folders
