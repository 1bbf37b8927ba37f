// velmara-cli ftp: the FTP folder browser's listing.
#include "cli/CliCommand.h"
#include "cli/CliFtpUrl.h"

#include "services/FtpBrowserRules.h"
#include "common/FtpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Shared by the command's registered help and both usage errors below.
const char *const kUsage = "ftp list [--active] ftp://user@host:port/folder/\n"
                           "  the password comes from VELMARA_FTP_PASSWORD";

int listCommand(const QStringList &args)
{
    bool active = false;
    bool bad = false;
    QString address;
    // Only --active and one address are accepted; any other option or a second address makes the
    // call a usage error.
    for (const QString &a : args) {
        if (a == QLatin1String("--active"))
            active = true;
        else if (!a.startsWith(QLatin1String("--")) && address.isEmpty())
            address = a;
        else
            bad = true;
    }
    FtpTarget t;
    QString error;
    if (bad || address.isEmpty()) {
        cliErr(QStringLiteral("usage: velmara-cli ") + QString::fromLatin1(kUsage));
        return cliBadInput;
    }
    if (!parseFtpUrl(address, &t, &error, true)) {
        cliErr(QStringLiteral("ftp: ") + error);
        return cliBadInput;
    }
    FtpClient ftp;
    configureFtpClient(ftp, t, active);
    QList<FtpEntry> entries;
    // Connection and listing failures both print the client's error text and return cliFailed, as
    // opposed to cliBadInput for bad arguments.
    if (!ftp.connectToServer() || !ftp.list(t.path, &entries)) {
        cliErr(QStringLiteral("Fehler beim FTP-Zugriff: ") + ftp.errorString());
        return cliFailed;
    }
    FtpBrowserRules::sortEntries(entries);
    QJsonArray list;
    for (const FtpEntry &e : entries) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), e.name);
        o.insert(QStringLiteral("type"), FtpBrowserRules::typeText(e.type));
        list.append(o);
    }
    // An absolute path is reported as given, and a relative one is joined onto the login folder.
    // An empty path reports the login folder, or "/" when that is empty.
    QString folder = t.path.startsWith(QLatin1Char('/'))
        ? t.path
        : FtpBrowserRules::childFolder(ftp.loginFolder(), t.path);
    if (t.path.isEmpty())
        folder = ftp.loginFolder().isEmpty() ? QStringLiteral("/") : ftp.loginFolder();
    // Trailing slashes are trimmed except for the root, so "/pub//" becomes "/pub" and "/" stays
    // "/".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QJsonObject out;
    out.insert(QStringLiteral("folder"), folder);
    out.insert(QStringLiteral("entries"), list);
    // The whole result is printed as one compact JSON line.
    cliOutRaw(QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n');
    return cliOk;
}

// Only the "list" subcommand exists; anything else prints the usage text.
int run(const QStringList &args)
{
    if (!args.isEmpty() && args.first() == QLatin1String("list"))
        return listCommand(args.mid(1));
    cliErr(QStringLiteral("usage: velmara-cli ") + QString::fromLatin1(kUsage));
    return cliBadInput;
}

const CliRegistrar registrar(CliCommand { QStringLiteral("ftp"), QString::fromLatin1(kUsage), run });

} // namespace
