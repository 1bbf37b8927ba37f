#pragma once

#include "common/DateTimeUtils.h"
#include "engines/UpdateInstaller.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TEnginesClass;
class TRegistrySettings;

// The online update after the project is closed: the hand-off to the
// updater, then the installation of what it downloaded, with the boxes.
// The window that starts it disables itself and shows the dialog.
class TOnlineUpdate
{
public:
    explicit TOnlineUpdate(TRegistrySettings &settings);

    QString DataFolder; // with its trailing '/'
    QString ProgramFolder; // where "Aktualis" lies
    QString ProgramFile; // the running program, handed to the updater
    QByteArray PublicKey; // 32 bytes; update files must be signed with it
    TEnginesClass *Engines = nullptr; // reloaded after the installation
    TUpdateInstallProgress *Progress = nullptr;
    // Called with true before the installation and false after it.
    std::function<void(bool installing)> OnInstalling;

    // Results.
    bool Started = false;
    bool NewData = false;
    bool RestartRequired = false;
    TDateTime DataDate = 0;
    bool Installed = false; // update files were listed and went through the installer
    TUpdateInstallResult Install;

    // False when the updater could not be started (its box was shown).
    bool Run();

    // The key of the setting "UpdatePublicKey", or empty when it is not a key.
    static QByteArray configuredKey(const TRegistrySettings &settings);
    // The setting "UpdateServer" + "/OU/130/".
    static QString updateAddress(const TRegistrySettings &settings);

private:
    TRegistrySettings &m_settings;
};
