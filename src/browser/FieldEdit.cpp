/*
 * Turns a button press on the focused page field into at most one TFieldChange for the page
 * script, or into a refusal that the window reports with the texts defined here. insertText
 * decides by tag and type: text and password inputs and text areas take a value, checkboxes and
 * radios flip, and lists pick an option by its text. insertPassword first checks that both the top
 * page and the form's target lie on the engine's site, then hands over to insertText. The search
 * and replace check, replaceAll and the keyword and URL menu helpers work on plain strings and
 * keep no state.
 */
#include "browser/FieldEdit.h"

#include "browser/BrowserSite.h"

namespace FieldEdit {

QString noFieldText() { return QStringLiteral("Wählen Sie ein Feld, in das dieser Wert eingetragen werden soll!"); }

QString noReplaceFieldText()
{
    return QStringLiteral("Wählen Sie ein Feld, in dem Sie einen Wert Suchen & Ersetzen lassen möchten!");
}

QString notReplaceableText() { return QStringLiteral("In diesem Feld können Sie nichts Suchen & Ersetzen lassen!"); }

namespace {

// Builds the Changed result for field f; option stays -1 except for SelectOption, where it is the
// index into f.options.
TInsert changed(const TPageField &f, TFieldChange::Kind kind, const QString &value = QString(), int option = -1)
{
    return TInsert{ TInsertResult::Changed, TFieldChange{ f.id, kind, value, option } };
}

TInsert unchanged() { return TInsert{ TInsertResult::Unchanged, {} }; }

} // namespace

TInsert insertText(const TFocusedField &focus, const QString &text, bool shiftDown)
{
    // A default TInsert is Refused, so the window shows noFieldText; elements of none of the kinds
    // handled below end the same way.
    if (!focus.found)
        return {};
    const TPageField &f = focus.field;
    // Appending needs both Shift and a non-empty current value; with Shift on an empty field the
    // text replaces it, cut to maxLength. E.g. value "a", text "b" with Shift gives "a b".
    const bool appends = shiftDown && !f.value.isEmpty();
    if (f.isTextInput() || f.isPasswordInput()) {
        if (text.isEmpty())
            return unchanged();
        if (appends)
            return changed(f, TFieldChange::SetValue, FormFill::cutToLength(f.value + QLatin1Char(' ') + text, f.maxLength));
        // Replacing takes the whole text, as a paste would.
        return changed(f, TFieldChange::SetValue, shiftDown ? FormFill::cutToLength(text, f.maxLength) : text);
    }
    // Checkboxes and radios ignore the text and just flip, even when the text is empty.
    if (f.tag == QLatin1String("INPUT") && (f.type == QLatin1String("checkbox") || f.type == QLatin1String("radio")))
        return changed(f, TFieldChange::Toggle);
    if (f.tag == QLatin1String("TEXTAREA")) {
        if (text.isEmpty())
            return unchanged();
        // A text area's value is cut to maxLength whether it is appended or replaced, unlike a
        // text input replaced without Shift.
        const QString value = appends ? f.value + QLatin1Char(' ') + text : text;
        return changed(f, TFieldChange::SetValue, FormFill::cutToLength(value, f.maxLength));
    }
    if (f.tag == QLatin1String("SELECT")) {
        if (text.isEmpty())
            return unchanged();
        // Matches the visible option text, ignoring case, and the first match wins; no match
        // leaves the list as it is rather than refusing.
        for (int i = 0; i < f.options.size(); ++i) {
            if (f.options.at(i).text.compare(text, Qt::CaseInsensitive) == 0)
                return changed(f, TFieldChange::SelectOption, QString(), i);
        }
        return unchanged();
    }
    return {};
}

TInsert insertPassword(const TFocusedField &focus, const QString &password, const QString &engineUrl, bool shiftDown)
{
    // Refused unless the element is a password INPUT inside a form, the top page is on the
    // engine's site, and so is the form's action resolved against the field's document base;
    // formTarget gets no document address here, so an empty action resolves to baseUrl.
    if (!focus.found || !focus.field.isPasswordInput() || !focus.inForm
        || !BrowserSite::isEngineSite(engineUrl, focus.pageUrl)
        || !BrowserSite::isEngineSite(
            engineUrl, BrowserSite::formTarget(focus.baseUrl, focus.formAction).toString()))
        return {};
    return insertText(focus, password, shiftDown);
}

TReplaceCheck canSearchAndReplace(const TFocusedField &focus)
{
    if (!focus.found)
        return TReplaceCheck::NoField;
    // Only text-type inputs and text areas qualify; password inputs, lists, checkboxes and radios
    // give NotEditable.
    if (focus.field.isTextInput() || focus.field.tag == QLatin1String("TEXTAREA"))
        return TReplaceCheck::Ok;
    return TReplaceCheck::NotEditable;
}

QString replaceAll(const QString &value, const QString &search, const QString &replacement)
{
    if (search.isEmpty())
        return value;
    QString result;
    int from = 0;
    // Searching resumes after each match, so text produced by a replacement is never rescanned.
    // E.g. value "aaa", search "aa", replacement "b": the match at 0 sets from to 2, no further
    // match is found, and the result is "ba".
    for (int at = value.indexOf(search, from); at >= 0; at = value.indexOf(search, from)) {
        result += value.mid(from, at - from) + replacement;
        from = at + int(search.size());
    }
    return result + value.mid(from);
}

QStringList keywordMenuItems(const QString &keywords)
{
    QStringList items;
    for (const QString &piece : keywords.split(QLatin1Char(','))) {
        const QString keyword = piece.trimmed();
        if (!keyword.isEmpty() && !items.contains(keyword, Qt::CaseInsensitive))
            items << keyword;
    }
    return items;
}

QString urlForButton(const QStringList &urls, int chosen)
{
    if (urls.isEmpty())
        return QString();
    // A negative or out-of-range choice, such as -1 for none, falls back to the first URL, which
    // may itself be empty.
    return chosen >= 0 && chosen < urls.size() ? urls.at(chosen) : urls.first();
}

} // namespace FieldEdit
