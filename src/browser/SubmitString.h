#pragma once

#include "browser/PageForms.h"

#include <QString>

// The submit string: the forms of a page written in the shape of request
// addresses (diagnostic mode), for writing engine database templates.
struct TSubmitStringOutcome
{
    QString text;    // empty: none could be made
    QString caption; // InfoPanel's new caption
    QString message; // an error box to show
};

namespace SubmitString {

QString placeholder(); // "[PLATZHALTER]"
// "Es konnte kein Submit-String erstellt werden!"
QString noStringText();
// The text of one document's forms.
QString documentText(const TPageDocument &doc);
// Every reachable frame's text, then the top document's.
TSubmitStringOutcome pageText(const TPageForms &page);

} // namespace SubmitString
