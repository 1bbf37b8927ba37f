#pragma once

#include "metatags/MetaTagEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the catalogue dialog "META-Tags konfigurieren", apart from its widgets.
namespace MetaCatalogueRules {

// The eight labels of the edit types, in their order.
const QStringList &editTypeLabels();
// The 17 names shown by default ("Standard").
const QStringList &defaultShownNames();

// The "Optionen" cell of a row.
QString optionsSummary(TMetaTagEditType type, const QString &options);
// The stored options after the edit type changed to type: cleared for
// "Refresh" and "Keywords", the default mask for an empty "Datum/Uhrzeit".
QString optionsForType(TMetaTagEditType type, const QString &options);

// Why a name cannot be taken, or empty: 1-299 CP1252 bytes, no '"', '<',
// '>' or control character, unique regardless of case among others.
QString nameProblem(const QString &name, const QStringList &others);
// Why a description cannot be taken, or empty: at most 299 CP1252 bytes.
QString descriptionProblem(const QString &description);
// Why a list item cannot be taken, or empty: no line break, and for a
// multiple-choice list not the separator.
QString listItemProblem(const QString &item, TMetaTagEditType type, const QString &separator);

} // namespace MetaCatalogueRules
