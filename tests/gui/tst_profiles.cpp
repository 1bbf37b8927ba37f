// The profiles dialog on a project and an engine list made in the test.
#include "GuiTestSupport.h"

#include "common/SettingsLocation.h"
#include "engines/Engines.h"
#include "engines/SubmissionRun.h"
#include "projects/ProjectClass.h"
#include "engines/gui/ProfilesDlg.h"
#include "common/gui/HelpWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace GuiTestSupport;

namespace {

// Texts of all message boxes recorded since the last reset, in the order shown.
QStringList boxTexts()
{
    QStringList texts;
    for (const TMsgBoxRequest &r : msgBoxes().shown)
        texts.append(r.text);
    return texts;
}

// Answers the next "Profil speichern" box with name (cancels for a null text).
void answerName(const QString &name)
{
    // The name is captured by value because the hook runs later, when a triggered action opens the
    // input box. A null name rejects the box; any other name, even an empty but non-null one, is
    // entered and accepted.
    onNextModal<QInputDialog>([name](QInputDialog *input) {
        QCOMPARE(input->windowTitle(), QStringLiteral("Profil speichern"));
        QCOMPARE(input->labelText(), QStringLiteral("Profilname:"));
        if (name.isNull()) {
            input->reject();
            return;
        }
        input->setTextValue(name);
        input->accept();
    });
}

// Column 0 texts of the top-level rows in their current display order, so sorting shows up in the
// result.
QStringList rowTexts(QTreeWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.append(list->topLevelItem(i)->text(0));
    return texts;
}

// First top-level row whose column 0 equals name exactly, or nullptr when none does.
QTreeWidgetItem *rowNamed(QTreeWidget *list, const QString &name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    }
    return nullptr;
}

void selectRow(TProfilesDlg &dlg, const QString &name)
{
    // Clears any earlier selection so that exactly one row ends up selected. A failing QVERIFY
    // returns only from this helper, and the calling test goes on.
    dlg.profileList()->clearSelection();
    QTreeWidgetItem *row = rowNamed(dlg.profileList(), name);
    QVERIFY(row);
    row->setSelected(true);
}

// Engines in name order: Alpha (3 categories), Beta, Gamma (submitted before).
struct Engines
{
    // engines owns both engine lists; the three pointers refer into AutoEngineList and stay valid
    // while it holds the entries.
    TEnginesClass engines;
    TEngineEntry *alpha = nullptr;
    TEngineEntry *beta = nullptr;
    TEngineEntry *gamma = nullptr;

    Engines()
    {
        // Both lists are created before any entry is added, but only AutoEngineList is filled.
        engines.AutoEngineList = std::make_unique<TEngineList>();
        engines.ManualEngineList = std::make_unique<TEngineList>();
        alpha = add(QStringLiteral("Alpha"), 3);
        beta = add(QStringLiteral("Beta"), 0);
        gamma = add(QStringLiteral("Gamma"), 0);
        // A nonzero LastSubmission makes Gamma count as submitted before, so the never-submitted
        // profile leaves it out.
        gamma->LastSubmission = 39000.0;
    }
    TEngineEntry *add(const QString &name, int categories)
    {
        auto e = std::make_unique<TEngineEntry>();
        e->Name = name;
        for (int i = 0; i < categories; ++i)
            e->Categories.append(QStringLiteral("Kategorie %1").arg(i));
        // Engines with categories start with no category chosen (-1); those without use 0.
        e->CategoryIndex = categories > 0 ? -1 : 0;
        TEngineEntry *raw = e.get();
        engines.AutoEngineList->push_back(std::move(e));
        return raw;
    }
    // One character per engine in list order, "x" for selected and "-" for not; only Gamma ticked
    // gives "--x".
    QString ticks() const
    {
        QString t;
        for (const auto &e : *engines.AutoEngineList)
            t += e->Selected ? QLatin1Char('x') : QLatin1Char('-');
        return t;
    }
};

} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Before each test, drops recorded message boxes and closes help windows.
    void init()
    {
        resetMsgBoxes();
        HelpWindow::closeAll();
    }

    // Alpha is ticked with category 2, Beta and Gamma are not, and the project already holds the
    // profile "Zeta".
    void newProfilesFromSelectionAndNeverSubmitted()
    {
        Engines e;
        e.alpha->Selected = true;
        e.alpha->CategoryIndex = 2;
        TProjectSettings project;
        project.Profiles.append(TSEProfile{QStringLiteral("Zeta"), {}});
        // The third argument lists engine names for the failed-profile action, and the fourth is
        // called after a profile is applied; both are empty here, so failedAction starts disabled.
        TProfilesDlg dlg(project, e.engines, {}, {});
        dlg.show();

        // Opened: nothing selected, the profile commands off, no run yet.
        QVERIFY(dlg.profileList()->selectedItems().isEmpty());
        QVERIFY(!dlg.applyAction()->isEnabled());
        QVERIFY(!dlg.assignAction()->isEnabled());
        QVERIFY(!dlg.deleteAction()->isEnabled());
        // Save works without a selection because it builds a profile from the current ticks.
        QVERIFY(dlg.saveAction()->isEnabled());
        QVERIFY(!dlg.failedAction()->isEnabled());
        QVERIFY(!dlg.changed());

        // A name of another profile in other letter case is refused.
        answerName(QStringLiteral("ZETA"));
        // The name check ignores letter case, so "ZETA" clashes with "Zeta".
        dlg.saveAction()->trigger();
        QCOMPARE(boxTexts(), QStringList{"Ein Suchmaschinenprofil mit diesem Namen existiert bereits!"});
        QCOMPARE(project.Profiles.size(), 1);
        QVERIFY(dlg.saveAction()->isEnabled());
        // Cancel creates nothing either.
        answerName(QString());
        // A null name cancels the input box; no profile is added and changed() stays false.
        dlg.saveAction()->trigger();
        QCOMPARE(project.Profiles.size(), 1);
        QVERIFY(!dlg.changed());

        answerName(QStringLiteral("Auswahl"));
        dlg.saveAction()->trigger();
        QCOMPARE(project.Profiles.size(), 2);
        const TSEProfile &saved = project.Profiles.last();
        QCOMPARE(saved.Name, QStringLiteral("Auswahl"));
        // The saved profile lists all three engines, ticked or not, each with its category index.
        QCOMPARE(saved.Engines.size(), 3);
        QCOMPARE(saved.Engines.at(0).Name, QStringLiteral("Alpha"));
        QVERIFY(saved.Engines.at(0).Selected);
        QCOMPARE(saved.Engines.at(0).CategoryIndex, 2);
        QVERIFY(!saved.Engines.at(1).Selected);
        // After saving, Save is disabled and changed() reports that the project was modified.
        QVERIFY(!dlg.saveAction()->isEnabled());
        QVERIFY(dlg.changed());
        // Rows are sorted by name, so "Auswahl" comes before "Zeta" although it was appended last.
        QCOMPARE(rowTexts(dlg.profileList()), (QStringList{"Auswahl", "Zeta"}));

        // A name of 350 characters is stored with 299.
        answerName(QString(350, QLatin1Char('n')));
        // The never-submitted action asks for a name through the same input box and stores the
        // engines with no earlier submission, marked as ticked.
        dlg.neverSubmittedAction()->trigger();
        QCOMPARE(project.Profiles.last().Name.size(), 299);
        QCOMPARE(project.Profiles.last().Engines.size(), 2); // Alpha and Beta, ticked
        QVERIFY(project.Profiles.last().Engines.at(1).Selected);
        // Like Save, this action is disabled once used.
        QVERIFY(!dlg.neverSubmittedAction()->isEnabled());
    }

    void failedProfileFromTheLastRun()
    {
        Engines e;
        // Alpha has a 404 among its reports and Beta only a 200; both are named in the last run,
        // but only Alpha goes into the failed profile.
        e.alpha->Reports = {TSubmitReport{QStringLiteral("u"), 200, {}, {}, {}},
                            TSubmitReport{QStringLiteral("v"), 404, {}, {}, {}}};
        e.beta->Reports = {TSubmitReport{QStringLiteral("u"), 200, {}, {}, {}}};
        TProjectSettings project;
        TProfilesDlg dlg(project, e.engines, {QStringLiteral("Beta"), QStringLiteral("Alpha")}, {});
        QVERIFY(dlg.failedAction()->isEnabled());
        answerName(QStringLiteral("Fehler"));
        dlg.failedAction()->trigger();
        QCOMPARE(project.Profiles.size(), 1);
        QCOMPARE(project.Profiles.first().Engines.size(), 1);
        QCOMPARE(project.Profiles.first().Engines.first().Name, QStringLiteral("Alpha"));
        QVERIFY(!dlg.failedAction()->isEnabled());
    }

    // Gamma starts ticked. The second profile names Alpha, "Entfernt" (which matches no engine)
    // and Beta with category 5.
    void applyAndAssign()
    {
        Engines e;
        e.gamma->Selected = true;
        TProjectSettings project;
        project.Profiles = {
            TSEProfile{QStringLiteral("Leer"), {}},
            TSEProfile{QStringLiteral("Alpha und alt"),
                       {TSEInfo{QStringLiteral("Alpha"), true, 1, {}}, TSEInfo{QStringLiteral("Entfernt"), true, 0, {}},
                        TSEInfo{QStringLiteral("Beta"), true, 5, {}}}},
        };
        // callbacks counts calls of the function passed to the dialog, once per apply.
        int callbacks = 0;
        TProfilesDlg dlg(project, e.engines, {}, [&] { ++callbacks; });
        dlg.show();

        // An empty profile keeps the ticks.
        selectRow(dlg, QStringLiteral("Leer"));
        QVERIFY(dlg.applyAction()->isEnabled());
        dlg.applyAction()->trigger();
        // Applying the empty profile changes nothing, so Gamma stays the only tick.
        QCOMPARE(e.ticks(), QStringLiteral("--x"));
        QCOMPARE(callbacks, 1);
        QVERIFY(!dlg.saveAction()->isEnabled());

        // A double click applies too; unknown engines are skipped.
        QTreeWidgetItem *row = rowNamed(dlg.profileList(), QStringLiteral("Alpha und alt"));
        dlg.profileList()->clearSelection();
        row->setSelected(true);
        // The double-click signal is emitted directly instead of simulating mouse clicks on the
        // row.
        emit dlg.profileList()->itemDoubleClicked(row, 0);
        // Alpha and Beta are ticked and Gamma is cleared because the profile does not name it;
        // "Entfernt" matches no engine and is passed over.
        QCOMPARE(e.ticks(), QStringLiteral("xx-"));
        QCOMPARE(e.alpha->CategoryIndex, 1);
        QCOMPARE(e.beta->CategoryIndex, 0); // no categories: nothing to set
        QCOMPARE(callbacks, 2);
        QVERIFY(dlg.changed());

        // Assigning asks first; No leaves the profile as it was.
        e.gamma->Selected = true;
        // A single No answers the confirmation, and the profile keeps its three entries including
        // "Entfernt".
        msgBoxes().answers = {mrNo};
        dlg.assignAction()->trigger();
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.first().text,
                 QStringLiteral("Damit überschreiben Sie die Suchmaschinenauswahl des gewählten Profiles mit der "
                                "derzeitigen Suchmaschinenauswahl.\r\rMöchten Sie wirklich fortsetzen?"));
        QCOMPARE(msgBoxes().shown.first().buttons, int(mbYesNo));
        QCOMPARE(project.Profiles.at(1).Engines.size(), 3);
        QCOMPARE(project.Profiles.at(1).Engines.at(1).Name, QStringLiteral("Entfernt"));
        msgBoxes().answers = {mrYes};
        // After Yes the profile is rebuilt from the current engines: still three entries,
        // "Entfernt" gone, Gamma third and ticked.
        dlg.assignAction()->trigger();
        QCOMPARE(project.Profiles.at(1).Engines.size(), 3);
        QCOMPARE(project.Profiles.at(1).Engines.at(2).Name, QStringLiteral("Gamma"));
        QVERIFY(project.Profiles.at(1).Engines.at(2).Selected);
        QVERIFY(!dlg.assignAction()->isEnabled());
    }

    // "Erstes" is first in the project list but second in the sorted view, so deleting it shifts
    // the project index of every profile behind it.
    void deleteKeepsTheOthersUsable()
    {
        Engines e;
        TProjectSettings project;
        project.Profiles = {
            TSEProfile{QStringLiteral("Erstes"), {TSEInfo{QStringLiteral("Alpha"), true, 0, {}}}},
            TSEProfile{QStringLiteral("Zweites"), {TSEInfo{QStringLiteral("Beta"), true, 0, {}}}},
            TSEProfile{QStringLiteral("Drittes"), {TSEInfo{QStringLiteral("Gamma"), true, 0, {}}}},
        };
        TProfilesDlg dlg(project, e.engines, {}, {});
        dlg.show();
        // The view sorts by name, independent of the order in project.Profiles.
        QCOMPARE(rowTexts(dlg.profileList()), (QStringList{"Drittes", "Erstes", "Zweites"}));

        selectRow(dlg, QStringLiteral("Erstes"));
        msgBoxes().answers = {mrNo};
        dlg.deleteAction()->trigger();
        QCOMPARE(project.Profiles.size(), 3);
        // The question puts the profile name between CR breaks.
        QCOMPARE(msgBoxes().shown.first().text,
                 QStringLiteral("Möchten Sie das Profil \r\"Erstes\"\rwirklich löschen?"));
        msgBoxes().answers = {mrYes};
        dlg.deleteAction()->trigger();
        QCOMPARE(project.Profiles.size(), 2);
        // The project list keeps its order, minus the deleted entry.
        QCOMPARE(project.Profiles.at(0).Name, QStringLiteral("Zweites"));
        QCOMPARE(rowTexts(dlg.profileList()), (QStringList{"Drittes", "Zweites"}));
        QVERIFY(dlg.changed());

        // Each remaining row still applies its own profile.
        selectRow(dlg, QStringLiteral("Zweites"));
        // applySelected() applies the selected row without going through the action.
        dlg.applySelected();
        QCOMPARE(e.ticks(), QStringLiteral("-x-"));
        selectRow(dlg, QStringLiteral("Drittes"));
        dlg.applySelected();
        QCOMPARE(e.ticks(), QStringLiteral("--x"));
    }

    void headerSortAndHelp()
    {
        Engines e;
        TProjectSettings project;
        for (const char *name : {"beta", "Alpha", "gamma"})
            project.Profiles.append(TSEProfile{QString::fromLatin1(name), {}});
        TProfilesDlg dlg(project, e.engines, {}, {});
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(rowTexts(dlg.profileList()), (QStringList{"Alpha", "beta", "gamma"}));
        // Each call flips the sort order: first descending, then ascending again.
        dlg.sortByHeader();
        QCOMPARE(rowTexts(dlg.profileList()), (QStringList{"gamma", "beta", "Alpha"}));
        dlg.sortByHeader();
        QCOMPARE(rowTexts(dlg.profileList()), (QStringList{"Alpha", "beta", "gamma"}));
        // A new profile takes its place in the current order.
        answerName(QStringLiteral("delta"));
        dlg.saveAction()->trigger();
        QCOMPARE(rowTexts(dlg.profileList()), (QStringList{"Alpha", "beta", "delta", "gamma"}));
        // profileIndexOf maps a row to its position in project.Profiles: "delta" was appended
        // fourth, so its index is 3 although it is the third row.
        QCOMPARE(dlg.profileIndexOf(rowNamed(dlg.profileList(), QStringLiteral("delta"))), 3);

        dlg.helpButton()->click();
        QVERIFY(HelpWindow::instance());
        QCOMPARE(HelpWindow::instance()->currentPage(), QStringLiteral("profile.html"));
    }

    // Runs the dialog through execute(), first with an empty result list and an accept that
    // changes nothing.
    void executeReportsChanges()
    {
        Engines e;
        TProjectSettings project;
        TSubmitResultList noRun;
        onNextModal<TProfilesDlg>([](TProfilesDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Suchmaschinenprofile"));
            QVERIFY(!dlg->failedAction()->isEnabled());
            dlg->accept();
        });
        // Accepting without changes returns false, so the result reports whether the project
        // changed, not which button closed the dialog.
        QVERIFY(!TProfilesDlg::execute(nullptr, project, e.engines, noRun));

        // The result list of the project window gives the failed engines.
        e.beta->Reports = {TSubmitReport{QStringLiteral("u"), 500, {}, {}, {}}};
        // Beta has a failing report and both engines appear in the result list, so the failed
        // profile holds only Beta.
        TSubmitResultList results;
        results.addResultLine(*e.alpha, QStringLiteral("OK"));
        results.addResultLine(*e.beta, QStringLiteral("Fehler"));
        int applied = 0;
        onNextModal<TProfilesDlg>([](TProfilesDlg *dlg) {
            QVERIFY(dlg->failedAction()->isEnabled());
            // The name answer is queued inside the dialog hook, right before the action opens the
            // input box.
            answerName(QStringLiteral("Gescheitert"));
            dlg->failedAction()->trigger();
            // The only row is the new profile; applying it ticks only Beta and runs the callback
            // once.
            dlg->profileList()->topLevelItem(0)->setSelected(true);
            dlg->applyAction()->trigger();
            dlg->accept();
        });
        // execute() returns true here because a profile was added.
        QVERIFY(TProfilesDlg::execute(nullptr, project, e.engines, results, [&] { ++applied; }));
        QCOMPARE(project.Profiles.size(), 1);
        QCOMPARE(project.Profiles.first().Engines.size(), 1);
        QCOMPARE(project.Profiles.first().Engines.first().Name, QStringLiteral("Beta"));
        QCOMPARE(applied, 1);
        QCOMPARE(e.ticks(), QStringLiteral("-x-"));
    }

    // With VELMARA_SCREENSHOT_DIR set: a picture for tests/screenshot.sh.
    void screenshot()
    {
        // The test is skipped unless the environment variable names a folder for the picture.
        const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("only for tests/screenshot.sh");
        Engines e;
        TProjectSettings project;
        project.Profiles = { TSEProfile{QStringLiteral("Branchenbücher"), {}}, TSEProfile{QStringLiteral("Große Suchmaschinen"), {}} };
        TProfilesDlg dlg(project, e.engines, {}, {});
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Gives the window time to paint before grab() takes the picture.
        QTest::qWait(100);
        QVERIFY(dlg.grab().save(dir + QStringLiteral("/profiles.png")));
    }
};

VELMARA_GUI_TEST_MAIN(TestProfiles)

#include "tst_profiles.moc"
