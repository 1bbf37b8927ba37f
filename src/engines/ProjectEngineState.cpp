/*
 * Copies per-engine state between the project record and the engine lists in both directions,
 * matching engines by case-folded name. prepareSave rebuilds the record's arrays from the lists
 * and then appends the stored entries that the lists lack. applyToEngines writes the record's
 * values onto the matching entries. When the record was saved with a different database date, it
 * also flags list entries that the record never named as new. Both directions look names up
 * through nameIndex, and applyToEngines first tries the record's own position through findEngine.
 */
#include "engines/ProjectEngineState.h"

#include "engines/Engines.h"
#include "projects/ProjectClass.h"

#include <QHash>
#include <QSet>

namespace {

// Case folding gives names that differ only in letter case a single key.
QString foldedName(const QString &name)
{
    return name.toCaseFolded();
}

// The engine of list named name: the one at position hint when it matches
// (lists saved from the same database line up), otherwise the first of that name.
TEngineEntry *findEngine(TEngineList &list, const QHash<QString, int> &index, qsizetype hint, const QString &name)
{
    // The record's position is tried first, so a hash lookup is needed only when the names there
    // differ.
    if (hint < qsizetype(list.size()) && list[size_t(hint)]->Name.compare(name, Qt::CaseInsensitive) == 0)
        return list[size_t(hint)].get();
    const auto it = index.constFind(foldedName(name));
    return it == index.constEnd() ? nullptr : list[size_t(*it)].get();
}

QHash<QString, int> nameIndex(const TEngineList &list)
{
    QHash<QString, int> index;
    index.reserve(qsizetype(list.size()));
    // Walking backwards lets earlier entries overwrite later ones, so with duplicate names the
    // first position wins: for "A", "B", "a" the key "a" maps to 0.
    for (int i = int(list.size()) - 1; i >= 0; --i)
        index.insert(foldedName(list[size_t(i)]->Name), i);
    return index;
}

} // namespace

namespace ProjectEngineState {

void prepareSave(TProjectSettings &record, const TEngineList *autoList, const TEngineList *manualList,
                           const QString &databaseDate)
{
    // Engines the open database lacks keep their stored state after the
    // others: a project opened with a smaller or older database must not
    // lose the selections and dates it has for them.
    if (autoList) {
        const QHash<QString, int> index = nameIndex(*autoList);
        TSelectedSearchEnginesArray kept;
        kept.reserve(qsizetype(autoList->size()));
        // The list's entries come first, in list order, followed by the stored leftovers in their
        // stored order.
        for (const auto &engine : *autoList) {
            TSelectedSearchEngine e;
            e.Name = engine->Name;
            e.Selected = engine->Selected;
            e.CategoryIndex = engine->CategoryIndex;
            e.LastSubmission = engine->LastSubmission;
            kept.append(e);
        }
        for (const TSelectedSearchEngine &e : std::as_const(record.SelectedEngines)) {
            // Matching uses folded names, so a record entry "Foo" is dropped when the list holds
            // "FOO".
            if (!index.contains(foldedName(e.Name)))
                kept.append(e);
        }
        record.SelectedEngines = kept;
    }
    // A null list leaves its part of the record unchanged.
    if (manualList) {
        const QHash<QString, int> index = nameIndex(*manualList);
        TManualSearchEngineInfos kept;
        kept.reserve(qsizetype(manualList->size()));
        for (const auto &engine : *manualList) {
            TManualSearchEngineInfo e;
            e.Name = engine->Name;
            e.LastSubmission = engine->LastSubmission;
            kept.append(e);
        }
        for (const TManualSearchEngineInfo &e : std::as_const(record.ManualEngines)) {
            if (!index.contains(foldedName(e.Name)))
                kept.append(e);
        }
        record.ManualEngines = kept;
    }
    // The date is written even when both lists are null.
    setFieldText(record.EngineDatabaseDate, TProject::databaseDateDigits(databaseDate));
}

void prepareSave(TProjectSettings &record, const TEnginesClass &engines)
{
    prepareSave(record, engines.AutoEngineList.get(), engines.ManualEngineList.get(), engines.DatabaseDate);
}

void applyToEngines(const TProjectSettings &record, TEngineList *autoList, TEngineList *manualList,
                              const QString &databaseDate)
{
    // Any difference in the digits counts, whether the open database is older or newer.
    const bool newDatabase = fieldText(record.EngineDatabaseDate) != TProject::databaseDateDigits(databaseDate);
    if (autoList) {
        const QHash<QString, int> index = nameIndex(*autoList);
        QSet<QString> known;
        for (qsizetype i = 0; i < record.SelectedEngines.size(); ++i) {
            const TSelectedSearchEngine &s = record.SelectedEngines.at(i);
            // Every name in the record counts as known, whether or not this database has the
            // engine. Example: the record holds A and B, the list holds A, B and C, and the dates
            // differ, so only C is flagged.
            known.insert(foldedName(s.Name));
            TEngineEntry *engine = findEngine(*autoList, index, i, s.Name);
            if (!engine)
                continue;
            // The selection and the date are taken even when the stored category is rejected.
            engine->Selected = s.Selected;
            engine->LastSubmission = s.LastSubmission;
            if (engine->hasCategories() && s.CategoryIndex >= 0 && s.CategoryIndex < engine->Categories.size())
                engine->CategoryIndex = s.CategoryIndex;
        }
        if (newDatabase) {
            for (auto &engine : *autoList) {
                if (!known.contains(foldedName(engine->Name)))
                    engine->IsNew = true;
            }
        }
    }
    if (manualList) {
        const QHash<QString, int> index = nameIndex(*manualList);
        QSet<QString> known;
        for (qsizetype i = 0; i < record.ManualEngines.size(); ++i) {
            const TManualSearchEngineInfo &m = record.ManualEngines.at(i);
            known.insert(foldedName(m.Name));
            if (TEngineEntry *engine = findEngine(*manualList, index, i, m.Name))
                engine->LastSubmission = m.LastSubmission;
        }
        // A record with no manual entries flags none of them. Without this check, every manual
        // engine would be flagged after a database change. This code only ever sets IsNew and
        // never clears it.
        if (newDatabase && !record.ManualEngines.isEmpty()) {
            for (auto &engine : *manualList) {
                if (!known.contains(foldedName(engine->Name)))
                    engine->IsNew = true;
            }
        }
    }
}

void applyToEngines(const TProjectSettings &record, TEnginesClass &engines)
{
    applyToEngines(record, engines.AutoEngineList.get(), engines.ManualEngineList.get(), engines.DatabaseDate);
}

} // namespace ProjectEngineState
