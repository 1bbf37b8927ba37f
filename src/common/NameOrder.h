#pragma once

#include <QString>

// The order of names in every list the user sees (engines, profiles, META
// tags, countries, schedules): German dictionary order, the same under every
// locale. Letter case does not count; "Ä" files as "A" and "ß" as "ss", and
// where that is all that differs the plain letter comes first. Spaces and
// punctuation come before digits, digits before letters.
// Qt's collator gives much the same through ICU, but loading ICU's collation
// costs every program start 2.6 MB.
namespace NameOrder {

// A name prepared for many comparisons (sorting a long list).
class Key
{
public:
    explicit Key(const QString &name);
    // < 0, 0 or > 0; 0 when the names differ in letter case (or ß/ss) only.
    int compare(const Key &other) const;

private:
    QString m_base;    // folded, without accents
    QString m_accents; // folded, accents kept
};

int compare(const QString &a, const QString &b);
inline bool lessThan(const QString &a, const QString &b)
{
    return compare(a, b) < 0;
}

} // namespace NameOrder
