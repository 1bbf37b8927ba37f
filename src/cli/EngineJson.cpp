/*
 * Converts engine records to and from JSON for the db commands. The writers build the text by
 * hand: appendEngine emits fields in record order with fixed indentation, escaping each string
 * through appendString, and dump wraps a whole list under a date. readEngine runs a one-shot
 * EngineJsonReader that rejects unknown keys, then checks each field's type, range and
 * Windows-1252 encodability while filling a TEngineEntry. The reader keeps only the first failure,
 * as "where: what", in error. An absent text field leaves the entry's value untouched, while an
 * absent number takes a fixed default: 99 for CountryIndex, 0 for the rest.
 */
#include "cli/EngineJson.h"

#include "common/Cp1252.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace {

// Each check method calls fail and returns false on a problem, so the && chains in read stop at
// the first bad field, and error() holds that one message.
class EngineJsonReader
{
public:
    EngineJsonReader(const QJsonObject &object, QString where, QStringList extra)
        : m_object(object)
        , m_where(std::move(where))
        , m_extra(std::move(extra))
    {
    }

    QString error() const { return m_error; }

    // Fields are filled in chain order, so on failure e is left partly written: fields before the
    // bad one are set, later ones are untouched.
    bool read(TEngineEntry &e)
    {
        // The stored field names. Any other key must appear in m_extra, or read fails before any
        // field is converted.
        static const QStringList known = {
            QStringLiteral("Name"),
            QStringLiteral("Reserved1"),
            QStringLiteral("PageUrl"),
            QStringLiteral("RequestTemplate"),
            QStringLiteral("CountryIndex"),
            QStringLiteral("Categories"),
            QStringLiteral("Comment"),
            QStringLiteral("SpecialType"),
            QStringLiteral("ManualOnly"),
            QStringLiteral("KeywordCountLimit"),
            QStringLiteral("KeywordLengthLimit"),
            QStringLiteral("DescriptionWordLimit"),
            QStringLiteral("DescriptionLengthLimit"),
            QStringLiteral("Reserved2"),
            QStringLiteral("DeselectAfterSuccess"),
            QStringLiteral("KeywordSeparator"),
            QStringLiteral("TitleLengthLimit"),
            QStringLiteral("TopRank"),
        };
        // The key scan runs before any value check, so an unknown key is reported even when a
        // known field is also invalid.
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            if (!known.contains(it.key()) && !m_extra.contains(it.key()))
                return fail(QStringLiteral("unknown field \"%1\"").arg(it.key()));
        }
        if (!m_object.contains(QLatin1String("Name")))
            return fail(QStringLiteral("field \"Name\" is missing"));

        int separator = 0;
        bool ok = text("Name", e.Name) && text("PageUrl", e.PageUrl)
            && text("RequestTemplate", e.RequestTemplate) && text("Comment", e.Comment)
            && categories(e.Categories) && keywordSeparator(separator);
        ok = ok && number("Reserved1", 0, 255, 0, e.Reserved1)
            && number("CountryIndex", 0, 255, 99, e.CountryIndex)
            && number("SpecialType", 0, 255, 0, e.SpecialType)
            && number("ManualOnly", 0, 255, 0, e.ManualOnly)
            && number("KeywordCountLimit", 0, 65535, 0, e.KeywordCountLimit)
            && number("KeywordLengthLimit", 0, 65535, 0, e.KeywordLengthLimit)
            && number("DescriptionWordLimit", 0, 65535, 0, e.DescriptionWordLimit)
            && number("DescriptionLengthLimit", 0, 65535, 0, e.DescriptionLengthLimit)
            && number("Reserved2", 0, 255, 0, e.Reserved2)
            && number("DeselectAfterSuccess", 0, 255, 0, e.DeselectAfterSuccess)
            && number("TitleLengthLimit", 0, 65535, 0, e.TitleLengthLimit)
            && number("TopRank", -128, 127, 0, e.TopRank);
        e.KeywordSeparator = char(separator);
        return ok;
    }

private:
    // Prefixes the reader's location, so with where "a.json" the message reads "a.json: field
    // ...".
    bool fail(const QString &what)
    {
        m_error = m_where + QStringLiteral(": ") + what;
        return false;
    }

    bool checkText(const char *field, const QString &value)
    {
        if (!Cp1252::canEncode(value))
            return fail(QStringLiteral("field \"%1\" holds characters outside Windows-1252")
                            .arg(QLatin1String(field)));
        return true;
    }

    // A missing key succeeds and leaves out as it was. A JSON null is not a string, so it fails
    // here, unlike Categories.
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

    // The fallback goes through the same range check as a given value. Examples: 3.5 fails because
    // floor(3.5) != 3.5; 256 fails for a 0..255 field; -5 passes for TopRank (-128..127). A null
    // or string value fails the isDouble test. Since d is whole and inside [low, high], the int
    // and T conversions at the end keep its value.
    template <typename T> bool number(const char *field, int low, int high, int fallback, T &out)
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

    // A missing or null Categories leaves out unchanged. Items are appended to out rather than
    // replacing it, and the first non-string or unencodable item stops the loop with earlier items
    // already appended.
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
    const QStringList m_extra;
    QString m_error;
};

} // namespace

namespace EngineJson {
// QJsonDocument sorts keys; the dump keeps the record's field order, so it is
// written by hand.
void appendString(QByteArray &out, const QString &text)
{
    // Escapes only the quote, the backslash and control characters below 0x20. Every other
    // character, including non-ASCII ones, is copied as is, and the result is appended as UTF-8.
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

// The key lambda writes a comma before every field except the first. The six-space indent places
// fields inside an object that dump opens at four spaces.
void appendEngine(QByteArray &out, const TEngineEntry &e, const int *action)
{
    out += "{";
    bool firstField = true;
    const auto key = [&](const char *name) {
        out += firstField ? "\n      \"" : ",\n      \"";
        firstField = false;
        out += name;
        out += "\": ";
    };
    const auto text = [&](const char *name, const QString &value) {
        key(name);
        appendString(out, value);
    };
    const auto number = [&](const char *name, int value) {
        key(name);
        out += QByteArray::number(value);
    };
    if (action)
        number("Action", *action);
    text("Name", e.Name);
    number("Reserved1", e.Reserved1);
    text("PageUrl", e.PageUrl);
    text("RequestTemplate", e.RequestTemplate);
    number("CountryIndex", e.CountryIndex);
    key("Categories");
    // An empty list is written as null, which readEngine accepts and reads back as an empty list.
    if (e.Categories.isEmpty()) {
        out += "null";
    } else {
        out += '[';
        for (qsizetype i = 0; i < e.Categories.size(); ++i) {
            out += i == 0 ? "\n        " : ",\n        ";
            appendString(out, e.Categories.at(i));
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
    // A zero byte is written as an empty string, and any other byte is decoded back to its
    // character. This mirrors keywordSeparator in the reader.
    text("KeywordSeparator",
        e.KeywordSeparator == 0 ? QString() : QString(Cp1252::decodeByte(quint8(e.KeywordSeparator))));
    number("TitleLengthLimit", e.TitleLengthLimit);
    number("TopRank", e.TopRank);
    out += "\n    }";
}

// Example: a list with one engine ends as "[\n    {...}\n  ]\n}\n", while an empty list gives
// "\"engines\": []" followed by "\n}\n".
QByteArray dump(const QString &date, const TEngineList &list)
{
    QByteArray out = "{\n  \"date\": ";
    appendString(out, date);
    out += ",\n  \"engines\": [";
    bool firstEngine = true;
    for (const std::unique_ptr<TEngineEntry> &entry : list) {
        out += firstEngine ? "\n    " : ",\n    ";
        firstEngine = false;
        appendEngine(out, *entry, nullptr);
    }
    out += firstEngine ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// error is written only on failure, and e may then hold some fields from the object.
bool readEngine(const QJsonObject &object, const QString &where, const QStringList &extraFields,
    TEngineEntry &e, QString &error)
{
    EngineJsonReader reader(object, where, extraFields);
    if (reader.read(e))
        return true;
    error = reader.error();
    return false;
}

} // namespace EngineJson
