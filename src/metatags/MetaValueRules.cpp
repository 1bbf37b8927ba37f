/*
 * Turns a tag entry's stored options and a cell's text into what the value dialog's controls show,
 * and turns a control's choice back into cell text. Multiple-choice cells hold item texts joined
 * by one separator character, and multiSelection and joinSelection convert between that text and
 * item indices in list order. DateMask checks date masks before rendering them with a date.
 */
#include "metatags/MetaValueRules.h"

#include "common/DateTimeUtils.h"

#include <algorithm>

namespace MetaValueRules {

QStringList listItems(const TMetaTagEntry &entry)
{
    // Every line-break style becomes "\n" first. So "a\r\nb\r\n\r\n" splits into "a", "b", "", ""
    // and the loop below leaves ["a","b"]. Empty lines between items stay as items.
    QString options = entry.Options;
    options.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    options.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList items = options.split(QLatin1Char('\n'));
    while (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

QString separatorOf(const TMetaTagEntry &entry)
{
    return entry.Separator.isEmpty() ? QStringLiteral(",") : entry.Separator.left(1);
}

QString initialText(const TMetaTagEntry &entry, const QString &cell)
{
    if (cell.isEmpty() && (entry.EditType == etSingleLine || entry.EditType == etMultiLine))
        return entry.Options;
    return cell;
}

QList<int> multiSelection(const QStringList &items, const QString &cell, const QString &separator)
{
    QList<int> selected;
    const QString sep = separator.isEmpty() ? QStringLiteral(",") : separator.left(1);
    // Parts are matched exactly, with case and blanks. With items red, green, blue the cell
    // "blue,red,blue,pink" gives [0, 2], while "blue, red" finds only 0.
    for (const QString &part : cell.split(sep)) {
        const int i = int(items.indexOf(part));
        if (i >= 0 && !selected.contains(i))
            selected.append(i);
    }
    std::sort(selected.begin(), selected.end());
    return selected;
}

QString joinSelection(const QStringList &items, const QList<int> &selected, const QString &separator)
{
    QList<int> sorted = selected;
    // Sorting puts the text in list order, whatever order the indices were picked in. Indices
    // outside the list are dropped.
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int i : sorted) {
        if (i >= 0 && i < items.size())
            parts.append(items.at(i));
    }
    return parts.join(separator.isEmpty() ? QStringLiteral(",") : separator.left(1));
}

int fixedPickIndex(const QStringList &items, const QString &cell)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).compare(cell, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace MetaValueRules

namespace DateMask {

bool isValid(const QString &mask)
{
    if (mask.isEmpty())
        return false;
    QChar open;
    // open holds the quote still waiting for its partner, and the other kind of quote inside it is
    // plain text. So 'a"b' is usable and "abc is not.
    for (QChar c : mask) {
        if (!open.isNull()) {
            if (c == open)
                open = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            open = c;
        }
    }
    return open.isNull();
}

std::optional<QString> format(const QString &mask, const QDateTime &at, const QLocale &locale)
{
    if (!isValid(mask))
        return std::nullopt;
    return DateTimeUtils::formatDateTime(mask, at, locale);
}

std::optional<QString> buttonText(const QString &mask, const QDateTime &at, const QLocale &locale)
{
    if (!isValid(mask))
        return std::nullopt;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const int day = at.date().dayOfWeek();
    const int month = at.date().month();
    QString m = mask;
    // Only the first match of each pattern, in any case, is replaced. "dddd" is tried before "ddd"
    // and "mmmm" before "mmm", so a long pattern is not taken as a short one plus a stray letter.
    // On a Monday in March, "dddd d. mmmm" becomes "\"Monday\" d. \"March\"" before format()
    // handles the rest.
    const auto replaceFirst = [&m](const QString &what, const QString &name) {
        const qsizetype at = m.indexOf(what, 0, Qt::CaseInsensitive);
        if (at >= 0)
            m.replace(at, what.size(), QLatin1Char('"') + name + QLatin1Char('"'));
    };
    replaceFirst(QStringLiteral("dddd"), english.dayName(day, QLocale::LongFormat));
    replaceFirst(QStringLiteral("ddd"), english.dayName(day, QLocale::ShortFormat));
    replaceFirst(QStringLiteral("mmmm"), english.monthName(month, QLocale::LongFormat));
    replaceFirst(QStringLiteral("mmm"), english.monthName(month, QLocale::ShortFormat));
    return format(m, at, locale);
}

} // namespace DateMask
