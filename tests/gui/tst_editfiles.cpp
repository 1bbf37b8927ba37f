/*
 * Drives a project window inside one shared main window through whole submission runs, and checks
 * its pages, the commands a run locks, the result lines, the reports and the stored dates.
 * initTestCase writes an engine database whose submit URLs point at status, delay and hang paths
 * of a local HTTP test server. It also routes sounds and viewer openings into hooks, so nothing
 * plays or opens outside the test. init opens a fresh form for each test function and cleanup
 * deletes it. Tests select engines by setting their entries, press Go on the result page, and wait
 * until the run flag drops and the progress text reaches kFinished. Message boxes are recorded and
 * answered from a queue by the support helpers.
 */
#include "EnginePagesSupport.h"
#include "core/HttpTestServer.h"

#include "engines/EngineSelection.h"
#include "engines/SoundPlayer.h"
#include "engines/SubmitReport.h"
#include "engines/gui/ReportTypeDlg.h"
#include "engines/gui/SearchEnginesPage.h"
#include "engines/gui/SubmitResultPage.h"
#include "shell/gui/EditFilesUnit.h"
#include "engines/ProjectEngineState.h"
#include "projects/ProjectClass.h"
#include "services/gui/IndexNowPage.h"
#include "common/RegistrySettingsUnit.h"
#include "shell/gui/MainUnit.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace GuiTestSupport;
using namespace EnginePagesSupport;

namespace {

// Progress text that waitForRun takes as the end of a finished run. A cancelled run shows another
// text, so waitForRun would time out on it.
const QString kFinished = QStringLiteral("Eintragung abgeschlossen!");

// Returns an empty array when the file cannot be opened, so a missing report makes the following
// contains() checks fail instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The server, the main window and the two temporary folders live for the whole case. The form, the
// project and the list of opened paths are renewed for each test function.
class TestEditFiles : public QObject
{
    Q_OBJECT

private:
    // Holds the engine database and, in the run test, the saved project file. m_reports is set as
    // the report folder in initTestCase.
    QTemporaryDir m_data;
    QTemporaryDir m_reports;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<TMain> m_main;
    std::unique_ptr<TProjectSettings> m_project;
    // A guarded pointer, because some tests delete the form themselves. It then reads null, and
    // the delete in cleanup does nothing.
    QPointer<TEditFilesForm> m_form;
    // Paths handed to the viewer hook, in call order, in place of really opening them.
    QStringList m_opened;

    TSearchEnginesPage *autoPage() const { return m_form->searchEnginesPage(); }
    TSubmitResultPage *results() const { return m_form->resultPage(); }
    // Finds an automatic engine's entry by name, so tests can set Selected, CategoryIndex or read
    // LastSubmission directly.
    TEngineEntry *engine(const char *name) const
    {
        return m_main->Engines->AutoEntry(m_main->Engines->IndexOfAuto(QLatin1String(name)));
    }
    QString progress() const { return results()->progressEdit()->text(); }
    // Scans the result lines for the engine's name. "<no line>" marks an engine the run gave no
    // line at all, as for a skipped Epsilon.
    QString status(const QString &name) const
    {
        for (int i = 0; i < results()->resultLineCount(); ++i) {
            if (results()->resultLineEngine(i) == name)
                return results()->resultLineStatus(i);
        }
        return QStringLiteral("<no line>");
    }

    // The project gets a name, a country and one URL before the window is built from it. The short
    // wait after exposure lets the layout settle before the tests click.
    void openForm()
    {
        m_project = std::make_unique<TProjectSettings>();
        setFieldText(m_project->ProjectName, QStringLiteral("Testprojekt"));
        setFieldText(m_project->Land, QStringLiteral("Deutschland"));
        TProjectURL url;
        setFieldText(url.URL, QStringLiteral("http://site.example/"));
        m_project->URLs.append(url);
        // The form keeps a raw pointer to m_project, which is why cleanup deletes the form before
        // resetting the project.
        m_form = m_main->newProjectWindow(m_project.get());
        m_main->setCentralWidget(m_form);
        m_form->refreshLists();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        QTest::qWait(30);
    }

    // Sets the flags behind the list, then refreshes the page so its check boxes show them.
    void select(std::initializer_list<const char *> names)
    {
        for (const char *n : names)
            engine(n)->Selected = true;
        autoPage()->refresh();
    }

    // Switches to the result page first so the button is visible for the click. The caption and
    // enabled checks fail early if an earlier run left the window locked.
    void pressGo()
    {
        m_form->pages()->setCurrentWidget(results());
        QToolButton *go = results()->button("StartSubmitToolBtn");
        QCOMPARE(go->text(), QStringLiteral("Go!"));
        QVERIFY(go->isEnabled());
        QTest::mouseClick(go, Qt::LeftButton);
    }

    // Needs both the dropped run flag and the finished text, for up to 60 seconds.
    void waitForRun() { QTRY_VERIFY_WITH_TIMEOUT(!m_form->runActive() && progress() == kFinished, 60000); }

    // The main window's commands that a run locks, with their states.
    QList<bool> lockedStates() const
    {
        // Order is the tool bar, each top-level menu, then the seven named commands. Comparing two
        // such lists checks that a run restores every one exactly as it was.
        QList<bool> out { m_main->mainToolBar()->isEnabled() };
        for (QAction *a : m_main->menuBar()->actions())
            out << a->isEnabled();
        for (QAction *a : { m_main->mnuProjectSettings, m_main->mnuProgramOptions, m_main->mnuInternetOptions,
                 m_main->mnuReportOptions, m_main->mnuScheduler, m_main->mnuOnlineUpdate,
                 m_main->mnuShowAssistant })
            out << a->isEnabled();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<HttpTestServer>();
        QVERIFY(m_server->ok());
        const auto url = [this](const char *path) { return m_server->url(QLatin1String(path)); };
        // Gamma's URL answers 404, Delta's answers late, and Hanging's never answers. Epsilon and
        // Hanging share kind 3, the tree node the tests click. Beta and Epsilon each have one
        // category.
        QVERIFY(writeDatabase(m_data.path(),
            {
                { QStringLiteral("Alpha"), 0, -1, 0, {}, false, {}, url("/status/200") },
                { QStringLiteral("Beta"), 0, 0, 0, { QStringLiteral("Kunst [k]") }, false, {},
                    url("/status/200"), true },
                { QStringLiteral("Delta"), 0, 0, 0, {}, false, {}, url("/delay/1500") },
                { QStringLiteral("Epsilon"), 3, 0, 0, { QStringLiteral("Software [s]") }, false, {},
                    url("/status/200") },
                { QStringLiteral("Gamma"), 0, 0, 99, {}, false, {}, url("/status/404") },
                { QStringLiteral("Hanging"), 3, 0, 0, {}, false, {}, url("/hang") },
            },
            QStringLiteral("06152008")));
        // Called before TMain is constructed, so the main window starts on the database just
        // written.
        settleSettings(m_data.path());
        m_main = std::make_unique<TMain>(QStringList());
        QVERIFY(!m_main->loadFailed());
        m_main->resize(1000, 700);
        m_main->Settings->InternetSettings.Timeout = 20;
        // Reports land under this temporary folder, in a subfolder named after the project.
        m_main->Settings->ReportSettings.ReportDirectory = m_reports.path();
        SoundPlayer::setHook([](const QString &) {});
        // Records the path and reports success, so the report tests can check which file would
        // have opened.
        setViewerOpener([this](const QString &path) {
            m_opened << path;
            return true;
        });
    }

    void init()
    {
        // Clears the recorded boxes and opened paths, so each test counts from zero.
        resetMsgBoxes();
        m_opened.clear();
        openForm();
    }

    void cleanup()
    {
        // Deleting through the guarded pointer also covers forms a test already deleted. The
        // project goes only after its form.
        delete m_form;
        m_project.reset();
    }

    void cleanupTestCase()
    {
        // The main window goes before the server it may still be talking to.
        m_main.reset();
        m_server.reset();
    }

    void pagesAndBoundCommands()
    {
        QTabWidget *pc = m_form->pages();
        QCOMPARE(pc->count(), 5);
        QCOMPARE(pc->tabText(0), QStringLiteral("META-Tags bearbeiten"));
        QCOMPARE(pc->tabText(1), QStringLiteral("Suchmaschinen"));
        QCOMPARE(pc->tabText(2), QStringLiteral("Automatische Eintragung"));
        QCOMPARE(pc->tabText(3), QStringLiteral("Manuelle Eintragung"));
        QCOMPARE(pc->tabText(4), QStringLiteral("IndexNow"));
        QVERIFY(pc->widget(4) == m_form->indexNowPage());
        QCOMPARE(progress(), QStringLiteral("Keine Eintragung durchgeführt."));
        QCOMPARE(results()->doneLabel()->text(), QStringLiteral("0 SM"));
        QVERIFY(!m_main->mnuCancelSubmit->isEnabled());
        QVERIFY(!m_main->mnuShowReport->isEnabled());
        QVERIFY(m_main->mnuStartSubmit->isEnabled());

        // Only the META page enables the folder window.
        QVERIFY(m_form->metaPageActive());
        // The spy sees only changes. Going from page 0 to page 1 emits false, going from 1 to 2
        // emits nothing, and going back to 0 emits true, which gives exactly two signals.
        QSignalSpy meta(m_form.data(), &TEditFilesForm::metaPageActiveChanged);
        pc->setCurrentIndex(1);
        pc->setCurrentIndex(2);
        pc->setCurrentIndex(0);
        QCOMPARE(meta.size(), 2);
        QCOMPARE(meta.at(0).at(0).toBool(), false);
        QCOMPARE(meta.at(1).at(0).toBool(), true);

        // The menu command reaches the window: nothing is selected.
        m_main->mnuStartSubmit->trigger();
        // With no engine selected, the start command shows this one box instead of running.
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.first().text,
            QStringLiteral(
                "Wählen Sie zuerst auf der Registerkarte \"Suchmaschinen\", die Suchmaschinen für die "
                "automatische Eintragung aus!"));
        // The main window's settings command is passed on to the form as this signal.
        QSignalSpy settings(m_form.data(), &TEditFilesForm::projectSettingsRequested);
        m_main->mnuProjectSettings->trigger();
        QCOMPARE(settings.size(), 1);

        // Change marks.
        QVERIFY(!m_form->projectChanged());
        m_form->setProjectChanged(true);
        QVERIFY(m_form->projectChanged());
        m_form->dropChangeMarks();
        QVERIFY(!m_form->projectChanged() && !m_form->htmlChanged());
        // With no change marks there is nothing to save, and the call reports success.
        QVERIFY(m_form->saveChangedHtmlFiles());

        // Without the window the commands do nothing.
        delete m_form;
        // Reset so that only boxes shown after the deletion are counted.
        resetMsgBoxes();
        m_main->mnuStartSubmit->trigger();
        QVERIFY(msgBoxes().shown.isEmpty());
        QVERIFY(!m_main->mnuCancelSubmit->isEnabled());
    }

    void wholeRunThroughTheWindow()
    {
        // Five engines. Beta gets category 0 so no question is asked about it, and Epsilon has no
        // category, so the run asks about Epsilon.
        select({ "Alpha", "Beta", "Gamma", "Delta", "Epsilon" });
        engine("Beta")->CategoryIndex = 0;
        // The user looks at kind 3 ("Software") when starting the run.
        m_form->pages()->setCurrentWidget(autoPage());
        clickNode(autoPage()->tree(), 3);
        QCOMPARE(captions(autoPage()->list()), (QStringList { "Epsilon", "Hanging" }));
        // Taken before the run, to compare once it ends.
        const QList<bool> before = lockedStates();
        // Lower bound for the LastSubmission dates the run writes.
        const TDateTime start = DateTimeUtils::now();

        // Epsilon has no category: the question shows all engines; Yes runs without it.
        QStringList shownDuringQuestion;
        msgBoxes().answers = { mrYes };
        // This presenter also records the list while the question is open. Six captions there mean
        // the kind-3 filter is lifted during the question.
        setMsgBoxPresenter([&](const TMsgBoxRequest &r) {
            msgBoxes().shown << r;
            shownDuringQuestion = captions(autoPage()->list());
            return msgBoxes().answers.takeFirst();
        });
        pressGo();
        // Puts the plain recorder back, so later boxes no longer touch this test's locals.
        installMsgBoxRecorder();
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.first().caption, QStringLiteral("Velmara"));
        QVERIFY(msgBoxes().shown.first().text.startsWith(
            QStringLiteral("Für die Suchmaschine \"Epsilon\" wurde keine")));
        QCOMPARE(shownDuringQuestion.size(), 6);

        // While the run goes on, the window answers and the main window is locked.
        QVERIFY(m_form->runActive());
        QVERIFY(!results()->startAction()->isEnabled());
        QVERIFY(!m_main->mnuStartSubmit->isEnabled());
        QVERIFY(results()->cancelAction()->isEnabled());
        QVERIFY(m_main->mnuCancelSubmit->isEnabled());
        QVERIFY(!m_main->mainToolBar()->isEnabled());
        for (QAction *menu : m_main->menuBar()->actions())
            QVERIFY(!menu->isEnabled());
        QVERIFY(!m_main->mnuProgramOptions->isEnabled());
        // Closing the main window is refused while the run goes on.
        QVERIFY(!m_main->close());
        QVERIFY(m_main->isVisible());
        // No lines of an earlier run.
        QVERIFY(!m_main->mnuShowReport->isEnabled());
        QVERIFY(m_form->projectChanged());
        bool timerFired = false;
        // A timer that fires while the run is still active shows that the event loop keeps turning
        // during a run.
        QTimer::singleShot(100, [&timerFired] { timerFired = true; });
        QTRY_VERIFY(timerFired);
        QVERIFY(m_form->runActive());
        QTRY_VERIFY(results()->resultLineCount() >= 1);

        waitForRun();
        // Four lines: Epsilon, skipped after the Yes, gets none.
        QCOMPARE(results()->resultLineCount(), 4);
        QCOMPARE(status(QStringLiteral("Alpha")), QStringLiteral("OK"));
        QCOMPARE(status(QStringLiteral("Beta")), QStringLiteral("OK"));
        QCOMPARE(status(QStringLiteral("Delta")), QStringLiteral("OK"));
        QCOMPARE(status(QStringLiteral("Gamma")), QStringLiteral("Not Found"));
        QCOMPARE(status(QStringLiteral("Epsilon")), QStringLiteral("<no line>"));
        QCOMPARE(results()->doneLabel()->text(), QStringLiteral("4 SM"));
        QCOMPARE(results()->list()->headerItem()->text(0), QStringLiteral("Suchmaschine"));
        QCOMPARE(results()->list()->headerItem()->text(1), QStringLiteral("Status"));

        // The engines' dates, and Beta deselected itself.
        QVERIFY(engine("Alpha")->LastSubmission >= start);
        QVERIFY(engine("Delta")->LastSubmission >= start);
        // Gamma's 404 leaves its date at zero, while the two OK engines get dates at or after
        // start.
        QCOMPARE(engine("Gamma")->LastSubmission, 0.0);
        QVERIFY(!engine("Beta")->Selected);

        // Everything comes back as it was, and the filter of before.
        QVERIFY(results()->startAction()->isEnabled());
        QVERIFY(!results()->cancelAction()->isEnabled());
        QVERIFY(!m_main->mnuCancelSubmit->isEnabled());
        QCOMPARE(lockedStates(), before);
        QVERIFY(results()->runReportAction()->isEnabled());
        QVERIFY(m_main->mnuShowReport->isEnabled());
        QCOMPARE(autoPage()->tree()->rememberedFilter(), 3);
        QCOMPARE(captions(autoPage()->list()), (QStringList { "Epsilon", "Hanging" }));
        // With the filter lifted, the checked boxes show Beta gone and the other four still
        // selected.
        clickNode(autoPage()->tree(), EngineSelection::kFilterAll);
        QCOMPARE(checkedCaptions(autoPage()->list()), (QStringList { "Alpha", "Delta", "Epsilon", "Gamma" }));

        // The dates travel with the project file.
        const QString file = m_data.path() + QStringLiteral("/Testprojekt.vlp");
        m_project->setProjectFilePath(file);
        // Copies the engines' selection and dates into the project before saving. A separate
        // settings object then reads the file back.
        ProjectEngineState::prepareSave(*m_project, *m_main->Engines);
        QVERIFY(TProject().SaveProject(*m_project));
        TProjectSettings reread;
        reread.setProjectFilePath(file);
        QVERIFY(TProject::readProjectFile(reread));
        bool found = false;
        for (const TSelectedSearchEngine &e : reread.SelectedEngines) {
            if (e.Name == QStringLiteral("Alpha")) {
                found = true;
                QCOMPARE(e.LastSubmission, engine("Alpha")->LastSubmission);
                QVERIFY(e.Selected);
            }
            if (e.Name == QStringLiteral("Beta"))
                QVERIFY(!e.Selected);
        }
        QVERIFY(found);
    }

    // Answering No starts nothing and goes back to the automatic page. There the Top10 filter is
    // lifted (six lines) and Epsilon, the engine without a category, is the current line.
    void missingCategoryAnsweredNo()
    {
        select({ "Alpha", "Epsilon" });
        m_form->pages()->setCurrentWidget(autoPage());
        clickNode(autoPage()->tree(), EngineSelection::kFilterTop10);
        msgBoxes().answers = { mrNo };
        m_main->mnuStartSubmit->trigger();
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY(!m_form->runActive());
        QCOMPARE(results()->resultLineCount(), 0);
        QCOMPARE(m_form->pages()->currentWidget(), static_cast<QWidget *>(autoPage()));
        QCOMPARE(autoPage()->list()->lineCount(), 6);
        QCOMPARE(autoPage()->list()->currentLine()->text(0), QStringLiteral("Epsilon"));
        QVERIFY(results()->startAction()->isEnabled());
    }

    void cancelAndCloseDuringRun()
    {
        // Alpha answers at once while Hanging never does. Waiting for Alpha's OK leaves Hanging as
        // the only open request when Cancel is clicked.
        select({ "Hanging", "Alpha" });
        pressGo();
        QTRY_COMPARE(status(QStringLiteral("Alpha")), QStringLiteral("OK"));
        QVERIFY(m_form->runActive());
        QTest::mouseClick(results()->button("CancelSubmitToolBtn"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->runActive(), 60000);
        // A cancelled run says so, and the cancelled engine says why it failed.
        QCOMPARE(progress(), QStringLiteral("Eintragung abgebrochen!"));
        QVERIFY(!results()->cancelAction()->isEnabled());
        // Both engines keep a line. Only the cancelled one gets a reason in column 2.
        QCOMPARE(results()->resultLineCount(), 2);
        QVERIFY(status(QStringLiteral("Hanging")) != QStringLiteral("OK"));
        QCOMPARE(lineNamed(results()->list(), QStringLiteral("Hanging"))->text(2), QStringLiteral("Abgebrochen"));
        QCOMPARE(lineNamed(results()->list(), QStringLiteral("Alpha"))->text(2), QString());
        // A cancelled submission leaves the engine's date untouched.
        QCOMPARE(engine("Hanging")->LastSubmission, 0.0);

        // A window closed while its run goes on cancels the run and unlocks the main window.
        const QList<bool> before = lockedStates();
        pressGo();
        QVERIFY(m_form->runActive());
        QVERIFY(!m_main->mainToolBar()->isEnabled());
        delete m_form;
        // Checked right after the delete, with no wait: the run is stopped while the form is
        // destroyed.
        QVERIFY(!m_main->Engines->Running());
        QCOMPARE(lockedStates(), before);
    }

    // Runs Alpha (OK), Gamma (404) and Beta (OK, deselects itself), then asks for reports of that
    // run in every type.
    void reportsOfTheRun()
    {
        select({ "Alpha", "Gamma", "Beta" });
        engine("Beta")->CategoryIndex = 0;
        pressGo();
        waitForRun();
        // Beta deselected itself; its box follows although the list was not filled again.
        TEngineListItem *beta = lineNamed(autoPage()->list(), QStringLiteral("Beta"));
        QCOMPARE(beta->checkState(0), Qt::Unchecked);
        // Six engines in the unfiltered list, of which Alpha and Gamma are still selected after
        // Beta dropped out.
        QCOMPARE(autoPage()->infoLabel()->text(), QStringLiteral("6 Suchmaschinen davon 2 ausgewählt"));
        const QString folder = m_reports.path() + QStringLiteral("/Testprojekt/");

        // The whole run as HTML (the default type).
        onNextModal<TReportTypeDlg>([](TReportTypeDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Typ des Reports wählen"));
            QVERIFY(dlg->button(TReportTypeDlg::Html)->isChecked());
            dlg->accept();
        });
        QTest::mouseClick(results()->button("ShowReportToolButton"), Qt::LeftButton);
        // Exactly one opening, of the HTML report inside the project's subfolder.
        QCOMPARE(m_opened, QStringList { folder + QStringLiteral("report.htm") });
        const QByteArray page = readFile(folder + QStringLiteral("report.htm"));
        QVERIFY(page.contains("<strong>Alpha</strong>") && page.contains("<strong>Gamma</strong>"));
        QVERIFY(page.contains("Statistik der Eintragung"));

        // As text, where the user saves it; a name typed without extension gets ".txt".
        const QString textFile = m_reports.path() + QStringLiteral("/lauf.txt");
        // Stands in for the save dialog. It returns a name without an extension to show that
        // ".txt" is added.
        m_form->askTextReportFile = [this] { return m_reports.path() + QStringLiteral("/lauf"); };
        onNextModal<TReportTypeDlg>([](TReportTypeDlg *dlg) {
            dlg->button(TReportTypeDlg::Text)->setChecked(true);
            dlg->accept();
        });
        m_main->mnuShowReport->trigger();
        QCOMPARE(m_opened.last(), textFile);
        QVERIFY(readFile(textFile).contains("Eintragungsreport"));

        // As a Word document.
        onNextModal<TReportTypeDlg>([](TReportTypeDlg *dlg) {
            dlg->button(TReportTypeDlg::Word)->setChecked(true);
            dlg->accept();
        });
        m_main->mnuShowReport->trigger();
        QCOMPARE(m_opened.last(), folder + QStringLiteral("report.docx"));
        QVERIFY(QFileInfo(folder + QStringLiteral("report.docx")).size() > 0);

        // One engine's report: a double click opens the selected engine's page of the whole report.
        QToolButton *one = results()->button("ShowResultsToolBtn");
        QVERIFY(!one->isEnabled());
        TEngineListItem *gamma = lineNamed(results()->list(), QStringLiteral("Gamma"));
        // Column 1 is the status column of Gamma's line.
        const QPoint cell = cellPoint(results()->list(), gamma, 1);
        QTest::mouseClick(results()->list()->viewport(), Qt::LeftButton, {}, cell);
        QVERIFY(one->isEnabled());
        m_opened.clear();
        QTest::mouseDClick(results()->list()->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(m_opened.size(), 1);
        const QString answerPage = m_opened.first();
        // The page opened for one engine is a numbered .htm file.
        QVERIFY2(QRegularExpression(QStringLiteral("/\\d+\\.htm$")).match(answerPage).hasMatch(), qPrintable(answerPage));
        const QByteArray whole = readFile(folder + QStringLiteral("report.htm"));
        QVERIFY(whole.contains("<strong>Gamma</strong>") && whole.contains("<strong>Alpha</strong>"));
        // The page opened is the one the report links to beside Gamma.
        const int at = whole.indexOf("<strong>Gamma</strong>");
        const QByteArray link = QFileInfo(answerPage).fileName().toLatin1();
        // The page's file name occurs after Gamma's heading in the whole report, so the report
        // links to it there.
        QVERIFY(whole.indexOf(link, at) > at);
    }

    void unattendedRun()
    {
        select({ "Alpha", "Epsilon" }); // Epsilon has no category: no question in this mode
        // The unattended start asks nothing, disables the form and shows the result page. Its end
        // is read from RunDone, not from the progress text.
        QVERIFY(m_form->StartRunUnattended());
        QVERIFY(msgBoxes().shown.isEmpty());
        QVERIFY(!m_form->isEnabled());
        QCOMPARE(m_form->pages()->currentWidget(), static_cast<QWidget *>(results()));
        QTRY_VERIFY_WITH_TIMEOUT(m_form->autoSubmit().RunDone, 30000);
        QCOMPARE(status(QStringLiteral("Alpha")), QStringLiteral("OK"));
        // Only Alpha gets a line: Epsilon, without a category, is skipped without a question.
        QCOMPARE(results()->resultLineCount(), 1);
    }

    void profilesAroundTheDialog()
    {
        QToolButton *button = autoPage()->button("ProfileBtn");
        // The profile button stays disabled until a profiles dialog is installed.
        QVERIFY(!button->isEnabled());

        m_form->pages()->setCurrentWidget(autoPage());
        clickNode(autoPage()->tree(), 3);
        QStringList seen;
        // The dialog callback sees six captions, so the kind-3 filter is lifted while it runs. It
        // selects Hanging and reports the profile as applied.
        m_form->setProfilesDialog([&seen, this](TEditFilesForm &form) {
            seen = captions(form.searchEnginesPage()->list());
            engine("Hanging")->Selected = true;
            form.profileApplied();
            return true;
        });
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(seen.size(), 6);
        // After the dialog the earlier filter is restored, and the list shows Hanging's new
        // selection.
        QCOMPARE(autoPage()->tree()->rememberedFilter(), 3);
        QCOMPARE(checkedCaptions(autoPage()->list()), QStringList { "Hanging" });
        QVERIFY(m_form->projectChanged());
    }
};

VELMARA_GUI_TEST_MAIN(TestEditFiles)

#include "tst_editfiles.moc"
