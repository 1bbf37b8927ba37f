/*
 * Holds the list logic of the engine selection: the filter tree and its test, flag image numbers,
 * the text of each column, and the selection commands. Selection functions take the shown lines
 * with their current checks and return a new check per line, in the same order, without touching
 * the entries; only chooseCategories writes to entries. imageIndexFor and countryLines share one
 * numbering, so byCountries turns an engine's flag image into a country line by subtracting one.
 */
#include "engines/EngineSelection.h"

#include "projects/CountryLanguage.h"
#include "engines/Engines.h"

namespace EngineSelection {

namespace {

bool nameIn(const QString &name, const QStringList &names)
{
    return names.contains(name, Qt::CaseInsensitive);
}

QList<bool> checks(const Lines &lines)
{
    QList<bool> out;
    out.reserve(lines.size());
    for (const Line &l : lines)
        out.append(l.checked);
    return out;
}

} // namespace

const QList<TreeNode> &treeNodes()
{
    // Node order is all engines, then one node per special kind with the kind as its filter, then
    // Top 10 and Top 30; the middle value runs from 0 to 22 in that order.
    static const QList<TreeNode> nodes = [] {
        QList<TreeNode> n;
        n.append({ QStringLiteral("Alle Suchmaschinen"), 0, kFilterAll });
        for (int kind = 0; kind < SpecialKinds::kCount; ++kind)
            n.append({ SpecialKinds::treeText(kind), kind + 1, kind });
        n.append({ QStringLiteral("Top 10"), 21, kFilterTop10 });
        n.append({ QStringLiteral("Top 30"), 22, kFilterTop30 });
        return n;
    }();
    return nodes;
}

bool passesFilter(const TEngineEntry &entry, int filter)
{
    if (filter == kFilterAll)
        return true;
    // Filters below kFilterAll pick ranked engines whose TopRank lies between the filter and -1.
    // If the filter were -10, ranks -1 to -10 would pass, and unranked engines (0 or more) never
    // do.
    if (filter < kFilterAll)
        return entry.TopRank < 0 && entry.TopRank >= filter;
    // Any other value is compared with SpecialType.
    return entry.SpecialType == filter;
}

QList<TEngineEntry *> filtered(const TEngineList *list, int filter)
{
    QList<TEngineEntry *> out;
    if (!list)
        return out;
    for (const auto &e : *list) {
        if (passesFilter(*e, filter))
            out.append(e.get());
    }
    return out;
}

int flagImageCount()
{
    // Image 0, one per country, one for international engines.
    return int(CountryLanguage::countries().size()) + 2;
}

int imageIndexFor(const TEngineEntry &entry, int imageCount)
{
    if (imageCount <= 0)
        return -1;
    const int last = imageCount - 1;
    // International engines take the last image; the others take their country index plus one,
    // held to the last. Example with 18 countries: there are 20 images, country 0 gets 1, country
    // 17 gets 18, and international engines and any other index of 18 or more get 19.
    if (entry.CountryIndex == CountryLanguage::kInternational)
        return last;
    const int image = entry.CountryIndex + 1;
    return image > last ? last : image;
}

int imageIndexFor(const TEngineEntry &entry) { return imageIndexFor(entry, flagImageCount()); }

QString chooseCategoryText() { return QStringLiteral("Kategorie wählen"); }

QString newMark() { return QStringLiteral("NEU "); }

QString neverSubmittedText() { return QStringLiteral("Keine Eintragung erfolgt"); }

QString commentText(const TEngineEntry &entry)
{
    return entry.IsNew ? newMark() + entry.Comment : entry.Comment;
}

QString categoryText(const TEngineEntry &entry)
{
    // Engines without categories show an empty column. A chosen index outside the list, including
    // -1, shows the prompt to choose one.
    if (!entry.hasCategories())
        return QString();
    if (entry.CategoryIndex >= 0 && entry.CategoryIndex < entry.Categories.size())
        return TEnginesClass::StripValues(entry.Categories.at(entry.CategoryIndex));
    return chooseCategoryText();
}

QString specialText(const TEngineEntry &entry) { return SpecialKinds::engineText(entry); }

QString lastSubmissionText(TDateTime lastSubmission)
{
    // A date of 0 means the engine was never submitted.
    if (lastSubmission == 0)
        return neverSubmittedText();
    return DateTimeUtils::formatDateTime(QStringLiteral("ddddd"), lastSubmission);
}

QString infoText(int lines, int checked)
{
    return QStringLiteral("%1 Suchmaschinen davon %2 ausgewählt").arg(lines).arg(checked);
}

QString manualInfoText(int lines) { return QStringLiteral("%1 Suchmaschinen").arg(lines); }

bool showsRawCategories(const TEngineEntry &entry, const QStringList &noValuesNames)
{
    return nameIn(entry.Name, noValuesNames);
}

QStringList categoryChoices(const TEngineEntry &entry, const QStringList &noValuesNames)
{
    // Engines named in noValuesNames, matched without case, show their categories unstripped, and
    // the others through StripValues. The order is the same either way, so an index into the
    // choices is also an index into Categories.
    if (showsRawCategories(entry, noValuesNames))
        return entry.Categories;
    QStringList out;
    out.reserve(entry.Categories.size());
    for (const QString &c : entry.Categories)
        out.append(TEnginesClass::StripValues(c));
    return out;
}

bool selectableWithoutAsking(const TEngineEntry &entry)
{
    // Kinds 0 and 19, listed as keine and Spider-SM, are the only ones that SelectAll,
    // InvertSelectable, the two category commands and byCountries will check.
    return entry.SpecialType == 0 || entry.SpecialType == 19;
}

QList<bool> apply(const Lines &lines, Command command)
{
    QList<bool> out;
    out.reserve(lines.size());
    for (const Line &l : lines) {
        const bool selectable = selectableWithoutAsking(*l.entry);
        bool on = false;
        switch (command) {
        case Command::SelectAll:
            on = selectable;
            break;
        case Command::DeselectAll:
            on = false;
            break;
        case Command::Invert:
            // Invert flips every line, special kinds included; InvertSelectable checks only lines
            // that were unchecked and selectable.
            on = !l.checked;
            break;
        case Command::InvertSelectable:
            on = !l.checked && selectable;
            break;
        case Command::WithoutCategories:
            // The category column's text decides, not the entry. An engine with categories but
            // none chosen shows the prompt, so it counts as having categories.
            on = selectable && l.categoryColumn.isEmpty();
            break;
        case Command::WithCategories:
            on = selectable && !l.categoryColumn.isEmpty();
            break;
        }
        out.append(on);
    }
    return out;
}

QList<bool> byCountries(const Lines &lines, const QSet<int> &checkedCountryLines)
{
    QList<bool> out;
    out.reserve(lines.size());
    for (const Line &l : lines) {
        // The country line is the flag image minus one, matching countryLines(): country i is line
        // i, and international engines take the line after the last country.
        const int countryLine = imageIndexFor(*l.entry) - 1;
        out.append(selectableWithoutAsking(*l.entry) && checkedCountryLines.contains(countryLine));
    }
    return out;
}

QList<bool> byDate(const Lines &lines, TDateTime date)
{
    QList<bool> out;
    out.reserve(lines.size());
    // Engines never submitted (date 0) are not picked, and the date must be strictly earlier.
    for (const Line &l : lines)
        out.append(l.entry->LastSubmission != 0 && l.entry->LastSubmission < date);
    return out;
}

QStringList countryLines()
{
    QStringList out = CountryLanguage::countries();
    out.append(CountryLanguage::countryName(CountryLanguage::kInternational));
    return out;
}

const QStringList &topicWords()
{
    static const QStringList words = {
        QStringLiteral("Arbeit"),
        QStringLiteral("Auto"),
        QStringLiteral("Bank"),
        QStringLiteral("Beratung"),
        QStringLiteral("Börse"),
        QStringLiteral("Chat"),
        QStringLiteral("Computer"),
        QStringLiteral("Einkauf"),
        QStringLiteral("Erotik"),
        QStringLiteral("Film"),
        QStringLiteral("Finanzen"),
        QStringLiteral("Forschung"),
        QStringLiteral("Freeware"),
        QStringLiteral("Handel"),
        QStringLiteral("Hardware"),
        QStringLiteral("Hobbys"),
        QStringLiteral("Homepage"),
        QStringLiteral("Immobilien"),
        QStringLiteral("Industrie"),
        QStringLiteral("Internet"),
        QStringLiteral("Job"),
        QStringLiteral("Kino"),
        QStringLiteral("Marketing"),
        QStringLiteral("Medien"),
        QStringLiteral("Mode"),
        QStringLiteral("Presse"),
        QStringLiteral("Reisen"),
        QStringLiteral("Service"),
        QStringLiteral("Sex"),
        QStringLiteral("Shareware"),
        QStringLiteral("Software"),
        QStringLiteral("Spiele"),
        QStringLiteral("Sport"),
        QStringLiteral("Stellenmarkt"),
        QStringLiteral("Suchmaschine"),
        QStringLiteral("Technik"),
        QStringLiteral("Touristik"),
        QStringLiteral("Verkehr"),
        QStringLiteral("Vertrieb"),
        QStringLiteral("Wirtschaft"),
        QStringLiteral("Wissenschaft"),
    };
    return words;
}

int countryIndexIgnoringCase(const QString &country)
{
    const QStringList &table = CountryLanguage::countries();
    for (int i = 0; i < table.size(); ++i) {
        if (table.at(i).compare(country, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ExtendedResult extended(const Lines &lines, const Extended &choice, const QString &projectCountry,
    const QStringList &noValuesNames)
{
    ExtendedResult r;
    // Starts from the current checks. Step 1 sets every line, unless the project's country is
    // unknown; then the checks stay as they are and countryUnknown is set. Steps 2 and 3 only
    // clear checks.
    r.checked = checks(lines);

    // 1. Which countries.
    if (choice.scope == Extended::AllEngines) {
        for (bool &c : r.checked)
            c = true;
    } else {
        const int country = countryIndexIgnoringCase(projectCountry);
        if (country < 0) {
            r.countryUnknown = true;
        } else {
            for (int i = 0; i < lines.size(); ++i) {
                const bool mine = lines.at(i).entry->CountryIndex == country;
                // MyCountry keeps the engines of the project's country. Any other scope besides
                // AllEngines keeps all the rest, international engines included.
                r.checked[i] = choice.scope == Extended::MyCountry ? mine : !mine;
            }
        }
    }

    // 2. Only the chosen special kinds; kind 0 is never one of them.
    if (choice.onlySpecial) {
        for (int i = 0; i < lines.size(); ++i) {
            const int kind = lines.at(i).entry->SpecialType;
            if (r.checked.at(i) && (kind == 0 || !choice.kinds.contains(kind)))
                r.checked[i] = false;
        }
    }

    // 3. With or without categories, and the topic.
    if (choice.categories == 0 || choice.categories == 1) {
        // A categories value of 0 keeps engines without categories and 1 keeps those with them;
        // any other value skips this step.
        const bool with = choice.categories == 1;
        for (int i = 0; i < lines.size(); ++i) {
            if (!r.checked.at(i))
                continue;
            const TEngineEntry &e = *lines.at(i).entry;
            if (e.hasCategories() != with) {
                r.checked[i] = false;
            } else if (with && !choice.topic.isEmpty()) {
                // Joining with line breaks stops a topic from matching across two neighbouring
                // choices; the search is case-sensitive.
                const QString all = categoryChoices(e, noValuesNames).join(QLatin1Char('\n'));
                if (!all.contains(choice.topic, Qt::CaseSensitive))
                    r.checked[i] = false;
            }
        }
    }
    return r;
}

int matchCategory(const QStringList &choices, const QString &term)
{
    // An exact match that ignores case wins over an earlier substring match. Example: for the
    // choices Autohandel and auto, the term Auto picks index 1.
    for (int i = 0; i < choices.size(); ++i) {
        if (choices.at(i).compare(term, Qt::CaseInsensitive) == 0)
            return i;
    }
    // Otherwise the first choice that contains the term, with case, is taken; -1 when none does.
    for (int i = 0; i < choices.size(); ++i) {
        if (choices.at(i).contains(term, Qt::CaseSensitive))
            return i;
    }
    return -1;
}

int chooseCategories(
    const QList<TEngineEntry *> &engines, const QString &term, const QStringList &noValuesNames)
{
    const QString t = term.trimmed();
    // A blank term assigns nothing.
    if (t.isEmpty())
        return 0;
    int assigned = 0;
    for (TEngineEntry *e : engines) {
        // Only engines that have categories but no chosen one (-1) are touched, so earlier choices
        // are kept; the result counts the engines assigned.
        if (!e->hasCategories() || e->CategoryIndex != -1)
            continue;
        const int index = matchCategory(categoryChoices(*e, noValuesNames), t);
        if (index >= 0) {
            e->CategoryIndex = index;
            ++assigned;
        }
    }
    return assigned;
}

} // namespace EngineSelection
