#pragma once

#include "engines/UpdateInstaller.h"

#include <QJsonObject>
#include <QStringList>

// The update subcommands of "velmara-cli db": keygen, sign, update-build,
// update-dump, update. Returns -1 when sub is none of them.
int runDbUpdateCommand(const QString &sub, const QStringList &args);

// An installation's summary as the update commands print it.
QJsonObject updateResultJson(const TUpdateInstallResult &result);

// The --key value, or the setting "UpdatePublicKey". Empty (after an error
// on stderr) when the text is not a 32-byte base64 key.
QByteArray cliUpdateKey(const QString &option);
