/*
 * Fills the forms of a page snapshot with the project's category values and records each change as
 * a TFieldChange for the page script, together with the caption and optional error box the window
 * shows. fillPage checks the load state and the page's site, then runs one Filler over every
 * usable frame and then the top document. The Filler writes into the caller's TPageForms and
 * appends to the same TFillOutcome that fillPage returns. Password inputs are filled only when
 * their form's resolved target is on the engine's site, and category texts are cut to each field's
 * maxLength.
 */
#include "browser/FormFill.h"

#include "browser/BrowserSite.h"

namespace FormFill {

QString checkingText() { return QStringLiteral("Prüfe Formular..."); }
QString filledText() { return QStringLiteral("Formular geprüft und ausgefüllt, falls möglich."); }
QString noFormText() { return QStringLiteral("Kein Formular auf der Seite!"); }
QString noContentText() { return QStringLiteral("Kein Seiteninhalt!"); }

QString notLoadedText()
{
    return QStringLiteral("Die Seite muss zuerst vollständig geladen werden, bevor die Elemente ausgefüllt "
                          "werden können!");
}

QString notEngineSiteText()
{
    return QStringLiteral("Die Seite gehört nicht zur Website der Suchmaschine, das Formular wird nicht "
                          "ausgefüllt.");
}

QString framesDeniedText()
{
    return QStringLiteral("Das Formular kann nicht automatisch ausgefüllt werden, da sich die Frame-Dokumente "
                          "auf verschiedenen Servern befinden.");
}

QString deniedError() { return QStringLiteral("Zugriff wurde verweigert"); }

// Counts UTF-16 units; when the last kept unit is the first half of a surrogate pair it is dropped
// too, so the result can be one shorter. E.g. maxLength 3 on "ab" followed by one emoji (units a,
// b, high, low): n drops to 2, giving "ab".
QString cutToLength(const QString &text, int maxLength)
{
    if (maxLength < 1 || text.size() <= maxLength)
        return text;
    int n = maxLength;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

namespace {

// Keeps references to the categories, project data and outcome, so it must not outlive the
// fillPage call that creates it; it holds no state between documents.
class Filler
{
public:
    Filler(const TBrowserCategories &categories, const TBrowserProjectData &data, const QString &engineUrl,
        TFillOutcome &outcome)
        : m_categories(categories)
        , m_data(data)
        , m_engineUrl(engineUrl)
        , m_outcome(outcome)
    {
    }

    void fillDocument(TPageDocument &doc)
    {
        for (TPageForm &form : doc.forms) {
            // The password rule is decided per form: the action is resolved against the document's
            // base, and an empty action falls back to the document's own address.
            const QUrl target = BrowserSite::formTarget(doc.baseUrl, form.action, doc.url);
            const bool passwordAllowed = BrowserSite::isEngineSite(m_engineUrl, target.toString());
            for (TPageField &f : form.inputs)
                fillInput(f, passwordAllowed);
            for (TPageField &f : form.textareas)
                fillTextArea(f);
            for (TPageField &f : form.selects)
                fillSelect(f);
        }
    }

private:
    // The list the program hands over may hold empty entries.
    QString firstUrl() const
    {
        for (const QString &url : m_data.urls) {
            if (!url.isEmpty())
                return url;
        }
        return QString();
    }

    // An empty text never overwrites what the page holds and queues no change; otherwise the
    // snapshot field and the page script receive the same value.
    void setValue(TPageField &f, const QString &text)
    {
        if (text.isEmpty())
            return;
        f.value = text;
        f.filled = true;
        m_outcome.changes << TFieldChange{ f.id, TFieldChange::SetValue, text, -1 };
    }

    void fillInput(TPageField &f, bool passwordAllowed)
    {
        if (f.isPasswordInput()) {
            // The password goes nowhere but to the engine's own site.
            if (passwordAllowed)
                setValue(f, m_data.password);
            return;
        }
        if (f.name.isEmpty() || !f.isTextInput())
            return;
        // match gives the category index for the field's name, below 0 for none; a text input only
        // ever takes the first matching category.
        const int c = m_categories.match(f.name);
        if (c < 0 || c == bcPassword)
            return;
        // An address is never cut: a shortened one would lead elsewhere.
        if (c == bcUrl && !firstUrl().isEmpty())
            setValue(f, firstUrl());
        else
            setValue(f, cutToLength(m_categories.value(c), f.maxLength));
    }

    void fillTextArea(TPageField &f)
    {
        // Skips nameless text areas and those whose type reads hidden or password; the loop walks
        // every matching category by restarting match after the last index.
        if (f.type == QLatin1String("hidden") || f.type == QLatin1String("password") || f.name.isEmpty())
            return;
        for (int c = m_categories.match(f.name); c >= 0; c = m_categories.match(f.name, c + 1)) {
            if (c == bcUrl && !firstUrl().isEmpty()) {
                // A later category may still claim the field.
                setValue(f, firstUrl());
                continue;
            }
            // The first category that is not a URL ends the walk, even when its value is empty;
            // the password category is never written into a text area.
            if (c != bcPassword)
                setValue(f, cutToLength(m_categories.value(c), f.maxLength));
            return;
        }
    }

    void fillSelect(TPageField &f)
    {
        if (f.name.isEmpty())
            return;
        // Categories are tried in match order; one with an empty value is skipped, but reaching
        // the password category stops the search. Option texts and the value are compared in lower
        // case, and the first equal option wins.
        for (int c = m_categories.match(f.name); c >= 0; c = m_categories.match(f.name, c + 1)) {
            if (c == bcPassword)
                return;
            const QString wanted = m_categories.value(c).toLower();
            if (wanted.isEmpty())
                continue;
            for (int i = 0; i < f.options.size(); ++i) {
                if (f.options.at(i).text.toLower() != wanted)
                    continue;
                // Exactly one option ends up selected, so the snapshot's selectedText agrees with
                // the change sent to the page.
                for (int j = 0; j < f.options.size(); ++j)
                    f.options[j].selected = j == i;
                f.value = f.options.at(i).value;
                f.filled = true;
                m_outcome.changes << TFieldChange{ f.id, TFieldChange::SelectOption, QString(), i };
                return;
            }
        }
    }

    const TBrowserCategories &m_categories;
    const TBrowserProjectData &m_data;
    QString m_engineUrl;
    TFillOutcome &m_outcome;
};

} // namespace

TFillOutcome fillPage(TPageForms &page, const TBrowserCategories &categories, const TBrowserProjectData &data,
    const QString &engineUrl, bool fromButton)
{
    TFillOutcome outcome;
    // Always sets the caption, but the box only for the button, so the automatic fill after a load
    // stays silent.
    const auto fail = [&](const QString &caption, const QString &box) {
        outcome.caption = caption;
        if (fromButton)
            outcome.message = box;
    };
    // An incomplete load leaves the caption as it is and shows a box only for the button; an empty
    // page sets a caption and never a box.
    if (!page.complete) {
        if (fromButton)
            outcome.message = notLoadedText();
        return outcome;
    }
    if (page.empty) {
        outcome.caption = noContentText();
        return outcome;
    }
    // The site test uses the top page's address; frames are still visited, with passwords guarded
    // per form in fillDocument.
    if (!BrowserSite::isEngineSite(engineUrl, page.url)) {
        fail(notEngineSiteText(), notEngineSiteText());
        return outcome;
    }

    Filler filler(categories, data, engineUrl, outcome);
    bool denied = false;
    bool anyForm = false;
    // Frames come before the top document. A later frame's forms or the top document's forms
    // overwrite a frame's error caption with filledText, and any denied frame replaces the final
    // caption whatever was filled.
    for (TPageDocument &frame : page.frames) {
        if (frame.denied) {
            denied = true;
        } else if (!frame.error.isEmpty()) {
            outcome.caption = QStringLiteral("Automatisches Ausfüllen des Formulars nicht möglich, Fehler bei "
                                             "Zugriff auf Framebereich %1, %2.")
                                  .arg(frame.frame)
                                  .arg(frame.error);
        } else if (!frame.forms.isEmpty()) {
            filler.fillDocument(frame);
            outcome.caption = filledText();
            anyForm = true;
        }
    }
    if (!page.top.forms.isEmpty()) {
        filler.fillDocument(page.top);
        outcome.caption = filledText();
        anyForm = true;
    }
    if (denied) {
        fail(QStringLiteral("Automatisches Ausfüllen des Formulars nicht möglich, %1.").arg(deniedError()),
            framesDeniedText());
    } else if (!anyForm && outcome.caption.isEmpty()) {
        outcome.caption = noFormText();
    }
    return outcome;
}

} // namespace FormFill
