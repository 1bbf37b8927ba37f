/*
 * Writes each form of a page as a request address with its named fields as a query, followed by
 * the option lists of its selects, so a template author can see what the page would send.
 * documentText handles one document; pageText runs it over formDocuments and derives the caption
 * and error box from frame errors, denied frames and whether any text came out. Empty values and
 * password inputs appear as the placeholder.
 */
#include "browser/SubmitString.h"

#include "browser/BrowserSite.h"
#include "browser/FormFill.h"

namespace SubmitString {

QString placeholder() { return QStringLiteral("[PLATZHALTER]"); }
QString noStringText() { return QStringLiteral("Es konnte kein Submit-String erstellt werden!"); }

namespace {

const QString crlf = QStringLiteral("\r\n");

// first is shared across a form's three field lists, so only the first named field gets '?'. E.g.
// input q=x then select lang=de gives ?q=x&lang=de. Names and values are written unencoded.
void appendQuery(QString &text, bool &first, const QList<TPageField> &fields)
{
    for (const TPageField &f : fields) {
        if (f.name.isEmpty())
            continue;
        text += first ? QLatin1Char('?') : QLatin1Char('&');
        first = false;
        // A password never leaves the page, not even into a diagnostic text.
        const bool hidden = f.isPasswordInput() || f.value.isEmpty();
        text += f.name + QLatin1Char('=') + (hidden ? placeholder() : f.value);
    }
}

} // namespace

QString documentText(const TPageDocument &doc)
{
    QString text;
    for (const TPageForm &form : doc.forms) {
        text += crlf + QStringLiteral("Neues Formular") + crlf + crlf;
        // POST forms get a [POST] marker before the address; any other method, including an empty
        // one, gets none.
        if (form.method.toUpper() == QLatin1String("POST"))
            text += QStringLiteral("[POST]");
        text += BrowserSite::formTarget(doc.baseUrl, form.action, doc.url).toString();
        bool first = true;
        appendQuery(text, first, form.inputs);
        appendQuery(text, first, form.textareas);
        appendQuery(text, first, form.selects);
        text += crlf;
        QString options;
        for (const TPageField &select : form.selects) {
            if (select.name.isEmpty())
                continue;
            // Each named select adds a line break, then one line per option with its value in
            // brackets when it has one.
            options += crlf;
            for (const TPageOption &opt : select.options) {
                options += crlf + opt.text;
                if (!opt.value.isEmpty())
                    options += QLatin1Char('[') + opt.value + QLatin1Char(']');
            }
        }
        // The block is written only when it is longer than a single line break, so one named
        // select without options adds nothing.
        if (options.size() > crlf.size())
            text += options + crlf;
    }
    return text;
}

TSubmitStringOutcome pageText(const TPageForms &page)
{
    TSubmitStringOutcome outcome;
    bool denied = false;
    for (const TPageDocument &frame : page.frames) {
        if (frame.denied)
            denied = true;
        else if (!frame.error.isEmpty())
            outcome.caption
                = QStringLiteral("Fehler bei Zugriff auf Framebereich %1, %2.").arg(frame.frame).arg(frame.error);
    }
    // Each document with forms sets the success caption, overwriting any frame error caption set
    // above.
    for (const TPageDocument *doc : page.formDocuments()) {
        outcome.text += documentText(*doc);
        outcome.caption = QStringLiteral("Submit-String wurde erstellt.");
    }
    if (denied) {
        outcome.message = FormFill::framesDeniedText();
        outcome.caption
            = QStringLiteral("Bestimmung des Submit-String nicht möglich, %1.").arg(FormFill::deniedError());
    } else if (outcome.caption.isEmpty()) {
        outcome.caption = FormFill::noFormText();
    }
    // The no-string box appears only when no text came out and the denied-frame box is not already
    // set.
    if (outcome.text.isEmpty() && outcome.message.isEmpty())
        outcome.message = noStringText();
    return outcome;
}

} // namespace SubmitString
