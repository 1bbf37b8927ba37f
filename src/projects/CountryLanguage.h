#pragma once

#include <QString>
#include <QStringList>

// The country and language tables that the project dialog offers, the
// request builder's directives map and the country filter shows. An engine's
// CountryIndex points into the country table; 99 marks international engines.
namespace CountryLanguage {

inline constexpr int kInternational = 99;

const QStringList &countries();
const QStringList &languages();

// Position of a project's value in its table, -1 when it is not there.
int countryIndex(const QString &country);
int languageIndex(const QString &language);

// The country of an engine's CountryIndex: the table's name, "allgemein"
// for international engines, empty for anything else.
QString countryName(int index);

} // namespace CountryLanguage
