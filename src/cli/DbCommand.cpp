// velmara-cli db: the engine database as JSON and back.
//
// The JSON shape is {"date": "MMDDYYYY", "engines": [ {...}, ... ]} with one
// object per record in file order and every stored field under its own name.
// "db build" of a "db dump" gives the same bytes for every file this program
// writes, so the shipped database can be kept as reviewable JSON.

#include "cli/CliCommand.h"
#include "cli/DbUpdateCommand.h"
#include "cli/EngineJson.h"
#include "common/BoundedFile.h"
#include "engines/Engines.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace {

// Only the shape is checked: any eight ASCII digits pass, "99999999" included; no calendar check.
bool isDate(const QString &s)
{
    if (s.size() != 8)
        return false;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Reads the database in file order; any status but Ok is reported with its text and exits 2. The
// JSON text comes from EngineJson::dump with the date as stored.
int runDump(const QStringList &args)
{
    if (args.size() != 1) {
        cliErr(QStringLiteral("usage: velmara-cli db dump FILE.vlr"));
        return cliBadInput;
    }
    TEnginesClass engines;
    TEngineList list;
    const TEngineFileStatus status = engines.readEngineFileInOrder(args.at(0), list, true);
    if (status != TEngineFileStatus::Ok) {
        cliErr(args.at(0) + QStringLiteral(": ") + TEnginesClass::engineFileErrorText(status, args.at(0)));
        return cliBadInput;
    }
    cliOutRaw(EngineJson::dump(engines.DatabaseDateRaw(), list));
    return cliOk;
}

// Checks in layers before writing: a size-limited read, JSON syntax, the top-level shape, no
// unknown keys, the date form, then each engine. A full in-memory build comes next, so only a real
// write failure exits 1 and everything else exits 2.
int runBuild(const QStringList &args)
{
    if (args.size() != 2) {
        cliErr(QStringLiteral("usage: velmara-cli db build FILE.json OUT.vlr"));
        return cliBadInput;
    }
    const QString source = args.at(0);
    const BoundedFile::Result file = BoundedFile::read(source, BoundedFile::kJsonSourceLimit);
    if (!file.ok()) {
        cliErr(QStringLiteral("velmara-cli db: ") + file.error);
        return cliBadInput;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        cliErr(QStringLiteral("velmara-cli db: %1: invalid JSON at offset %2: %3")
                   .arg(source)
                   .arg(parseError.offset)
                   .arg(parseError.errorString()));
        return cliBadInput;
    }
    const QJsonObject root = doc.object();
    // Prints the message with the source name and returns the bad-input code, so each check can
    // return in one line.
    const auto bad = [&](const QString &what) {
        cliErr(QStringLiteral("velmara-cli db: %1: %2").arg(source, what));
        return cliBadInput;
    };
    // doc.object() of a non-object document is empty, so the shape is tested on doc itself as well
    // as on the "engines" key.
    if (!doc.isObject() || !root.value(QLatin1String("engines")).isArray())
        return bad(QStringLiteral("expected an object with \"date\" and an \"engines\" list"));
    // Any other top-level key is refused, so a misspelt "Date" fails instead of being dropped.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != QLatin1String("date") && it.key() != QLatin1String("engines"))
            return bad(QStringLiteral("unknown field \"%1\"").arg(it.key()));
    }
    const QString date = root.value(QLatin1String("date")).toString();
    if (!isDate(date))
        return bad(QStringLiteral("\"date\" must be eight digits MMDDYYYY"));

    TEngineList list;
    const QJsonArray engines = root.value(QLatin1String("engines")).toArray();
    for (qsizetype i = 0; i < engines.size(); ++i) {
        // Engines are numbered from 1 in messages.
        const QString where = QStringLiteral("engine %1").arg(i + 1);
        if (!engines.at(i).isObject())
            return bad(where + QStringLiteral(": expected an object"));
        auto entry = std::make_unique<TEngineEntry>();
        QString error;
        // No extra field names are passed here; update-build passes "Action" through this
        // parameter.
        if (!EngineJson::readEngine(engines.at(i).toObject(), where, QStringList(), *entry, error))
            return bad(error);
        list.push_back(std::move(entry));
    }

    // A text too long for its length field is bad input, not a failed write.
    QByteArray image;
    QString error;
    // The built image is not used further; this call only sorts out too-long texts as bad input
    // before the file is written.
    if (!TEnginesClass::buildEngineData(list, date, image, &error))
        return bad(error);
    TEnginesClass writer;
    if (!writer.WriteEngineFile(list, args.at(1), date, &error)) {
        cliErr(QStringLiteral("velmara-cli db: ") + error);
        return cliFailed;
    }
    return cliOk;
}

// args.value(0) is empty when no subcommand is given, which falls through to the usage text.
// Subcommands other than dump and build go to runDbUpdateCommand, which returns −1 for names it
// does not know.
int runDb(const QStringList &args)
{
    const QString sub = args.value(0);
    if (sub == QLatin1String("dump"))
        return runDump(args.mid(1));
    if (sub == QLatin1String("build"))
        return runBuild(args.mid(1));
    const int update = runDbUpdateCommand(sub, args.mid(1));
    if (update >= 0)
        return update;
    cliErr(QStringLiteral("usage: velmara-cli db dump FILE.vlr\n"
                          "       velmara-cli db build FILE.json OUT.vlr\n"
                          "       velmara-cli db keygen KEYFILE\n"
                          "       velmara-cli db sign FILE.vlu --secret KEYFILE\n"
                          "       velmara-cli db update-build CHANGES.json OUT.vlu [--ini FILE]\n"
                          "       velmara-cli db update-dump FILE.vlu [--key PUBKEY]\n"
                          "       velmara-cli db update [--data DIR] [--key PUBKEY] [FILE.vlu...]"));
    return cliBadInput;
}

// Registers "db" during static initialisation; the usage string holds several lines shown by
// printUsage.
const CliRegistrar registrar(CliCommand{
    QStringLiteral("db"),
    QStringLiteral("db dump FILE.vlr            print the engine database as JSON\n"
                   "  db build FILE.json OUT.vlr  write an engine database from that JSON\n"
                   "  db keygen KEYFILE           make an update signing key (prints the public key)\n"
                   "  db sign FILE.vlu --secret KEYFILE\n"
                   "  db update-build CHANGES.json OUT.vlu [--ini FILE]   an unsigned update file\n"
                   "  db update-dump FILE.vlu [--key PUBKEY]\n"
                   "  db update [--data DIR] [--key PUBKEY] [FILE.vlu...]  apply update files"),
    runDb,
});

} // namespace
