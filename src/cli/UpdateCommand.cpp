// velmara-cli update run: the online update without a window. Starts the
// updater "Aktualis" of the program folder, serves its queries, installs what
// it downloaded and prints the outcome as JSON.

#include "cli/CliCommand.h"
#include "cli/DbUpdateCommand.h"
#include "common/DateTimeUtils.h"
#include "common/Folders.h"
#include "common/RegistrySettingsUnit.h"
#include "services/OnlineUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kUsage = QStringLiteral("update run [--data DIR] [--program-folder DIR] [--key PUBKEY]");

// The first argument must be "run"; the options that follow come in name–value pairs.
int runUpdate(const QStringList &arguments)
{
    QStringList args = arguments;
    if (args.value(0) != QLatin1String("run")) {
        cliErr(QStringLiteral("usage: velmara-cli ") + kUsage);
        return cliBadInput;
    }
    args.removeFirst();
    QString dataFolder;
    QString programFolder;
    QString keyText;
    // Steps in pairs: a name without a value, e.g. "run --data", or an unknown name prints the
    // usage message.
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString &name = args.at(i);
        if (i + 1 >= args.size()) {
            cliErr(QStringLiteral("usage: velmara-cli ") + kUsage);
            return cliBadInput;
        }
        const QString value = args.at(i + 1);
        if (name == QLatin1String("--data"))
            dataFolder = value;
        else if (name == QLatin1String("--program-folder"))
            programFolder = value;
        else if (name == QLatin1String("--key"))
            keyText = value;
        else {
            cliErr(QStringLiteral("usage: velmara-cli ") + kUsage);
            return cliBadInput;
        }
    }
    // An empty result from cliUpdateKey ends the command as bad input; an empty keyText is passed
    // to it as it stands.
    const QByteArray key = cliUpdateKey(keyText);
    if (key.isEmpty())
        return cliBadInput;

    TRegistrySettings settings;
    TOnlineUpdate update(settings);
    // Given folders are made absolute and get a trailing slash; otherwise the defaults from
    // Folders are used.
    update.DataFolder
        = dataFolder.isEmpty() ? Folders::dataFolder() : Folders::withSlash(QDir(dataFolder).absolutePath());
    update.ProgramFolder = programFolder.isEmpty() ? Folders::programFolder()
                                                   : Folders::withSlash(QDir(programFolder).absolutePath());
    update.ProgramFile = QCoreApplication::applicationFilePath();
    update.PublicKey = key;
    // A failed run prints no JSON.
    if (!update.Run())
        return cliFailed;

    QJsonObject o;
    o.insert(QStringLiteral("NewData"), update.NewData);
    o.insert(QStringLiteral("RestartRequired"), update.RestartRequired);
    o.insert(QStringLiteral("DataDate"), update.DataDate);
    o.insert(QStringLiteral("installed"), update.Installed);
    // The install summary is added only when something was installed.
    if (update.Installed)
        o.insert(QStringLiteral("summary"), updateResultJson(update.Install));
    cliOutRaw(QJsonDocument(o).toJson(QJsonDocument::Indented));
    // A run that installed nothing exits cliOk; an install exits cliFailed only when it failed or
    // some part was refused.
    return update.Installed && (update.Install.failed || update.Install.anyRefused()) ? cliFailed : cliOk;
}

const CliRegistrar registrar(CliCommand {
    QStringLiteral("update"),
    kUsage + QStringLiteral("  run the updater and install what it fetched"),
    runUpdate,
});

} // namespace
