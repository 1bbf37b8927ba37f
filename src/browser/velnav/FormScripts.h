#pragma once

#include "browser/FormFill.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

// The page scripts of the form filling, run in the application's own script
// world. Data goes in as JSON literals and comes back as JSON text.
namespace FormScripts {

// The forms of the page and of its direct frames (TPageForms as JSON);
// without optionValues the lists' options carry their texts only.
QString collect(bool optionValues = true);
// The element that has the focus, followed into frames (TFocusedField as JSON).
QString focused();
// Makes the changes to the elements the last collect call found, or with
// focused to the one the last focused call found.
QString apply(const QList<TFieldChange> &changes, bool focused = false);
// Gives the focus to the first form field named name.
QString focusField(const QString &name);
// What a script answered.
QJsonValue result(const QVariant &value);

} // namespace FormScripts
