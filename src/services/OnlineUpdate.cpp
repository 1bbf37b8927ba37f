/*
 * Runs the online update and installs what it fetched. Run fills the updater helper with the
 * folders, the update address and the proxy settings, then starts it and copies its results into
 * the public fields. It then installs any listed update files and reports the outcome in message
 * boxes. The settings object is held by reference and is saved after every run that started. The
 * caller sets the folder, key, engine and callback fields before Run and reads the result fields
 * after it.
 */
#include "services/OnlineUpdate.h"

#include "common/RegistrySettingsUnit.h"
#include "common/WMsgBox.h"
#include "engines/UpdateFile.h"
#include "services/OURegisterHelper.h"

TOnlineUpdate::TOnlineUpdate(TRegistrySettings &settings)
    : m_settings(settings)
{
}

QByteArray TOnlineUpdate::configuredKey(const TRegistrySettings &settings)
{
    // The stored text is decoded to the public key size; per the header, the result is empty when
    // the text is not a key.
    return UpdateFile::decodeKey(settings.ProgramSettings.UpdatePublicKey, UpdateFile::kPublicKeySize);
}

QString TOnlineUpdate::updateAddress(const TRegistrySettings &settings)
{
    QString server = settings.ProgramSettings.UpdateServer;
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    return server + QStringLiteral("/OU/130/");
}

bool TOnlineUpdate::Run()
{
    TOURegisterHelper helper;
    helper.DataFolder = DataFolder;
    helper.ProgramFolder = ProgramFolder;
    helper.ProgramFile = ProgramFile;
    helper.UpdateAddress = updateAddress(m_settings);
    const TInternetSettings &internet = m_settings.InternetSettings;
    helper.Proxy.Server = internet.ProxyServer;
    helper.Proxy.Port = internet.ProxyPort;
    helper.Proxy.UserName = internet.ProxyUserName;
    helper.Proxy.Password = internet.ProxyPassword;

    // When the helper does not start, only Started changes, and the last-update time is left as it
    // was.
    Started = helper.Run();
    if (!Started)
        return false;
    NewData = helper.NewData;
    RestartRequired = helper.RestartRequired;
    DataDate = helper.DataDate;

    // Now, also after new data: the data's own date would ask again in 30 days' time.
    m_settings.ProgramSettings.LastUpdate = DateTimeUtils::now();
    m_settings.SaveProgramSettings();

    // Installation needs both new data and a data date other than zero. An empty update list
    // leaves Installed false and shows no box.
    if (NewData && DataDate != 0) {
        const QStringList files = TUpdateInstaller::ReadUpdateList(DataFolder);
        if (!files.isEmpty()) {
            // OnInstalling brackets only the installer call, so the window can react while
            // installation runs.
            if (OnInstalling)
                OnInstalling(true);
            TUpdateInstaller installer(DataFolder, PublicKey);
            Install = installer.InstallUpdates(files, Progress, Engines);
            Installed = true;
            if (OnInstalling)
                OnInstalling(false);
            if (Install.failed)
                WMsgBox(Install.error, QStringLiteral("Velmara"), mkError, mbOK);
            else
                WMsgBox(
                    TUpdateInstaller::summaryText(Install), QStringLiteral("Velmara"), mkInformation, mbOK);
        }
    }
    // The restart box depends only on the helper's results, not on whether an installation ran.
    if (NewData && RestartRequired)
        WMsgBox(QStringLiteral("Sie müssen %1 beenden und neu starten, damit die Änderungen wirksam werden. "
                               "Unter Windows 9x/Me ist ein Neustart von Windows erforderlich.")
                    .arg(QStringLiteral("Velmara")),
            QString(), mkWarning, mbOK);
    return true;
}
