#pragma once

#include "metatags/MetaTagEntry.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// What the value dialog shows in a tag's control and what it gives back.
namespace MetaValueRules {

// The items of a list entry: its options' lines, without a last empty one.
QStringList listItems(const TMetaTagEntry &entry);
// The first character of the separator; "," when it is empty.
QString separatorOf(const TMetaTagEntry &entry);

// A text control's first text: the cell, or for the two text types the
// entry's default value when the cell is empty.
QString initialText(const TMetaTagEntry &entry, const QString &cell);

// The items a multiple-choice cell selects: its parts between separators
// that are items.
QList<int> multiSelection(const QStringList &items, const QString &cell, const QString &separator);
// The selected items in list order, joined by the separator's first character.
QString joinSelection(const QStringList &items, const QList<int> &selected, const QString &separator);
// The item equal to the cell regardless of case, or -1.
int fixedPickIndex(const QStringList &items, const QString &cell);

} // namespace MetaValueRules

// Date/time masks of the "Datum/Uhrzeit" type.
namespace DateMask {

// Empty, or with a quote that is not closed: not usable.
bool isValid(const QString &mask);
// The mask applied to at with the locale's names and separators.
std::optional<QString> format(const QString &mask, const QDateTime &at, const QLocale &locale = QLocale());
// The value dialog's date button: the first "dddd", "ddd", "mmmm" and "mmm"
// become English names as quoted text, the rest as format() does.
std::optional<QString> buttonText(
    const QString &mask, const QDateTime &at, const QLocale &locale = QLocale());

} // namespace DateMask
