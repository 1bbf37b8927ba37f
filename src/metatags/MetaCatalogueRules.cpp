/*
 * Validation and display helpers for the catalogue dialog, kept apart from any widget. The two
 * label lists are built once, on first call, as function-local statics and handed out by
 * reference. Each problem function returns a message for the first rule the text breaks, or an
 * empty string when it passes. Length limits count CP1252 bytes, which for this single-byte
 * encoding equal characters, and are checked only after the text is known to encode at all.
 */
#include "metatags/MetaCatalogueRules.h"

#include "common/Cp1252.h"

namespace MetaCatalogueRules {

const QStringList &editTypeLabels()
{
    // A label's position is its type's place in the order the header promises, so reordering this
    // list would relabel the edit types.
    static const QStringList labels {
        QStringLiteral("Einzeiliges Eingabefeld"),
        QStringLiteral("Mehrzeiliges Eingabefeld"),
        QStringLiteral("Auswahlliste"),
        QStringLiteral("Mehrfachauswahlliste"),
        QStringLiteral("Nicht änderbare Auswahlliste"),
        QStringLiteral("Refresh"),
        QStringLiteral("Datum/Uhrzeit"),
        QStringLiteral("Keywords"),
    };
    return labels;
}

const QStringList &defaultShownNames()
{
    static const QStringList names {
        QStringLiteral("audience"),
        QStringLiteral("author"),
        QStringLiteral("content-language"),
        QStringLiteral("content-type"),
        QStringLiteral("copyright"),
        QStringLiteral("createDate"),
        QStringLiteral("date"),
        QStringLiteral("description"),
        QStringLiteral("expires"),
        QStringLiteral("generator"),
        QStringLiteral("keywords"),
        QStringLiteral("page-topic"),
        QStringLiteral("page-type"),
        QStringLiteral("pragma"),
        QStringLiteral("publisher"),
        QStringLiteral("revisit-after"),
        QStringLiteral("robots"),
    };
    return names;
}

// Text types show the options themselves and list types show only whether any are set. Date/time
// shows its mask, or the default mask when empty. For example, etPickList with options "a;b" gives
// "festgelegt", and with "" gives "leer".
QString optionsSummary(TMetaTagEditType type, const QString &options)
{
    switch (type) {
    case etSingleLine:
    case etMultiLine:
        return options.isEmpty() ? QStringLiteral("leer") : options;
    case etPickList:
    case etMultiSelectList:
    case etFixedPickList:
        return options.isEmpty() ? QStringLiteral("leer") : QStringLiteral("festgelegt");
    case etDateTime:
        return options.isEmpty() ? QString::fromLatin1(kDefaultDateTimeMask) : options;
    // Refresh and Keywords carry no options of their own, so they fall through to the fixed text
    // below, as does any value outside the enum.
    case etRefresh:
    case etKeywords:
        break;
    }
    return QStringLiteral("Velmara");
}

// The Refresh/Keywords check comes first, so those two types end empty whatever was stored; only a
// date/time type with empty options gets the default mask.
QString optionsForType(TMetaTagEditType type, const QString &options)
{
    if (type == etRefresh || type == etKeywords)
        return QString();
    if (type == etDateTime && options.isEmpty())
        return QString::fromLatin1(kDefaultDateTimeMask);
    return options;
}

// Checks run in order and the first failure wins. Encodability is tested before the byte count
// because fromUnicode cannot give a meaningful length for characters CP1252 lacks.
QString nameProblem(const QString &name, const QStringList &others)
{
    if (name.isEmpty())
        return QStringLiteral("Der Name darf nicht leer sein.");
    if (!Cp1252::canEncode(name))
        return QStringLiteral("Der Name enthält Zeichen, die nicht gespeichert werden können.");
    if (Cp1252::fromUnicode(name).size() > kMetaTagTextMax)
        return QStringLiteral("Der Name darf höchstens %1 Zeichen lang sein.").arg(kMetaTagTextMax);
    // Code units below 0x20 include tab and line breaks; 0x7F is DEL.
    for (QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return QStringLiteral(
                "Der Name darf keine Anführungszeichen, spitzen Klammern oder Steuerzeichen enthalten.");
    }
    // others must not contain the edited entry's own name, or keeping a name unchanged reports a
    // duplicate. The message quotes the existing spelling, so "Author" against "author" names
    // "Author".
    for (const QString &o : others) {
        if (o.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Den Namen \"%1\" gibt es schon.").arg(o);
    }
    return QString();
}

// An empty description passes, since no lower limit applies.
QString descriptionProblem(const QString &description)
{
    if (!Cp1252::canEncode(description))
        return QStringLiteral("Die Beschreibung enthält Zeichen, die nicht gespeichert werden können.");
    if (Cp1252::fromUnicode(description).size() > kMetaTagTextMax)
        return QStringLiteral("Die Beschreibung darf höchstens %1 Zeichen lang sein.").arg(kMetaTagTextMax);
    return QString();
}

QString listItemProblem(const QString &item, TMetaTagEditType type, const QString &separator)
{
    if (item.contains(QLatin1Char('\r')) || item.contains(QLatin1Char('\n')))
        return QStringLiteral("Ein Listeneintrag darf keinen Zeilenumbruch enthalten.");
    // Only the separator's first character counts, and an empty separator means a comma. With
    // separator ";|", the item "a|b" passes and "a;b" is refused for a multiple-choice list.
    const QString sep = separator.isEmpty() ? QStringLiteral(",") : separator.left(1);
    if (type == etMultiSelectList && item.contains(sep))
        return QStringLiteral(
            "Ein Eintrag einer Mehrfachauswahlliste darf das Listentrennzeichen \"%1\" nicht enthalten.")
            .arg(sep);
    return QString();
}

} // namespace MetaCatalogueRules
