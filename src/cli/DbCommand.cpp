// velmara-cli db: the engine database as JSON and back.
//
// The JSON shape is {"date": "MMDDYYYY", "engines": [ {...}, ... ]} with one
// object per record in file order and every stored field under its own name.
// "db build" of a "db dump" gives the same bytes for every file this program
// writes, so the shipped database can be kept as reviewable JSON.

#include "common/BoundedFile.h"
#include "cli/CliCommand.h"

#include "common/Cp1252.h"
#include "engines/Engines.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace {

// QJsonDocument sorts keys; the dump keeps the record's field order, so it is
// written by hand.
void appendJsonString(QByteArray &out, const QString &text)
{
    QString s;
    s.reserve(text.size() + 2);
    s += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            s += QLatin1String("\\\"");
            break;
        case '\\':
            s += QLatin1String("\\\\");
            break;
        case '\n':
            s += QLatin1String("\\n");
            break;
        case '\r':
            s += QLatin1String("\\r");
            break;
        case '\t':
            s += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                s += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                s += c;
        }
    }
    s += QLatin1Char('"');
    out += s.toUtf8();
}

QByteArray dumpJson(const QString &date, const TEngineList &list)
{
    QByteArray out = "{\n  \"date\": ";
    appendJsonString(out, date);
    out += ",\n  \"engines\": [";
    bool firstEngine = true;
    for (const std::unique_ptr<TEngineEntry> &entry : list) {
        const TEngineEntry &e = *entry;
        out += firstEngine ? "\n    {" : ",\n    {";
        firstEngine = false;
        bool firstField = true;
        const auto key = [&](const char *name) {
            out += firstField ? "\n      \"" : ",\n      \"";
            firstField = false;
            out += name;
            out += "\": ";
        };
        const auto text = [&](const char *name, const QString &value) {
            key(name);
            appendJsonString(out, value);
        };
        const auto number = [&](const char *name, int value) {
            key(name);
            out += QByteArray::number(value);
        };
        text("Name", e.Name);
        number("Reserved1", e.Reserved1);
        text("PageUrl", e.PageUrl);
        text("RequestTemplate", e.RequestTemplate);
        number("CountryIndex", e.CountryIndex);
        key("Categories");
        if (e.Categories.isEmpty()) {
            out += "null";
        } else {
            out += '[';
            for (qsizetype i = 0; i < e.Categories.size(); ++i) {
                out += i == 0 ? "\n        " : ",\n        ";
                appendJsonString(out, e.Categories.at(i));
            }
            out += "\n      ]";
        }
        text("Comment", e.Comment);
        number("SpecialType", e.SpecialType);
        number("ManualOnly", e.ManualOnly);
        number("KeywordCountLimit", e.KeywordCountLimit);
        number("KeywordLengthLimit", e.KeywordLengthLimit);
        number("DescriptionWordLimit", e.DescriptionWordLimit);
        number("DescriptionLengthLimit", e.DescriptionLengthLimit);
        number("Reserved2", e.Reserved2);
        number("DeselectAfterSuccess", e.DeselectAfterSuccess);
        text("KeywordSeparator",
             e.KeywordSeparator == 0 ? QString() : QString(Cp1252::decodeByte(quint8(e.KeywordSeparator))));
        number("TitleLengthLimit", e.TitleLengthLimit);
        number("TopRank", e.TopRank);
        out += "\n    }";
    }
    out += firstEngine ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// Reads one engine object; every field but Name may be left out.
class EngineReader
{
public:
    EngineReader(const QJsonObject &object, QString where)
        : m_object(object)
        , m_where(std::move(where))
    {
    }

    QString error() const { return m_error; }

    bool read(TEngineEntry &e)
    {
        static const QStringList known = {
            QStringLiteral("Name"), QStringLiteral("Reserved1"), QStringLiteral("PageUrl"),
            QStringLiteral("RequestTemplate"), QStringLiteral("CountryIndex"), QStringLiteral("Categories"),
            QStringLiteral("Comment"), QStringLiteral("SpecialType"), QStringLiteral("ManualOnly"),
            QStringLiteral("KeywordCountLimit"), QStringLiteral("KeywordLengthLimit"),
            QStringLiteral("DescriptionWordLimit"), QStringLiteral("DescriptionLengthLimit"),
            QStringLiteral("Reserved2"), QStringLiteral("DeselectAfterSuccess"), QStringLiteral("KeywordSeparator"),
            QStringLiteral("TitleLengthLimit"), QStringLiteral("TopRank"),
        };
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            if (!known.contains(it.key()))
                return fail(QStringLiteral("unknown field \"%1\"").arg(it.key()));
        }
        if (!m_object.contains(QLatin1String("Name")))
            return fail(QStringLiteral("field \"Name\" is missing"));

        int separator = 0;
        bool ok = text("Name", e.Name) && text("PageUrl", e.PageUrl) && text("RequestTemplate", e.RequestTemplate)
            && text("Comment", e.Comment) && categories(e.Categories) && keywordSeparator(separator);
        ok = ok && number("Reserved1", 0, 255, 0, e.Reserved1) && number("CountryIndex", 0, 255, 99, e.CountryIndex)
            && number("SpecialType", 0, 255, 0, e.SpecialType) && number("ManualOnly", 0, 255, 0, e.ManualOnly)
            && number("KeywordCountLimit", 0, 65535, 0, e.KeywordCountLimit)
            && number("KeywordLengthLimit", 0, 65535, 0, e.KeywordLengthLimit)
            && number("DescriptionWordLimit", 0, 65535, 0, e.DescriptionWordLimit)
            && number("DescriptionLengthLimit", 0, 65535, 0, e.DescriptionLengthLimit)
            && number("Reserved2", 0, 255, 0, e.Reserved2)
            && number("DeselectAfterSuccess", 0, 255, 0, e.DeselectAfterSuccess)
            && number("TitleLengthLimit", 0, 65535, 0, e.TitleLengthLimit) && number("TopRank", -128, 127, 0, e.TopRank);
        e.KeywordSeparator = char(separator);
        return ok;
    }

private:
    bool fail(const QString &what)
    {
        m_error = m_where + QStringLiteral(": ") + what;
        return false;
    }

    bool checkText(const char *field, const QString &value)
    {
        if (!Cp1252::canEncode(value))
            return fail(QStringLiteral("field \"%1\" holds characters outside Windows-1252").arg(QLatin1String(field)));
        return true;
    }

    bool text(const char *field, QString &out)
    {
        const QJsonValue v = m_object.value(QLatin1String(field));
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return fail(QStringLiteral("field \"%1\" must be a string").arg(QLatin1String(field)));
        out = v.toString();
        return checkText(field, out);
    }

    template <typename T>
    bool number(const char *field, int low, int high, int fallback, T &out)
    {
        const QJsonValue v = m_object.value(QLatin1String(field));
        double d = fallback;
        if (!v.isUndefined()) {
            if (!v.isDouble())
                return fail(QStringLiteral("field \"%1\" must be a number").arg(QLatin1String(field)));
            d = v.toDouble();
        }
        if (d != std::floor(d) || d < low || d > high)
            return fail(QStringLiteral("field \"%1\" must be a whole number from %2 to %3")
                            .arg(QLatin1String(field))
                            .arg(low)
                            .arg(high));
        out = T(int(d));
        return true;
    }

    bool categories(QStringList &out)
    {
        const QJsonValue v = m_object.value(QLatin1String("Categories"));
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isArray())
            return fail(QStringLiteral("field \"Categories\" must be a list of strings or null"));
        const QJsonArray array = v.toArray();
        for (const QJsonValue &item : array) {
            if (!item.isString())
                return fail(QStringLiteral("field \"Categories\" must be a list of strings or null"));
            if (!checkText("Categories", item.toString()))
                return false;
            out.append(item.toString());
        }
        return true;
    }

    bool keywordSeparator(int &out)
    {
        QString s;
        if (!text("KeywordSeparator", s))
            return false;
        if (s.size() > 1)
            return fail(QStringLiteral("field \"KeywordSeparator\" must be one character or empty"));
        out = s.isEmpty() ? 0 : quint8(Cp1252::encodeChar(s.at(0)));
        return true;
    }

    const QJsonObject m_object;
    const QString m_where;
    QString m_error;
};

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
    cliOutRaw(dumpJson(engines.DatabaseDateRaw(), list));
    return cliOk;
}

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
    const auto bad = [&](const QString &what) {
        cliErr(QStringLiteral("velmara-cli db: %1: %2").arg(source, what));
        return cliBadInput;
    };
    if (!doc.isObject() || !root.value(QLatin1String("engines")).isArray())
        return bad(QStringLiteral("expected an object with \"date\" and an \"engines\" list"));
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
        const QString where = QStringLiteral("engine %1").arg(i + 1);
        if (!engines.at(i).isObject())
            return bad(where + QStringLiteral(": expected an object"));
        auto entry = std::make_unique<TEngineEntry>();
        EngineReader reader(engines.at(i).toObject(), where);
        if (!reader.read(*entry))
            return bad(reader.error());
        list.push_back(std::move(entry));
    }

    // A text too long for its length field is bad input, not a failed write.
    QByteArray image;
    QString error;
    if (!TEnginesClass::buildEngineData(list, date, image, &error))
        return bad(error);
    TEnginesClass writer;
    if (!writer.WriteEngineFile(list, args.at(1), date, &error)) {
        cliErr(QStringLiteral("velmara-cli db: ") + error);
        return cliFailed;
    }
    return cliOk;
}

int runDb(const QStringList &args)
{
    const QString sub = args.value(0);
    if (sub == QLatin1String("dump"))
        return runDump(args.mid(1));
    if (sub == QLatin1String("build"))
        return runBuild(args.mid(1));
    cliErr(QStringLiteral("usage: velmara-cli db dump FILE.vlr\n"
                          "       velmara-cli db build FILE.json OUT.vlr"));
    return cliBadInput;
}

const CliRegistrar registrar(CliCommand{
    QStringLiteral("db"),
    QStringLiteral("db dump FILE.vlr            print the engine database as JSON\n"
                   "  db build FILE.json OUT.vlr  write an engine database from that JSON"),
    runDb,
});

} // namespace
