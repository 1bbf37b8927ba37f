#pragma once

#include "browser/BrowserCategories.h"
#include "browser/PageForms.h"

#include <QList>
#include <QString>

// One change the page script makes to an element.
struct TFieldChange
{
    enum Kind
    {
        SetValue,     // value, as if typed
        SelectOption, // option becomes the selected one
        Toggle,       // checked flips
    };
    int id = -1; // the page script's handle of the element
    Kind kind = SetValue;
    QString value;
    int option = -1;
};

// What a fill did and what the window shows about it.
struct TFillOutcome
{
    QList<TFieldChange> changes;
    QString caption; // InfoPanel's new caption; empty: leave it
    QString message; // an error box to show; only for the button
};

// Filling a page's forms with the project's data.
namespace FormFill {

QString checkingText();       // "Prüfe Formular..."
QString filledText();         // "Formular geprüft und ausgefüllt, falls möglich."
QString noFormText();         // "Kein Formular auf der Seite!"
QString noContentText();      // "Kein Seiteninhalt!"
QString notLoadedText();      // the box for "Ausfüllen" before the page is complete
QString notEngineSiteText();  // the page lies elsewhere than the engine's site
QString framesDeniedText();   // the box for frames of another server
QString deniedError();        // "Zugriff wurde verweigert"

// Fills the forms of page (its fields take the new values and are marked
// filled) and says what the page script must change. engineUrl: the page
// the last Navigate opened; only pages of its site are filled. fromButton:
// "Ausfüllen" rather than the automatic fill after a load.
TFillOutcome fillPage(TPageForms &page, const TBrowserCategories &categories, const TBrowserProjectData &data,
    const QString &engineUrl, bool fromButton);

// text cut to maxLength characters when that is at least 1; a character
// made of two UTF-16 units is never split.
QString cutToLength(const QString &text, int maxLength);

} // namespace FormFill
