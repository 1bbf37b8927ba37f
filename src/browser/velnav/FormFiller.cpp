/*
 * Drives form filling through page scripts. Each public operation runs a script in the page's
 * application world and applies the core's rules to its answer. Where fields change, it runs a
 * second script to write them, then ends with the operation's signal. The page, project data,
 * loading state and caption come from the host's functions, read anew at each step. Callbacks hold
 * the filler through a QPointer, so an answer arriving after the filler is gone is dropped and no
 * signal follows.
 */
#include "browser/velnav/FormFiller.h"

#include "browser/FormFill.h"
#include "browser/SubmitString.h"
#include "browser/velnav/FieldSearchAndReplaceDlg.h"
#include "browser/velnav/FormScripts.h"
#include "browser/velnav/SubmitStringDlg.h"
#include "common/WMsgBox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// Compact JSON of the whole collected page, as collected emits it.
QString pageJson(const TPageForms &page)
{
    return QString::fromUtf8(QJsonDocument(page.toJson()).toJson(QJsonDocument::Compact));
}

// What a fill did, without the whole page: its address, its frames and the filled fields' handles.
QString fillSummary(const TPageForms &page)
{
    // Handles are listed in visiting order: documents, then forms, then inputs, textareas and
    // selects.
    QJsonArray frames;
    for (const TPageDocument &d : page.frames)
        frames.append(QJsonObject{ { QStringLiteral("url"), d.url }, { QStringLiteral("denied"), d.denied },
            { QStringLiteral("error"), d.error } });
    QJsonArray filled;
    for (const TPageDocument *doc : page.formDocuments()) {
        for (const TPageForm &form : doc->forms) {
            for (const QList<TPageField> *list : { &form.inputs, &form.textareas, &form.selects }) {
                for (const TPageField &field : *list) {
                    if (field.filled)
                        filled.append(field.id);
                }
            }
        }
    }
    const QJsonObject summary{ { QStringLiteral("url"), page.url }, { QStringLiteral("frames"), frames },
        { QStringLiteral("filled"), filled } };
    return QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact));
}

// A page that stopped answering, or whose script failed.
QString noAnswerCaption() { return QStringLiteral("Fehler sind aufgetreten: Die Seite antwortet nicht."); }

} // namespace

// A categories file that fails to load is no error here; categoriesLoaded tells the caller.
TFormFiller::TFormFiller(TFormFillerHost host, const QString &categoriesPath, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    setObjectName(QStringLiteral("FormFiller"));
    m_categoriesLoaded = m_categories.load(categoriesPath);
}

void TFormFiller::setCaption(const QString &text)
{
    // An empty text leaves the caption and m_caption as they were, so a step without a caption of
    // its own keeps the earlier one.
    if (text.isEmpty())
        return;
    m_caption = text;
    if (m_host.setCaption)
        m_host.setCaption(text);
}

void TFormFiller::showMessage(const QString &text)
{
    if (text.isEmpty())
        return;
    // The signal comes before the box, so a listener sees the text even while the box is up.
    Q_EMIT messageShown(text);
    WMsgBox(text, QString(), mkError, mbOK);
}

// The category values follow the project data of the moment; fill and insertCategory call this
// first.
void TFormFiller::refreshValues() { m_categories.setValues(m_host.data()); }

void TFormFiller::withForms(bool optionValues, std::function<void(TPageForms *)> handler)
{
    QWebEnginePage *page = m_host.page();
    if (!page) {
        handler(nullptr);
        return;
    }
    QPointer<TFormFiller> self(this);
    // With optionValues false the script returns the options' texts only.
    page->runJavaScript(FormScripts::collect(optionValues), QWebEngineScript::ApplicationWorld,
        [self, handler](const QVariant &answer) {
            // An answer for a destroyed filler is dropped, and the handler never runs.
            if (!self)
                return;
            const QJsonValue json = FormScripts::result(answer);
            // Anything but an object, including a failed or unanswered script, reaches the handler
            // as null.
            if (!json.isObject()) {
                handler(nullptr);
                return;
            }
            TPageForms forms = TPageForms::fromJson(json.toObject());
            // A load that began meanwhile took these forms away.
            forms.complete = !self->m_host.loading();
            handler(&forms);
        });
}

void TFormFiller::withFocus(FocusHandler handler)
{
    QWebEnginePage *page = m_host.page();
    // While a page loads no focus is looked for: the handler gets an empty focused field at once.
    if (!page || m_host.loading()) {
        handler(TFocusedField());
        return;
    }
    QPointer<TFormFiller> self(this);
    page->runJavaScript(FormScripts::focused(), QWebEngineScript::ApplicationWorld,
        [self, handler](const QVariant &answer) {
            if (!self)
                return;
            handler(TFocusedField::fromJson(FormScripts::result(answer).toObject()));
        });
}

void TFormFiller::apply(const QList<TFieldChange> &changes, bool focused, std::function<void()> then)
{
    QWebEnginePage *page = m_host.page();
    // With nothing to write or no page, then runs at once, before apply returns.
    if (changes.isEmpty() || !page) {
        then();
        return;
    }
    QPointer<TFormFiller> self(this);
    page->runJavaScript(FormScripts::apply(changes, focused), QWebEngineScript::ApplicationWorld,
        [self, then](const QVariant &) {
            if (self)
                then();
        });
}

void TFormFiller::fill(bool fromButton)
{
    refreshValues();
    // Without readable forms, fillPage is still asked with empty forms so that it can give its
    // message; the summary stays empty.
    if (m_host.loading() || !m_host.page()) {
        TPageForms loading;
        const TFillOutcome outcome
            = FormFill::fillPage(loading, m_categories, m_host.data(), m_host.engineUrl(), fromButton);
        showMessage(outcome.message);
        Q_EMIT fillDone(QString());
        return;
    }
    setCaption(FormFill::checkingText());
    const QString engineUrl = m_host.engineUrl();
    withForms(false, [this, fromButton, engineUrl](TPageForms *forms) {
        // Another page was asked for meanwhile: this answer concerns nobody any more.
        if (m_host.engineUrl() != engineUrl || m_host.loading()) {
            Q_EMIT fillDone(QString());
            return;
        }
        if (!forms) {
            setCaption(noAnswerCaption());
            Q_EMIT fillDone(QString());
            return;
        }
        TFillOutcome outcome = FormFill::fillPage(*forms, m_categories, m_host.data(), m_host.engineUrl(), fromButton);
        // The summary is taken from the forms as fillPage left them, before the changes are
        // written.
        const QString json = fillSummary(*forms);
        // The caption, message and fillDone wait until the page has taken the changes.
        apply(outcome.changes, false, [this, outcome, json] {
            setCaption(outcome.caption);
            showMessage(outcome.message);
            Q_EMIT fillDone(json);
        });
    });
}

void TFormFiller::finishInsert(const FieldEdit::TInsert &insert)
{
    // Refused shows the no-field text and ends false; Changed writes its one change to the focused
    // field; any other result writes nothing and still ends true.
    if (insert.result == FieldEdit::TInsertResult::Refused) {
        showMessage(FieldEdit::noFieldText());
        Q_EMIT insertDone(false);
        return;
    }
    const QList<TFieldChange> changes
        = insert.result == FieldEdit::TInsertResult::Changed ? QList<TFieldChange>{ insert.change } : QList<TFieldChange>{};
    apply(changes, true, [this] { Q_EMIT insertDone(true); });
}

void TFormFiller::insertCategory(int category, bool shift)
{
    refreshValues();
    // A password is inserted by its own rule, which also gets the engine address and Shift; every
    // other category inserts its current value as text.
    if (category == bcPassword) {
        const QString password = m_host.data().password;
        const QString engine = m_host.engineUrl();
        withFocus([this, password, engine, shift](const TFocusedField &focus) {
            finishInsert(FieldEdit::insertPassword(focus, password, engine, shift));
        });
        return;
    }
    insertText(m_categories.value(category), shift);
}

void TFormFiller::insertText(const QString &text, bool shift)
{
    withFocus([this, text, shift](const TFocusedField &focus) {
        finishInsert(FieldEdit::insertText(focus, text, shift));
    });
}

void TFormFiller::searchAndReplace()
{
    withFocus([this](const TFocusedField &focus) {
        switch (FieldEdit::canSearchAndReplace(focus)) {
        case FieldEdit::TReplaceCheck::NoField:
            showMessage(FieldEdit::noReplaceFieldText());
            Q_EMIT searchAndReplaceDone(false);
            return;
        case FieldEdit::TReplaceCheck::NotEditable:
            showMessage(FieldEdit::notReplaceableText());
            Q_EMIT searchAndReplaceDone(false);
            return;
        case FieldEdit::TReplaceCheck::Ok:
            break;
        }
        // The dialog opens after the focus was read. The field is found again by its handle in the
        // script's focus list, which a fill in the meantime leaves alone.
        TFieldSearchAndReplaceDlg dlg(m_host.dialogParent);
        if (dlg.exec() != QDialog::Accepted) {
            Q_EMIT searchAndReplaceDone(false);
            return;
        }
        const QString value = FieldEdit::replaceAll(focus.field.value, dlg.searchText(), dlg.replaceText());
        QList<TFieldChange> changes;
        // An unchanged value writes nothing; the operation still ends with true once the dialog
        // was accepted.
        if (value != focus.field.value)
            changes << TFieldChange{ focus.field.id, TFieldChange::SetValue, value, -1 };
        apply(changes, true, [this] { Q_EMIT searchAndReplaceDone(true); });
    });
}

void TFormFiller::showSubmitString()
{
    setCaption(FormFill::checkingText());
    // Option values are read, since the submit string needs them.
    withForms(true, [this](TPageForms *forms) {
        if (!forms) {
            setCaption(noAnswerCaption());
            showMessage(SubmitString::noStringText());
            Q_EMIT submitStringDone(QString());
            return;
        }
        const TSubmitStringOutcome outcome = SubmitString::pageText(*forms);
        setCaption(outcome.caption);
        showMessage(outcome.message);
        if (!outcome.text.isEmpty()) {
            TSubmitStringDlg dlg(outcome.text, m_host.dialogParent);
            // The tests and tools see the text while the dialog is open.
            Q_EMIT submitStringDone(outcome.text);
            dlg.exec();
        } else {
            Q_EMIT submitStringDone(QString());
        }
    });
}

void TFormFiller::focusField(const QString &name)
{
    QWebEnginePage *page = m_host.page();
    if (!page) {
        Q_EMIT focusDone(false);
        return;
    }
    QPointer<TFormFiller> self(this);
    page->runJavaScript(FormScripts::focusField(name), QWebEngineScript::ApplicationWorld,
        [self](const QVariant &answer) {
            // A missing or non-boolean answer counts as not found.
            if (self)
                Q_EMIT self->focusDone(FormScripts::result(answer).toBool());
        });
}

void TFormFiller::collect()
{
    // An empty text signals that the page could not be read.
    withForms(true, [this](TPageForms *forms) { Q_EMIT collected(forms ? pageJson(*forms) : QString()); });
}
