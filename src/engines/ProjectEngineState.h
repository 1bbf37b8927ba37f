#pragma once

#include "engines/EngineEntry.h"
#include "projects/ProjectSettings.h"

class TEnginesClass;

// The per-project state of every engine (selected, category, last submission)
// lives in the engine entries while a project is open; it moves between them
// and the project record here.
namespace ProjectEngineState {

// Before a save: the engine lists' state goes into the record, with the date
// of the open database (its DatabaseDate, day, month and year).
void prepareSave(TProjectSettings &record, const TEngineList *autoList, const TEngineList *manualList,
                 const QString &databaseDate);
void prepareSave(TProjectSettings &record, const TEnginesClass &engines);
// After a load: the record's state goes into the engine entries (lists reset
// before), and engines the project has not seen yet are marked new.
void applyToEngines(const TProjectSettings &record, TEngineList *autoList, TEngineList *manualList,
                    const QString &databaseDate);
void applyToEngines(const TProjectSettings &record, TEnginesClass &engines);

} // namespace ProjectEngineState
