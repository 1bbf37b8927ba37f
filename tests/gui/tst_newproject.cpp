// The project dialog and the URL dialog: checks, imports, defaults, printing,
// and what a new or edited project record holds afterwards.
#include "GuiTestSupport.h"
#include "PageServer.h"

#include "common/Folders.h"
#include "common/SettingsLocation.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectUrls.h"
#include "projects/gui/FtpSettingsDlg.h"
#include "projects/gui/NewProjectUnit.h"
#include "projects/gui/PrintProjectDlg.h"
#include "projects/gui/URLAddEditDlg.h"
#include "common/RegistrySettingsUnit.h"
#include "common/gui/DialogSupport.h"
#include "common/gui/HelpWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <sys/stat.h>

using namespace GuiTestSupport;

namespace {

// Gathers the text of each message box recorded since the last resetMsgBoxes(), in the order
// shown. A test can then compare the whole sequence at once, and an empty list means no box
// appeared.
QStringList boxTexts()
{
    QStringList texts;
    for (const TMsgBoxRequest &r : msgBoxes().shown)
        texts.append(r.text);
    return texts;
}

// Turns URL records into their texts through fieldText, keeping their order, so the URL list can
// be compared as plain strings.
QStringList urlTexts(const QList<TProjectURL> &urls)
{
    QStringList list;
    for (const TProjectURL &u : urls)
        list.append(fieldText(u.URL));
    return list;
}

// Writes raw bytes rather than text, so CRLF line ends and single-byte characters in the fixtures
// reach the file unchanged. WriteOnly truncates a file that is already there.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// selectFile() leaves the name field alone while it has the focus, so the
// name is typed in directly.
void chooseFile(QFileDialog *fd, const QString &path)
{
    // The directory is set first so that the bare file name typed next is looked up inside it.
    fd->setDirectory(QFileInfo(path).absolutePath());
    // The name field is found by its object name and given the name directly. This does not go
    // through selectFile(), so the name sticks even while the field has the focus.
    fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QFileInfo(path).fileName());
    // accept() is virtual, so this still runs the file dialog's own accept handling, as if OK had
    // been pressed on the typed name.
    static_cast<QDialog *>(fd)->accept();
}

// Object names of the personal-data edits that a private site must have filled. "Firma" and
// "FAXNum" are missing on purpose: requiredFieldsInPageOrder shows they are asked for only once
// the commercial type is chosen.
const char *const kPersonalNames[] = {"Vorname", "Nachname", "Strasse", "PLZ", "Ort", "Bundesland",
                                      "VorwahlInternational", "VorwahlNational", "Telefonnummer", "UserName",
                                      "Password"};

// Every required field of a private site, with the given local folder.
void fillAll(TNewProjectDlg &dlg, const QString &folder)
{
    dlg.nameEdit()->setText(QStringLiteral("Muster"));
    dlg.emailEdit()->setText(QStringLiteral("eva@example.de"));
    dlg.folderEdit()->setText(folder);
    dlg.addUrl(QStringLiteral("http://www.example.de"), QStringLiteral("index.htm"));
    dlg.titleEdit()->setText(QStringLiteral("Titel"));
    dlg.keywordsEdit()->setText(QStringLiteral("a, b"));
    dlg.shortDescriptionEdit()->setText(QStringLiteral("Kurz"));
    dlg.descriptionEdit()->setPlainText(QStringLiteral("Lang"));
    // Each field gets "x" plus its own name, for example "xVorname". This makes the values
    // distinct, so printedText can find one and prove the password value never shows.
    for (const char *name : kPersonalNames)
        dlg.personalField(QString::fromLatin1(name))->setText(QStringLiteral("x") + QString::fromLatin1(name));
    // The country and language boxes are given free edit text rather than a list index.
    dlg.landBox()->setEditText(QStringLiteral("Schweiz"));
    dlg.spracheBox()->setEditText(QStringLiteral("deutsch"));
}

} // namespace

// Each test slot drives real dialogs and records their message boxes through GuiTestSupport. Modal
// dialogs are answered by handlers registered with onNextModal before the click that opens them.
class TestNewProject : public QObject
{
    Q_OBJECT

private:
    // A temporary directory shared by every test function for the object's lifetime. Files written
    // in one test stay for the later ones, so each test uses its own file names.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // QtTest runs init() before each test function. Every test therefore starts with cleared
    // stored settings, an empty box record and no help window. It also starts with no FTP folder
    // browser, which helpAndFtpChoice installs and which would otherwise carry over into later
    // tests.
    void init()
    {
        QSettings s = SettingsLocation::open();
        s.clear();
        // sync() pushes the clearing through, so a dialog that reads the stored settings finds
        // nothing left from an earlier test.
        s.sync();
        resetMsgBoxes();
        HelpWindow::closeAll();
        TNewProjectDlg::setFtpFolderBrowser({});
    }

    // ---- The checks on "OK" ----

    void requiredFieldsInPageOrder()
    {
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Choosing the commercial type adds company and fax number to the fields that OK demands.
        // This is why "Firma" and "FAXNum" appear in the steps below.
        dlg.commercialButton()->click();

        // Fill one field after the other, in the order the messages ask for them.
        struct Step
        {
            // The exact message text one OK click must show for this step.
            QString message;
            // Tab index the dialog must switch to when reporting this field: 0 for the project, 1
            // for the site, 2 for the personal data.
            int page;
            // A getter rather than a pointer, so the control is looked up again each time the step
            // is used.
            std::function<QWidget *()> control;
            // Fills the field just well enough that the next OK click moves on to the next missing
            // one.
            std::function<void()> fill;
        };
        // Looks up a personal-data edit by its object name.
        auto field = [&](const char *name) { return dlg.personalField(QString::fromLatin1(name)); };
        // Captures the edit pointer at the moment the step list is built. The returned closure
        // then only sets "x".
        auto fillText = [](QLineEdit *edit) { return [edit] { edit->setText(QStringLiteral("x")); }; };
        auto msg = [](const char *label) {
            return QStringLiteral("Bitte füllen Sie die Angabe im Feld \"%1\" noch aus!").arg(QString::fromUtf8(label));
        };
        // The order of this list is the order in which the OK check must report missing fields.
        // Each click names only the first gap, so filling them one at a time walks the whole
        // sequence: page 0 first, then page 1 with the URLs before the title, then page 2.
        const QList<Step> steps = {
            {msg("Name des Projekts"), 0, [&] { return dlg.nameEdit(); }, fillText(dlg.nameEdit())},
            {msg("Ihre E-Mail-Adresse"), 0, [&] { return dlg.emailEdit(); },
             [&] { dlg.emailEdit()->setText(QStringLiteral("a@b.de")); }},
            {msg("URLs"), 1, [&] { return dlg.urlBox(); },
             [&] { dlg.addUrl(QStringLiteral("http://www.example.de"), QStringLiteral("index.htm")); }},
            {msg("Titel der Webseite (ca. 80 Zeichen)"), 1, [&] { return dlg.titleEdit(); }, fillText(dlg.titleEdit())},
            {msg("Schlüsselworte (durch Kommata trennen)"), 1, [&] { return dlg.keywordsEdit(); },
             [&] { dlg.keywordsEdit()->setText(QStringLiteral("a, b")); }},
            {msg("Kurzbeschreibung (ca. 80 Zeichen)"), 1, [&] { return dlg.shortDescriptionEdit(); },
             fillText(dlg.shortDescriptionEdit())},
            {msg("Beschreibung der Webseite (ca. 200 Zeichen Fließtext)"), 1, [&] { return dlg.descriptionEdit(); },
             [&] { dlg.descriptionEdit()->setPlainText(QStringLiteral("x")); }},
            {msg("Firma"), 2, [&] { return field("Firma"); }, fillText(field("Firma"))},
            {msg("Vorname"), 2, [&] { return field("Vorname"); }, fillText(field("Vorname"))},
            {msg("Name"), 2, [&] { return field("Nachname"); }, fillText(field("Nachname"))},
            {msg("Straße"), 2, [&] { return field("Strasse"); }, fillText(field("Strasse"))},
            {msg("PLZ"), 2, [&] { return field("PLZ"); }, fillText(field("PLZ"))},
            {msg("Ort"), 2, [&] { return field("Ort"); }, fillText(field("Ort"))},
            {msg("Bundesland"), 2, [&] { return field("Bundesland"); }, fillText(field("Bundesland"))},
            {msg("Land"), 2, [&] { return dlg.landBox(); }, [&] { dlg.landBox()->setEditText(QStringLiteral("x")); }},
            {msg("Fax-Nummer"), 2, [&] { return field("FAXNum"); }, fillText(field("FAXNum"))},
            {msg("Landesvorwahl"), 2, [&] { return field("VorwahlInternational"); },
             fillText(field("VorwahlInternational"))},
            {msg("Ortsvorwahl"), 2, [&] { return field("VorwahlNational"); }, fillText(field("VorwahlNational"))},
            {msg("Telefonnummer"), 2, [&] { return field("Telefonnummer"); }, fillText(field("Telefonnummer"))},
            {msg("Bel. Benutzername"), 2, [&] { return field("UserName"); }, fillText(field("UserName"))},
            {msg("Bel. Passwort"), 2, [&] { return field("Password"); }, fillText(field("Password"))},
            {msg("Sprache des Webangebots"), 2, [&] { return dlg.spracheBox(); },
             [&] { dlg.spracheBox()->setEditText(QStringLiteral("x")); }},
        };
        // Every field the check stops at is marked beside its label; others are not.
        const auto labelOf = [&dlg](QWidget *control) -> QLabel * {
            // Finds the label whose buddy is the given control, or null if no label names it.
            for (QLabel *l : dlg.findChildren<QLabel *>())
                if (l->buddy() == control)
                    return l;
            return nullptr;
        };
        QList<QWidget *> marked;
        for (const Step &step : steps) {
            // Each field that the check stops at must have a buddy label ending in " *".
            QLabel *label = labelOf(step.control());
            QVERIFY2(label && label->text().endsWith(QLatin1String(" *")), qPrintable(step.message));
            marked << step.control();
        }
        // The reverse check: a label ending in " *" must belong to one of the fields in the step
        // list, so no field is marked as required without being checked.
        for (QLabel *l : dlg.findChildren<QLabel *>())
            QVERIFY2(!l->text().endsWith(QLatin1String(" *")) || marked.contains(l->buddy()), qPrintable(l->text()));
        for (const Step &step : steps) {
            resetMsgBoxes();
            // One click must give exactly one box, keep the dialog open and switch to the step's
            // page.
            dlg.okButton()->click();
            QCOMPARE(boxTexts(), QStringList{step.message});
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.pages()->currentIndex(), step.page);
            QWidget *control = step.control();
            // Focus may land on an inner child of a composite control such as a combo box, so
            // being an ancestor of the focus widget also counts. QTRY retries because focus
            // changes can arrive after the click returns.
            QTRY_VERIFY2(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()),
                         qPrintable(step.message));
            step.fill();
        }
        // All filled: an empty local folder becomes the program folder.
        resetMsgBoxes();
        // The local folder was never filled in this test. Once everything else passes, OK accepts
        // and writes the program folder into the empty field.
        dlg.okButton()->click();
        QVERIFY(boxTexts().isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.folderEdit()->text(), Folders::programFolder());
    }

    void privateSiteAndFolderChecks()
    {
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        // The folder is a path under the temp directory that was never created.
        fillAll(dlg, m_dir.path() + QStringLiteral("/gibt-es-nicht"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // A private site needs neither company nor fax; the missing folder stops it.
        dlg.okButton()->click();
        QCOMPARE(boxTexts(), QStringList{"Der lokale Ordner mit den Dateien Ihrer Webseite ist nicht korrekt!"});
        QCOMPARE(msgBoxes().shown.first().caption, QStringLiteral("Velmara"));
        QVERIFY(dlg.isVisible());

        // A folder in quotes is taken without them.
        resetMsgBoxes();
        // The same existing folder wrapped in double quotes. It is accepted, and copyTo stores it
        // with the quotes removed.
        dlg.folderEdit()->setText(QLatin1Char('"') + m_dir.path() + QLatin1Char('"'));
        dlg.okButton()->click();
        QVERIFY(boxTexts().isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // copyTo writes the dialog's values into a separate record; the record's WebFolder shows
        // the stored form.
        TProjectSettings record;
        dlg.copyTo(record);
        QCOMPARE(fieldText(record.WebFolder), m_dir.path());

        // An invalid IndexNow key is refused on page "Webseite".
        TNewProjectDlg again(settings);
        fillAll(again, m_dir.path());
        again.show();
        QVERIFY(QTest::qWaitForWindowActive(&again));
        resetMsgBoxes();
        // "kurz" is not accepted as a key. Exactly one box appears, and the dialog stays on page 1
        // where the key field sits.
        again.indexNowEdit()->setText(QStringLiteral("kurz"));
        again.okButton()->click();
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY(again.isVisible());
        QCOMPARE(again.pages()->currentIndex(), 1);
        // After the button beside the key field is clicked, the field holds a value that
        // isValidIndexNowKey accepts.
        again.indexNowButton()->click();
        QVERIFY(TProjectOptions::isValidIndexNowKey(again.indexNowEdit()->text()));
    }

    void emailKeywordsAndNameWhenLeft()
    {
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));

        // The name refuses file-name characters and loses its blanks when left.
        dlg.nameEdit()->setFocus();
        QTRY_VERIFY(dlg.nameEdit()->hasFocus());
        // While typing, '/', '?' and '*' are dropped, but the blanks at both ends stay. The result
        // is " MeinProjekt " until the field loses focus.
        QTest::keyClicks(dlg.nameEdit(), QStringLiteral(" Mein/Pro?jekt* "));
        QCOMPARE(dlg.nameEdit()->text(), QStringLiteral(" MeinProjekt "));
        // Moving the focus away from the name trims it to "MeinProjekt"; QTRY waits for the
        // focus-out handling.
        dlg.commentEdit()->setFocus();
        QTRY_COMPARE(dlg.nameEdit()->text(), QStringLiteral("MeinProjekt"));

        const struct
        {
            const char *address;
            bool warns;
        } addresses[] = {{"info@example.de", false}, {"info@example", true}, {"@example.de", true},
                         {"a@b.c", false}};
        for (const auto &a : addresses) {
            resetMsgBoxes();
            dlg.emailEdit()->setFocus();
            QTRY_VERIFY(dlg.emailEdit()->hasFocus());
            // The text is set while the field has the focus, so that leaving the field runs the
            // address check.
            dlg.emailEdit()->setText(QString::fromLatin1(a.address));
            dlg.commentEdit()->setFocus();
            QTRY_VERIFY(dlg.commentEdit()->hasFocus());
            // Named beside the field, not in a box.
            QVERIFY(boxTexts().isEmpty());
            // The check shows or hides the label beside the field. Its text is the same in every
            // case; only its visibility changes.
            QCOMPARE(dlg.emailError()->isVisible(), a.warns);
            QCOMPARE(dlg.emailError()->text(),
                     QStringLiteral("Die angegebene E-Mail-Adresse ist nicht korrekt, Sie sollten diese korrekt angeben"));
        }
        // Typing again takes the warning away.
        dlg.emailEdit()->setFocus();
        // "x@" fails the check, so the warning becomes visible once the field is left.
        dlg.emailEdit()->setText(QStringLiteral("x@"));
        dlg.commentEdit()->setFocus();
        QTRY_VERIFY(dlg.emailError()->isVisible());
        // A single key typed into the field hides the warning at once, without the field being
        // left.
        QTest::keyClick(dlg.emailEdit(), Qt::Key_A);
        QVERIFY(!dlg.emailError()->isVisible());

        // Keywords without commas: the warning, and the focus goes back.
        dlg.pages()->setCurrentIndex(1);
        resetMsgBoxes();
        dlg.keywordsEdit()->setFocus();
        QTRY_VERIFY(dlg.keywordsEdit()->hasFocus());
        dlg.keywordsEdit()->setText(QStringLiteral("a b c"));
        // Leaving the keywords field with no comma in it shows one box. The focus is then moved
        // back into that field, which QTRY waits for.
        dlg.titleEdit()->setFocus();
        QCOMPARE(boxTexts(), QStringList{"Sie sollten die Schlüsselworte mit Kommata trennen!"});
        QTRY_VERIFY(dlg.keywordsEdit()->hasFocus());
        // Leaving for "Abbrechen" checks nothing.
        resetMsgBoxes();
        // Moving the focus onto the cancel button skips the keyword check, even though the field
        // still holds "a b c". The short wait gives any queued check time to show a box.
        dlg.cancelButton()->setFocus();
        QTest::qWait(20);
        QVERIFY(boxTexts().isEmpty());

        // Counters follow every change; the limits hold.
        dlg.titleEdit()->setText(QStringLiteral("Hallo"));
        QCOMPARE(dlg.titleCounter()->text(), QStringLiteral("Eingegebene Zeichen: 5"));
        // 400 characters are cut to 299, and the counter shows the cut length, not the 400 that
        // were set.
        dlg.descriptionEdit()->setPlainText(QString(400, QLatin1Char('d')));
        QCOMPARE(dlg.descriptionEdit()->toPlainText().size(), 299);
        QCOMPARE(dlg.descriptionCounter()->text(), QStringLiteral("Eingegebene Zeichen: 299"));
        // The keyword edit allows 512 characters and the short description 299, both enforced by
        // the line edits' maxLength.
        QCOMPARE(dlg.keywordsEdit()->maxLength(), 512);
        QCOMPARE(dlg.shortDescriptionEdit()->maxLength(), 299);
    }

    // ---- URLs ----

    void urlDialogRules()
    {
        TURLAddEditDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.urlEdit()->text(), QStringLiteral("http://"));
        dlg.urlEdit()->setFocus();
        QTRY_VERIFY(dlg.urlEdit()->hasFocus());
        // Puts the cursor at the end without selecting anything, so the typed characters are
        // appended.
        dlg.urlEdit()->end(false);
        // "ab c" arrives as "abc": the blank is swallowed while typing.
        QTest::keyClicks(dlg.urlEdit(), QStringLiteral("ab c"));
        QCOMPARE(dlg.urlEdit()->text(), QStringLiteral("http://abc")); // the blank was swallowed
        // The umlaut is sent as a raw key event carrying its text, and it is refused like the
        // blank was.
        QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QStringLiteral("ä"));
        QApplication::sendEvent(dlg.urlEdit(), &umlaut);
        QCOMPARE(dlg.urlEdit()->text(), QStringLiteral("http://abc"));

        // "OK" needs more than "http://" and four characters, and a start page.
        dlg.setStartPage(QStringLiteral("index.htm"));
        dlg.setUrl(QStringLiteral("http://abcd"));
        QVERIFY(!dlg.okButton()->isEnabled());
        dlg.setUrl(QStringLiteral("http://abcde"));
        QVERIFY(dlg.okButton()->isEnabled());
        // The scheme is matched without regard to letter case, so an all-capitals HTTPS address
        // also enables OK.
        dlg.setUrl(QStringLiteral("HTTPS://EXAMPLE.DE"));
        QVERIFY(dlg.okButton()->isEnabled());
        // An empty start page turns OK off again even with a valid URL.
        dlg.setStartPage(QString());
        QVERIFY(!dlg.okButton()->isEnabled());

        // Leaving the fields normalises the URL for its start page.
        dlg.setUrl(QStringLiteral(" http://www.example.de "));
        dlg.setStartPage(QStringLiteral("index.htm"));
        dlg.urlEdit()->setFocus();
        QTRY_VERIFY(dlg.urlEdit()->hasFocus());
        dlg.startPageBox()->setFocus();
        QTRY_COMPARE(dlg.urlEdit()->text(), QStringLiteral("http://www.example.de/"));
        // With the start page marked as part of the URL, the slash goes away again. Here it is
        // leaving the start-page box, when the focus moves to the URL field, that triggers the
        // normalising.
        dlg.setStartPage(ProjectUrls::startPageInUrlText());
        dlg.urlEdit()->setFocus();
        QTRY_COMPARE(dlg.urlEdit()->text(), QStringLiteral("http://www.example.de"));

        // A wrong form is refused when the field is left.
        resetMsgBoxes();
        // A URL without a scheme is refused with a box when the field is left, and the focus is
        // moved back into the URL field.
        dlg.setUrl(QStringLiteral("www.example.de"));
        dlg.startPageBox()->setFocus();
        QTRY_COMPARE(boxTexts(), QStringList{"Bitte geben Sie die URL in der Form http://domain an!"});
        QTRY_VERIFY(dlg.urlEdit()->hasFocus());
    }

    void urlListCommandsAndLimit()
    {
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // With an empty list, only adding is possible; removing and changing need a selected
        // entry.
        QVERIFY(dlg.addUrlButton()->isEnabled());
        QVERIFY(!dlg.removeUrlButton()->isEnabled());
        QVERIFY(!dlg.changeUrlButton()->isEnabled());

        // "URL hinzufügen" goes through the URL dialog.
        onNextModal<TURLAddEditDlg>([](TURLAddEditDlg *u) {
            QCOMPARE(u->windowTitle(), QStringLiteral("Hinzufügen einer URL"));
            u->setUrl(QStringLiteral("http://www.example.de"));
            u->setStartPage(QStringLiteral("index.html"));
            u->okButton()->click();
        });
        dlg.addUrlButton()->click();
        // A URL with its own start page is stored with a trailing slash and StartPageInURL 0. The
        // new entry becomes the current one, which enables changing.
        QCOMPARE(urlTexts(dlg.urls()), QStringList{"http://www.example.de/"});
        QCOMPARE(dlg.urls().first().StartPageInURL, 0);
        QCOMPARE(fieldText(dlg.urls().first().StartPage), QStringLiteral("index.html"));
        QCOMPARE(dlg.urlBox()->currentIndex(), 0);
        QVERIFY(dlg.changeUrlButton()->isEnabled());

        // Listed already (other letter case) or blocked: refused.
        dlg.addUrl(QStringLiteral("HTTP://WWW.EXAMPLE.DE"), QStringLiteral("index.htm"));
        dlg.addUrl(QStringLiteral("http://bit.ly/x"), ProjectUrls::startPageInUrlText());
        QCOMPARE(boxTexts(), (QStringList{"URL bereits vorhanden!", "URL bereits vorhanden!"}));
        QCOMPARE(dlg.urls().size(), 1);

        // Nine more URLs make ten. At ten the add button turns off, and the last URL added is
        // selected at index 9.
        for (int i = 1; i < 10; ++i)
            dlg.addUrl(QStringLiteral("http://site%1.de").arg(i), ProjectUrls::startPageInUrlText());
        QCOMPARE(dlg.urls().size(), 10);
        QVERIFY(!dlg.addUrlButton()->isEnabled());
        QCOMPARE(dlg.urlBox()->currentIndex(), 9);

        // Changing keeps the place; a blocked new URL changes nothing, silently.
        dlg.urlBox()->setCurrentIndex(3);
        onNextModal<TURLAddEditDlg>([](TURLAddEditDlg *u) {
            QCOMPARE(u->windowTitle(), QStringLiteral("Ändern einer URL"));
            QCOMPARE(u->url(), QStringLiteral("http://site3.de"));
            QCOMPARE(u->startPage(), ProjectUrls::startPageInUrlText());
            u->setUrl(QStringLiteral("http://neu.de/"));
            u->setStartPage(QStringLiteral("default.htm"));
            u->okButton()->click();
        });
        dlg.changeUrlButton()->click();
        // The changed entry stays at index 3 and stays selected. It was not moved to the end.
        QCOMPARE(urlTexts(dlg.urls()).at(3), QStringLiteral("http://neu.de/"));
        QCOMPARE(dlg.urlBox()->currentIndex(), 3);
        resetMsgBoxes();
        // Changing to a blocked host leaves the entry as it was, and no box is shown.
        dlg.changeUrl(QStringLiteral("http://bit.ly/y"), ProjectUrls::startPageInUrlText());
        QCOMPARE(urlTexts(dlg.urls()).at(3), QStringLiteral("http://neu.de/"));
        QVERIFY(boxTexts().isEmpty());

        // Removing selects the first remaining entry, or none.
        dlg.removeUrl();
        QCOMPARE(dlg.urls().size(), 9);
        QCOMPARE(dlg.urlBox()->currentIndex(), 0);
        QVERIFY(dlg.addUrlButton()->isEnabled());
        while (!dlg.urls().isEmpty())
            dlg.removeUrl();
        // Once the list is empty, the box selects nothing (-1) and removing is off.
        QCOMPARE(dlg.urlBox()->currentIndex(), -1);
        QVERIFY(!dlg.removeUrlButton()->isEnabled());
    }

    void urlTextFileImport()
    {
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // One entry already in the list makes the import ask whether to empty the list first.
        dlg.addUrl(QStringLiteral("http://alt.de"), ProjectUrls::startPageInUrlText());
        QByteArray lines;
        // Fifteen lines, site0 to site14 each with a trailing slash, then a line that is not a
        // link. With CRLF line ends.
        for (int i = 0; i < 15; ++i)
            lines += QByteArray("http://site") + QByteArray::number(i) + ".de/\r\n";
        lines += "kein Link\r\n";
        const QString path = m_dir.filePath(QStringLiteral("urls.txt"));
        writeFile(path, lines);

        // Yes to the question empties the list first; then the first ten lines fill it.
        msgBoxes().answers = {mrYes};
        onNextModal<QFileDialog>([&](QFileDialog *fd) {
            chooseFile(fd, path);
        });
        dlg.urlFileButton()->click();
        QCOMPARE(boxTexts(), QStringList{"Es wurden bereits URLs hinzugefügt, möchten Sie diese Entfernen?"});
        QCOMPARE(msgBoxes().shown.first().buttons, int(mbYesNo));
        // Only ten lines are taken, the list limit, so site10 to site14 and the last line are
        // never reached. Each imported URL loses its trailing slash and gets StartPageInURL 1.
        QCOMPARE(dlg.urls().size(), 10);
        QCOMPARE(urlTexts(dlg.urls()).first(), QStringLiteral("http://site0.de"));
        QCOMPARE(urlTexts(dlg.urls()).last(), QStringLiteral("http://site9.de"));
        QCOMPARE(dlg.urls().first().StartPageInURL, 1);
        // The last imported entry, site9, is the one selected.
        QCOMPARE(dlg.urlBox()->currentIndex(), 9);

        resetMsgBoxes();
        // A file that does not exist makes the import return false and show a single box.
        QVERIFY(!dlg.importUrlTextFile(m_dir.filePath(QStringLiteral("fehlt.txt"))));
        QCOMPARE(boxTexts(), QStringList{"Kann Datei nicht öffnen, entweder ist diese nicht vorhanden oder der "
                                         "Zugriff wurde verweigert!"});
    }

    // ---- Imports ----

    void customerDataImport()
    {
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        const QString path = m_dir.filePath(QStringLiteral("kunde.txt"));
        // Customer data as "Key: value" lines. "Titel" appears twice, the long description holds a
        // second colon, the street holds a single-byte character, the language is not in the list,
        // and url2 has a blocked host.
        writeFile(path, "E-Mail: eva@example.de\r\n"
                        "Titel: Erster Titel\r\n"
                        "Titel: Zweiter Titel\r\n"
                        "Langbeschreibung: Eine lange: Beschreibung\r\n"
                        "Anrede: Frau\r\n"
                        "Name: Muster\r\n"
                        "Strasse: Hauptstra\xDF" "e 1\r\n"
                        "Land: Schweiz\r\n"
                        "Sprache: klingonisch\r\n"
                        "Passwort: geheim\r\n"
                        "url1: http://www.example.de/shop/\r\n"
                        "url2: http://bit.ly/x\r\n");
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Through the file dialog with the customer data filter.
        onNextModal<QFileDialog>([&](QFileDialog *fd) {
            QCOMPARE(fd->windowTitle(), QStringLiteral("Webseitenangaben auslesen"));
            // Name filter 1 picks the customer-data reading. htmlFileImport keeps the default
            // filter and gets the HTML reading.
            fd->selectNameFilter(fd->nameFilters().at(1));
            chooseFile(fd, path);
        });
        dlg.localImportButton()->click();
        QCOMPARE(dlg.emailEdit()->text(), QStringLiteral("eva@example.de"));
        // Of the two "Titel" lines, the later one wins.
        QCOMPARE(dlg.titleEdit()->text(), QStringLiteral("Zweiter Titel"));
        // Only the first colon separates key from value; the rest of the line is kept whole.
        QCOMPARE(dlg.descriptionEdit()->toPlainText(), QStringLiteral("Eine lange: Beschreibung"));
        QCOMPARE(dlg.anredeBox()->currentText(), QStringLiteral("Frau"));
        QCOMPARE(dlg.personalField("Nachname")->text(), QStringLiteral("Muster"));
        QCOMPARE(dlg.personalField("Strasse")->text(), QStringLiteral("Hauptstraße 1"));
        QCOMPARE(dlg.personalField("Password")->text(), QStringLiteral("geheim"));
        QCOMPARE(dlg.landBox()->currentText(), QStringLiteral("Schweiz"));
        // A language not in the box's list leaves the box with no text.
        QCOMPARE(dlg.spracheBox()->currentText(), QString());
        // The blocked url2 is dropped. url1 keeps its path and trailing slash and is stored with
        // StartPageInURL 1.
        QCOMPARE(urlTexts(dlg.urls()), QStringList{"http://www.example.de/shop/"});
        QCOMPARE(dlg.urls().first().StartPageInURL, 1);
        QCOMPARE(dlg.urlBox()->currentIndex(), 0);
    }

    void htmlFileImport()
    {
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        dlg.folderEdit()->setText(m_dir.path());
        const QString path = m_dir.filePath(QStringLiteral("index.html"));
        // The title uses an HTML entity and the description a single-byte character. Both must
        // come out as the same "é". DC.Description fills the short and the long description alike.
        writeFile(path, "<html><head><title>Caf&eacute;</title>\r\n"
                        "<meta name=\"keywords\" content=\"kaffee, kuchen\">\r\n"
                        "<meta name=\"DC.Description\" content=\"Ein Caf\xE9\">\r\n</head></html>");
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        onNextModal<QFileDialog>([&](QFileDialog *fd) {
            chooseFile(fd, path);
        });
        dlg.localImportButton()->click();
        QCOMPARE(dlg.titleEdit()->text(), QStringLiteral("Café"));
        QCOMPARE(dlg.keywordsEdit()->text(), QStringLiteral("kaffee, kuchen"));
        QCOMPARE(dlg.shortDescriptionEdit()->text(), QStringLiteral("Ein Café"));
        QCOMPARE(dlg.descriptionEdit()->toPlainText(), QStringLiteral("Ein Café"));

        resetMsgBoxes();
        const QString missing = m_dir.filePath(QStringLiteral("fehlt.html"));
        // Reading a missing file returns false, shows the path in the box and leaves the fields as
        // they were.
        QVERIFY(!dlg.importHtmlFile(missing));
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("Kann Datei ") + missing + QStringLiteral(" nicht zum Lesen öffnen!")});
        QCOMPARE(dlg.titleEdit()->text(), QStringLiteral("Café"));

        // A pipe or a device picked in the dialog is refused at once, never read until it ends.
        const QString pipe = m_dir.filePath(QStringLiteral("pipe.html"));
        // Creates a named pipe; 0 means success. Opening a pipe with no writer would wait, and
        // /dev/zero never ends, so each importer must refuse these before reading.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        for (const QString &odd : { pipe, QStringLiteral("/dev/zero") }) {
            resetMsgBoxes();
            QVERIFY(!dlg.importHtmlFile(odd));
            QCOMPARE(boxTexts(),
                QStringList {
                    QStringLiteral("Kann Datei ") + odd + QStringLiteral(" nicht zum Lesen öffnen!") });
            // The other two importers must refuse as well. Their message texts are not compared,
            // and the next pass resets the box record.
            QVERIFY(!dlg.importCustomerData(odd));
            QVERIFY(!dlg.importUrlTextFile(odd));
        }
        QCOMPARE(dlg.titleEdit()->text(), QStringLiteral("Café"));
    }

    void webPageImport()
    {
        // A local HTTP server; server.url() builds a full address for a path on it.
        PageServer server;
        QVERIFY(server.running());
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        // The URL is added before the dialog is shown, so it is the selected one that the input
        // box offers.
        dlg.addUrl(server.url(QStringLiteral("/cookie")), ProjectUrls::startPageInUrlText());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // The input box starts with the selected URL.
        onNextModal<QInputDialog>([](QInputDialog *input) {
            QCOMPARE(input->windowTitle(), QStringLiteral("Datei aus WWW laden"));
            QCOMPARE(input->labelText(), QStringLiteral("URL:"));
            // The input box is filled with the selected URL, and accepting it fetches that
            // address.
            QVERIFY(input->textValue().endsWith(QStringLiteral("/cookie")));
            input->accept();
        });
        dlg.webImportButton()->click();
        QVERIFY(boxTexts().isEmpty());
        // Title, keywords and description are filled from the page the server returned for
        // "/cookie", and no box appears.
        QCOMPARE(dlg.titleEdit()->text(), QStringLiteral("Testseite (sitzung=1)"));
        QCOMPARE(dlg.keywordsEdit()->text(), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
        QCOMPARE(dlg.descriptionEdit()->toPlainText(), QStringLiteral("text/html, */*"));

        // A failed fetch says so and changes nothing.
        for (const QString &url : {server.url(QStringLiteral("/status/404")), QStringLiteral("http://127.0.0.1:1/"),
                                   QStringLiteral("file:///etc/hostname")}) {
            resetMsgBoxes();
            QVERIFY(!dlg.importFromWeb(url));
            QCOMPARE(boxTexts(), QStringList{QStringLiteral("Konnte Verbindung zu ") + url + QStringLiteral(" nicht herstellen!")});
            QCOMPARE(msgBoxes().shown.first().caption, QStringLiteral("Velmara"));
            QCOMPARE(dlg.titleEdit()->text(), QStringLiteral("Testseite (sitzung=1)"));
        }
        // Through a proxy that refuses, the message names the proxy, not the site.
        settings.InternetSettings.UserProxy = true;
        settings.InternetSettings.ProxyServer = QStringLiteral("127.0.0.1");
        settings.InternetSettings.ProxyPort = 1;
        resetMsgBoxes();
        const QString site = server.url(QStringLiteral("/cookie"));
        QVERIFY(!dlg.importFromWeb(site));
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("Konnte ") + site
                                         + QStringLiteral(" nicht laden: der Proxy 127.0.0.1:1 antwortet nicht oder "
                                                          "verweigert die Verbindung!")});
        // After the failed fetch the dialog is enabled again and not left locked.
        QVERIFY(dlg.isEnabled());
    }

    // ---- Defaults, printing, help ----

    void fillButtonsTakeTheDefaults()
    {
        TRegistrySettings settings;
        settings.ProgramSettings.Anrede = QStringLiteral("Herr");
        settings.ProgramSettings.Vorname = QStringLiteral("Max");
        settings.ProgramSettings.Land = QStringLiteral("Atlantis");
        settings.ProgramSettings.Sprache = QStringLiteral("französisch");
        settings.ProgramSettings.Password = QStringLiteral("pw");
        // Server, port as text, user name and the delete-mails flag, in that order.
        settings.InternetSettings.POP3 =
            TPOP3Settings{QStringLiteral("pop.example.de"), QStringLiteral("995"), QStringLiteral("max"), true};
        TNewProjectDlg dlg(settings);
        // The personal fill button copies the program's stored defaults into the salutation, the
        // personal fields, the country and the language.
        dlg.personalFillButton()->click();
        QCOMPARE(dlg.anredeBox()->currentText(), QStringLiteral("Herr"));
        QCOMPARE(dlg.personalField("Vorname")->text(), QStringLiteral("Max"));
        QCOMPARE(dlg.personalField("Password")->text(), QStringLiteral("pw"));
        QCOMPARE(dlg.landBox()->currentText(), QStringLiteral("Atlantis"));
        QCOMPARE(dlg.spracheBox()->currentText(), QStringLiteral("französisch"));
        // A language the box does not list leaves it with no selection (-1) after the next fill.
        settings.ProgramSettings.Sprache = QStringLiteral("latein");
        dlg.personalFillButton()->click();
        QCOMPARE(dlg.spracheBox()->currentIndex(), -1);

        // Before the mail fill, the port shows 110 and deleting is off.
        QCOMPARE(dlg.pop3PortEdit()->value(), 110);
        QVERIFY(!dlg.pop3DeleteBox()->isChecked());
        dlg.mailFillButton()->click();
        QCOMPARE(dlg.pop3ServerEdit()->text(), QStringLiteral("pop.example.de"));
        // The port text "995" becomes the spin box value 995.
        QCOMPARE(dlg.pop3PortEdit()->value(), 995);
        QCOMPARE(dlg.pop3UserEdit()->text(), QStringLiteral("max"));
        QVERIFY(dlg.pop3DeleteBox()->isChecked());
    }

    void printedText()
    {
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        fillAll(dlg, m_dir.path());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QString text;
        QString printTitle;
        // Opening the print dialog runs it modally; its text is read before anything is printed.
        onNextModal<TPrintProjectDlg>([&](TPrintProjectDlg *p) {
            QCOMPARE(p->windowTitle(), QStringLiteral("Projektdaten drucken"));
            text = p->document()->toPlainText();
            // "Drucken" asks for the printer through the print plug-in;
            // cancelling it leaves this dialog open, without a box.
            QTimer poll;
            connect(&poll, &QTimer::timeout, [&] {
                QWidget *modal = QApplication::activeModalWidget();
                // The print dialog itself is modal too, so it is skipped. Only a different dialog
                // is treated as the printer dialog.
                if (auto *print = qobject_cast<QDialog *>(modal); print && print != p) {
                    printTitle = print->windowTitle();
                    print->reject();
                }
            });
            poll.start(20);
            p->printButton()->click();
            poll.stop();
            // Cancelling the printer choice leaves the print dialog open. It is then closed by
            // hand, which ends the outer modal handler.
            QVERIFY(p->isVisible());
            p->reject();
        });
        dlg.printButton()->click();
        QCOMPARE(printTitle, QStringLiteral("Drucken"));
        QVERIFY(msgBoxes().shown.isEmpty());
        QVERIFY(text.startsWith(QStringLiteral("Angaben zur Suchmaschineneintragung Muster")));
        QVERIFY(text.contains(QStringLiteral("Vorname: xVorname")));
        // The password is shown as eight asterisks, while "xPassword" has nine characters, so the
        // mask length does not follow the value. The value itself never appears.
        QVERIFY(text.contains(QStringLiteral("Bel. Passwort: ********")));
        QVERIFY(!text.contains(QStringLiteral("xPassword")));
        QVERIFY(text.contains(QStringLiteral("E-Mail: eva@example.de")));
        // No site type was chosen in fillAll, so the text shows a private site.
        QVERIFY(text.contains(QStringLiteral("Typ des Webangebots: Private Webseite")));
        QVERIFY(text.contains(QStringLiteral("http://www.example.de/")));
        // The delete flag is off, so this line reads "nein".
        QVERIFY(text.contains(QStringLiteral("Nachrichten werden vom Server gelöscht: nein")));
    }

    void helpAndFtpChoice()
    {
        TRegistrySettings settings;
        TNewProjectDlg dlg(settings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Help opens the shared help window on the project page.
        dlg.helpButton()->click();
        QVERIFY(HelpWindow::instance());
        QCOMPARE(HelpWindow::instance()->currentPage(), QStringLiteral("projekt.html"));

        // With a local folder, the FTP settings button is off and folder browsing is on.
        QVERIFY(!dlg.ftpSettingsButton()->isEnabled());
        QVERIFY(dlg.folderButton()->isEnabled());
        dlg.ftpButton()->click();
        QVERIFY(dlg.ftpSettingsButton()->isEnabled());
        // No FTP folder browser yet: the folder is typed.
        QVERIFY(!dlg.folderButton()->isEnabled());
        // A new dialog's FTP settings start with passive mode on.
        QVERIFY(dlg.ftpSettings().Passive);

        onNextModal<TFtpSettingsDlg>([](TFtpSettingsDlg *f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("FTP-Einstellungen"));
            QCOMPARE(f->passwordEdit()->echoMode(), QLineEdit::Password);
            f->serverEdit()->setText(QStringLiteral("ftp.example.de"));
            f->userEdit()->setText(QStringLiteral("eva"));
            f->passwordEdit()->setText(QStringLiteral("pw"));
            f->passiveBox()->setChecked(false);
            f->applyButton()->click();
        });
        dlg.ftpSettingsButton()->click();
        // All four values entered in the FTP dialog reach ftpSettings(), including passive now
        // off.
        QCOMPARE(dlg.ftpSettings(), (TFTPSettings{"ftp.example.de", "eva", "pw", false}));

        // With a browser installed, "Ordner suchen" asks it for the folder.
        QString asked;
        // The browser is installed for the whole class. It applies to dialogs built afterwards,
        // and init() removes it again. It records the server and the current folder text it was
        // given, then returns a new folder.
        TNewProjectDlg::setFtpFolderBrowser([&](QWidget *, const TFTPSettings &ftp, const QString &current) {
            asked = ftp.Server + QLatin1Char('|') + current;
            return QStringLiteral("/htdocs");
        });
        TNewProjectDlg withBrowser(settings);
        // Choosing FTP before the dialog is shown is enough to turn folder browsing on once a
        // browser is installed.
        withBrowser.ftpButton()->setChecked(true);
        withBrowser.show();
        QVERIFY(QTest::qWaitForWindowActive(&withBrowser));
        QVERIFY(withBrowser.folderButton()->isEnabled());
        // No server yet: the message, then the FTP settings.
        onNextModal<TFtpSettingsDlg>([](TFtpSettingsDlg *f) {
            f->serverEdit()->setText(QStringLiteral("ftp.example.de"));
            f->applyButton()->click();
        });
        withBrowser.folderEdit()->setText(QStringLiteral("/alt"));
        // With no FTP server set, the click first shows a box, then opens the FTP settings. Then
        // it calls the browser with the new server and "/alt", and finally writes "/htdocs" into
        // the folder field.
        withBrowser.folderButton()->click();
        QCOMPARE(boxTexts(), QStringList{"Bitte geben Sie die FTP-Zugangsdaten ein."});
        QCOMPARE(asked, QStringLiteral("ftp.example.de|/alt"));
        QCOMPARE(withBrowser.folderEdit()->text(), QStringLiteral("/htdocs"));
    }

    // ---- The entry points ----

    void createProjectRecord()
    {
        TRegistrySettings settings;
        // createProject shows the dialog modally, so its handler must be in place first.
        onNextModal<TNewProjectDlg>([&](TNewProjectDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Neues Projekt"));
            QCOMPARE(dlg->pages()->currentIndex(), 0);
            fillAll(*dlg, m_dir.path());
            dlg->commercialButton()->click();
            dlg->personalField("Firma")->setText(QStringLiteral("Firma GmbH"));
            dlg->personalField("FAXNum")->setText(QStringLiteral("0123"));
            // Index 1 of the salutation box is "Frau", as the record check below shows.
            dlg->anredeBox()->setCurrentIndex(1);
            dlg->okButton()->click();
        });
        // createProject returns an owned record on OK and null on cancel.
        const std::unique_ptr<TProjectSettings> record = TNewProjectDlg::createProject(nullptr, settings);
        QVERIFY(record);
        QCOMPARE(fieldText(record->ProjectName), QStringLiteral("Muster"));
        // A record from the new-project dialog has no file name yet.
        QCOMPARE(fieldText(record->FileName), QString());
        QCOMPARE(record->SiteType, quint8(stCommercial));
        QCOMPARE(fieldText(record->Firma), QStringLiteral("Firma GmbH"));
        QCOMPARE(fieldText(record->Anrede), QStringLiteral("Frau"));
        QCOMPARE(fieldText(record->Password), QStringLiteral("xPassword"));
        QCOMPARE(fieldText(record->Land), QStringLiteral("Schweiz"));
        QCOMPARE(record->FolderLocation, quint8(flLocal));
        QCOMPARE(fieldText(record->WebFolder), m_dir.path());
        QCOMPARE(urlTexts(record->URLs), QStringList{"http://www.example.de/"});
        // The port is stored as text, and an untouched port field gives "110". Engine and profile
        // lists come back empty.
        QCOMPARE(record->POP3.Port, QStringLiteral("110"));
        QVERIFY(!record->POP3.DeleteMails);
        QVERIFY(record->FTP.Passive);
        QVERIFY(record->SelectedEngines.isEmpty());
        QVERIFY(record->Profiles.isEmpty());

        // "Abbrechen" gives no record.
        onNextModal<TNewProjectDlg>([](TNewProjectDlg *dlg) { dlg->cancelButton()->click(); });
        QVERIFY(!TNewProjectDlg::createProject(nullptr, settings));
    }

    void editProjectRecord()
    {
        TRegistrySettings settings;
        TProjectSettings project;
        // The record is cleared first, and then only the fields the test needs are set.
        TProject::clearRecord(project);
        project.setProjectFilePath(m_dir.filePath(QStringLiteral("muster.vlp")));
        setFieldText(project.ProjectName, QStringLiteral("Muster"));
        setFieldText(project.Comment, QStringLiteral("alt"));
        setFieldText(project.Anrede, QStringLiteral("Herr"));
        // setIndexNowKey returns true when it takes the key. The key must show in the dialog and
        // survive the edit unchanged.
        QVERIFY(project.setIndexNowKey(QStringLiteral("schluessel-123")));
        // A byte in the reserved area that editing must leave as it is.
        project.Reserved2[100] = 'R';
        project.FTP = TFTPSettings{QStringLiteral("ftp.example.de"), QStringLiteral("eva"), QStringLiteral("pw"), true};
        project.FolderLocation = flFtp;
        setFieldText(project.WebFolder, QStringLiteral("/htdocs"));
        project.URLs.append(ProjectUrls::makeProjectUrl(QStringLiteral("http://www.example.de"),
                                                        ProjectUrls::startPageInUrlText()));
        project.URLs.append(TProjectURL()); // an empty entry is dropped
        // Port "0" shows as 110 in the dialog and is saved back as "110".
        project.POP3.Port = QStringLiteral("0");
        // An existing profile that the edit must keep.
        project.Profiles.append(TSEProfile{QStringLiteral("P"), {}});
        fillRequired(project);

        // Only the comment changes: no FTP or folder change.
        NewProjectRules::TProjectEditChanges changes{true, true};
        onNextModal<TNewProjectDlg>([](TNewProjectDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Projekteinstellungen ändern"));
            // Of the two stored URLs, only the non-empty one reaches the list, and it is selected.
            QCOMPARE(dlg->urls().size(), 1);
            QCOMPARE(dlg->urlBox()->currentIndex(), 0);
            QCOMPARE(dlg->anredeBox()->currentText(), QStringLiteral("Herr"));
            QVERIFY(dlg->ftpButton()->isChecked());
            QCOMPARE(dlg->pop3PortEdit()->value(), 110);
            QCOMPARE(dlg->indexNowEdit()->text(), QStringLiteral("schluessel-123"));
            dlg->commentEdit()->setText(QStringLiteral("neu"));
            dlg->okButton()->click();
        });
        // On OK, editProject returns true and writes the dialog's values back into the same
        // record.
        QVERIFY(TNewProjectDlg::editProject(nullptr, settings, project, &changes));
        QVERIFY(!changes.ftpChanged);
        QVERIFY(!changes.folderChanged);
        QCOMPARE(fieldText(project.Comment), QStringLiteral("neu"));
        // The project file path, IndexNow key, reserved byte and profile are not shown in the
        // dialog, yet all come back unchanged.
        QCOMPARE(project.projectFilePath(), m_dir.filePath(QStringLiteral("muster.vlp")));
        QCOMPARE(project.indexNowKey(), QStringLiteral("schluessel-123"));
        QCOMPARE(project.Reserved2[100], 'R');
        QCOMPARE(project.Profiles.size(), 1);
        QCOMPARE(project.POP3.Port, QStringLiteral("110"));

        // Another FTP password is an FTP change; "Abbrechen" changes nothing.
        onNextModal<TNewProjectDlg>([](TNewProjectDlg *dlg) {
            onNextModal<TFtpSettingsDlg>([](TFtpSettingsDlg *f) {
                f->passwordEdit()->setText(QStringLiteral("neu"));
                f->applyButton()->click();
            });
            dlg->ftpSettingsButton()->click();
            dlg->okButton()->click();
        });
        QVERIFY(TNewProjectDlg::editProject(nullptr, settings, project, &changes));
        // A changed password alone counts as an FTP change, while the folder counts as unchanged.
        QVERIFY(changes.ftpChanged);
        QVERIFY(!changes.folderChanged);
        QCOMPARE(project.FTP.Password, QStringLiteral("neu"));

        onNextModal<TNewProjectDlg>([](TNewProjectDlg *dlg) {
            dlg->commentEdit()->setText(QStringLiteral("verworfen"));
            dlg->cancelButton()->click();
        });
        // Cancel makes editProject return false, and the comment typed before it is not written
        // back.
        QVERIFY(!TNewProjectDlg::editProject(nullptr, settings, project, &changes));
        QCOMPARE(fieldText(project.Comment), QStringLiteral("neu"));
    }

private:
    // Fills the record fields that the OK check demands of a private site, so that editProject's
    // dialog accepts it. Company and fax are left empty.
    static void fillRequired(TProjectSettings &p)
    {
        setFieldText(p.EMail, QStringLiteral("eva@example.de"));
        setFieldText(p.PageTitle, QStringLiteral("T"));
        setFieldText(p.Keywords, QStringLiteral("a, b"));
        setFieldText(p.ShortDescription, QStringLiteral("K"));
        setFieldText(p.Description, QStringLiteral("L"));
        for (auto *f : {&p.Vorname, &p.Nachname, &p.Strasse, &p.PLZ, &p.Ort, &p.Bundesland, &p.Land,
                        &p.VorwahlInternational, &p.VorwahlNational, &p.Telefonnummer, &p.UserName, &p.Password,
                        &p.Sprache})
            setFieldText(*f, QStringLiteral("x"));
    }
};

VELMARA_GUI_TEST_MAIN(TestNewProject)

#include "tst_newproject.moc"
