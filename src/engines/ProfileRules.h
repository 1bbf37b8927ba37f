#pragma once

#include "engines/EngineEntry.h"
#include "projects/ProjectSettings.h"

#include <QString>
#include <QStringList>

class TEnginesClass;
class TSubmitResultView;

// The engine selection profiles of a project, without the dialog: making a
// profile from the current selection, from the engines never submitted and
// from the failures of the last run, and applying one to the engine list.
namespace ProfileRules {

// A name as stored: at most 299 characters.
QString storedName(const QString &name);
// A profile of that name exists already, letter case ignored.
bool nameExists(const TSEProfileArray &profiles, const QString &name);
QString duplicateNameText(); // "Ein Suchmaschinenprofil mit diesem Namen existiert bereits!"
QString assignQuestion();
QString deleteQuestion(const QString &profileName);

// One entry per engine of the automatic list, in list order: name, tick, category.
TSEInfoArray selectionEntries(const TEngineList &autoList);
// The engines never submitted (LastSubmission 0), ticked, with their category.
TSEInfoArray neverSubmittedEntries(const TEngineList &autoList);
// The engines of the result list (engine names of its lines, in order) that
// the database knows and that have a report other than 200; each once, ticked.
TSEInfoArray failedEntries(const QStringList &resultEngines, const TEnginesClass &engines);
// The engine names of the result list's lines, in its current order.
QStringList resultEngineNames(const TSubmitResultView &results);

// Applies a profile to the automatic list: all engines are unticked first
// (unless the profile is empty); each entry ticks its engine when the database
// knows it, and sets its category when the index lies inside the engine's list.
void applyProfile(const TSEProfile &profile, TEnginesClass &engines);

} // namespace ProfileRules
