// velmara-cli db keygen/sign/update-build/update-dump/update: signed update
// files for the engine database, built from the JSON of "db dump" with an
// "Action" per engine (0 delete, 1 add, 2 change).

#include "cli/DbUpdateCommand.h"

#include "cli/CliCommand.h"
#include "cli/EngineJson.h"
#include "common/BoundedFile.h"
#include "common/Cp1252.h"
#include "common/Folders.h"
#include "common/RegistrySettingsUnit.h"
#include "engines/UpdateFile.h"
#include "services/OnlineUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Upper bound for reading a key file.
constexpr qint64 kKeyFileLimit = 4096;

// Returns the bad-input code so callers can return usage(...) directly.
int usage(const QString &text)
{
    cliErr(QStringLiteral("usage: velmara-cli ") + text);
    return cliBadInput;
}

// Pulls "--name VALUE" out of args; false when the value is missing.
bool takeOption(QStringList &args, const QString &name, QString &value)
{
    // A missing option is not an error and leaves value unchanged; only the first occurrence is
    // taken and removed with its value. For ["a.vlu", "--secret", "k"] value becomes "k" and args
    // ["a.vlu"]; a trailing "--secret" returns false.
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= args.size())
        return false;
    value = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

bool writeWhole(const QString &path, const QByteArray &data, QString &error)
{
    // QSaveFile replaces the target only on commit, so a failed write keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QJsonArray toArray(const QStringList &list)
{
    QJsonArray a;
    for (const QString &s : list)
        a.append(s);
    return a;
}

// Writes a new seed as base64 plus a newline and prints the matching public key in base64 on
// stdout.
int runKeygen(const QStringList &args)
{
    if (args.size() != 1)
        return usage(QStringLiteral("db keygen KEYFILE"));
    const QByteArray seed = UpdateFile::newSeed();
    const QByteArray encoded = seed.toBase64() + '\n';
    // Made 0600 before a byte is in it; an existing file is never replaced.
    const QByteArray path = QFile::encodeName(args.at(0));
    // O_EXCL makes open fail if the file exists, and mode 0600 applies from creation on.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        cliErr(QStringLiteral("velmara-cli db keygen: %1: %2")
                   .arg(args.at(0), QString::fromLocal8Bit(strerror(errno))));
        return cliFailed;
    }
    // One write call; a short write counts as a failure.
    const bool written = ::write(fd, encoded.constData(), size_t(encoded.size())) == encoded.size();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.constData());
        cliErr(QStringLiteral("velmara-cli db keygen: %1: cannot write").arg(args.at(0)));
        return cliFailed;
    }
    cliOut(QString::fromLatin1(UpdateFile::publicKeyOfSeed(seed).toBase64()));
    return cliOk;
}

int runSign(QStringList args)
{
    QString keyFile;
    // An explicit empty value such as --secret "" is also refused.
    if (!takeOption(args, QStringLiteral("--secret"), keyFile) || keyFile.isEmpty() || args.size() != 1)
        return usage(QStringLiteral("db sign FILE.vlu --secret KEYFILE"));
    const BoundedFile::Result key = BoundedFile::read(keyFile, kKeyFileLimit);
    // An unreadable file and text that does not decode to kSeedSize bytes both end in an empty
    // seed and the same message.
    const QByteArray seed = key.ok()
        ? UpdateFile::decodeKey(QString::fromLatin1(key.data), UpdateFile::kSeedSize)
        : QByteArray();
    if (seed.isEmpty()) {
        cliErr(QStringLiteral("velmara-cli db sign: %1: not a key file of \"db keygen\"").arg(keyFile));
        return cliBadInput;
    }
    const BoundedFile::Result file = BoundedFile::read(args.at(0), BoundedFile::kEngineDatabaseLimit);
    if (!file.ok()) {
        cliErr(QStringLiteral("velmara-cli db sign: ") + file.error);
        return cliBadInput;
    }
    QByteArray data = file.data;
    // sign changes data in place; false means the bytes are not an update file, and the file on
    // disk is left untouched.
    if (!UpdateFile::sign(data, seed)) {
        cliErr(QStringLiteral("velmara-cli db sign: %1: not an update file").arg(args.at(0)));
        return cliBadInput;
    }
    QString error;
    // The signed bytes replace the input file itself.
    if (!writeWhole(args.at(0), data, error)) {
        cliErr(QStringLiteral("velmara-cli db sign: ") + error);
        return cliFailed;
    }
    return cliOk;
}

// Turns "db dump"-style JSON with an integer "Action" per engine into an unsigned update file,
// optionally embedding an ini file.
int runUpdateBuild(QStringList args)
{
    QString iniFile;
    if (!takeOption(args, QStringLiteral("--ini"), iniFile) || args.size() != 2)
        return usage(QStringLiteral("db update-build CHANGES.json OUT.vlu [--ini FILE]"));
    const QString source = args.at(0);
    const auto bad = [&](const QString &what) {
        cliErr(QStringLiteral("velmara-cli db update-build: %1: %2").arg(source, what));
        return cliBadInput;
    };
    const BoundedFile::Result file = BoundedFile::read(source, BoundedFile::kJsonSourceLimit);
    if (!file.ok())
        return bad(file.error);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return bad(QStringLiteral("invalid JSON at offset %1: %2")
                       .arg(parseError.offset)
                       .arg(parseError.errorString()));
    const QJsonObject root = doc.object();
    if (!doc.isObject() || !root.value(QLatin1String("engines")).isArray())
        return bad(QStringLiteral("expected an object with \"date\" and an \"engines\" list"));

    std::vector<TVLRUpdate> changes;
    const QJsonArray engines = root.value(QLatin1String("engines")).toArray();
    for (qsizetype i = 0; i < engines.size(); ++i) {
        const QString where = QStringLiteral("engine %1").arg(i + 1);
        // toObject() of a non-object is empty; the test below checks engines.at(i) itself.
        const QJsonObject object = engines.at(i).toObject();
        const QJsonValue action = object.value(QLatin1String("Action"));
        // Action must be a whole number from 0 to 255. QJsonValue::toInt returns 0 for a value
        // that is not a whole int, so 1.5 gives 0 ≠ 1.5 and is refused; 300 fails the range test.
        if (!engines.at(i).isObject() || !action.isDouble() || action.toDouble() != double(action.toInt())
            || action.toInt() < 0 || action.toInt() > 255)
            return bad(where + QStringLiteral(": expected an object with \"Action\" from 0 to 255"));
        TVLRUpdate change;
        change.Action = quint8(action.toInt());
        QString error;
        // "Action" is named so that readEngine accepts this extra key.
        if (!EngineJson::readEngine(object, where, { QStringLiteral("Action") }, change.Engine, error))
            return bad(error);
        changes.push_back(std::move(change));
    }

    // With no --ini the update carries an empty ini.
    QByteArray ini;
    if (!iniFile.isEmpty()) {
        const BoundedFile::Result read = BoundedFile::read(iniFile, BoundedFile::kIniLimit);
        if (!read.ok())
            return bad(read.error);
        ini = read.data;
    }
    QByteArray out;
    QString error;
    // The date goes to UpdateFile::build as given, empty if missing, without the eight-digit check
    // of db build; a refusal there counts as bad input.
    if (!UpdateFile::build(root.value(QLatin1String("date")).toString(), ini, changes, out, &error))
        return bad(error);
    if (!writeWhole(args.at(1), out, error)) {
        cliErr(QStringLiteral("velmara-cli db update-build: ") + error);
        return cliFailed;
    }
    return cliOk;
}

// Prints an update file as JSON in the layout of db dump plus "Action" per engine. The "signature"
// field appears only when --key is given, and parsing is done whether or not the signature checks
// out, so an unsigned file can still be read.
int runUpdateDump(QStringList args)
{
    QString keyText;
    if (!takeOption(args, QStringLiteral("--key"), keyText) || args.size() != 1)
        return usage(QStringLiteral("db update-dump FILE.vlu [--key PUBKEY]"));
    const BoundedFile::Result file = BoundedFile::read(args.at(0), BoundedFile::kEngineDatabaseLimit);
    if (!file.ok()) {
        cliErr(QStringLiteral("velmara-cli db update-dump: ") + file.error);
        return cliBadInput;
    }
    QString signature;
    if (!keyText.isEmpty()) {
        const QByteArray key = UpdateFile::decodeKey(keyText, UpdateFile::kPublicKeySize);
        if (key.isEmpty()) {
            cliErr(QStringLiteral("velmara-cli db update-dump: --key is not a base64 public key"));
            return cliBadInput;
        }
        // Each verify status maps to one word for the "signature" field.
        switch (UpdateFile::verify(file.data, key)) {
        case TUpdateFileStatus::Ok:
            signature = QStringLiteral("valid");
            break;
        case TUpdateFileStatus::Unsigned:
            signature = QStringLiteral("unsigned");
            break;
        case TUpdateFileStatus::BadSignature:
            signature = QStringLiteral("bad-signature");
            break;
        case TUpdateFileStatus::Damaged:
            signature = QStringLiteral("damaged");
            break;
        }
    }
    TUpdateFileData data;
    // Any parse status but Ok exits 2 without output.
    if (UpdateFile::parse(file.data, data) != TUpdateFileStatus::Ok) {
        cliErr(QStringLiteral("velmara-cli db update-dump: %1: the update file is damaged").arg(args.at(0)));
        return cliBadInput;
    }
    QByteArray out = "{\n  \"date\": ";
    EngineJson::appendString(out, data.newDate);
    if (!signature.isEmpty()) {
        out += ",\n  \"signature\": ";
        EngineJson::appendString(out, signature);
    }
    out += ",\n  \"ini\": ";
    // An embedded ini is decoded from Windows-1252; none gives JSON null.
    if (data.embeddedIni.isEmpty())
        out += "null";
    else
        EngineJson::appendString(out, Cp1252::toUnicode(data.embeddedIni));
    out += ",\n  \"engines\": [";
    bool first = true;
    for (const TVLRUpdate &change : data.changes) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        const int action = change.Action;
        EngineJson::appendEngine(out, change.Engine, &action);
    }
    // With no changes the list closes as "[]"; otherwise each engine sits on its own line.
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    cliOutRaw(out);
    return cliOk;
}

// Applies update files to the database in a data folder and prints the result as JSON. Options are
// removed first, and any argument still starting with "--" is a usage error.
int runUpdate(QStringList args)
{
    QString dataFolder;
    QString keyText;
    if (!takeOption(args, QStringLiteral("--data"), dataFolder)
        || !takeOption(args, QStringLiteral("--key"), keyText))
        return usage(QStringLiteral("db update [--data DIR] [--key PUBKEY] [FILE.vlu...]"));
    for (const QString &a : std::as_const(args)) {
        if (a.startsWith(QLatin1String("--")))
            return usage(QStringLiteral("db update [--data DIR] [--key PUBKEY] [FILE.vlu...]"));
    }
    const QByteArray key = cliUpdateKey(keyText);
    // cliUpdateKey has already printed why the key is unusable.
    if (key.isEmpty())
        return cliBadInput;
    dataFolder
        = dataFolder.isEmpty() ? Folders::dataFolder() : Folders::withSlash(QDir(dataFolder).absolutePath());
    if (!QFileInfo::exists(dataFolder + QStringLiteral("Velmara.vlr"))) {
        cliErr(QStringLiteral("velmara-cli db update: %1Velmara.vlr does not exist").arg(dataFolder));
        return cliBadInput;
    }

    QStringList files;
    for (const QString &a : std::as_const(args))
        files.append(QFileInfo(a).absoluteFilePath());
    // With no files named, the list comes from ReadUpdateList for the data folder.
    if (files.isEmpty())
        files = TUpdateInstaller::ReadUpdateList(dataFolder);

    TUpdateInstaller installer(dataFolder, key);
    const TUpdateInstallResult result = installer.InstallUpdates(files, nullptr, nullptr);
    // The result JSON is printed on failure too, so partial work is visible.
    cliOutRaw(QJsonDocument(updateResultJson(result)).toJson(QJsonDocument::Indented));
    if (result.failed) {
        cliErr(QStringLiteral("velmara-cli db update: ") + result.error);
        return cliFailed;
    }
    // Exit 1 when any file was refused, even though others may have been applied.
    return result.anyRefused() ? cliFailed : cliOk;
}

} // namespace

// Paths use native separators; "error" is present only when the result failed.
QJsonObject updateResultJson(const TUpdateInstallResult &result)
{
    QJsonArray files;
    for (const TUpdateFileResult &f : result.files) {
        QJsonObject o;
        o.insert(QStringLiteral("file"), QDir::toNativeSeparators(f.path));
        o.insert(QStringLiteral("status"), UpdateVerdict::name(f.status));
        o.insert(QStringLiteral("date"), f.date);
        o.insert(QStringLiteral("added"), toArray(f.added));
        o.insert(QStringLiteral("changed"), toArray(f.changed));
        o.insert(QStringLiteral("deleted"), toArray(f.deleted));
        o.insert(QStringLiteral("ignored"), toArray(f.ignored));
        files.append(o);
    }
    QJsonObject o;
    o.insert(QStringLiteral("date"), result.date);
    o.insert(QStringLiteral("rewritten"), result.rewritten);
    o.insert(QStringLiteral("added"), result.added);
    o.insert(QStringLiteral("changed"), result.changed);
    o.insert(QStringLiteral("deleted"), result.deleted);
    o.insert(QStringLiteral("ini"), result.ini);
    o.insert(QStringLiteral("files"), files);
    if (result.failed)
        o.insert(QStringLiteral("error"), result.error);
    return o;
}

// The stored UpdatePublicKey setting is used only when no key was given. On a bad key the message
// is printed here and an empty array returned, which callers take as bad input.
QByteArray cliUpdateKey(const QString &option)
{
    QString text = option;
    if (text.isEmpty()) {
        TRegistrySettings settings;
        text = settings.ProgramSettings.UpdatePublicKey;
    }
    const QByteArray key = UpdateFile::decodeKey(text, UpdateFile::kPublicKeySize);
    if (key.isEmpty())
        cliErr(QStringLiteral("velmara-cli: the update key \"%1\" is not a base64 Ed25519 public key")
                   .arg(text));
    return key;
}

// Returns −1 when sub names none of these commands, so runDb can print its usage; any other value
// is the command's exit code.
int runDbUpdateCommand(const QString &sub, const QStringList &args)
{
    if (sub == QLatin1String("keygen"))
        return runKeygen(args);
    if (sub == QLatin1String("sign"))
        return runSign(args);
    if (sub == QLatin1String("update-build"))
        return runUpdateBuild(args);
    if (sub == QLatin1String("update-dump"))
        return runUpdateDump(args);
    if (sub == QLatin1String("update"))
        return runUpdate(args);
    return -1;
}
