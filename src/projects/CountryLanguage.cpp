/*
 * Holds the fixed country and language tables as function-local statics that are built on first
 * use and returned by reference. It also maps between table positions and names.
 */
#include "projects/CountryLanguage.h"

namespace CountryLanguage {

const QStringList &countries()
{
    // Order matters here: an engine's CountryIndex and countryIndex() both refer to positions in
    // this list.
    static const QStringList table = {
        QStringLiteral("Deutschland"), QStringLiteral("Österreich"),   QStringLiteral("Schweiz"),
        QStringLiteral("Belgien"),     QStringLiteral("USA"),          QStringLiteral("Japan"),
        QStringLiteral("Frankreich"),  QStringLiteral("Grossbritanien"), QStringLiteral("Dänemark"),
        QStringLiteral("Niederlande"), QStringLiteral("Norwegen"),     QStringLiteral("Italien"),
        QStringLiteral("Spanien"),     QStringLiteral("Schweden"),     QStringLiteral("Kanada"),
        QStringLiteral("Südafrika"),   QStringLiteral("Griechenland"), QStringLiteral("Australien"),
    };
    return table;
}

const QStringList &languages()
{
    // The positions in this list are what languageIndex() returns.
    static const QStringList table = {
        QStringLiteral("deutsch"),     QStringLiteral("englisch"),    QStringLiteral("spanisch"),
        QStringLiteral("französisch"), QStringLiteral("italienisch"), QStringLiteral("belgisch"),
        QStringLiteral("niederländisch"), QStringLiteral("dänisch"),  QStringLiteral("schwedisch"),
        QStringLiteral("norwegisch"),  QStringLiteral("finnisch"),    QStringLiteral("griechisch"),
        QStringLiteral("japanisch"),
    };
    return table;
}

int countryIndex(const QString &country)
{
    // The match is exact and case-sensitive, and the qsizetype position is narrowed to int.
    return int(countries().indexOf(country));
}

int languageIndex(const QString &language)
{
    return int(languages().indexOf(language));
}

QString countryName(int index)
{
    // The international marker is tested before the range check, because 99 lies beyond the
    // table's 18 entries.
    if (index == kInternational)
        return QStringLiteral("allgemein");
    if (index >= 0 && index < countries().size())
        return countries().at(index);
    return QString();
}

} // namespace CountryLanguage
