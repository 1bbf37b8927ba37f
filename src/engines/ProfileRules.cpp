/*
 * Builds engine selection profiles and applies them. The entry builders turn the automatic engine
 * list, or the engine names of a run's results, into TSEInfo arrays of name, tick and category.
 * applyProfile writes such an array back onto the database's automatic list. The remaining
 * functions supply the name-length rule, the duplicate-name check and the German user texts.
 */
#include "engines/ProfileRules.h"

#include "engines/Engines.h"
#include "engines/SubmissionRun.h"

#include <QSet>

#include <algorithm>

namespace ProfileRules {

QString storedName(const QString &name)
{
    // left() counts the UTF-16 code units of the QString.
    return name.left(kMaxProjectNameBytes);
}

bool nameExists(const TSEProfileArray &profiles, const QString &name)
{
    for (const TSEProfile &p : profiles) {
        // Both names are upper-cased for every profile, and the search stops at the first match.
        if (p.Name.toUpper() == name.toUpper())
            return true;
    }
    return false;
}

QString duplicateNameText()
{
    return QStringLiteral("Ein Suchmaschinenprofil mit diesem Namen existiert bereits!");
}

QString assignQuestion()
{
    // "\r" separates the lines of these texts.
    return QStringLiteral("Damit überschreiben Sie die Suchmaschinenauswahl des gewählten Profiles mit der "
                          "derzeitigen Suchmaschinenauswahl.\r\rMöchten Sie wirklich fortsetzen?");
}

QString deleteQuestion(const QString &profileName)
{
    return QStringLiteral("Möchten Sie das Profil \r\"") + profileName + QStringLiteral("\"\rwirklich löschen?");
}

namespace {

TSEInfo infoOf(const TEngineEntry &e, bool selected)
{
    TSEInfo info;
    info.Name = e.Name;
    info.Selected = selected;
    info.CategoryIndex = e.CategoryIndex;
    return info;
}

} // namespace

TSEInfoArray selectionEntries(const TEngineList &autoList)
{
    TSEInfoArray entries;
    for (const auto &e : autoList)
        entries.append(infoOf(*e, e->Selected));
    return entries;
}

TSEInfoArray neverSubmittedEntries(const TEngineList &autoList)
{
    TSEInfoArray entries;
    for (const auto &e : autoList) {
        if (e->LastSubmission == 0)
            entries.append(infoOf(*e, true));
    }
    return entries;
}

TSEInfoArray failedEntries(const QStringList &resultEngines, const TEnginesClass &engines)
{
    TSEInfoArray entries;
    QSet<const TEngineEntry *> taken;
    for (const QString &name : resultEngines) {
        // A name that yields no entry is passed over. The taken set keeps an engine that appears
        // on several result lines from being listed twice.
        const TEngineEntry *e = engines.AutoEntry(engines.IndexOfAuto(name));
        if (!e || taken.contains(e))
            continue;
        // An engine counts as failed when any one of its reports has a code other than 200; an
        // engine with no reports never counts as failed.
        const bool failed = std::any_of(e->Reports.cbegin(), e->Reports.cend(),
                                        [](const TSubmitReport &r) { return r.Code != 200; });
        if (!failed)
            continue;
        taken.insert(e);
        entries.append(infoOf(*e, true));
    }
    return entries;
}

QStringList resultEngineNames(const TSubmitResultView &results)
{
    QStringList names;
    for (int line = 0; line < results.resultLineCount(); ++line)
        names.append(results.resultLineEngine(line));
    return names;
}

void applyProfile(const TSEProfile &profile, TEnginesClass &engines)
{
    // Without an automatic list, nothing changes.
    if (!engines.AutoEngineList)
        return;
    TEngineList &list = *engines.AutoEngineList;
    // An empty profile leaves the current ticks as they are. Otherwise, engines the profile does
    // not name end up unticked.
    if (!profile.Engines.isEmpty()) {
        for (auto &e : list)
            e->Selected = false;
    }
    for (const TSEInfo &info : profile.Engines) {
        const int index = engines.IndexOfAuto(info.Name);
        // A negative index, or one past the list, skips the entry.
        if (index < 0 || index >= int(list.size()))
            continue;
        TEngineEntry &e = *list.at(size_t(index));
        e.Selected = info.Selected;
        // The stored category is applied only when the engine has categories and the index fits
        // its list; otherwise the engine keeps its own category.
        if (e.hasCategories() && info.CategoryIndex >= 0 && info.CategoryIndex < e.Categories.size())
            e.CategoryIndex = info.CategoryIndex;
    }
}

} // namespace ProfileRules
