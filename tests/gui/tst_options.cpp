// The program options, internet options and report settings dialogs: what
// they show, what they check, and what the settings store holds after "OK".
#include "GuiTestSupport.h"

#include "common/SettingsLocation.h"
#include "common/RegistrySettingsUnit.h"
#include "common/gui/DialogSupport.h"
#include "common/gui/HelpWindow.h"
#include "shell/gui/InternetOptionsDlg.h"
#include "shell/gui/ProgramOptionsDlg.h"
#include "shell/gui/ReportSettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QToolButton>
#include <QtTest>

using namespace GuiTestSupport;

namespace {

// Collects the text of every message box recorded since the last resetMsgBoxes(), in the order
// shown, so a test can compare the whole sequence at once; an empty list means no box appeared.
QStringList boxTexts()
{
    QStringList texts;
    for (const TMsgBoxRequest &r : msgBoxes().shown)
        texts.append(r.text);
    return texts;
}

// Returns the texts of all rows from top to bottom, so tests compare the visible order and not
// only the contents.
QStringList listTexts(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Types text into a number field as a user would, replacing what it shows.
void typeInto(QAbstractSpinBox *spin, const QString &text)
{
    // Keys go to the spin box's inner line edit. Selecting all and pressing Backspace first
    // empties it; without that step the typed characters would be inserted beside the old value.
    // For example, a field showing "90" reads "120" after "120" is typed.
    QLineEdit *edit = spin->findChild<QLineEdit *>();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Runs execute() of a dialog with action applied to it once it is up.
template <typename Dlg>
bool runDialog(TRegistrySettings &settings, std::function<void(Dlg *)> action)
{
    // The hook is installed before execute() is called, because the dialog is modal and action has
    // to run while it is up. seen tells afterwards whether the hook ran at all; a missing dialog
    // only logs a warning, and the caller's checks on the result decide the test.
    bool seen = false;
    onNextModal<Dlg>([&](Dlg *dlg) {
        seen = true;
        action(dlg);
    });
    // execute() gets a null parent and the caller's settings object. Its bool is what the tests
    // read as OK versus cancel: programOptionsCancelKeepsSettings expects false after reject().
    const bool ok = Dlg::execute(nullptr, settings);
    if (!seen)
        qWarning("dialog was not shown");
    return ok;
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test slot. It empties the settings store and syncs it, so each
    // TRegistrySettings built in a test starts from defaults. It also drops recorded message boxes
    // and closes help windows, then lets the event loop run for 10 ms so pending closes are
    // handled.
    void init()
    {
        QSettings s = SettingsLocation::open();
        s.clear();
        s.sync();
        resetMsgBoxes();
        HelpWindow::closeAll();
        QTest::qWait(10);
    }

    // ---- Program options ----

    void programOptionsFillAndStoreBack()
    {
        {
            // Seeds the store in its own scope with values the dialog has to cope with, then saves
            // them; the second TRegistrySettings below reads them back the way a fresh start
            // would.
            TRegistrySettings settings;
            TProgramSettings &p = settings.ProgramSettings;
            p.Anrede = QStringLiteral("Dr.");         // not a list entry
            p.Land = QStringLiteral("Atlantis");      // free text stays
            p.Sprache = QStringLiteral("englisch");
            p.Vorname = QStringLiteral("Eva");
            p.Password = QStringLiteral("geheim");
            // BackupType is an index into the backup radio buttons: 1 here, checked below as
            // backupButton(1).
            p.BackupType = 1;
            p.BackupFileExt = QStringLiteral(".xyz"); // not a list entry
            p.FileExtensions = {QStringLiteral(".htm"), QStringLiteral(".html")};
            settings.SaveProgramSettings();
        }
        // A fresh TRegistrySettings loads what was just saved, so the dialog is filled from the
        // store and not from the object above.
        TRegistrySettings settings;
        const bool ok = runDialog<TProgramOptionsDlg>(settings, [](TProgramOptionsDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Programmeinstellungen"));
            QCOMPARE(dlg->pages()->currentIndex(), 0);
            QCOMPARE(listTexts(dlg->extensionList()), (QStringList{".htm", ".html"}));
            // A salutation that is not among the combo entries leaves nothing selected (index -1),
            // while the country box still shows its free text and the language is matched as
            // stored.
            QCOMPARE(dlg->anredeBox()->currentIndex(), -1);
            QCOMPARE(dlg->landBox()->currentText(), QStringLiteral("Atlantis"));
            QCOMPARE(dlg->spracheBox()->currentText(), QStringLiteral("englisch"));
            QCOMPARE(dlg->field("Vorname")->text(), QStringLiteral("Eva"));
            QCOMPARE(dlg->field("Password")->echoMode(), QLineEdit::Password);
            QVERIFY(dlg->backupButton(1)->isChecked());
            // The stored extension ".xyz" is not a list entry either, so the box has no selection;
            // it is disabled because BackupType 1 is not the third radio button.
            QCOMPARE(dlg->backupExtBox()->currentIndex(), -1);
            QVERIFY(!dlg->backupExtBox()->isEnabled());
            // Remove stays disabled until a list row is selected.
            QVERIFY(!dlg->removeButton()->isEnabled());
            QCOMPARE(dlg->landBox()->count(), 84);

            // The backup extension follows the third radio button.
            dlg->backupButton(2)->click();
            QVERIFY(dlg->backupExtBox()->isEnabled());
            // Going back to the first button disables the box again, so the state follows the
            // checked button and is not a one-way switch; the OK below therefore stores BackupType
            // 0.
            dlg->backupButton(0)->click();
            QVERIFY(!dlg->backupExtBox()->isEnabled());

            // Adding: duplicates in other case and malformed texts are refused.
            for (const char *text : {".HTM", "htm", ".", ".php"})
                dlg->addExtension(QString::fromLatin1(text));
            // Four bad inputs give only three boxes, so one of them is refused without a message;
            // ".php" is the only text added.
            dlg->addExtension(QString()); // the input box left empty
            QCOMPARE(boxTexts(), (QStringList{"Die Dateierweiterung existiert bereits!",
                                              "Die Dateierweiterung ist ungültig!",
                                              "Die Dateierweiterung ist ungültig!"}));
            // Only the first box's caption is checked here.
            QCOMPARE(msgBoxes().shown.first().caption, QStringLiteral("Velmara"));
            // The list now holds the two stored entries plus ".php".
            QCOMPARE(listTexts(dlg->extensionList()), (QStringList{".htm", ".html", ".php"}));

            // Removing needs a selection and leaves none.
            dlg->extensionList()->item(0)->setSelected(true);
            // Selecting a row in code already enables Remove, so the button follows selection
            // changes and not only mouse clicks.
            QVERIFY(dlg->removeButton()->isEnabled());
            dlg->removeButton()->click();
            // After ".htm" is removed no row is selected, so Remove is off again until another row
            // is picked.
            QVERIFY(!dlg->removeButton()->isEnabled());
            QCOMPARE(listTexts(dlg->extensionList()), (QStringList{".html", ".php"}));

            // OK is clicked from inside the hook, which ends execute() with true.
            dlg->okButton()->click();
        });
        QVERIFY(ok);

        // Read back through a new object, so the assertions test what was written to the store,
        // not the dialog's in-memory settings.
        const TRegistrySettings stored;
        const TProgramSettings &p = stored.ProgramSettings;
        QCOMPARE(p.FileExtensions, (TStringArray{".html", ".php"}));
        // The unmatched salutation comes back empty because the combo had no selection to store.
        QCOMPARE(p.Anrede, QString());
        QCOMPARE(p.Land, QStringLiteral("Atlantis"));
        QCOMPARE(p.Sprache, QStringLiteral("englisch"));
        QCOMPARE(p.Vorname, QStringLiteral("Eva"));
        // The password field was never edited, so the stored value is unchanged.
        QCOMPARE(p.Password, QStringLiteral("geheim"));
        // BackupType follows the last clicked radio button, index 0.
        QCOMPARE(p.BackupType, 0);
        // An unselected backup extension is stored empty and reads as ".bak".
        QCOMPARE(SettingsLocation::open().value(QStringLiteral("Options/BackupFileExt")).toString(), QString());
        QCOMPARE(p.BackupFileExt, QStringLiteral(".bak"));
    }

    // Starts from defaults, which hold four file extensions. It adds one through the Add button's
    // input box and then empties the list one selected row at a time.
    void programOptionsAddButtonAndEmptyList()
    {
        TRegistrySettings settings;
        QCOMPARE(settings.ProgramSettings.FileExtensions.size(), 4);
        const bool ok = runDialog<TProgramOptionsDlg>(settings, [](TProgramOptionsDlg *dlg) {
            // The button asks with an input box.
            bool asked = false;
            // The input box is modal, so its answer is installed before the button is clicked; the
            // hook checks the title and prompt, enters ".asp" and accepts.
            onNextModal<QInputDialog>([&](QInputDialog *input) {
                asked = true;
                QCOMPARE(input->windowTitle(), QStringLiteral("Dateierweiterung hinzufügen"));
                QCOMPARE(input->labelText(), QStringLiteral("Dateierweiterung (mit \".\" angeben):"));
                input->setTextValue(QStringLiteral(".asp"));
                input->accept();
            });
            dlg->addButton()->click();
            QVERIFY(asked);
            // Four defaults plus ".asp" give five rows.
            QCOMPARE(dlg->extensionList()->count(), 5);
            // Each round selects the current first row and calls removeExtension() directly
            // instead of clicking, until no row is left.
            while (dlg->extensionList()->count() > 0) {
                dlg->extensionList()->item(0)->setSelected(true);
                dlg->removeExtension();
            }
            dlg->okButton()->click();
        });
        QVERIFY(ok);
        // OK with an empty list leaves an empty list in the settings object that was passed to
        // execute().
        QCOMPARE(settings.ProgramSettings.FileExtensions, TStringArray());
        QVERIFY(SettingsLocation::open().childKeys().isEmpty()
                || !SettingsLocation::open().contains(QStringLiteral("Options/FileExtensions/0")));
        // The next start brings the default list back.
        QCOMPARE(TRegistrySettings().ProgramSettings.FileExtensions.size(), 4);
    }

    // Text typed into the dialog must reach neither the passed settings nor the store when the
    // dialog is rejected.
    void programOptionsCancelKeepsSettings()
    {
        TRegistrySettings settings;
        settings.ProgramSettings.Vorname = QStringLiteral("Alt");
        settings.SaveProgramSettings();
        const bool ok = runDialog<TProgramOptionsDlg>(settings, [](TProgramOptionsDlg *dlg) {
            dlg->field("Vorname")->setText(QStringLiteral("Neu"));
            // reject() closes the dialog the way Cancel does, and execute() then returns false.
            dlg->reject();
        });
        QVERIFY(!ok);
        QCOMPARE(settings.ProgramSettings.Vorname, QStringLiteral("Alt"));
        // Both the in-memory object and a fresh read from the store keep the value saved before
        // the dialog.
        QCOMPARE(TRegistrySettings().ProgramSettings.Vorname, QStringLiteral("Alt"));
    }

    // Builds the dialog with fillFrom() and show() instead of execute(), so the test can drive
    // keys and focus while it stays open; key clicks and focus need an active window, hence
    // qWaitForWindowActive.
    void programOptionsReturnMovesOnAndHelp()
    {
        TRegistrySettings settings;
        TProgramOptionsDlg dlg;
        dlg.fillFrom(settings.ProgramSettings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.pages()->setCurrentIndex(1);
        QLineEdit *firma = dlg.field("Firma");
        firma->setFocus();
        // Focus changes arrive through the event loop, so they are awaited with QTRY_VERIFY before
        // keys are sent.
        QTRY_VERIFY(firma->hasFocus());
        // Return in a line edit must move focus on rather than trigger the default button: the
        // dialog stays visible and the field loses focus.
        QTest::keyClick(firma, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QVERIFY(!firma->hasFocus());

        // F1 on a control shows its topic, "Hilfe" the dialog's.
        dlg.pages()->setCurrentIndex(0);
        dlg.extensionList()->setFocus();
        QTRY_VERIFY(dlg.extensionList()->hasFocus());
        QTest::keyClick(dlg.extensionList(), Qt::Key_F1);
        QVERIFY(HelpWindow::instance());
        QCOMPARE(HelpWindow::instance()->currentPage(), QStringLiteral("programmeinstellungen.html"));
        // Closing the F1 window and letting events run makes sure instance() below reflects the
        // window opened by the button, not the one F1 left open.
        HelpWindow::closeAll();
        QTest::qWait(10);
        dlg.helpButton()->click();
        QVERIFY(HelpWindow::instance());
        QCOMPARE(HelpWindow::instance()->currentPage(), QStringLiteral("programmeinstellungen.html"));
        // Each control carries its own help context number, read back through DialogSupport.
        QCOMPARE(DialogSupport::helpContextOf(dlg.backupExtBox()), 3001150);
        QCOMPARE(DialogSupport::helpContextOf(dlg.field("Ort")), 3001210);
    }

    // ---- Internet options ----

    void internetOptionsClamps_data()
    {
        // Each row names the spin box to type into, the text typed and the text expected in the
        // store after OK. Values outside the range are stored at the nearest bound: a Timeout of 5
        // becomes 20, 1000 becomes 999, and 120 stays 120. A POP3 port of 0 is kept as 0.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addRow("timeout below") << "Timeout" << "5" << "20";
        QTest::addRow("timeout above") << "Timeout" << "1000" << "999";
        QTest::addRow("timeout inside") << "Timeout" << "120" << "120";
        QTest::addRow("threads below") << "Threads" << "2" << "5";
        QTest::addRow("threads above") << "Threads" << "50" << "30";
        QTest::addRow("pop3 port above") << "Port" << "10000" << "9999";
        QTest::addRow("pop3 port zero") << "Port" << "0" << "0";
    }

    void internetOptionsClamps()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TRegistrySettings settings;
        const bool ok = runDialog<TInternetOptionsDlg>(settings, [&](TInternetOptionsDlg *dlg) {
            // field picks the spin box; any name other than "Timeout" or "Threads" selects the
            // POP3 port.
            TNumberEdit *edit = field == QLatin1String("Timeout")   ? dlg->timeout()
                                : field == QLatin1String("Threads") ? dlg->threads()
                                                                     : dlg->pop3Port();
            typeInto(edit, typed);
            QCOMPARE(edit->findChild<QLineEdit *>()->text(), typed); // taken as typed until left
            dlg->okButton()->click();
        });
        QVERIFY(ok);
        QSettings s = SettingsLocation::open();
        // The store key is the field name under "Internet Settings/", read as text, so the clamped
        // value is checked as it was stored.
        QCOMPARE(s.value(QStringLiteral("Internet Settings/") + field).toString(), stored);
    }

    // Covers how the proxy check box governs the proxy fields and what is stored for each
    // combination.
    void internetOptionsProxyRule()
    {
        // Checked with an empty server: stored as no proxy.
        TRegistrySettings settings;
        bool ok = runDialog<TInternetOptionsDlg>(settings, [](TInternetOptionsDlg *dlg) {
            // With defaults the proxy box is off and its fields disabled; checking it enables
            // them.
            QVERIFY(!dlg->proxyBox()->isChecked());
            QVERIFY(!dlg->proxyServer()->isEnabled());
            dlg->proxyBox()->click();
            QVERIFY(dlg->proxyServer()->isEnabled());
            QVERIFY(dlg->proxyPassword()->isEnabled());
            // OK with the box checked but the server left empty.
            dlg->okButton()->click();
        });
        QVERIFY(ok);
        // A checked proxy box with an empty server is stored as UserProxy false, written as the
        // text "0".
        QCOMPARE(TRegistrySettings().InternetSettings.UserProxy, false);
        QCOMPARE(SettingsLocation::open().value(QStringLiteral("Internet Settings/UserProxy")).toString(),
                 QStringLiteral("0"));

        // Typed values stay stored when the box is unchecked again; the
        // server and user name lose their blanks when left, the password not.
        ok = runDialog<TInternetOptionsDlg>(settings, [](TInternetOptionsDlg *dlg) {
            // The first run stored UserProxy false, so the box opens unchecked again.
            QVERIFY(!dlg->proxyBox()->isChecked());
            dlg->proxyBox()->click();
            // Each field gets focus, receives text with blanks at both ends, then loses focus to
            // the timeout field. The loss of focus is awaited per field, because the dialog acts
            // when a field is left.
            for (QLineEdit *edit : {dlg->proxyServer(), dlg->proxyUser(), dlg->proxyPassword()}) {
                edit->setFocus();
                QTRY_VERIFY(edit->hasFocus());
                QTest::keyClicks(edit, edit == dlg->proxyServer() ? QStringLiteral(" proxy.local ")
                                                                   : QStringLiteral(" wert "));
                dlg->timeout()->setFocus();
                QTRY_VERIFY(!edit->hasFocus());
            }
            // The proxy port is a number field and is typed through typeInto, as in the clamp
            // tests.
            typeInto(dlg->proxyPort(), QStringLiteral("3128"));
            QCOMPARE(dlg->proxyServer()->text(), QStringLiteral("proxy.local"));
            QCOMPARE(dlg->proxyUser()->text(), QStringLiteral("wert"));
            QCOMPARE(dlg->proxyPassword()->text(), QStringLiteral(" wert "));
            // Unchecking disables the fields but keeps their text.
            dlg->proxyBox()->click();
            QVERIFY(!dlg->proxyServer()->isEnabled());
            QCOMPARE(dlg->proxyServer()->text(), QStringLiteral("proxy.local"));
            dlg->okButton()->click();
        });
        QVERIFY(ok);
        // The password keeps its blanks after the round trip through the store.
        const TInternetSettings s = TRegistrySettings().InternetSettings;
        QCOMPARE(s.UserProxy, false);
        QCOMPARE(s.ProxyServer, QStringLiteral("proxy.local"));
        QCOMPARE(s.ProxyPort, 3128);
        QCOMPARE(s.ProxyUserName, QStringLiteral("wert"));
        QCOMPARE(s.ProxyPassword, QStringLiteral(" wert "));
        // The password is not stored in clear.
        QVERIFY(!SettingsLocation::open().value(QStringLiteral("Internet Settings/ProxyPassword")).toString()
                     .contains(QStringLiteral("wert")));
    }

    // Saves non-default internet settings, checks that the dialog shows them, changes a few
    // controls and reads the result back from the store.
    void internetOptionsFillAndStoreBack()
    {
        TRegistrySettings settings;
        TInternetSettings &s = settings.InternetSettings;
        s.UserProxy = true;
        s.ProxyServer = QStringLiteral("proxy");
        // UserAgent is the index of the browser radio button: 0 here, 2 after the change below.
        s.UserAgent = 0;
        s.SndSuccessful = QStringLiteral("/snd/ok.wav");
        // TPOP3Settings keeps the port as text ("995"), while pop3Port() shows it as the number
        // 995.
        s.POP3 = TPOP3Settings{QStringLiteral("pop.example.de"), QStringLiteral("995"), QStringLiteral("eva"), false};
        settings.SaveInternetSettings();
        const bool ok = runDialog<TInternetOptionsDlg>(settings, [](TInternetOptionsDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Interneteinstellungen"));
            QVERIFY(dlg->proxyBox()->isChecked());
            QVERIFY(dlg->proxyServer()->isEnabled());
            QVERIFY(dlg->agentButton(0)->isChecked());
            QCOMPARE(dlg->agentButton(0)->text(), QStringLiteral(" Velmara 1.x"));
            QCOMPARE(dlg->soundField(0)->text(), QStringLiteral("/snd/ok.wav"));
            QCOMPARE(dlg->pop3Port()->value(), 995);
            // Timeout and threads were not set above and init() cleared the store, so they show
            // their defaults of 90 and 30.
            QCOMPARE(dlg->timeout()->value(), 90);
            QCOMPARE(dlg->threads()->value(), 30);
            dlg->agentButton(2)->click();
            dlg->pop3Delete()->setChecked(true);
            dlg->pop3Server()->setText(QStringLiteral(" pop2 ")); // the mail page is not trimmed
            dlg->okButton()->click();
        });
        QVERIFY(ok);
        const TInternetSettings stored = TRegistrySettings().InternetSettings;
        QCOMPARE(stored.UserProxy, true);
        QCOMPARE(stored.UserAgent, 2);
        QCOMPARE(stored.POP3.HostName, QStringLiteral(" pop2 "));
        // The port was not touched in the dialog and keeps its stored text.
        QCOMPARE(stored.POP3.Port, QStringLiteral("995"));
        QCOMPARE(stored.POP3.DeleteMails, true);

        // Any other stored browser than 0..2 shows Internet Explorer.
        TInternetOptionsDlg dlg;
        // fillFrom() alone, without show(), is enough to see which radio button an out-of-range
        // UserAgent checks.
        TInternetSettings odd = stored;
        odd.UserAgent = 5;
        dlg.fillFrom(odd);
        QVERIFY(dlg.agentButton(1)->isChecked());
    }

    // Drives the sound play buttons with an empty field, a missing file and a file that is not a
    // sound, then checks Return handling and the help page.
    void internetOptionsSoundsAndHelp()
    {
        TRegistrySettings settings;
        TInternetOptionsDlg dlg;
        dlg.fillFrom(settings.InternetSettings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.soundPlayButton(0)->click(); // empty: nothing at all
        QVERIFY(msgBoxes().shown.isEmpty());
        // A path that does not exist gives an error box captioned "Fehler".
        dlg.soundField(1)->setText(QStringLiteral("/gibt/es/nicht.wav"));
        dlg.soundPlayButton(1)->click();
        QCOMPARE(boxTexts(), QStringList{"Konnte WAV-Datei nicht wiedergeben!"});
        QCOMPARE(msgBoxes().shown.first().caption, QStringLiteral("Fehler"));
        // A file that is no sound reaches the sound plug-in, which refuses it
        // (or finds no audio device here); either way the same box.
        resetMsgBoxes();
        // The temporary file holds plain text, so it exists but is no WAV.
        QTemporaryFile notSound;
        QVERIFY(notSound.open());
        notSound.write("kein Klang");
        notSound.flush();
        dlg.soundField(1)->setText(notSound.fileName());
        dlg.soundPlayButton(1)->click();
        // QTRY_COMPARE waits here because this box may only appear after events are processed,
        // unlike the one for the missing file.
        QTRY_COMPARE(boxTexts(), QStringList{"Konnte WAV-Datei nicht wiedergeben!"});
        // /proc/self/maps lists the shared objects mapped into this process, so finding the sound
        // library there shows the plug-in was loaded for the attempt; this check works only on
        // Linux.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(maps.readAll().contains("/libvelmara_sound.so"));
        resetMsgBoxes();

        // Return in a number field moves on and does not close the dialog.
        QLineEdit *timeoutEdit = dlg.timeout()->findChild<QLineEdit *>();
        // The timeout spin box passes focus to its inner line edit, so focus is awaited on that
        // edit.
        dlg.timeout()->setFocus();
        QTRY_VERIFY(timeoutEdit->hasFocus());
        QTest::keyClick(timeoutEdit, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QVERIFY(!timeoutEdit->hasFocus());

        dlg.helpButton()->click();
        QVERIFY(HelpWindow::instance());
        QCOMPARE(HelpWindow::instance()->currentPage(), QStringLiteral("interneteinstellungen.html"));
        // Each control again carries its own help context number.
        QCOMPARE(DialogSupport::helpContextOf(dlg.okButton()), 1);
        QCOMPARE(DialogSupport::helpContextOf(dlg.threads()), 300221);
        QCOMPARE(DialogSupport::helpContextOf(dlg.pop3Delete()), 300303);
    }

    // ---- Report settings ----

    void reportSettingsFillAndStoreBack()
    {
        // The temporary directory serves as the report folder and holds an empty logo.png, so both
        // the folder and the logo path exist when the dialog checks them.
        QTemporaryDir dir;
        const QString logo = dir.filePath(QStringLiteral("logo.png"));
        QFile(logo).open(QIODevice::WriteOnly);
        TRegistrySettings settings;
        // The firm text is stored with CR LF line breaks. The memo shows plain LF, and OK turns it
        // back into CR LF, as the round trip below shows.
        settings.ReportSettings.FirmText = QStringLiteral("Zeile 1\r\nZeile 2");
        settings.SaveReportSettings();
        const bool ok = runDialog<TReportSettingsDlg>(settings, [&](TReportSettingsDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Reporteinstellungen"));
            QCOMPARE(dlg->firmTextMemo()->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
            // No URL is stored, so the dialog shows the class's default report URL.
            QCOMPARE(dlg->urlEdit()->text(), QString::fromLatin1(TRegistrySettings::kDefaultReportUrl));
            QVERIFY(!dlg->clearFolderButton()->isEnabled()); // no project open
            dlg->reportFolderEdit()->setText(dir.path());
            dlg->urlEdit()->setText(QStringLiteral("https://firma.example"));
            dlg->logoEdit()->setText(logo);
            // The memo text contains markup and a non-ASCII character; IsHTML is set separately
            // through the check box.
            dlg->firmTextMemo()->setPlainText(QStringLiteral("<b>Firma</b>\nStraße 1"));
            dlg->isHtmlBox()->setChecked(true);
            dlg->okButton()->click();
        });
        QVERIFY(ok);
        const TBusinessServiceReportSettings stored = TRegistrySettings().ReportSettings;
        QCOMPARE(stored.ReportDirectory, dir.path());
        QCOMPARE(stored.URL, QStringLiteral("https://firma.example"));
        QCOMPARE(stored.LogoGif, logo);
        // The LF typed in the memo is stored as CR LF again.
        QCOMPARE(stored.FirmText, QStringLiteral("<b>Firma</b>\r\nStraße 1"));
        QCOMPARE(stored.IsHTML, true);
    }

    // Uses a dialog built directly, so focus changes can be driven while it is open; each field is
    // checked when it loses focus.
    void reportSettingsFieldChecks()
    {
        QTemporaryDir dir;
        QFile(dir.filePath(QStringLiteral("datei"))).open(QIODevice::WriteOnly);
        TRegistrySettings settings;
        TReportSettingsDlg dlg(settings.ReportSettings, QString());
        dlg.fillFrom(settings.ReportSettings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Enters folder into the report folder field while it has focus, then moves focus to the
        // URL field; leaving the field is what starts the folder check.
        auto leaveFolder = [&](const QString &folder) {
            dlg.reportFolderEdit()->setFocus();
            QTRY_VERIFY(dlg.reportFolderEdit()->hasFocus());
            dlg.reportFolderEdit()->setText(folder);
            dlg.urlEdit()->setFocus();
        };
        // The question uses bare CR line breaks and must match exactly.
        const QString question = QStringLiteral(
            "Der angegebene Ordner existiert nicht oder wurde nicht im korrekten Format eingegeben!\r\r"
            "Soll Velmara versuchen den Ordner anzulegen?");

        // No: the field is cleared and keeps the focus.
        msgBoxes().answers = {mrNo};
        // The queued answers are used by the boxes in order; here the single No answers the folder
        // question for a nested path whose parent is missing too.
        leaveFolder(dir.filePath(QStringLiteral("neu/tief")));
        QCOMPARE(boxTexts(), QStringList{question});
        QCOMPARE(dlg.reportFolderEdit()->text(), QString());
        QTRY_VERIFY(dlg.reportFolderEdit()->hasFocus());
        // No also means nothing is created on disk.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("neu"))));

        // Yes: made with its parents.
        resetMsgBoxes();
        msgBoxes().answers = {mrYes};
        // The same nested path with Yes: both levels are created and the field keeps the path.
        leaveFolder(dir.filePath(QStringLiteral("neu/tief")));
        QCOMPARE(boxTexts(), QStringList{question});
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("neu/tief"))).isDir());
        QCOMPARE(dlg.reportFolderEdit()->text(), dir.filePath(QStringLiteral("neu/tief")));

        // Yes, but a file stands in the way.
        resetMsgBoxes();
        msgBoxes().answers = {mrYes};
        // "datei" is a regular file made at the start, so "datei/unter" cannot be created; after
        // the Yes a second error box follows and the field is cleared.
        leaveFolder(dir.filePath(QStringLiteral("datei/unter")));
        QCOMPARE(boxTexts(), (QStringList{question, "Der Ordner konnte nicht angelegt werden!"}));
        QCOMPARE(dlg.reportFolderEdit()->text(), QString());

        // A logo that is not there.
        resetMsgBoxes();
        // The logo field is also checked when it is left, but without a question: a missing file
        // gives one box, clears the field and gives focus back.
        dlg.logoEdit()->setFocus();
        QTRY_VERIFY(dlg.logoEdit()->hasFocus());
        dlg.logoEdit()->setText(dir.filePath(QStringLiteral("fehlt.gif")));
        dlg.urlEdit()->setFocus();
        QCOMPARE(boxTexts(), QStringList{"Die angegebene Datei existiert nicht!"});
        QCOMPARE(dlg.logoEdit()->text(), QString());
        QTRY_VERIFY(dlg.logoEdit()->hasFocus());

        dlg.helpButton()->click();
        QVERIFY(HelpWindow::instance());
        QCOMPARE(HelpWindow::instance()->currentPage(), QStringLiteral("report.html"));
    }

    // The clear-folder button works on the folder named by the second constructor argument inside
    // ReportDirectory. "Muster" is created here with five files, four of which are expected to be
    // deleted.
    void reportFolderCleared()
    {
        QTemporaryDir dir;
        TRegistrySettings settings;
        settings.ReportSettings.ReportDirectory = dir.path();
        // The trailing slash lets the file names below be appended directly.
        const QString folder = dir.filePath(QStringLiteral("Muster/"));
        QDir().mkpath(folder);
        for (const char *name : {"report.htm", "0.htm", "1.htm", "logo.gif", "eigene.txt"})
            QFile(folder + QString::fromLatin1(name)).open(QIODevice::WriteOnly);
        TReportSettingsDlg dlg(settings.ReportSettings, QStringLiteral("Muster"));
        // With a project name passed the button is enabled, unlike execute() in the first report
        // test.
        QVERIFY(dlg.clearFolderButton()->isEnabled());

        // A No to the confirmation leaves all five files in place.
        msgBoxes().answers = {mrNo};
        dlg.clearFolderButton()->click();
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5);

        resetMsgBoxes();
        // Yes deletes the files, and an information box then reports it.
        msgBoxes().answers = {mrYes};
        dlg.clearFolderButton()->click();
        QCOMPARE(boxTexts(), (QStringList{"Möchten Sie den Reportordner jetzt wirklich leeren? Alle bisherigen "
                                          "Reports gehen damit verloren!",
                                          "Dateien im Reportordner wurden gelöscht!"}));
        // The second recorded box must be an information box, not a question.
        QCOMPARE(msgBoxes().shown.at(1).kind, int(mkInformation));
        // Only the report writer's files go.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"eigene.txt"});
    }
};

VELMARA_GUI_TEST_MAIN(TestOptions)

#include "tst_options.moc"
