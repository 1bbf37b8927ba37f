// velmara-cli formfill: the library's own form filling on one page, offscreen,
// in an application made for the call.

#include "browser/BrowserCategories.h"
#include "browser/BrowserSite.h"
#include "browser/SubmitString.h"
#include "browser/VelnavTool.h"
#include "browser/velnav/FormFiller.h"
#include "common/WMsgBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

namespace {

// A page shown from a file may load nothing but itself (the engine hands it over as a data address).
class RefuseAll : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Lets only the main frame load, and only from a data address; every other request is blocked,
    // subresources included. The interceptor is set only when the request carries html.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const bool self = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            && info.requestUrl().scheme() == QLatin1String("data");
        info.block(!self);
    }
};

// Keys missing from the object, or holding no string, give empty strings; non-string entries in
// urls give empty URLs.
TBrowserProjectData dataFromJson(const QJsonObject &o)
{
    TBrowserProjectData d;
    for (const QJsonValue &u : o.value(QLatin1String("urls")).toArray())
        d.urls << u.toString();
    const auto text = [&o](const char *key) { return o.value(QLatin1String(key)).toString(); };
    d.title = text("title");
    d.keywords = text("keywords");
    d.shortDescription = text("shortDescription");
    d.longDescription = text("longDescription");
    d.email = text("email");
    d.company = text("company");
    d.salutation = text("salutation");
    d.lastName = text("lastName");
    d.firstName = text("firstName");
    d.street = text("street");
    d.postalCode = text("postalCode");
    d.city = text("city");
    d.region = text("region");
    d.country = text("country");
    d.countryCode = text("countryCode");
    d.areaCode = text("areaCode");
    d.phone = text("phone");
    d.fax = text("fax");
    d.userName = text("userName");
    d.password = text("password");
    d.language = text("language");
    return d;
}

// Starts action and waits for the filler's signal that ends it; false on time-out.
bool runAndWait(QObject *sender, const char *signal, const std::function<void()> &action, int timeoutMs)
{
    // Exit code 1 marks the time-out and 0 the quit the signal causes; the old-style signal string
    // must name a signal of sender with its argument types, as in SIGNAL(fillDone(QString)).
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    // The action runs only once the loop is executing. A filler that emits its signal at once, as
    // fill does on a loading page, would otherwise call quit before exec, and the wait would run
    // to its time-out.
    QTimer::singleShot(0, &loop, action);
    timer.start(timeoutMs);
    return loop.exec() == 0;
}

// Gives one JSON object per input, textarea and select, with form as the index within its
// document. A select reports its chosen text as value, and a password reports its length in stars:
// "abc" gives "***". filled tells whether the field's handle was among those the fill reported.
QJsonArray fieldsOf(const TPageForms &page, const QSet<int> &filled)
{
    QJsonArray out;
    for (const TPageDocument *doc : page.formDocuments()) {
        for (int f = 0; f < doc->forms.size(); ++f) {
            const TPageForm &form = doc->forms.at(f);
            for (const QList<TPageField> *list : { &form.inputs, &form.textareas, &form.selects }) {
                for (const TPageField &field : *list) {
                    QString value = field.tag == QLatin1String("SELECT") ? field.selectedText() : field.value;
                    if (field.isPasswordInput())
                        value = QString(value.size(), QLatin1Char('*'));
                    out.append(QJsonObject{ { QStringLiteral("frame"), doc->frame }, { QStringLiteral("form"), f },
                        { QStringLiteral("tag"), field.tag }, { QStringLiteral("type"), field.type },
                        { QStringLiteral("name"), field.name }, { QStringLiteral("value"), value },
                        { QStringLiteral("checked"), field.checked },
                        { QStringLiteral("filled"), filled.contains(field.id) } });
                }
            }
        }
    }
    return out;
}

QSet<int> filledIds(const QString &summaryJson)
{
    QSet<int> ids;
    // An empty or broken summary, such as a fill that looked at nothing emits, gives an empty set.
    const QJsonArray filled = QJsonDocument::fromJson(summaryJson.toUtf8()).object().value(QLatin1String("filled")).toArray();
    for (const QJsonValue &id : filled)
        ids << id.toInt();
    return ids;
}

// Loads the page, optionally fills, focuses a field and inserts, then collects the forms and
// prints one object. Returns 1 when the load or any step runs out of time, 0 otherwise.
int run(const QJsonObject &request, const std::function<void(const QJsonObject &)> &print)
{
    const TBrowserProjectData data = dataFromJson(request.value(QLatin1String("data")).toObject());
    const QString engineUrl = request.value(QLatin1String("engineUrl")).toString();
    // timeout is in seconds, default 30, at least 1: 0 or -5 give 1000 ms, and a missing key gives
    // 30000 ms.
    const int timeoutMs = qMax(1, request.value(QLatin1String("timeout")).toInt(30)) * 1000;
    QString message;
    // Message boxes are recorded, not shown: message keeps the text of the last one, and each is
    // answered with defaultButtonOf its buttons.
    setMsgBoxPresenter([&message](const TMsgBoxRequest &r) {
        message = r.text;
        return defaultButtonOf(r.buttons);
    });

    // Nothing of the tool's run is kept: an off-the-record profile.
    QWebEngineProfile profile;
    RefuseAll refuse;
    // With html the page is set from that text, with its base address taken from asUrl; without
    // html the page is loaded from url.
    const bool fromFile = request.contains(QLatin1String("html"));
    if (fromFile)
        profile.setUrlRequestInterceptor(&refuse);
    QWebEnginePage page(&profile);
    bool loading = true;
    bool loadedOk = false;
    QObject::connect(&page, &QWebEnginePage::loadStarted, [&loading] { loading = true; });
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&loading, &loadedOk](bool ok) {
        loading = false;
        loadedOk = ok;
    });

    QString caption;
    TFormFillerHost host;
    host.page = [&page]() -> QWebEnginePage * { return &page; };
    host.engineUrl = [engineUrl] { return engineUrl; };
    host.loading = [&loading] { return loading; };
    host.data = [data] { return data; };
    host.setCaption = [&caption](const QString &text) { caption = text; };
    // The categories come from the request's categories path; when they fail to load, the
    // missing-file text stands in message and the run goes on.
    TFormFiller filler(host, request.value(QLatin1String("categories")).toString());
    if (!filler.categoriesLoaded())
        message = TBrowserCategories::missingFileText();

    QEventLoop loadLoop;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loadLoop, &QEventLoop::quit);
    // The load loop ends on the first finished load or after the time-out; if loading is still
    // true then, the page never finished.
    QTimer::singleShot(timeoutMs, &loadLoop, &QEventLoop::quit);
    if (fromFile)
        page.setHtml(request.value(QLatin1String("html")).toString(), QUrl(request.value(QLatin1String("asUrl")).toString()));
    else
        page.load(QUrl(request.value(QLatin1String("url")).toString()));
    loadLoop.exec();
    if (loading)
        return 1;

    QSet<int> filled;
    // fill defaults to true; its summary is kept only to mark the filled fields in the output.
    if (request.value(QLatin1String("fill")).toBool(true)) {
        QString filledJson;
        QObject::connect(&filler, &TFormFiller::fillDone, [&filledJson](const QString &json) { filledJson = json; });
        // The fill runs as after a load, not as from the button.
        if (!runAndWait(&filler, SIGNAL(fillDone(QString)), [&filler] { filler.fill(false); }, timeoutMs))
            return 1;
        filled = filledIds(filledJson);
    }
    const QString focus = request.value(QLatin1String("focus")).toString();
    if (!focus.isEmpty()) {
        if (!runAndWait(&filler, SIGNAL(focusDone(bool)), [&filler, focus] { filler.focusField(focus); }, timeoutMs))
            return 1;
        // Without insert the category is -1 and is handed on as it stands.
        const int category = request.value(QLatin1String("insert")).toInt(-1);
        const bool shift = request.value(QLatin1String("shift")).toBool();
        // The URL button inserts the first URL until another one is chosen.
        QString first;
        // first ends as the first non-empty URL: urls ["", "a", "b"] give "a".
        for (const QString &url : data.urls) {
            if (first.isEmpty())
                first = url;
        }
        const auto insert = [&filler, category, shift, first] {
            if (category == bcUrl)
                filler.insertText(first, shift);
            else
                filler.insertCategory(category, shift);
        };
        // The insert is waited for even when the focus was not found.
        if (!runAndWait(&filler, SIGNAL(insertDone(bool)), insert, timeoutMs))
            return 1;
    }

    QString collectedJson;
    QObject::connect(&filler, &TFormFiller::collected, [&collectedJson](const QString &json) { collectedJson = json; });
    // A failed collect emits an empty text, which reads as an empty object.
    if (!runAndWait(&filler, SIGNAL(collected(QString)), [&filler] { filler.collect(); }, timeoutMs))
        return 1;
    const TPageForms forms = TPageForms::fromJson(QJsonDocument::fromJson(collectedJson.toUtf8()).object());

    // site tells whether BrowserSite counts the collected page's address as belonging to the
    // engine's site.
    QJsonObject out{ { QStringLiteral("url"), forms.url },
        { QStringLiteral("site"), BrowserSite::isEngineSite(engineUrl, forms.url) },
        { QStringLiteral("caption"), caption }, { QStringLiteral("message"), message },
        { QStringLiteral("fields"), fieldsOf(forms, filled) } };
    // The submit string is built from the collected forms, which carry the option values.
    if (request.value(QLatin1String("submitString")).toBool())
        out.insert(QStringLiteral("submitString"), SubmitString::pageText(forms).text);
    print(out);
    return 0;
}

} // namespace

// Returns 2 when an application already exists in the process, when request or output is null, or
// when request is not a JSON object; otherwise returns run's code. output gets the indented JSON
// text and context once, and only on success.
extern "C" __attribute__((visibility("default"))) int VelnavFormFill(
    int argc, char **argv, const char *request, TVelnavToolOutput output, void *context)
{
    static_assert(std::is_same_v<decltype(&VelnavFormFill), TVelnavFormFill>);
    if (QCoreApplication::instance() || !request || !output)
        return 2;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(request));
    if (!doc.isObject())
        return 2;
    // An offscreen platform is used unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt WebEngine needs this attribute set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return run(doc.object(), [output, context](const QJsonObject &json) {
        output(QJsonDocument(json).toJson(QJsonDocument::Indented).constData(), context);
    });
}
