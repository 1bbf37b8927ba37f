/*
 * Gives the list and tree texts of the special engine kinds from a table indexed by SpecialType,
 * and the kind text each engine shows.
 */
#include "engines/EngineEntry.h"

namespace {

struct Kind
{
    const char *list;
    const char *tree;
};

// Index = SpecialType.
const Kind kKinds[SpecialKinds::kCount] = {
    {"keine", "Allgemein"},
    {"für private Homepages", "private Homepages"},
    {"für Firmen", "Firmen"},
    {"für Software", "Software"},
    {"für Regionales", "Regionales"},
    {"für Kinder", "Kinder"},
    {"für Frauen", "Frauen"},
    {"für Kirche", "Kirche"},
    {"für Schule", "Schule"},
    {"für Sport", "Sport"},
    {"für Kultur", "Kultur"},
    {"für Erotik und Sex", "Erotik und Sex"},
    {"für Musik", "Musik"},
    {"für Reise", "Reise"},
    {"für Wissen", "Wissen"},
    {"für Shops", "Shops"},
    {"für kostenlos Angebote", "Kostenlos"},
    {"für Natur", "Natur"},
    {"für Sonstiges", "Sonstiges"},
    {"Spider-SM", "Spider"},
};

} // namespace

namespace SpecialKinds {

QString listText(int index)
{
    // Example: index 20 and index -1 both list as the table's first text, while treeText gives
    // them an empty string.
    if (index < 0 || index >= kCount)
        return QString::fromUtf8(kKinds[0].list); // what the lists show for a kind they do not know
    return QString::fromUtf8(kKinds[index].list);
}

QString engineText(const TEngineEntry &entry)
{
    // A request template that carries the IndexNow key placeholder overrides the stored
    // SpecialType.
    if (entry.RequestTemplate.contains(QLatin1String("<INDEXNOWKEY>")))
        return QStringLiteral("IndexNow");
    return listText(entry.SpecialType);
}

QString treeText(int index)
{
    if (index < 0 || index >= kCount)
        return QString();
    return QString::fromUtf8(kKinds[index].tree);
}

} // namespace SpecialKinds
