// velmara-cli catalogue: the META tag catalogue "Velmara.vlg" as JSON and back.
#include "common/BoundedFile.h"
#include "cli/CliCommand.h"

#include "metatags/MetaCatalogueFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Writes every field under its own name; EditType becomes its integer and the Reserved bytes a hex
// string, so 13 bytes give 26 hex digits that JSON can carry.
QJsonObject entryToJson(const TMetaTagEntry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("Name"), e.Name);
    o.insert(QStringLiteral("Shown"), e.Shown);
    o.insert(QStringLiteral("EditType"), int(e.EditType));
    o.insert(QStringLiteral("Options"), e.Options);
    o.insert(QStringLiteral("Separator"), e.Separator);
    o.insert(QStringLiteral("HttpEquiv"), e.HttpEquiv);
    o.insert(QStringLiteral("Description"), e.Description);
    o.insert(QStringLiteral("Reserved"), QString::fromLatin1(e.Reserved.toHex()));
    return o;
}

// Reverse of entryToJson: fills *e, or sets *error prefixed with the 0-based index and returns
// false at the first bad field. Fields left out get defaults: Shown false, EditType 0, Options
// empty, Separator ",", HttpEquiv false, Description empty, Reserved all padding.
bool entryFromJson(const QJsonValue &value, int index, TMetaTagEntry *e, QString *error)
{
    const QString where = QStringLiteral("entry %1: ").arg(index);
    if (!value.isObject()) {
        *error = where + QStringLiteral("not an object");
        return false;
    }
    const QJsonObject o = value.toObject();
    if (!o.value(QStringLiteral("Name")).isString() || o.value(QStringLiteral("Name")).toString().isEmpty()) {
        *error = where + QStringLiteral("Name missing");
        return false;
    }
    e->Name = o.value(QStringLiteral("Name")).toString();
    e->Shown = o.value(QStringLiteral("Shown")).toBool(false);
    const int type = o.value(QStringLiteral("EditType")).toInt(0);
    // EditType must lie in 0 up to kMetaTagEditTypeCount − 1.
    if (type < 0 || type >= kMetaTagEditTypeCount) {
        *error = where + QStringLiteral("EditType must be 0..7");
        return false;
    }
    e->EditType = TMetaTagEditType(type);
    // List items may be given as an array; each item is followed by CR LF as the list editor stores them.
    const QJsonValue options = o.value(QStringLiteral("Options"));
    if (options.isArray()) {
        e->Options.clear();
        for (const QJsonValue &item : options.toArray())
            e->Options += item.toString() + QStringLiteral("\r\n");
    } else {
        e->Options = options.toString();
    }
    e->Separator = o.value(QStringLiteral("Separator")).toString(QStringLiteral(","));
    e->HttpEquiv = o.value(QStringLiteral("HttpEquiv")).toBool(false);
    e->Description = o.value(QStringLiteral("Description")).toString();
    // QByteArray::fromHex skips characters that are not hex digits; a missing Reserved gives an
    // empty array.
    const QByteArray reserved = QByteArray::fromHex(o.value(QStringLiteral("Reserved")).toString().toLatin1());
    if (reserved.size() > kMetaTagReservedSize) {
        *error = where + QStringLiteral("Reserved holds at most 13 bytes");
        return false;
    }
    // Padded with zero bytes to exactly kMetaTagReservedSize, so 4 given bytes gain
    // kMetaTagReservedSize − 4 zeros.
    e->Reserved = reserved + QByteArray(kMetaTagReservedSize - reserved.size(), '\0');
    return true;
}

// One argument only; the file is read with a size limit, and an empty file is reported as damaged
// without reaching the parser. Prints an indented {"entries": [...]} on stdout.
int dump(const QStringList &args)
{
    if (args.size() != 1) {
        cliErr(QStringLiteral("usage: velmara-cli catalogue dump FILE.vlg"));
        return cliBadInput;
    }
    const BoundedFile::Result file = BoundedFile::read(args.first(), BoundedFile::kCatalogueLimit);
    if (!file.ok()) {
        cliErr(QStringLiteral("catalogue: ") + file.error);
        return cliBadInput;
    }
    QList<TMetaTagEntry> entries;
    const QByteArray &bytes = file.data;
    if (bytes.isEmpty() || !MetaCatalogueFile::read(bytes, &entries)) {
        cliErr(QStringLiteral("catalogue: %1 is empty or damaged").arg(args.first()));
        return cliBadInput;
    }
    QJsonArray list;
    for (const TMetaTagEntry &e : entries)
        list.append(entryToJson(e));
    QJsonObject root;
    root.insert(QStringLiteral("entries"), list);
    cliOutRaw(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return cliOk;
}

// Every entry is checked, and the whole file encoded in memory, before OUT is touched. QSaveFile
// replaces OUT only on a full write and commit, so a failure leaves any older file as it was. Bad
// input exits 2, a failed write 1.
int build(const QStringList &args)
{
    if (args.size() != 2) {
        cliErr(QStringLiteral("usage: velmara-cli catalogue build FILE.json OUT.vlg"));
        return cliBadInput;
    }
    const BoundedFile::Result in = BoundedFile::read(args.at(0), BoundedFile::kJsonSourceLimit);
    if (!in.ok()) {
        cliErr(QStringLiteral("catalogue: ") + in.error);
        return cliBadInput;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(in.data, &parseError);
    // A parse failure gives a null document, which fails the object test and gets the same message
    // with the parser's error text.
    if (!doc.isObject() || !doc.object().value(QStringLiteral("entries")).isArray()) {
        cliErr(QStringLiteral("catalogue: %1: expected {\"entries\": [...]} %2").arg(args.at(0), parseError.errorString()));
        return cliBadInput;
    }
    QList<TMetaTagEntry> entries;
    const QJsonArray list = doc.object().value(QStringLiteral("entries")).toArray();
    // Stops at the first bad entry; later entries are not checked.
    for (int i = 0; i < list.size(); ++i) {
        TMetaTagEntry e;
        QString error;
        if (!entryFromJson(list.at(i), i, &e, &error)) {
            cliErr(QStringLiteral("catalogue: ") + error);
            return cliBadInput;
        }
        entries.append(e);
    }
    QByteArray bytes;
    QString badName;
    // The encoder can reject a field too long for the file format and names the entry it belongs
    // to.
    if (!MetaCatalogueFile::write(entries, &bytes, &badName)) {
        cliErr(QStringLiteral("catalogue: a field of \"%1\" is too long").arg(badName));
        return cliBadInput;
    }
    QSaveFile out(args.at(1));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        cliErr(QStringLiteral("catalogue: cannot write %1").arg(args.at(1)));
        return cliFailed;
    }
    return cliOk;
}

// The first argument picks dump or build, and the rest go to it.
int run(const QStringList &args)
{
    if (args.isEmpty()) {
        cliErr(QStringLiteral("usage: velmara-cli catalogue dump FILE.vlg | build FILE.json OUT.vlg"));
        return cliBadInput;
    }
    const QString sub = args.first();
    if (sub == QLatin1String("dump"))
        return dump(args.mid(1));
    if (sub == QLatin1String("build"))
        return build(args.mid(1));
    cliErr(QStringLiteral("catalogue: unknown subcommand '%1'").arg(sub));
    return cliBadInput;
}

// Built during static initialisation, which adds "catalogue" to the command list before main runs.
const CliRegistrar registrar(CliCommand{
    QStringLiteral("catalogue"),
    QStringLiteral("catalogue dump FILE.vlg | catalogue build FILE.json OUT.vlg"),
    run,
});

} // namespace
