#pragma once

#include <QSettings>
#include <QString>

// The settings store: the registry key "Software\Velmara\1.0" is the native
// settings file of organisation "Velmara", application "1.0"; its subkeys are
// groups. Other keys below "Software" map the same way (organisation, then
// application, then groups).
namespace SettingsLocation {

inline constexpr const char *kProgramKey = "Software\\Velmara\\1.0";

// The store of the program's own key.
QSettings open();

struct Target
{
    QString organization;
    QString application;
    QString group; // '/'-separated, may be empty
};

// Splits a registry path ("Software\Velmara\1.0\Options") into store and group.
Target fromRegistryPath(const QString &path);

} // namespace SettingsLocation
