/*
 * GUI tests for the scheduler window, its entry and connection dialogs, the dial-up connect
 * window, and the main window's handling of due entries, all against German UI texts. main starts
 * a private D-Bus daemon with mocked NetworkManager and logind, then adds a ppp0 device and three
 * connection profiles. Tests steer connection attempts by replacing the mock's ActivateConnection
 * through setActivation. Entries are written with store before a form is built, then read back
 * through a fresh TSchedulerStore after the form is accepted. Message boxes are recorded rather
 * than shown, and prepareEntryDialog hooks fill in and confirm the entry dialog.
 */
#include "DBusMockBus.h"
#include "EnginePagesSupport.h"
#include "GuiTestSupport.h"
#include "core/HttpTestServer.h"

#include "common/SettingsLocation.h"
#include "engines/SoundPlayer.h"
#include "engines/SubmitReport.h"
#include "projects/ProjectClass.h"
#include "scheduler/RASClassUnit.h"
#include "scheduler/SchedulerClassUnit.h"
#include "scheduler/SchedulerRules.h"
#include "scheduler/gui/ConnectFormUnit.h"
#include "scheduler/gui/SchedulerConnectionCfgDlg.h"
#include "scheduler/gui/SchedulerEntryEditDlg.h"
#include "scheduler/gui/SchedulerFormUnit.h"
#include "common/RegistrySettingsUnit.h"
#include "shell/gui/MainUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>

using namespace GuiTestSupport;

namespace {

// Set in main before any busCall; busCall checks it with verify first.
DBusMockBus *g_bus = nullptr;
const QString kNM = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNMPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// Makes a blocking method call to the NetworkManager service name on the connection returned by
// QDBusConnection::systemBus. The reply message, error replies included, is returned as it stands.
QDBusMessage busCall(
    const QString &path, const QString &iface, const QString &method, const QVariantList &args = {})
{
    g_bus->verify();
    QDBusMessage m = QDBusMessage::createMethodCall(kNM, path, iface, method);
    m.setArguments(args);
    return QDBusConnection::systemBus().call(m);
}

// Adds a profile with a connection group (id and type) and a group named after the type. Returns
// the new object path, or an empty string when the reply carries no object path.
QString addProfile(const QString &id, const QString &type, const QVariantMap &typeSettings)
{
    TNMSettings s;
    s[QStringLiteral("connection")] = { { QStringLiteral("id"), id }, { QStringLiteral("type"), type } };
    s[type] = typeSettings;
    return busCall(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
        QStringLiteral("org.freedesktop.NetworkManager.Settings"), QStringLiteral("AddConnection"),
        { QVariant::fromValue(s) })
        .arguments()
        .value(0)
        .value<QDBusObjectPath>()
        .path();
}

// Replaces the mock's ActivateConnection with the given Python body. The signature takes three
// object paths and returns one, so each test decides whether activation succeeds, fails or stalls.
void setActivation(const QString &code)
{
    busCall(kNMPath, kMock, QStringLiteral("AddMethod"),
        { kNM, QStringLiteral("ActivateConnection"), QStringLiteral("ooo"), QStringLiteral("o"), code });
}

} // namespace

class TestScheduler : public QObject
{
    Q_OBJECT

private:
    // Shared by every test function of this object; project files with the same name are
    // overwritten.
    QTemporaryDir m_dir;

    // Saves a project file named after the project into m_dir and returns its path, ready to use
    // as a scheduler entry's file.
    QString project(const QString &name, const QString &comment = QString())
    {
        TProjectSettings p;
        setFieldText(p.ProjectName, name);
        setFieldText(p.Comment, comment);
        const QString path = m_dir.filePath(name + QStringLiteral(".vlp"));
        p.setProjectFilePath(path);
        TProject saver;
        saver.SaveProject(p);
        return path;
    }

    // Replaces all stored entries. Tests call it before constructing TSchedulerForm, and the form
    // built afterwards shows these entries.
    static void store(const TSchedulerEntries &entries)
    {
        TRegistrySettings settings;
        TSchedulerStore(settings).save(entries);
    }

    // As the tests use them, panel 0 counts done entries, panel 1 counts waiting entries, and
    // panel 2 shows whether the scheduler runs.
    static QString panel(TSchedulerForm &form, int i) { return form.StatusPanels[i]->text(); }

    // Fills the entry dialog when it is shown and presses its OK.
    static void answerEntryDialog(
        TSchedulerForm &form, const QString &file, QDate date, QTime time, bool report, bool html)
    {
        // Captures by value, because the hook runs later, when the form opens the dialog, after
        // this function has returned. The OK click is queued with a zero timer so it happens only
        // after control returns to the event loop.
        form.prepareEntryDialog = [=](TSchedulerEntryEditDlg &dlg) {
            if (!file.isEmpty())
                dlg.VelmaraProjectFileName->setText(file);
            dlg.DateEdit->setDate(date);
            dlg.TimeEdit->setTime(time);
            dlg.CreateReportChkBox->setChecked(report);
            (html ? dlg.HTMLRB : dlg.TextRB)->setChecked(true);
            QTimer::singleShot(0, &dlg, [&dlg] { dlg.OKBtn->click(); });
        };
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test. Recorded boxes are cleared, and the default activation script is
        // put back so a failing or stalling script from an earlier test does not carry over.
        settleReturningUser();
        resetMsgBoxes();
        setActivation(QStringLiteral("ret = self.activate_connection(self, args[0], args[1], args[2])"));
    }

    // Without a project file, OK is disabled and the format radios are inactive until a report is
    // requested, with HTML preselected. A readable file fills name and comment; a missing one
    // resets them.
    void entryDialogReadsTheProject()
    {
        const QString file = project(QStringLiteral("Bäckerei"), QStringLiteral("Brot und Brötchen"));
        TSchedulerEntryEditDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Velmara-Projekt zum Planer hinzufügen"));
        QCOMPARE(dlg.ProjectNameEdit->text(), QStringLiteral("Keine Datei gewählt."));
        QVERIFY(!dlg.OKBtn->isEnabled());
        QVERIFY(!dlg.HTMLRB->isEnabled());
        QVERIFY(dlg.HTMLRB->isChecked());
        dlg.CreateReportChkBox->setChecked(true);
        QVERIFY(dlg.HTMLRB->isEnabled() && dlg.TextRB->isEnabled());

        dlg.VelmaraProjectFileName->setText(file);
        QCOMPARE(dlg.ProjectNameEdit->text(), QStringLiteral("Bäckerei"));
        QCOMPARE(dlg.CommentEdit->text(), QStringLiteral("Brot und Brötchen"));
        QVERIFY(dlg.OKBtn->isEnabled());
        dlg.VelmaraProjectFileName->setText(m_dir.filePath(QStringLiteral("fehlt.vlp")));
        QCOMPARE(dlg.ProjectNameEdit->text(), QStringLiteral("Keine Datei gewählt."));
        QVERIFY(dlg.CommentEdit->text().isEmpty());
        QVERIFY(!dlg.OKBtn->isEnabled());

        // The time as typed, also one that a DST change skips.
        dlg.DateEdit->setDate(QDate(2026, 3, 29));
        dlg.TimeEdit->setTime(QTime(2, 30, 0));
        // The start time is a day count from the base date in the code plus the fraction of the
        // day. 2:30 adds 2.5 / 24, about 0.104, and the typed time is kept unchanged even for an
        // hour that is skipped.
        QCOMPARE(dlg.startTime(), double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 29))) + 2.5 / 24);
    }

    // Walks the button states, adding an entry, refusing a duplicate, the confirmations for delete
    // and clear-all, and the saving of what the window holds on accept.
    void commandsAndBoxes()
    {
        const QString a = project(QStringLiteral("Alpha"));
        const QString twin = m_dir.filePath(QStringLiteral("Alpha-Kopie.vlp"));
        // The copy carries the same project name under another path, so the duplicate check goes
        // by project name.
        QFile::copy(a, twin);
        store({});
        TRegistrySettings settings;
        TRASClass ras;
        TSchedulerForm form(settings, ras);
        form.show();
        QVERIFY(!form.EditBtn->isEnabled());
        QVERIFY(!form.DeleteBtn->isEnabled());
        QVERIFY(!form.ClearAllBtn->isEnabled());
        QVERIFY(form.NewBtn->isEnabled());

        answerEntryDialog(form, a, QDate(2026, 5, 1), QTime(9, 0), true, false);
        form.NewBtnClick();
        QCOMPARE(form.ListView->topLevelItemCount(), 1);
        QCOMPARE(form.ListView->topLevelItem(0)->text(0), QStringLiteral("Alpha"));
        // A report in text format shows as "ja, Text" in the third column.
        QCOMPARE(form.ListView->topLevelItem(0)->text(2), QStringLiteral("ja, Text"));
        QCOMPARE(panel(form, 0), QStringLiteral("0 Einträge erledigt."));
        QCOMPARE(panel(form, 1), QStringLiteral("1 Einträge noch nicht erledigt."));
        QVERIFY(form.EditBtn->isEnabled() && form.DeleteBtn->isEnabled() && form.ClearAllBtn->isEnabled());

        // Another file with the same project name is refused.
        answerEntryDialog(form, twin, QDate(2026, 5, 2), QTime(9, 0), false, true);
        form.NewBtnClick();
        QCOMPARE(form.ListView->topLevelItemCount(), 1);
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.at(0).text, QStringLiteral("Das Projekt wurde bereits hinzugefügt!"));

        // Delete asks; No keeps the row.
        resetMsgBoxes();
        // answers supplies the reply each recorded box returns; here mrNo leaves the list
        // untouched.
        msgBoxes().answers = { mrNo };
        form.DeleteBtnClick();
        QCOMPARE(
            msgBoxes().shown.at(0).text, QStringLiteral("Möchten Sie den Planereintrag wirklich löschen?"));
        QCOMPARE(msgBoxes().shown.at(0).kind, int(mkConfirmation));
        QCOMPARE(msgBoxes().shown.at(0).buttons, int(mbYesNo));
        QCOMPARE(form.ListView->topLevelItemCount(), 1);
        msgBoxes().answers = { mrNo };
        form.ClearAllBtnClick();
        QCOMPARE(form.ListView->topLevelItemCount(), 1);
        QVERIFY2(
            msgBoxes().shown.at(1).text.startsWith(QStringLiteral("Damit löschen Sie alle Planereinträge!")),
            qPrintable(msgBoxes().shown.at(1).text));
        msgBoxes().answers = { mrYes };
        form.ClearAllBtnClick();
        QCOMPARE(form.ListView->topLevelItemCount(), 0);
        QCOMPARE(panel(form, 1), QStringLiteral("0 Einträge noch nicht erledigt."));
        QVERIFY(!form.ClearAllBtn->isEnabled());

        // What the window holds is stored when it closes.
        answerEntryDialog(form, a, QDate(2026, 5, 1), QTime(9, 0), false, true);
        form.NewBtnClick();
        form.accept();
        // A fresh TRegistrySettings reads what accept wrote, not the form's in-memory copy.
        TRegistrySettings after;
        const TSchedulerEntries stored = TSchedulerStore(after).load();
        QCOMPARE(stored.size(), qsizetype(1));
        QCOMPARE(stored.at(0).ProjectFile, a);
        QVERIFY(!stored.at(0).CreateReport);
    }

    // Entries: a done entry at 46000.5 (day 46000, 12:00), a failed one marked Running with a
    // logged error, and one whose file is missing. Editing the done entry to 18:00 gives 46000 +
    // 18/24 = 46000.75 and clears Done and Running. The other two entries stay as they were.
    void editingADoneEntryMakesItWaitAgain()
    {
        const QString a = project(QStringLiteral("Erledigt"));
        TSchedulerEntry done = SchedulerRules::makeEntry(a, 46000.5, false, true);
        done.Done = true;
        TSchedulerEntry failed
            = SchedulerRules::makeEntry(project(QStringLiteral("Kaputt")), 46000.5, false, true);
        failed.Running = true;
        const QString missing = m_dir.filePath(QStringLiteral("weg.vlp"));
        store({ done, failed, SchedulerRules::makeEntry(missing, 46001, false, true) });
        SchedulerLog::write(
            QStringLiteral("failed"), failed.ProjectFile, QStringLiteral("Fehler beim Laden des Projektes!"));

        TRegistrySettings settings;
        TRASClass ras;
        TSchedulerForm form(settings, ras);
        form.show();
        QCOMPARE(form.ListView->topLevelItemCount(), 3);
        QCOMPARE(panel(form, 0), QStringLiteral("1 Einträge erledigt."));
        // The failed and the missing entry both count as not done, hence one done and two waiting.
        QCOMPARE(panel(form, 1), QStringLiteral("2 Einträge noch nicht erledigt."));
        QVERIFY(form.ListView->topLevelItem(1)->toolTip(0).contains(
            QLatin1String("Fehler beim Laden des Projektes!")));
        QVERIFY(form.ListView->topLevelItem(2)->toolTip(0).contains(missing));

        form.ListView->setCurrentItem(form.ListView->topLevelItem(0));
        form.prepareEntryDialog = [](TSchedulerEntryEditDlg &dlg) {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Planereintrag ändern"));
            QVERIFY(dlg.VelmaraProjectFileName->isReadOnly());
            // 46000.5 splits into day 46000 from the base date and 0.5 of a day, which is 12:00.
            QCOMPARE(dlg.DateEdit->date(), QDate(1899, 12, 30).addDays(46000));
            QCOMPARE(dlg.TimeEdit->time(), QTime(12, 0));
            dlg.TimeEdit->setTime(QTime(18, 0));
            QTimer::singleShot(0, &dlg, [&dlg] { dlg.OKBtn->click(); });
        };
        form.EditBtnClick();
        QCOMPARE(panel(form, 0), QStringLiteral("0 Einträge erledigt."));
        form.accept();

        TRegistrySettings after;
        const TSchedulerEntries stored = TSchedulerStore(after).load();
        QCOMPARE(stored.size(), qsizetype(3));
        QVERIFY(!stored.at(0).Done && !stored.at(0).Running);
        QCOMPARE(stored.at(0).StartTime, 46000.75);
        QVERIFY2(stored.at(1).Running, "an untouched failed entry stays failed");
        QCOMPARE(stored.at(2).ProjectFile, missing);
    }

    // The stored times are Charlie 46031.25, Bravo 46031.5 and Alpha 46032.25, so the date column
    // orders by this number and not by text. Judging by the expected lists, each header click
    // reverses the order, starting with descending.
    void sortingAlternatesAndTheDateColumnSortsByTime()
    {
        // 9 January sorts before 10 January, whatever the text says.
        store({ SchedulerRules::makeEntry(project(QStringLiteral("Bravo")), 46031.5, false, true),
            SchedulerRules::makeEntry(project(QStringLiteral("Alpha")), 46032.25, false, true),
            SchedulerRules::makeEntry(project(QStringLiteral("Charlie")), 46031.25, false, true) });
        TRegistrySettings settings;
        TRASClass ras;
        TSchedulerForm form(settings, ras);
        form.show();
        const auto names = [&form] {
            QStringList out;
            for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
                out << form.ListView->topLevelItem(i)->text(0);
            return out;
        };
        // Emitting the header's signal directly has the same effect as a click, without needing
        // the header's on-screen geometry.
        form.ListView->header()->sectionClicked(1);
        QCOMPARE(names(),
            (QStringList { QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie") }));
        form.ListView->header()->sectionClicked(1);
        QCOMPARE(names(),
            (QStringList { QStringLiteral("Charlie"), QStringLiteral("Bravo"), QStringLiteral("Alpha") }));
        form.ListView->header()->sectionClicked(0);
        QCOMPARE(names(),
            (QStringList { QStringLiteral("Charlie"), QStringLiteral("Bravo"), QStringLiteral("Alpha") }));
        form.ListView->header()->sectionClicked(0);
        QCOMPARE(names(),
            (QStringList { QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie") }));
        form.reject();
    }

    // projectOpen tells the form whether a project is open. Starting with a project open shows two
    // boxes, and with none open only one. Exec stores SchedulerEnabled as "1", and Halt clears the
    // flag in the settings object passed to the form.
    void runningAndHalting()
    {
        store({});
        TRegistrySettings settings;
        TRASClass ras;
        TSchedulerForm form(settings, ras);
        bool open = true;
        form.projectOpen = [&open] { return open; };
        form.setSchedulerRunning(false);
        form.show();
        QCOMPARE(panel(form, 2), QStringLiteral("Planer gestoppt."));
        QVERIFY(msgBoxes().shown.isEmpty());

        form.ExecBtn->trigger();
        QCOMPARE(panel(form, 2), QStringLiteral("Planer gestartet."));
        QCOMPARE(msgBoxes().shown.size(), 2);
        QVERIFY(msgBoxes().shown.at(0).text.startsWith(QLatin1String("Der Planer wird erst")));
        QCOMPARE(msgBoxes().shown.at(1).text,
            QStringLiteral("Schließen Sie dieses Fenster, damit der Planer die Ausführung aufnehmen kann."));
        QCOMPARE(msgBoxes().shown.at(1).caption, QStringLiteral("Velmara"));
        QCOMPARE(SettingsLocation::open().value(QStringLiteral("Options/SchedulerEnabled")).toString(),
            QStringLiteral("1"));

        form.HaltBtn->trigger();
        QCOMPARE(panel(form, 2), QStringLiteral("Planer gestoppt."));
        // Halt writes into the TRegistrySettings given to the form, so its field reflects the
        // change directly.
        QVERIFY(!settings.ProgramSettings.SchedulerEnabled);
        resetMsgBoxes();
        open = false;
        form.ExecBtn->trigger();
        QCOMPARE(msgBoxes().shown.size(), 1);
        form.reject();
    }

    // Only the HTML report of the "Berichtet" project is written. The context menu is offered only
    // for the current row and only when that row's report file exists. The viewer opener is
    // swapped for one that records the path, then restored.
    void reportMenuOpensTheReport()
    {
        const QString a = project(QStringLiteral("Berichtet"));
        const QString b = project(QStringLiteral("Ohne"));
        store({ SchedulerRules::makeEntry(a, 46000, true, true),
            SchedulerRules::makeEntry(b, 46000, true, false) });
        QSettings raw = SettingsLocation::open();
        raw.setValue(
            QStringLiteral("Report Settings/ReportDirectory"), m_dir.filePath(QStringLiteral("reports")));
        raw.sync();
        TRegistrySettings settings;
        // Builds the same path the form is expected to open: the report folder for the project
        // name, plus report.htm.
        const QString report = ReportFolder(settings.ReportSettings, QStringLiteral("Berichtet"))
            + QStringLiteral("report.htm");
        QDir().mkpath(QFileInfo(report).path());
        QFile out(report);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("<html></html>");
        out.close();

        TRASClass ras;
        TSchedulerForm form(settings, ras);
        form.show();
        QTreeWidgetItem *withReport = form.ListView->topLevelItem(0);
        QTreeWidgetItem *without = form.ListView->topLevelItem(1);
        QVERIFY2(!form.contextMenuFor(withReport, QPoint(), false), "only a selected row");
        form.ListView->setCurrentItem(without);
        QVERIFY2(!form.contextMenuFor(without, QPoint(), false), "its text report was never written");
        form.ListView->setCurrentItem(withReport);
        QVERIFY(form.contextMenuFor(withReport, QPoint(), false));
        QString opened;
        // setViewerOpener returns the previous opener, which is put back right after the trigger
        // so later tests open files normally.
        const TViewerOpener previous = setViewerOpener([&opened](const QString &path) {
            opened = path;
            return true;
        });
        form.ShowReportItem->trigger();
        setViewerOpener(previous);
        QCOMPARE(opened, report);
        form.reject();
    }

    // Of the three mock profiles, the list holds two, DSL and Mobil. Choosing DSL fills in its
    // user name and clears the password. Direct disables the dial-up fields, and OK saves the
    // options while warning about missing credentials.
    void connectionDialog()
    {
        TRegistrySettings settings;
        settings.RASOptions.UseDialupNetwork = true;
        settings.RASOptions.RASConnection = QStringLiteral("Mobil");
        settings.RASOptions.UserName = QStringLiteral("alt");
        TRASClass ras;
        TSchedulerConnectionCfgDlg dlg(settings, ras);
        dlg.show();
        QVERIFY(dlg.DialUpRB->isEnabled());
        QVERIFY(dlg.DialUpRB->isChecked());
        QCOMPARE(dlg.RASListCB->count(), 2);
        QCOMPARE(dlg.RASListCB->currentText(), QStringLiteral("Mobil"));
        QCOMPARE(dlg.UserNameEdit->text(), QStringLiteral("alt"));
        QCOMPARE(dlg.PasswordEdit->echoMode(), QLineEdit::Password);

        // A profile with a user name and no password: the name in, the password out.
        dlg.PasswordEdit->setText(QStringLiteral("von vorher"));
        const int dsl = dlg.RASListCB->findText(QStringLiteral("DSL"));
        dlg.RASListCB->setCurrentIndex(dsl);
        // setCurrentIndex does not emit activated, which QComboBox sends only for user choices, so
        // it is emitted by hand.
        dlg.RASListCB->activated(dsl);
        QCOMPARE(dlg.UserNameEdit->text(), QStringLiteral("kunde"));
        QVERIFY(dlg.PasswordEdit->text().isEmpty());

        dlg.DirectRB->click();
        QVERIFY(
            !dlg.RASListCB->isEnabled() && !dlg.UserNameEdit->isEnabled() && !dlg.PasswordEdit->isEnabled());
        dlg.ShutDownChkBox->setChecked(true);
        dlg.OKBtn->click();
        // A permanent line with empty credentials still warns.
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY(msgBoxes().shown.at(0).text.startsWith(
            QLatin1String("Entweder Benutzername oder Kennwort fehlt")));
        TRegistrySettings after;
        // A fresh TRegistrySettings reads what OK stored.
        QVERIFY(!after.RASOptions.UseDialupNetwork);
        QCOMPARE(after.RASOptions.RASConnection, QStringLiteral("DSL"));
        QCOMPARE(after.RASOptions.UserName, QStringLiteral("kunde"));
        QVERIFY(after.RASOptions.ShutDown);
    }

    // Drives TConnectForm with three activation scripts: a refusal ends with error code 1, a
    // device left mid-login ends with code 6 after timeoutMs, and a working activation connects at
    // once. The last block also checks that Esc cancels. Finally it checks the texts of the
    // dialling states.
    void connectionWindowLines()
    {
        TRASOptions options;
        options.RASConnection = QStringLiteral("Mobil"); // needs no login
        TRASClass ras;
        {
            // Refused: the code, and the window closes by itself.
            setActivation(QStringLiteral(
                "raise dbus.exceptions.DBusException('busy', name='org.freedesktop.NetworkManager.Failed')"));
            TConnectForm form(ras, options);
            QElapsedTimer t;
            t.start();
            form.exec();
            // A refusal is neither a connection nor a cancellation; exec returns because the
            // window closes itself.
            QVERIFY(!form.connected());
            QVERIFY(!form.cancelled());
            const QStringList lines = form.StatusMemo->toPlainText().split(QLatin1Char('\n'));
            QCOMPARE(lines.value(0), QStringLiteral("Verbindung mit Provider Mobil herstellen..."));
            QCOMPARE(lines.value(1),
                QStringLiteral("Die Verbindung konnte nicht hergestellt werden! Fehlercode: 1"));
        }
        {
            // Stuck while logging in: its line, then hung up after the wait (code 6).
            setActivation(QStringLiteral(
                "ret = "
                "dbus.ObjectPath(self.AddActiveConnection(['/org/freedesktop/NetworkManager/Devices/ppp0'], "
                "args[0], '/', 'Haengt', 1))\n"
                "get_object('/org/freedesktop/NetworkManager/Devices/"
                "ppp0').Set('org.freedesktop.NetworkManager.Device', 'State', dbus.UInt32(60))"));
            TConnectForm form(ras, options);
            // Shortens the form's wait, so the stalled login gives up after 2.5 seconds.
            form.timeoutMs = 2500;
            form.exec();
            const QStringList lines = form.StatusMemo->toPlainText().split(QLatin1Char('\n'));
            QVERIFY2(
                lines.contains(QStringLiteral("Anmeldung...")), qPrintable(lines.join(QLatin1Char('|'))));
            QCOMPARE(lines.constLast(),
                QStringLiteral("Die Verbindung konnte nicht hergestellt werden! Fehlercode: 6"));
            // After the timeout, the handle is empty again.
            QVERIFY(ras.Handle.isEmpty());
        }
        {
            // Up at once: the window closes connected; Esc before that is "Abbrechen".
            setActivation(QStringLiteral("ret = self.activate_connection(self, args[0], args[1], args[2])"));
            TConnectForm form(ras, options);
            form.exec();
            QVERIFY(form.connected());
            QVERIFY(ras.ownsHandle());
            // Releases the connection, so the cancelled form starts from no handle.
            ras.HangUp();

            TConnectForm cancelled(ras, options);
            // The Esc press comes 200 ms into exec, while the form is still running its own event
            // loop.
            QTimer::singleShot(
                200, &cancelled, [&cancelled] { QTest::keyClick(&cancelled, Qt::Key_Escape); });
            cancelled.exec();
            QVERIFY(cancelled.cancelled());
            QVERIFY(!cancelled.connected());
        }
        // The state texts of the dialling steps.
        QCOMPARE(TRASClass::stateText(TRASClass::stateFromDevice(40)), QStringLiteral("Öffne Anschluss..."));
        QCOMPARE(
            TRASClass::stateText(TRASClass::stateFromDevice(50)), QStringLiteral("Verbinde mit Gerät..."));
        QCOMPARE(
            TRASClass::stateText(TRASClass::stateFromDevice(70)), QStringLiteral("Anmeldung erfolgreich."));
        QCOMPARE(TRASClass::stateText(TRASClass::stateFromDevice(80)), QStringLiteral("Netzwerk Login..."));
        QCOMPARE(
            TRASClass::stateText(TRASClass::stateFromDevice(120)), QStringLiteral("Verbindung beendet."));
        // Device state 100 maps to kConnected, the state in which the form reports success.
        QCOMPARE(TRASClass::stateFromDevice(100), int(TRASClass::kConnected));
    }

    // With VELMARA_SCREENSHOT_DIR set: pictures of the four windows for tests/screenshot.sh.
    void screenshots()
    {
        // Runs only when the screenshot directory variable is set; otherwise the test is skipped.
        const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("only for tests/screenshot.sh");
        // floor drops the time of day, so the offsets below place entries at fixed hours. For
        // example, today - 2 + 0.375 is 9:00 two days ago, and today + 3 + 0.75 is 18:00 three
        // days ahead.
        const double today = std::floor(DateTimeUtils::now());
        TSchedulerEntry done = SchedulerRules::makeEntry(
            project(QStringLiteral("Bäckerei Sonnenschein")), today - 2 + 0.375, true, true);
        done.Done = true;
        TSchedulerEntry failed = SchedulerRules::makeEntry(
            project(QStringLiteral("Fahrradladen Kette")), today - 1 + 0.5, true, false);
        failed.Running = true;
        SchedulerLog::write(
            QStringLiteral("failed"), failed.ProjectFile, QStringLiteral("Fehler beim Laden des Projektes!"));
        store({ done, failed,
            SchedulerRules::makeEntry(
                project(QStringLiteral("Gärtnerei Grünblatt")), today + 1 + 0.25, false, true),
            SchedulerRules::makeEntry(
                project(QStringLiteral("Tischlerei Hobel")), today + 3 + 0.75, true, true) });
        TRegistrySettings settings;
        TRASClass ras;
        TSchedulerForm form(settings, ras);
        form.setSchedulerRunning(true);
        form.resize(820, 320);
        form.show();
        form.ListView->setCurrentItem(form.ListView->topLevelItem(1));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Lets the window finish painting before grab.
        QTest::qWait(200);
        QVERIFY(form.grab().save(dir + QStringLiteral("/planer.png")));

        TSchedulerEntryEditDlg entry(&form);
        entry.setEntry(done);
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        QVERIFY(entry.grab().save(dir + QStringLiteral("/planer-entry.png")));
        entry.close();

        settings.RASOptions.UseDialupNetwork = true;
        settings.RASOptions.RASConnection = QStringLiteral("DSL");
        settings.RASOptions.UserName = QStringLiteral("kunde");
        settings.RASOptions.Password = QStringLiteral("geheim");
        settings.RASOptions.ShutDown = true;
        TSchedulerConnectionCfgDlg connection(settings, ras, &form);
        connection.show();
        QVERIFY(QTest::qWaitForWindowExposed(&connection));
        QVERIFY(connection.grab().save(dir + QStringLiteral("/planer-connection.png")));
        connection.close();

        // The stalling activation keeps the connect window dialling long enough to be photographed
        // mid-way.
        setActivation(
            QStringLiteral("ret = "
                           "dbus.ObjectPath(self.AddActiveConnection(['/org/freedesktop/NetworkManager/"
                           "Devices/ppp0'], args[0], '/', 'Bild', 1))\n"
                           "get_object('/org/freedesktop/NetworkManager/Devices/"
                           "ppp0').Set('org.freedesktop.NetworkManager.Device', 'State', dbus.UInt32(60))"));
        TRASOptions options;
        options.RASConnection = QStringLiteral("Mobil");
        TConnectForm dial(ras, options);
        // At 2600 ms the window is captured, then Cancel ends exec; without the click, exec would
        // wait for the form's own timeout.
        QTimer::singleShot(2600, &dial, [&dial, dir] {
            dial.grab().save(dir + QStringLiteral("/verbindungsaufbau.png"));
            dial.CancelBtn->click();
        });
        dial.exec();
        QVERIFY(QFile::exists(dir + QStringLiteral("/verbindungsaufbau.png")));
    }

    // With the scheduler disabled in settings, the main window starts with it inactive. The menu
    // opens TSchedulerForm modally; onNextModal starts it there and accepts, and the main window
    // then runs the scheduler.
    void mainWindowOpensThePlaner()
    {
        store({});
        QSettings raw = SettingsLocation::open();
        raw.setValue(QStringLiteral("Options/SchedulerEnabled"), QStringLiteral("0"));
        raw.sync();
        TMain main(QStringList {});
        QVERIFY(!main.loadFailed());
        main.show();
        QTRY_VERIFY(!main.Scheduler->Active() && main.isVisible());
        QVERIFY(main.mnuScheduler->isEnabled());
        QVERIFY(main.statusPanel(3));
        bool seen = false;
        // The hook runs once the form is modal, so its asserts see the form as the menu opened it.
        onNextModal<TSchedulerForm>([&seen](TSchedulerForm *form) {
            seen = true;
            QVERIFY(form->HaltBtn->isChecked());
            form->ExecBtn->trigger();
            form->accept();
        });
        main.mnuScheduler->trigger();
        QVERIFY(seen);
        QVERIFY2(main.Scheduler->Active(), "reloaded and switched on as the window left it");
        main.close();
    }

    // The road of a scheduled run in the program: open quietly, run, report,
    // save the dates, close; "AUTOMATIK" meanwhile; a missing project fails.
    void mainWindowRunsDueEntries()
    {
        HttpTestServer server;
        QVERIFY(server.ok());
        QTemporaryDir data;
        QVERIFY(EnginePagesSupport::writeDatabase(data.path(),
            { { QStringLiteral("Schnell"), 0, 0, 99, {}, false, QStringLiteral("Test."),
                server.url(QStringLiteral("/inflight?delay=300&u=<URL>")) } },
            QStringLiteral("12152026")));
        EnginePagesSupport::settleSettings(data.path());
        QSettings raw = SettingsLocation::open();
        raw.setValue(QStringLiteral("Options/SchedulerEnabled"), QStringLiteral("1"));
        raw.setValue(
            QStringLiteral("Report Settings/ReportDirectory"), data.filePath(QStringLiteral("reports")));
        raw.sync();

        TProjectSettings record;
        // Starts from an empty record, so only the fields set below are saved.
        TProject::clearRecord(record);
        setFieldText(record.ProjectName, QStringLiteral("Geplant"));
        setFieldText(record.WebFolder, data.path());
        TProjectURL url;
        setFieldText(url.URL, QStringLiteral("http://geplant.example/"));
        record.URLs.append(url);
        record.SelectedEngines.append({ QStringLiteral("Schnell"), true, 0, 0 });
        const QString path = data.filePath(QStringLiteral("Geplant.vlp"));
        record.setProjectFilePath(path);
        TProject saver;
        QVERIFY(saver.SaveProject(record));
        const TDateTime now = DateTimeUtils::now();
        store({ SchedulerRules::makeEntry(data.filePath(QStringLiteral("weg.vlp")), now - 0.02, false, true),
            SchedulerRules::makeEntry(path, now - 0.01, true, true) });

        // Silences sounds during the run; the hook is cleared at the end.
        SoundPlayer::setHook([](const QString &) {});
        TMain main({});
        QVERIFY(!main.loadFailed());
        // What the main window shows while the project is open for the run.
        QSet<QString> duringRun;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&main, &duringRun] {
            if (main.hasProject())
                duringRun << main.statusPanel(3)->text()
                        + (main.isEnabled() ? QStringLiteral(" enabled") : QStringLiteral(" disabled"));
        });
        watch.start(20);
        main.show();
        TRegistrySettings settings;
        TSchedulerStore entries(settings);
        // Entry 1 being Done marks the end of the run. The timeout allows up to 60 seconds for the
        // submission and the report.
        QTRY_VERIFY_WITH_TIMEOUT(entries.load().value(1).Done, 60000);
        QTRY_VERIFY(!main.Scheduler->ticking());

        const TSchedulerEntries stored = entries.load();
        QVERIFY2(stored.at(0).Running && !stored.at(0).Done, "the missing project failed");
        QVERIFY(!stored.at(1).Running);
        QCOMPARE(duringRun, QSet<QString> { QStringLiteral("AUTOMATIK disabled") });
        QVERIFY(!main.hasProject());
        QVERIFY(main.isEnabled());
        QVERIFY(main.statusPanel(3)->text().isEmpty());
        QVERIFY(QFile::exists(data.filePath(QStringLiteral("reports/Geplant/report.htm"))));
        TProjectSettings after;
        after.setProjectFilePath(path);
        QVERIFY(TProject::readProjectFile(after));
        // LastSubmission is a day count, so "> now - 1" means within the last day.
        QVERIFY(after.SelectedEngines.value(0).LastSubmission > now - 1);
        // The server counts requests, and exactly one submission is expected.
        QVERIFY(server.get(QStringLiteral("/stats")).contains("count 1"));
        main.close();
        SoundPlayer::setHook({});
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    // Must happen before QApplication, so all settings of this run go into the temporary home.
    GuiTestSupport::useTemporaryHome(home.path());
    QApplication app(argc, argv);
    // The organization and application names decide where QSettings stores values, so they must
    // match what SettingsLocation opens.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmara"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmara"));
    // The tests compare German texts, so the translations must be installed before any window is
    // built.
    QtTranslations::installGerman();
    GuiTestSupport::installMsgBoxRecorder();

    // NetworkManager and logind only on a private bus this test starts.
    DBusMockBus bus;
    // Without the private bus, no test can reach NetworkManager, so the run stops with exit code
    // 1.
    if (!bus.start()) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    g_bus = &bus;
    // Registered before addProfile, because TNMSettings must be marshalled in the AddConnection
    // call.
    qDBusRegisterMetaType<TNMSettings>();
    if (bus.startMock(QStringLiteral("networkmanager"), kNM) < 0
        || bus.startMock(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1")) < 0) {
        std::fprintf(stderr, "the dbusmock services did not start\n");
        return 1;
    }
    // Adds the ppp0 device that the activation scripts later set states on.
    busCall(kNMPath, kMock, QStringLiteral("AddEthernetDevice"),
        { QStringLiteral("ppp0"), QStringLiteral("ppp0"), 30 });
    // DSL carries a user name, which the connection dialog copies into its user name field.
    addProfile(QStringLiteral("DSL"), QStringLiteral("pppoe"),
        { { QStringLiteral("username"), QStringLiteral("kunde") } });
    addProfile(
        QStringLiteral("Mobil"), QStringLiteral("gsm"), { { QStringLiteral("apn"), QStringLiteral("web") } });
    // An Ethernet profile; the connection dialog's list of two leaves it out.
    addProfile(QStringLiteral("Kabel"), QStringLiteral("802-3-ethernet"), {});

    TestScheduler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scheduler.moc"
