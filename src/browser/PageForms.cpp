/*
 * Converts the page script's JSON description of a page, and of its focused field, into
 * TPageForms, TPageDocument and TFocusedField values and back. Missing keys fall back to defaults:
 * ids and maxLength to -1, strings to empty, flags to false. On reading, tag is upper-cased and
 * type lower-cased, so the field tests can compare against fixed spellings. A frame takes its
 * index from its position in the array, and the top document gets -1. formDocuments selects the
 * documents that the fill and submit-string code work on.
 */
#include "browser/PageForms.h"

namespace {

QJsonArray fieldsToJson(const QList<TPageField> &fields)
{
    QJsonArray a;
    for (const TPageField &f : fields)
        a.append(PageFormsJson::fieldToJson(f));
    return a;
}

QList<TPageField> fieldsFromJson(const QJsonValue &value)
{
    QList<TPageField> fields;
    const QJsonArray a = value.toArray();
    // Entries that are not objects read as empty objects, so they become default fields rather
    // than being dropped.
    for (const QJsonValue &v : a)
        fields << PageFormsJson::fieldFromJson(v.toObject());
    return fields;
}

TPageDocument documentFromJson(const QJsonObject &o, int frame)
{
    TPageDocument d;
    d.frame = frame;
    d.url = o.value(QLatin1String("url")).toString();
    // A missing baseUrl defaults to the document's own url, which may itself be empty.
    d.baseUrl = o.value(QLatin1String("baseUrl")).toString(d.url);
    d.denied = o.value(QLatin1String("denied")).toBool();
    d.error = o.value(QLatin1String("error")).toString();
    const QJsonArray forms = o.value(QLatin1String("forms")).toArray();
    for (const QJsonValue &v : forms) {
        const QJsonObject f = v.toObject();
        TPageForm form;
        // method and action are kept as written; an absent action stays empty and is resolved
        // later by formTarget.
        form.method = f.value(QLatin1String("method")).toString();
        form.action = f.value(QLatin1String("action")).toString();
        form.inputs = fieldsFromJson(f.value(QLatin1String("inputs")));
        form.textareas = fieldsFromJson(f.value(QLatin1String("textareas")));
        form.selects = fieldsFromJson(f.value(QLatin1String("selects")));
        d.forms << form;
    }
    return d;
}

QJsonObject documentToJson(const TPageDocument &d)
{
    QJsonArray forms;
    for (const TPageForm &form : d.forms) {
        forms.append(QJsonObject{ { QStringLiteral("method"), form.method },
            { QStringLiteral("action"), form.action }, { QStringLiteral("inputs"), fieldsToJson(form.inputs) },
            { QStringLiteral("textareas"), fieldsToJson(form.textareas) },
            { QStringLiteral("selects"), fieldsToJson(form.selects) } });
    }
    return QJsonObject{ { QStringLiteral("url"), d.url }, { QStringLiteral("baseUrl"), d.baseUrl },
        { QStringLiteral("denied"), d.denied }, { QStringLiteral("error"), d.error },
        { QStringLiteral("forms"), forms } };
}

} // namespace

namespace PageFormsJson {

TPageField fieldFromJson(const QJsonObject &o)
{
    TPageField f;
    f.id = o.value(QLatin1String("id")).toInt(-1);
    f.tag = o.value(QLatin1String("tag")).toString().toUpper();
    f.type = o.value(QLatin1String("type")).toString().toLower();
    f.name = o.value(QLatin1String("name")).toString();
    f.value = o.value(QLatin1String("value")).toString();
    f.maxLength = o.value(QLatin1String("maxLength")).toInt(-1);
    f.checked = o.value(QLatin1String("checked")).toBool();
    f.filled = o.value(QLatin1String("filled")).toBool();
    const QJsonArray options = o.value(QLatin1String("options")).toArray();
    f.options.reserve(options.size());
    for (const QJsonValue &v : options) {
        // A plain string is an option with that text, an empty value and no selection; an array is
        // [text, value, selected], with any non-zero number meaning selected. Missing array
        // entries read as empty strings and 0.
        if (v.isString()) {
            f.options << TPageOption{ v.toString(), QString(), false };
            continue;
        }
        const QJsonArray opt = v.toArray();
        f.options << TPageOption{ opt.at(0).toString(), opt.at(1).toString(), opt.at(2).toInt() != 0 };
    }
    return f;
}

QJsonObject fieldToJson(const TPageField &f)
{
    QJsonObject o{ { QStringLiteral("id"), f.id }, { QStringLiteral("tag"), f.tag },
        { QStringLiteral("type"), f.type }, { QStringLiteral("name"), f.name }, { QStringLiteral("value"), f.value },
        { QStringLiteral("maxLength"), f.maxLength }, { QStringLiteral("checked"), f.checked },
        { QStringLiteral("filled"), f.filled } };
    // Only lists write their options, always in the array form, so options on other tags are lost
    // in a round trip.
    if (f.tag == QLatin1String("SELECT")) {
        QJsonArray options;
        for (const TPageOption &opt : f.options)
            options.append(QJsonArray{ opt.text, opt.value, opt.selected ? 1 : 0 });
        o.insert(QStringLiteral("options"), options);
    }
    return o;
}

} // namespace PageFormsJson

bool TPageField::isTextInput() const
{
    static const QStringList textTypes = { QStringLiteral("text"), QStringLiteral("search"),
        QStringLiteral("email"), QStringLiteral("url"), QStringLiteral("tel"), QStringLiteral("number") };
    // Compares tag and type exactly as stored, which relies on fieldFromJson's case conversion; a
    // type of "TEXT" set by hand would not count.
    return tag == QLatin1String("INPUT") && textTypes.contains(type);
}

bool TPageField::isPasswordInput() const
{
    return tag == QLatin1String("INPUT") && type == QLatin1String("password");
}

QString TPageField::selectedText() const
{
    for (const TPageOption &opt : options) {
        if (opt.selected)
            return opt.text;
    }
    return QString();
}

// Skips frames that are denied or reported an error. The pointers point into this object's own
// lists, so they are valid only while frames and top are not resized or replaced.
QList<TPageDocument *> TPageForms::formDocuments()
{
    QList<TPageDocument *> docs;
    for (TPageDocument &frame : frames) {
        if (!frame.denied && frame.error.isEmpty() && !frame.forms.isEmpty())
            docs << &frame;
    }
    if (!top.forms.isEmpty())
        docs << &top;
    return docs;
}

QList<const TPageDocument *> TPageForms::formDocuments() const
{
    QList<const TPageDocument *> docs;
    // The const overload reuses the non-const one through const_cast; that one only collects
    // addresses, so nothing is changed.
    for (TPageDocument *d : const_cast<TPageForms *>(this)->formDocuments())
        docs << d;
    return docs;
}

TPageForms TPageForms::fromJson(const QJsonObject &o)
{
    TPageForms p;
    p.url = o.value(QLatin1String("url")).toString();
    p.complete = o.value(QLatin1String("complete")).toBool();
    p.empty = o.value(QLatin1String("empty")).toBool();
    const QJsonArray frames = o.value(QLatin1String("frames")).toArray();
    // The frame index is the array position, which the frame error captions report.
    for (int i = 0; i < frames.size(); ++i)
        p.frames << documentFromJson(frames.at(i).toObject(), i);
    p.top = documentFromJson(o.value(QLatin1String("top")).toObject(), -1);
    // A top document without its own url takes the page's, and a baseUrl that is still empty then
    // takes that url, so form actions have an address to resolve against.
    if (p.top.url.isEmpty())
        p.top.url = p.url;
    if (p.top.baseUrl.isEmpty())
        p.top.baseUrl = p.top.url;
    return p;
}

QJsonObject TPageForms::toJson() const
{
    QJsonArray a;
    for (const TPageDocument &d : frames)
        a.append(documentToJson(d));
    return QJsonObject{ { QStringLiteral("url"), url }, { QStringLiteral("complete"), complete },
        { QStringLiteral("empty"), empty }, { QStringLiteral("frames"), a },
        { QStringLiteral("top"), documentToJson(top) } };
}

TFocusedField TFocusedField::fromJson(const QJsonObject &o)
{
    TFocusedField f;
    f.found = o.value(QLatin1String("found")).toBool();
    // The field is read only when found; the form and address keys are read either way and default
    // to empty.
    if (f.found)
        f.field = PageFormsJson::fieldFromJson(o.value(QLatin1String("field")).toObject());
    f.inForm = o.value(QLatin1String("inForm")).toBool();
    f.formAction = o.value(QLatin1String("formAction")).toString();
    f.baseUrl = o.value(QLatin1String("baseUrl")).toString();
    f.pageUrl = o.value(QLatin1String("pageUrl")).toString();
    return f;
}
