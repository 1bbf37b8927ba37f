#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// A plain description of the forms of a loaded page, as the browser's page
// script collects it and as the fill, insert and submit-string rules read it.
// In its JSON form a list's options are arrays [text, value, selected], or
// their texts alone.
// The page script reads every property through the DOM prototypes, so a
// page's own fields (a field named "action") and scripts change nothing.

struct TPageOption
{
    QString text;
    QString value;
    bool selected = false;
};

struct TPageField
{
    int id = -1;         // the page script's handle of the element
    QString tag;         // "INPUT", "TEXTAREA" or "SELECT"
    QString type;        // lower case
    QString name;
    QString value;       // a list's value is its selected option's value
    int maxLength = -1;  // below 1: no limit
    bool checked = false;
    QList<TPageOption> options;
    bool filled = false; // set by the fill

    // INPUT of type text or one of the types today's pages use for text.
    bool isTextInput() const;
    bool isPasswordInput() const;
    // The text of the selected option, or empty.
    QString selectedText() const;
};

struct TPageForm
{
    QString method;
    QString action; // the attribute as written; empty when missing
    QList<TPageField> inputs;
    QList<TPageField> textareas;
    QList<TPageField> selects;
};

// One document: the top one (frame -1) or a frame of it (frame = its index).
struct TPageDocument
{
    int frame = -1;
    QString url;
    QString baseUrl;   // what relative addresses resolve against
    bool denied = false; // a frame of another origin
    QString error;     // another error while visiting the frame
    QList<TPageForm> forms;
};

struct TPageForms
{
    QString url;          // the top document's address
    bool complete = false; // the last load has ended
    bool empty = false;    // no document content
    QList<TPageDocument> frames; // the top document's direct frames, in index order
    TPageDocument top;

    // The documents whose forms are worked on, in order: every reachable
    // frame that holds a form, then the top document when it holds one.
    QList<TPageDocument *> formDocuments();
    QList<const TPageDocument *> formDocuments() const;

    static TPageForms fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// The element that has the focus, found by following activeElement into
// frames, with what the insert rules need of its form and page.
struct TFocusedField
{
    bool found = false;
    TPageField field;
    bool inForm = false;
    QString formAction; // the attribute as written
    QString baseUrl;    // of the field's document
    QString pageUrl;    // of the top document

    static TFocusedField fromJson(const QJsonObject &json);
};

namespace PageFormsJson {
TPageField fieldFromJson(const QJsonObject &json);
QJsonObject fieldToJson(const TPageField &field);
} // namespace PageFormsJson
