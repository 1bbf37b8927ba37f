#pragma once

#include "browser/FormFill.h"
#include "browser/PageForms.h"

#include <QString>
#include <QStringList>

// What the insert buttons, their menus and search and replace do to the
// focused field of a page.
namespace FieldEdit {

enum class TInsertResult
{
    Refused,   // no field that takes a value: the window says so
    Unchanged, // a field, but nothing to change (an empty text, no such option)
    Changed,
};

struct TInsert
{
    TInsertResult result = TInsertResult::Refused;
    TFieldChange change;
};

// "Wählen Sie ein Feld, in das dieser Wert eingetragen werden soll!"
QString noFieldText();
// Puts text into the focused field; shiftDown appends to a text.
TInsert insertText(const TFocusedField &focus, const QString &text, bool shiftDown);
// The "Kennwort" button: only into a password field of a page of the
// engine's site whose form also sends there.
TInsert insertPassword(const TFocusedField &focus, const QString &password, const QString &engineUrl, bool shiftDown);

enum class TReplaceCheck
{
    NoField,     // nothing has the focus
    NotEditable, // not a text field or text area
    Ok,
};
QString noReplaceFieldText(); // "Wählen Sie ein Feld, in dem Sie einen Wert Suchen & Ersetzen lassen möchten!"
QString notReplaceableText(); // "In diesem Feld können Sie nichts Suchen & Ersetzen lassen!"
TReplaceCheck canSearchAndReplace(const TFocusedField &focus);
// Every occurrence of search, left to right, continuing after each
// replacement; case-sensitive; an empty search changes nothing.
QString replaceAll(const QString &value, const QString &search, const QString &replacement);

// The items of the keyword menu: the keywords split at ",", trimmed, empty
// pieces and repeats (letter case ignored) left out.
QStringList keywordMenuItems(const QString &keywords);
// The URL the URL button inserts: the one chosen in its menu; the first
// when none was chosen or the choice lies beyond the list; empty for none.
QString urlForButton(const QStringList &urls, int chosen);

} // namespace FieldEdit
