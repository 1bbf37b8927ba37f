// The form filling of the browser library against pages of a local server:
// only the engine's site, the password only to forms that send there,
// frames, hostile pages, the insert buttons and menus, search and replace,
// the submit string.

#include "VelnavTestSupport.h"
#include "gui/GuiTestSupport.h"

#include "common/Cp1252.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace VelnavTestSupport;

namespace {

// Drives the browser library against a local script server and checks what its form filler writes
// into pages, what it refuses, and which boxes and panel texts it shows. One Library and one
// FormServer live for the whole run. initTestCase hands the library a Data set whose first URL is
// the server root, and the tests treat that host as the engine's site. Each test navigates, waits
// on the filler's signals through QSignalSpy, then reads the live page back with collectNow and
// flattens it with values. kCompany mixes quotes, an ampersand, a backslash, "</script>" and
// umlauts, so any broken escaping changes the compared value.
const QString kCompany = QStringLiteral("Müller \"&\" Söhne \\ </script> ß");

// The project data as SetData takes it; urls joined by 0xFF.
struct Data
{
    // Twenty-two byte strings in the order send passes them: index 0 is the joined URL list, and
    // indices 1 to 21 are the entries of rest.
    QList<QByteArray> fields;

    // Only the first field is Latin-1, so URLs must not hold other characters; the rest go through
    // Cp1252::fromUnicode so that umlauts and ß reach the library as single bytes. For two URLs
    // the first field is url1, the byte 0xFF, then url2; one URL gives no separator.
    explicit Data(const QStringList &urls)
    {
        QByteArray joined;
        for (const QString &url : urls) {
            if (!joined.isEmpty())
                joined += char(0xFF);
            joined += url.toLatin1();
        }
        fields << joined;
        const QStringList rest = { "Titel der Seite", "Suche, Web & Netz,suche", "Kurz", "Lange Beschreibung",
            "info@example.de", kCompany, "Herr", "Müller", "Hans", "Hauptstraße 1", "50667", "Köln", "NRW",
            "Deutschland", "+49", "0221", "12345", "999", "hmueller", "geheim\"'\\", "Deutsch" };
        for (const QString &f : rest)
            fields << Cp1252::fromUnicode(f);
    }
    void send(Library &lib) const
    {
        // The pointers stay valid only while this Data object lives, so send must run before the
        // temporary is destroyed, as it does when chained onto the constructor call.
        const auto p = [this](int i) { return fields.at(i).constData(); };
        lib.SetData(p(0), p(1), p(2), p(3), p(4), p(5), p(6), p(7), p(8), p(9), p(10), p(11), p(12), p(13), p(14),
            p(15), p(16), p(17), p(18), p(19), p(20), p(21));
    }
};

// The requests log is named here and the page script is form_server.py; the tests only reach the
// server through url and port.
class FormServer : public ScriptServer
{
public:
    FormServer()
        : ScriptServer("form_server.py", QStringLiteral("requests.log"), {})
    {
    }
    QByteArray url(const QString &path, const char *host = "127.0.0.1") const
    {
        return QStringLiteral("http://%1:%2%3").arg(QLatin1String(host)).arg(port()).arg(path).toLatin1();
    }
};

// name -> value of every field of a document of a page description.
QMap<QString, QString> values(const QJsonObject &doc)
{
    // Flattens every form into one map; a name that occurs in more than one form keeps the value
    // of the last one, since QMap::insert replaces.
    QMap<QString, QString> out;
    for (const QJsonValue &form : doc.value(QLatin1String("forms")).toArray()) {
        for (const char *list : { "inputs", "textareas", "selects" }) {
            for (const QJsonValue &f : form.toObject().value(QLatin1String(list)).toArray()) {
                const QJsonObject o = f.toObject();
                QString value = o.value(QLatin1String("value")).toString();
                // Check boxes are reported by their checked state rather than their value, as "an"
                // or "aus", so the tests can compare them like text.
                if (o.value(QLatin1String("type")).toString() == QLatin1String("checkbox"))
                    value = o.value(QLatin1String("checked")).toBool() ? QStringLiteral("an") : QStringLiteral("aus");
                out.insert(o.value(QLatin1String("name")).toString(), value);
            }
        }
    }
    return out;
}

// Invalid JSON or a non-object top level gives an empty QJsonObject, which the tests read as
// "nothing came".
QJsonObject parse(const QString &json) { return QJsonDocument::fromJson(json.toUtf8()).object(); }

} // namespace

class TestVelnavFormFill : public QObject
{
    Q_OBJECT

    FormServer m_server;
    Library m_lib;

    // Looked up by object name on each call, so it finds the filler of whatever browser window
    // currently exists, including after the window is recreated in the diagnostic test.
    QObject *filler() const { return browserWindow()->findChild<QObject *>(QStringLiteral("FormFiller")); }
    QToolButton *insertButton(const char *name) const
    {
        return browserWindow()->findChild<QToolButton *>(QLatin1String(name));
    }

    // Opens path as the engine's page and waits for the automatic fill of the page at last.
    QJsonObject openAndFill(const QByteArray &url, const QString &landsOn)
    {
        // The spy is created before Navigate so that no emission is missed. fillDone can also fire
        // for pages passed on the way, for example the start of a redirect, so every recorded
        // emission is scanned for the one whose url equals landsOn.
        QSignalSpy done(filler(), SIGNAL(fillDone(QString)));
        m_lib.Navigate(url.constData(), "");
        QJsonObject page;
        const bool filled = QTest::qWaitFor(
            [&] {
                for (const QList<QVariant> &args : done) {
                    const QJsonObject p = parse(args.at(0).toString());
                    if (p.value(QLatin1String("url")).toString() == landsOn)
                        page = p;
                }
                return !page.isEmpty();
            },
            90000);
        // On a 90-second timeout only a warning is printed and an empty object is returned;
        // callers that care check isEmpty themselves.
        if (!filled)
            qWarning("no fill of %s", qPrintable(landsOn));
        return page;
    }

    // The forms as the page holds them now.
    QJsonObject collectNow()
    {
        // collect is invoked by name, and the first collected emission is taken. After 30 seconds
        // without one, an empty object is returned, and values of it yield an empty map.
        QSignalSpy got(filler(), SIGNAL(collected(QString)));
        QMetaObject::invokeMethod(filler(), "collect");
        if (!got.wait(30000))
            return {};
        return parse(got.first().at(0).toString());
    }

    bool focus(const QString &name)
    {
        // As a user would: the window active and the page focused first, so
        // that nothing hands the focus back to another field afterwards.
        browserWindow()->activateWindow();
        // Returns false if the window cannot become active, before any field is touched.
        if (!QTest::qWaitForWindowActive(browserWindow(), 30000))
            return false;
        view()->setFocus();
        QTest::qWait(100);
        // Returns true only if focusDone arrives within 30 seconds carrying true. A name no field
        // has, such as "gibt-es-nicht", yields false.
        QSignalSpy done(filler(), SIGNAL(focusDone(bool)));
        QMetaObject::invokeMethod(filler(), "focusField", Q_ARG(QString, name));
        return done.wait(30000) && done.first().at(0).toBool();
    }

    // Clicks an insert button (or runs an action) and waits until the insert is done.
    bool insertWith(const std::function<void()> &click)
    {
        QSignalSpy done(filler(), SIGNAL(insertDone(bool)));
        click();
        // Fails when insertDone does not arrive within 30 seconds or reports false. A refused
        // insert still emits the signal, which is how the tests observe refusals together with
        // their boxes.
        return QTest::qWaitFor([&] { return !done.isEmpty(); }, 30000) && done.first().at(0).toBool();
    }

    // The next error box of the library: its text, and it is closed.
    static void expectBox(QString *seen)
    {
        // Must be called before the action that raises the box. seen must outlive the handler,
        // which holds on to the raw pointer until the box appears, for up to 90 seconds.
        GuiTestSupport::onNextModal<QMessageBox>(
            [seen](QMessageBox *box) {
                *seen = box->text();
                box->accept();
            },
            90000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.port() > 0);
        // On failure the loader's own error text is shown.
        QVERIFY2(m_lib.load(), qPrintable(m_lib.lib.errorString()));
        // The last argument is 0 here; the diagnostic test reinitialises with 1.
        QVERIFY(m_lib.Init(0, 0, nullptr, 0));
        QVERIFY(browserWindow());
        QVERIFY(filler());
        // Two URLs, so the URL menu later shows two entries; the second points to a host the
        // server does not serve.
        Data({ QString::fromLatin1(m_server.url(QStringLiteral("/"))), QStringLiteral("http://zweite.example/") })
            .send(m_lib);
    }

    void fillsTheEnginesSiteOnly()
    {
        const QString form = QString::fromLatin1(m_server.url(QStringLiteral("/form")));
        const QJsonObject filled = openAndFill(m_server.url(QStringLiteral("/form")), form);
        QVERIFY(!filled.isEmpty());
        // The panel text is only checked after the automatic fill has been seen.
        QCOMPARE(infoPanel()->text(), QStringLiteral("Formular geprüft und ausgefüllt, falls möglich."));

        // What the page holds now: data with quotes, backslashes, "</script>"
        // and umlauts intact, although the page replaced toLowerCase and
        // JSON.stringify and shadows "action", "method" and "elements".
        const QMap<QString, QString> v = values(collectNow().value(QLatin1String("top")).toObject());
        QCOMPARE(v.value("FIRMA"), kCompany);
        // The expected value is the first five characters of kCompany.
        QCOMPARE(v.value("firma_kurz"), QStringLiteral("Mülle"));
        QCOMPARE(v.value("email"), QStringLiteral("info@example.de"));
        QCOMPARE(v.value("pw"), QStringLiteral("geheim\"'\\"));
        QCOMPARE(v.value("kennwort_text"), QString());
        // "de" is the value of the option matching the country "Deutschland"; the submit string
        // later shows that option as "deutschland[de]".
        QCOMPARE(v.value("land"), QStringLiteral("de"));
        QCOMPARE(v.value("beschreibung"), QStringLiteral("Lange Beschreibung"));
        // "notiz" is not filled by the automatic fill here; searchAndReplace later turns this text
        // into "eins zwei drei".
        QCOMPARE(v.value("notiz"), QStringLiteral("eins,zwei,drei"));
        QCOMPARE(v.value("agb"), QStringLiteral("aus"));
        QCOMPARE(v.value("firma_senden"), QStringLiteral("Senden"));
        // The form that sends elsewhere gets data, but never the password.
        QCOMPARE(v.value("pw2"), QString());
        QCOMPARE(v.value("firma2"), kCompany);
        // The page saw the values come as if typed.
        const QString log = v.value("log");
        for (const char *event : { "input:FIRMA", "change:FIRMA", "input:pw", "change:land", "change:beschreibung" })
            QVERIFY2(log.contains(QLatin1String(event)), qPrintable(log));
        // The text field named like a password gets neither a value nor an event.
        QVERIFY(!log.contains(QLatin1String("kennwort_text")));
        screenshot("browser-filled-form");
    }

    void redirects()
    {
        // Within the site: filled.
        const QJsonObject here = openAndFill(
            m_server.url(QStringLiteral("/here")), QString::fromLatin1(m_server.url(QStringLiteral("/form"))));
        // /here ends on /form of the same host, and landsOn names that final address rather than
        // the one navigated to.
        QVERIFY(!here.value(QLatin1String("filled")).toArray().isEmpty());
        QCOMPARE(values(collectNow().value(QLatin1String("top")).toObject()).value("FIRMA"), kCompany);

        // To another address: nothing, and the panel says why.
        const QString elsewhere = QString::fromLatin1(m_server.url(QStringLiteral("/form"), "127.0.0.2"));
        const QJsonObject away = openAndFill(m_server.url(QStringLiteral("/away")), elsewhere);
        QVERIFY(!away.isEmpty());
        QVERIFY(away.value(QLatin1String("filled")).toArray().isEmpty());
        const QMap<QString, QString> v = values(collectNow().value(QLatin1String("top")).toObject());
        QCOMPARE(v.value("FIRMA"), QString());
        QCOMPARE(v.value("pw"), QString());
        // An empty log shows that no input or change event reached the page either.
        QCOMPARE(v.value("log"), QString());
        QCOMPARE(infoPanel()->text(),
            QStringLiteral("Die Seite gehört nicht zur Website der Suchmaschine, das Formular wird nicht ausgefüllt."));
    }

    void frames()
    {
        const QString url = QString::fromLatin1(m_server.url(QStringLiteral("/frames")));
        const QJsonObject filled = openAndFill(m_server.url(QStringLiteral("/frames")), url);
        const QJsonArray frames = filled.value(QLatin1String("frames")).toArray();
        // Two entries: a frame the filler could enter and one it was refused.
        QCOMPARE(frames.size(), 2);
        QVERIFY(frames.at(1).toObject().value(QLatin1String("denied")).toBool());
        QCOMPARE(infoPanel()->text(),
            QStringLiteral("Automatisches Ausfüllen des Formulars nicht möglich, Zugriff wurde verweigert."));

        const QJsonObject now = collectNow();
        // The field names differ in case from the form test ("firma" here, "FIRMA" there), and
        // both get kCompany.
        QCOMPARE(values(now.value(QLatin1String("top")).toObject()).value("firma"), kCompany);
        const QMap<QString, QString> inner = values(now.value(QLatin1String("frames")).toArray().at(0).toObject());
        QCOMPARE(inner.value("email"), QStringLiteral("info@example.de"));
        QCOMPARE(inner.value("pw"), QStringLiteral("geheim\"'\\"));
        // The frame inside the frame is not visited.
        QVariant nested;
        bool answered = false;
        // Read directly with JavaScript, because collectNow does not descend into the nested
        // frame.
        view()->page()->runJavaScript(
            QStringLiteral("frames[0].frames[0].document.forms[0].elements[0].value"), [&](const QVariant &v) {
                nested = v;
                answered = true;
            });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
        QCOMPARE(nested.toString(), QString());

        // "Ausfüllen" says so in a box.
        QString box;
        // The box handler is registered first, then the spy, then the trigger, so neither the box
        // nor the fill signal can be missed.
        expectBox(&box);
        QSignalSpy done(filler(), SIGNAL(fillDone(QString)));
        action("FillBtn")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 90000);
        QCOMPARE(box,
            QStringLiteral("Das Formular kann nicht automatisch ausgefüllt werden, da sich die Frame-Dokumente auf "
                           "verschiedenen Servern befinden."));
    }

    void searchAndReplace()
    {
        openAndFill(m_server.url(QStringLiteral("/form")), QString::fromLatin1(m_server.url(QStringLiteral("/form"))));
        QVERIFY(focus(QStringLiteral("notiz")));
        QSignalSpy done(filler(), SIGNAL(searchAndReplaceDone(bool)));
        QStringList shown;
        // The handler records the title and both edit texts and accepts the dialog unchanged; if
        // an edit is not found, the list is shorter and the comparison below fails.
        GuiTestSupport::onNextModal<QDialog>(
            [&shown](QDialog *dlg) {
                shown << dlg->windowTitle();
                for (const char *name : { "SearchStr", "ReplaceStr" }) {
                    if (auto *edit = dlg->findChild<QLineEdit *>(QLatin1String(name)))
                        shown << edit->text();
                }
                screenshot("browser-search-replace");
                dlg->accept();
            },
            30000);
        browserWindow()->findChild<QAction *>(QStringLiteral("mnuSearchAndReplace"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 30000);
        // The dialog opens preset to replace "," with " ", so accepting turns "eins,zwei,drei"
        // into "eins zwei drei".
        QCOMPARE(shown, (QStringList{ "Im Feldinhalt Suchen & Ersetzen", ",", " " }));
        QVERIFY(done.first().at(0).toBool());
        QCOMPARE(values(collectNow().value(QLatin1String("top")).toObject()).value("notiz"),
            QStringLiteral("eins zwei drei"));

        // A check box is no field for it.
        QVERIFY(focus(QStringLiteral("agb")));
        QString box;
        expectBox(&box);
        browserWindow()->findChild<QAction *>(QStringLiteral("mnuSearchAndReplace"))->trigger();
        // No searchAndReplaceDone is awaited here; the box text alone shows the refusal.
        QTRY_VERIFY_WITH_TIMEOUT(!box.isEmpty(), 30000);
        QCOMPARE(box, QStringLiteral("In diesem Feld können Sie nichts Suchen & Ersetzen lassen!"));
    }

    void insertButtonsAndMenus()
    {
        openAndFill(m_server.url(QStringLiteral("/form")), QString::fromLatin1(m_server.url(QStringLiteral("/form"))));
        // Rereads the page on each call, so each comparison sees the state after the preceding
        // insert.
        const auto top = [this] { return values(collectNow().value(QLatin1String("top")).toObject()); };

        QVERIFY(focus(QStringLiteral("notiz")));
        QVERIFY(insertWith([this] { QTest::mouseClick(insertButton("InsertBtn5"), Qt::LeftButton); }));
        // A plain click replaces the field's content rather than appending.
        QCOMPARE(top().value("notiz"), QStringLiteral("50667"));
        // Shift appends after a blank.
        QVERIFY(insertWith([this] { QTest::mouseClick(insertButton("InsertBtn6"), Qt::LeftButton, Qt::ShiftModifier); }));
        QCOMPARE(top().value("notiz"), QStringLiteral("50667 Köln"));

        // The URL button: the first URL, then the one chosen in its menu.
        QToolButton *url = insertButton("urlTBtn");
        // Clicks at x = 8, mid-height, on the face of the tool button rather than at its right
        // side.
        const QPoint face(8, url->height() / 2);
        QVERIFY(insertWith([&] { QTest::mouseClick(url, Qt::LeftButton, {}, face); }));
        QCOMPARE(top().value("notiz"), QString::fromLatin1(m_server.url(QStringLiteral("/"))));
        QMenu *urls = browserWindow()->findChild<QMenu *>(QStringLiteral("URLPopupMenu"));
        // Emitting aboutToShow fills the menu without opening it, so its actions can be counted
        // and triggered directly.
        QMetaObject::invokeMethod(urls, "aboutToShow");
        QCOMPARE(urls->actions().size(), 2);
        QVERIFY(insertWith([&] { urls->actions().at(1)->trigger(); }));
        QCOMPARE(top().value("notiz"), QStringLiteral("http://zweite.example/"));
        QVERIFY(insertWith([&] { QTest::mouseClick(url, Qt::LeftButton, {}, face); }));
        // After a choice from the menu, a plain click inserts that same URL again.
        QCOMPARE(top().value("notiz"), QStringLiteral("http://zweite.example/"));
        // A shorter list: back to the first URL.
        Data({ QStringLiteral("http://einzige.example/") }).send(m_lib);
        QVERIFY(insertWith([&] { QTest::mouseClick(url, Qt::LeftButton, {}, face); }));
        QCOMPARE(top().value("notiz"), QStringLiteral("http://einzige.example/"));
        // Restores the two-URL data so that the following tests see the list from initTestCase
        // again.
        Data({ QString::fromLatin1(m_server.url(QStringLiteral("/"))), QStringLiteral("http://zweite.example/") })
            .send(m_lib);

        // The keyword menu: one item per keyword, repeats left out.
        QMenu *keywords = browserWindow()->findChild<QMenu *>(QStringLiteral("KeywordPopupMenu"));
        QMetaObject::invokeMethod(keywords, "aboutToShow");
        QStringList items;
        for (const QAction *a : keywords->actions())
            items << a->text();
        // The keyword field "Suche, Web & Netz,suche" is split at commas and trimmed, and "suche"
        // is dropped as a repeat of "Suche". Qt action texts double "&" so it is not taken as a
        // shortcut marker, yet the inserted text has a single "&".
        QCOMPARE(items, (QStringList{ "Suche", "Web && Netz" }));
        QVERIFY(insertWith([&] { keywords->actions().at(1)->trigger(); }));
        QCOMPARE(top().value("notiz"), QStringLiteral("Web & Netz"));

        // A check box toggles.
        QVERIFY(focus(QStringLiteral("agb")));
        QVERIFY(insertWith([this] { QTest::mouseClick(insertButton("InsertBtn0"), Qt::LeftButton); }));
        QCOMPARE(top().value("agb"), QStringLiteral("an"));

        // "Kennwort": only into the password field of a form that sends to the site.
        QString box;
        QVERIFY(focus(QStringLiteral("notiz")));
        expectBox(&box);
        // "notiz" is no password field, so the insert is refused with the box.
        QVERIFY(!insertWith([this] { QTest::mouseClick(insertButton("InsertBtn14"), Qt::LeftButton); }));
        QCOMPARE(box, QStringLiteral("Wählen Sie ein Feld, in das dieser Wert eingetragen werden soll!"));
        QVERIFY(focus(QStringLiteral("pw2")));
        box.clear();
        expectBox(&box);
        // pw2 is a password field, but its form sends elsewhere; only the presence of a box is
        // checked, not its text.
        QVERIFY(!insertWith([this] { QTest::mouseClick(insertButton("InsertBtn14"), Qt::LeftButton); }));
        QVERIFY(!box.isEmpty());
        QVERIFY(focus(QStringLiteral("pw")));
        // pw is the password field of the form that sends to the site, so only here does the
        // insert succeed.
        QVERIFY(insertWith([this] { QTest::mouseClick(insertButton("InsertBtn14"), Qt::LeftButton); }));

        // The page body has the focus: the box.
        QVERIFY(!focus(QStringLiteral("gibt-es-nicht")));
        QVariant blurred;
        // "; 1" makes the script return a value, since blur() alone yields undefined and the
        // QVariant would stay invalid, so the wait below could never end.
        view()->page()->runJavaScript(QStringLiteral("document.activeElement.blur(); 1"),
            [&](const QVariant &v) { blurred = v; });
        QTRY_VERIFY_WITH_TIMEOUT(blurred.isValid(), 30000);
        box.clear();
        expectBox(&box);
        QVERIFY(!insertWith([this] { QTest::mouseClick(insertButton("InsertBtn0"), Qt::LeftButton); }));
        QCOMPARE(box, QStringLiteral("Wählen Sie ein Feld, in das dieser Wert eingetragen werden soll!"));
    }

    void fillWhileLoading()
    {
        // /slow keeps loading, which holds the page in the state the check below waits for.
        m_lib.Navigate(m_server.url(QStringLiteral("/slow")).constData(), "");
        QTRY_VERIFY_WITH_TIMEOUT(action("StopBtn")->isEnabled() && !action("FillBtn")->isEnabled(), 30000);
        QString box;
        expectBox(&box);
        // fill is invoked directly because the Fill button is disabled while loading; the argument
        // true is what this call passes.
        QMetaObject::invokeMethod(filler(), "fill", Q_ARG(bool, true));
        QTRY_VERIFY_WITH_TIMEOUT(!box.isEmpty(), 30000);
        QCOMPARE(box,
            QStringLiteral("Die Seite muss zuerst vollständig geladen werden, bevor die Elemente ausgefüllt werden "
                           "können!"));
        // Stops the load so that the still-loading page does not affect the tests that follow.
        action("StopBtn")->trigger();
    }

    void diagnosticModeFillsNothingAndShowsTheSubmitString()
    {
        // The button shows from the next showing on.
        m_lib.CloseBrowserWindow();
        // Closing and reinitialising with 1 creates a new window, which is why filler() and
        // browserWindow() are looked up again afterwards.
        QVERIFY(m_lib.Init(0, 0, nullptr, 1));
        // Both spies exist before Navigate, so an automatic fill or the load end cannot slip past
        // them.
        QSignalSpy fills(filler(), SIGNAL(fillDone(QString)));
        QSignalSpy loads(browserWindow(), SIGNAL(loadEnded(bool)));
        const QUrl form(QString::fromLatin1(m_server.url(QStringLiteral("/form"))));
        m_lib.Navigate(form.toEncoded().constData(), "");
        QTRY_VERIFY_WITH_TIMEOUT(view()->url() == form && !loads.isEmpty() && action("SubmitStrBtn")->isEnabled(), 90000);
        // Gives a late automatic fill time to happen, so the empty spy below means none came
        // rather than none yet.
        QTest::qWait(500);
        QVERIFY(fills.isEmpty());
        QCOMPARE(values(collectNow().value(QLatin1String("top")).toObject()).value("FIRMA"), QString());

        QSignalSpy text(filler(), SIGNAL(submitStringDone(QString)));
        QString shown;
        GuiTestSupport::onNextModal<QDialog>(
            [&shown](QDialog *dlg) {
                shown = dlg->windowTitle();
                if (auto *box = qobject_cast<QMessageBox *>(dlg))
                    shown += QLatin1Char(' ') + box->text();
                screenshot("browser-submit-string");
                dlg->accept();
            },
            30000);
        QVERIFY(action("SubmitStrBtn")->isVisible());
        action("SubmitStrBtn")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(shown, QStringLiteral("Submit-String"), 30000);
        const QString s = text.first().at(0).toString();
        // The submit string starts with the header lines and then one "[POST]" line per form with
        // its action URL; field values are replaced by "[PLATZHALTER]".
        QVERIFY2(s.startsWith(QStringLiteral("\r\nNeues Formular\r\n\r\n[POST]") + QString::fromLatin1(m_server.url(QStringLiteral("/add?log=[PLATZHALTER]")))), qPrintable(s));
        QVERIFY(s.contains(QStringLiteral("&pw=[PLATZHALTER]&")));
        QVERIFY(s.contains(QStringLiteral("[POST]") + QString::fromLatin1(m_server.url(QStringLiteral("/steal"), "127.0.0.2"))));
        // Select options appear one per line, with the value in brackets after the text when it
        // differs, as in "deutschland[de]".
        QVERIFY(s.contains(QStringLiteral("\r\nÖsterreich\r\ndeutschland[de]\r\n")));
        // Waits until the dialog is closed before reinitialising, so no modal is left open behind
        // the new window.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
        // Restores the mode of initTestCase.
        QVERIFY(m_lib.Init(0, 0, nullptr, 0));
    }
};

int main(int argc, char *argv[])
{
    // The temporary directory must exist before setUp and stays alive until main returns.
    QTemporaryDir home;
    setUp(home.path());
    // Must be set before the QApplication is constructed; afterwards it has no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestVelnavFormFill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_velnavformfill.moc"
