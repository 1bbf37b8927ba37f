#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Date-times as stored by the program: days since 30 December 1899, the time
// of day as the fraction.
using TDateTime = double;

namespace DateTimeUtils {

TDateTime fromQDateTime(const QDateTime &dt);
QDateTime toQDateTime(TDateTime value);
TDateTime now();
// Whole days between two date-times (absolute, rounded down).
int daysBetween(TDateTime a, TDateTime b);

// Formats with the program's classic format letters: d dd ddd dddd ddddd
// dddddd, m mm mmm mmmm (minutes after h/hh), yy yyyy, h hh, n nn, s ss, z zzz,
// t tt, c, am/pm, a/p, '/' (date separator), ':' (time separator), and quoted
// literals. Names and the short/long formats come from the locale.
QString formatDateTime(const QString &format, TDateTime value, const QLocale &locale = QLocale());
QString formatDateTime(const QString &format, const QDateTime &dt, const QLocale &locale = QLocale());

// The locale's date separator ("." for German).
QString dateSeparator(const QLocale &locale = QLocale());

} // namespace DateTimeUtils
