/*
 * Converts between QDateTime and the stored TDateTime double, and formats either with the classic
 * format letters. The conversions work in local time: the whole part counts days from the epoch
 * and the fraction is the share of the day. formatDateTime scans the format from left to right,
 * taking quoted literals, the am/pm and a/p markers, and runs of one letter in that order. The
 * lastWasHour flag carries state across tokens, so a run of m just after an hour token prints
 * minutes.
 */
#include "common/DateTimeUtils.h"

#include <cmath>

namespace {

// Day 0 of TDateTime; 1 January 1900 is day 2.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// Qt's long time format carries a time zone ("t"), which the classic long time has not.
QString withoutZone(QString format)
{
    // Every 't' is removed wherever it stands, and the trailing space is then trimmed: "HH:mm:ss
    // t" becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString longTimeFormat(const QLocale &locale)
{
    return withoutZone(locale.timeFormat(QLocale::LongFormat));
}

QString shortTimeFormat(const QLocale &locale)
{
    return withoutZone(locale.timeFormat(QLocale::ShortFormat));
}

QString shortDateFormat(const QLocale &locale)
{
    // The classic short date shows a four-digit year.
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // "dd.MM.yy" becomes "dd.MM.yyyy"; a format that already has yyyy is left as it is.
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

int countRun(const QString &f, int i, QChar c)
{
    int n = 0;
    // The comparison lowers each character of the format, so c must be passed in lower case; "DDd"
    // counts 3.
    while (i + n < f.size() && f.at(i + n).toLower() == c)
        ++n;
    return n;
}

} // namespace

namespace DateTimeUtils {

TDateTime fromQDateTime(const QDateTime &dt)
{
    // The fraction is local wall-clock time, so values follow the user's time zone.
    const QDateTime local = dt.toLocalTime();
    const qint64 days = kEpoch.daysTo(local.date());
    const double frac = local.time().msecsSinceStartOfDay() / double(kMsPerDay);
    // Before the epoch the fraction still counts forward from midnight, stored as a magnitude.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime toQDateTime(TDateTime value)
{
    if (!std::isfinite(value))
        return QDateTime();
    // trunc rounds toward zero, so -1.25 splits into day -1 and 0.25 of a day, which is 06:00 on
    // 1899-12-29, the reverse of fromQDateTime.
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    qint64 ms = qint64(std::llround(frac * kMsPerDay));
    qint64 days = qint64(whole);
    // Rounding can reach a full day (0.9999999 gives 86400000 ms); that becomes midnight of the
    // next day in the value's direction.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += value >= 0 ? 1 : -1;
    }
    const QDate date = kEpoch.addDays(days);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

int daysBetween(TDateTime a, TDateTime b)
{
    // The small epsilon absorbs floating error, so 2.9999999999 counts as 3 days and not 2.
    return int(std::floor(std::fabs(a - b) + 1e-9));
}

QString dateSeparator(const QLocale &locale)
{
    const QString f = locale.dateFormat(QLocale::ShortFormat);
    // The separator is the first non-letter of the short date format: "dd.MM.yyyy" gives ".". A
    // format made only of letters gives "/".
    for (QChar c : f) {
        if (!c.isLetter())
            return QString(c);
    }
    return QStringLiteral("/");
}

QString formatDateTime(const QString &format, TDateTime value, const QLocale &locale)
{
    return formatDateTime(format, toQDateTime(value), locale);
}

QString formatDateTime(const QString &format, const QDateTime &dt, const QLocale &locale)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    bool lastWasHour = false;
    // Pads to two digits: 7 becomes "07".
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };

    int i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        // The text between the quotes is copied without them; an unclosed quote runs to the end of
        // the format.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // These markers are checked before letter runs, so their 'a', 'm' and 'p' are never read
        // as format letters; the output is always lower case.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        const int n = countRun(format, i, lc);
        if (lc == QLatin1Char('d')) {
            // Six or more d's give the locale's long date.
            switch (n) {
            case 1: out += QString::number(date.day()); break;
            case 2: out += two(date.day()); break;
            case 3: out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat); break;
            case 4: out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat); break;
            case 5: out += locale.toString(date, shortDateFormat(locale)); break;
            default: out += locale.toString(date, locale.dateFormat(QLocale::LongFormat)); break;
            }
            i += n;
        } else if (lc == QLatin1Char('m')) {
            // At most four m's are taken; "mmmmm" prints the long month name and then reads the
            // last m as a month number.
            const int take = qMin(n, 4);
            // In "hh:mm" the ':' branch continues without clearing the flag, so mm prints minutes.
            if (lastWasHour && take <= 2) {
                out += take == 1 ? QString::number(time.minute()) : two(time.minute());
            } else {
                switch (take) {
                case 1: out += QString::number(date.month()); break;
                case 2: out += two(date.month()); break;
                case 3: out += locale.monthName(date.month(), QLocale::ShortFormat); break;
                default: out += locale.monthName(date.month(), QLocale::LongFormat); break;
                }
            }
            i += take;
            lastWasHour = false;
            continue;
        } else if (lc == QLatin1Char('y')) {
            // One or two y's give the year modulo 100; three or more give the full year padded to
            // four digits, so year 5 prints "0005".
            out += n <= 2 ? two(date.year() % 100) : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            i += n;
        } else if (lc == QLatin1Char('h')) {
            out += n == 1 ? QString::number(time.hour()) : two(time.hour());
            i += n;
            // The continue skips the reset at the end of the loop, so the flag survives to the
            // next token.
            lastWasHour = true;
            continue;
        } else if (lc == QLatin1Char('n')) {
            out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            i += n;
        } else if (lc == QLatin1Char('s')) {
            out += n == 1 ? QString::number(time.second()) : two(time.second());
            i += n;
        } else if (lc == QLatin1Char('z')) {
            // z and zz print milliseconds unpadded; zzz and longer pad to three digits, so 5
            // prints "005".
            out += n >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
            i += n;
        } else if (lc == QLatin1Char('t')) {
            out += locale.toString(time, n >= 2 ? longTimeFormat(locale) : shortTimeFormat(locale));
            i += n;
        } else if (lc == QLatin1Char('c') && n == 1) {
            out += locale.toString(date, shortDateFormat(locale));
            // At exactly midnight only the date is printed.
            if (time.msecsSinceStartOfDay() != 0)
                out += QLatin1Char(' ') + locale.toString(time, longTimeFormat(locale));
            i += 1;
        } else if (c == QLatin1Char('/')) {
            out += dateSeparator(locale);
            i += 1;
            continue;
        } else if (c == QLatin1Char(':')) {
            out += QLatin1Char(':');
            i += 1;
            continue;
        } else {
            out += c;
            i += 1;
            continue; // a literal keeps "h m" minute detection alive, as the classic formatter does
        }
        // Reached only by the d, y, n, s, z, t and c tokens; after "h dd mm" the mm is a month.
        lastWasHour = false;
    }
    return out;
}

} // namespace DateTimeUtils
