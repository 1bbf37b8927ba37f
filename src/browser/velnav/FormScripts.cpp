/*
 * Builds the script texts the filler runs in the page: one self-contained anonymous function of a
 * command and an argument, with collect, focused, apply and focusField as its commands, each
 * answering with a JSON text. The script keeps the elements it described in a window global, with
 * the forms' fields and the focused field in separate lists. Each field handle is an index into
 * one of these lists, and apply later writes by those indexes. A collect renumbers the forms'
 * list, so handles from an earlier collect no longer name the same fields. result reads the JSON
 * text back on the native side.
 */
#include "browser/velnav/FormScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Runs in the application's own script world: the page's replaced built-ins
// and its own properties are not seen there. DOM properties are still read
// through the prototypes, because an element named like a property (a field
// "action", a form "forms") shadows it in every world. The elements found
// are kept in this world's global, so that later calls reach the same ones.
const char kScript[] = R"JS(
(function (command, arg) {
'use strict';
const own = Object.getOwnPropertyDescriptor;
const getter = (proto, name) => { const d = own(proto, name); return (o) => d.get.call(o); };
const setter = (proto, name) => { const d = own(proto, name); return (o, v) => d.set.call(o, v); };
const P = {
    forms: getter(Document.prototype, 'forms'),
    active: getter(Document.prototype, 'activeElement'),
    body: getter(Document.prototype, 'body'),
    docElement: getter(Document.prototype, 'documentElement'),
    url: getter(Document.prototype, 'URL'),
    baseURI: getter(Node.prototype, 'baseURI'),
    tagName: getter(Element.prototype, 'tagName'),
    getAttribute: (o, n) => Element.prototype.getAttribute.call(o, n),
    hasChildNodes: (o) => Node.prototype.hasChildNodes.call(o),
    querySelectorAll: (o, s) => Document.prototype.querySelectorAll.call(o, s),
    elements: getter(HTMLFormElement.prototype, 'elements'),
    method: getter(HTMLFormElement.prototype, 'method'),
    length: getter(HTMLCollection.prototype, 'length'),
    item: (c, i) => HTMLCollection.prototype.item.call(c, i),
    listLength: getter(NodeList.prototype, 'length'),
    listItem: (c, i) => NodeList.prototype.item.call(c, i),
    iframeDoc: getter(HTMLIFrameElement.prototype, 'contentDocument'),
    frameDoc: getter(HTMLFrameElement.prototype, 'contentDocument'),
    dispatch: (o, e) => EventTarget.prototype.dispatchEvent.call(o, e),
    focus: (o) => HTMLElement.prototype.focus.call(o),
    optText: getter(HTMLOptionElement.prototype, 'text'),
    optSelected: getter(HTMLOptionElement.prototype, 'selected'),
};
const PROTO = {
    INPUT: HTMLInputElement.prototype,
    TEXTAREA: HTMLTextAreaElement.prototype,
    SELECT: HTMLSelectElement.prototype,
};
// The accessors of the prototypes, looked up once per call of the script.
const ACC = {};
for (const tag in PROTO) {
    ACC[tag] = {};
    for (const name of ['type', 'name', 'value', 'maxLength', 'checked', 'options', 'form', 'selectedIndex']) {
        const d = own(PROTO[tag], name);
        if (d)
            ACC[tag][name] = d;
    }
}
const accessor = (tag, name) => ACC[tag][name];
const prop = (el, tag, name) => ACC[tag][name].get.call(el);
// The forms' elements and the focused one are kept apart: a fill after a
// load must not redirect an insert that waits for its dialog.
const state = window.__velmaraForms || (window.__velmaraForms = { els: [], focus: [] });
// The fill needs the options' texts only; their values are read when asked for.
let optionValues = true;

function describe(el, tag, into) {
    const list = into || state.els;
    const acc = ACC[tag];
    const f = { id: list.length, tag: tag, type: acc.type.get.call(el), name: acc.name.get.call(el),
        value: acc.value.get.call(el), maxLength: -1, checked: false };
    list.push(el);
    if (tag !== 'SELECT')
        f.maxLength = acc.maxLength.get.call(el);
    if (tag === 'INPUT')
        f.checked = acc.checked.get.call(el);
    if (tag === 'SELECT') {
        const options = prop(el, tag, 'options');
        const n = P.length(options);
        f.options = new Array(n);
        for (let i = 0; i < n; ++i) {
            const o = P.item(options, i);
            // [text, value as written (none: ''), selected], or the text alone for the fill.
            if (optionValues) {
                const value = P.getAttribute(o, 'value');
                f.options[i] = [P.optText(o), value === null ? '' : value, P.optSelected(o) ? 1 : 0];
            } else {
                f.options[i] = P.optText(o);
            }
        }
    }
    return f;
}

function describeForms(doc) {
    const out = [];
    const forms = P.forms(doc);
    const n = P.length(forms);
    for (let i = 0; i < n; ++i) {
        const form = P.item(forms, i);
        const action = P.getAttribute(form, 'action');
        const f = { method: P.method(form), action: action === null ? '' : action,
            inputs: [], textareas: [], selects: [] };
        const elements = P.elements(form);
        const m = P.length(elements);
        for (let j = 0; j < m; ++j) {
            const el = P.item(elements, j);
            const tag = P.tagName(el);
            if (tag === 'INPUT')
                f.inputs.push(describe(el, tag));
            else if (tag === 'TEXTAREA')
                f.textareas.push(describe(el, tag));
            else if (tag === 'SELECT')
                f.selects.push(describe(el, tag));
        }
        out.push(f);
    }
    return out;
}

function describeDocument(doc) {
    return { url: P.url(doc), baseUrl: P.baseURI(doc), denied: false, error: '', forms: describeForms(doc) };
}

// The document of a frame element; null when it belongs to another origin.
function frameDocument(el) {
    return P.tagName(el) === 'IFRAME' ? P.iframeDoc(el) : P.frameDoc(el);
}

function collect() {
    state.els = [];
    const frames = [];
    const list = P.querySelectorAll(document, 'iframe, frame');
    const n = P.listLength(list);
    for (let i = 0; i < n; ++i) {
        const el = P.listItem(list, i);
        try {
            const doc = frameDocument(el);
            frames.push(doc ? describeDocument(doc)
                            : { url: P.getAttribute(el, 'src') || '', denied: true, error: '', forms: [] });
        } catch (e) {
            frames.push({ url: '', denied: e && e.name === 'SecurityError', error: String(e && e.message || e),
                forms: [] });
        }
    }
    const root = P.docElement(document);
    const body = P.body(document);
    const empty = !root || (P.url(document) === 'about:blank' && (!body || !P.hasChildNodes(body)));
    return { url: P.url(document), empty: empty, frames: frames, top: describeDocument(document) };
}

function apply(arg) {
    // One event of each kind serves every field: an event may be dispatched again once done.
    const input = new Event('input', { bubbles: true });
    const change = new Event('change', { bubbles: true });
    const list = arg.focus ? state.focus : state.els;
    let done = 0;
    for (const c of arg.changes) {
        const el = list[c.id];
        if (!el)
            continue;
        const tag = P.tagName(el);
        if (!PROTO[tag])
            continue;
        if (c.kind === 'value')
            accessor(tag, 'value').set.call(el, c.value);
        else if (c.kind === 'option')
            accessor('SELECT', 'selectedIndex').set.call(el, c.option);
        else if (c.kind === 'toggle')
            accessor('INPUT', 'checked').set.call(el, !prop(el, 'INPUT', 'checked'));
        else
            continue;
        P.dispatch(el, input);
        P.dispatch(el, change);
        ++done;
    }
    return done;
}

function focused() {
    state.focus = [];
    let doc = document;
    let el = P.active(doc);
    while (el && (P.tagName(el) === 'IFRAME' || P.tagName(el) === 'FRAME')) {
        const inner = frameDocument(el);
        if (!inner)
            return { found: false, denied: true };
        doc = inner;
        el = P.active(doc);
    }
    if (!el)
        return { found: false };
    const tag = P.tagName(el);
    if (!PROTO[tag]) {
        state.focus.push(el);
        return { found: true, field: { id: 0, tag: tag, type: '', name: '', value: '' } };
    }
    const form = prop(el, tag, 'form');
    const action = form ? P.getAttribute(form, 'action') : null;
    return { found: true, field: describe(el, tag, state.focus), inForm: !!form, formAction: action === null ? '' : action,
        baseUrl: P.baseURI(doc), pageUrl: P.url(document) };
}

// The first field of the page's forms (or a direct frame's) named name gets the focus.
function focusField(name) {
    const page = collect();
    for (const doc of page.frames.concat([page.top])) {
        for (const form of doc.forms) {
            for (const f of form.inputs.concat(form.textareas, form.selects)) {
                if (f.name === name) {
                    P.focus(state.els[f.id]);
                    return true;
                }
            }
        }
    }
    return false;
}

let result;
if (command === 'collect') {
    optionValues = !(arg && arg.light);
    result = collect();
}
else if (command === 'apply')
    result = apply(arg);
else if (command === 'focused')
    result = focused();
else if (command === 'focusField')
    result = focusField(arg);
return JSON.stringify(result === undefined ? null : result);
})
)JS";

// These names are the kinds the script's apply knows; an empty name matches none of them, and the
// script skips such a change.
QString kindName(TFieldChange::Kind kind)
{
    switch (kind) {
    case TFieldChange::SetValue:
        return QStringLiteral("value");
    case TFieldChange::SelectOption:
        return QStringLiteral("option");
    case TFieldChange::Toggle:
        return QStringLiteral("toggle");
    }
    return QString();
}

// A JSON text as a script expression. The two line separators are legal in
// JSON strings but were not in older script engines: escaped to be safe.
QString literal(const QJsonDocument &doc)
{
    QString text = QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return text;
}

// Appends the call to the function text: call("focused", "null") gives the script followed by
// ('focused', null);, so the page evaluates the call and answers with its JSON string. command
// goes between quotes as it stands, so it must be one of the plain names used below; argument must
// already be a script expression.
QString call(const char *command, const QString &argument)
{
    return QString::fromUtf8(kScript) + QStringLiteral("('") + QLatin1String(command) + QStringLiteral("', ")
        + argument + QStringLiteral(");");
}

} // namespace

namespace FormScripts {

// The answer holds url, empty, frames and top. Only frames found in the top document are
// described, not frames within them, and a frame of another origin comes with denied true and no
// forms. Handles count on from 0 across the frames and then the top document. With light each
// select option is its text alone; otherwise it is [text, value attribute or '', selected as 1 or
// 0].
QString collect(bool optionValues)
{
    return call("collect", optionValues ? QStringLiteral("null") : QStringLiteral("{\"light\": true}"));
}

// Follows the active element into frames and reads the field that has the focus. The answer is {
// found: false, denied: true } when a frame of another origin holds the focus, and { found: false
// } when nothing is focused. An element that is not an input, textarea or select is still kept, as
// handle 0 with empty type, name and value. A field comes with its form's action and the
// document's base address.
QString focused() { return call("focused", QStringLiteral("null")); }

// Each change carries id, kind, value and option whatever its kind. In the page, an id missing
// from the chosen list, or one whose element is not an input, textarea or select, is skipped.
// Every change made sends one bubbling input event and one change event, and the answer is the
// count of changes made. A toggle flips the checkbox's current state rather than setting a given
// one.
QString apply(const QList<TFieldChange> &changes, bool focused)
{
    QJsonArray list;
    for (const TFieldChange &c : changes) {
        list.append(QJsonObject{ { QStringLiteral("id"), c.id }, { QStringLiteral("kind"), kindName(c.kind) },
            { QStringLiteral("value"), c.value }, { QStringLiteral("option"), c.option } });
    }
    // focus picks the list the ids refer to: true means the focused element's list, false the
    // forms' list from the last collect.
    const QJsonObject arg{ { QStringLiteral("focus"), focused }, { QStringLiteral("changes"), list } };
    return call("apply", literal(QJsonDocument(arg)));
}

// In the page this runs a full collect first, so the forms' handles are renumbered. It then
// searches the frames before the top document and focuses the first field whose name matches
// exactly; the answer is true or false.
QString focusField(const QString &name)
{
    // A bare string is no JSON document: wrap it and take it out again.
    const QString wrapped = literal(QJsonDocument(QJsonArray{ name }));
    // Wrapping lets QJsonDocument escape the name: a name x becomes ["x"][0], which the script
    // evaluates to the string x.
    return call("focusField", wrapped + QStringLiteral("[0]"));
}

// value is the JSON string the script returned, wrapped in brackets so that even a bare answer
// like true or null parses: "true" becomes [true] and gives true.
QJsonValue result(const QVariant &value)
{
    // The scripts answer with a JSON text; a bare value is wrapped so that the reader takes it.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + value.toString().toUtf8() + "]");
    // A missing or unparsable answer gives [] or an invalid document, and then a null value;
    // toObject or toBool on it give an empty object or false.
    return doc.isArray() && !doc.array().isEmpty() ? doc.array().first() : QJsonValue();
}

} // namespace FormScripts
