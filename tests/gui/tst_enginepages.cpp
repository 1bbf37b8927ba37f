/*
 * Checks the automatic and manual engine pages of a project window. It covers the category tree
 * filters, check boxes, selection commands, the country, date and extended selection dialogs, the
 * category chooser pop-up, manual dates, sorting, the properties dialog, and how stored project
 * state meets a changed engine database. initTestCase writes seven engines from baseEngines, two
 * of them manual, and builds one main window shared by all tests. init opens a fresh form on the
 * automatic page and cleanup closes it, so engine flags changed on entries can carry over unless a
 * test resets them. Tests use real mouse and key events at cell positions, and answer modal
 * dialogs through onNextModal registered before the button that opens them.
 */
#include "EnginePagesSupport.h"

#include "engines/EngineSelection.h"
#include "engines/gui/ExtSearchEnginesSelectDlg.h"
#include "engines/gui/FilterDateTimeDlg.h"
#include "engines/gui/FilterFromContriesDlg.h"
#include "engines/gui/LastUpdateDateDlg.h"
#include "engines/gui/ManualEnginesPage.h"
#include "engines/gui/SearchEnginePropertiesDlg.h"
#include "engines/gui/SearchEnginesPage.h"
#include "shell/gui/EditFilesUnit.h"
#include "projects/CategorySelection.h"
#include "engines/ProjectEngineState.h"
#include "projects/ProjectClass.h"
#include "engines/gui/CategorySelectWnd.h"
#include "shell/gui/MainUnit.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace GuiTestSupport;
using namespace EnginePagesSupport;

namespace {

// Column indices of the automatic list. The manual list shows its comment in column 1 and its
// state or date in column 3.
enum
{
    ColName = 0,
    ColComment = 1,
    ColCategory = 2
};

// Two database dates: reloading with kDate2 after a project saved under kDate1 brings out the
// marks for new engines.
const QString kDate1 = QStringLiteral("06152008");
const QString kDate2 = QStringLiteral("07012008");

// Per the filter cases below, the second number is the kind (Gamma's 19), and the third decides
// the Top10 and Top30 nodes (Alpha and Beta, then also Gamma and Epsilon). The fourth gives the
// special-kind column text. A trailing true marks a manual engine.
QList<EngineSpec> baseEngines()
{
    return {
        { QStringLiteral("Alpha"), 0, -1, 0 },
        { QStringLiteral("Beta"), 11, -5, 2,
            { QStringLiteral("Kunst [k]"), QStringLiteral("Auto [a]"), QStringLiteral("Autoteile") } },
        { QStringLiteral("Gamma"), 19, -15, 99 },
        { QStringLiteral("Delta"), 3, 0, 0, { QStringLiteral("Software [s]") } },
        { QStringLiteral("Epsilon"), 0, -30, 2, { QStringLiteral("Reisen"), QStringLiteral("Auto [x]") } },
        { QStringLiteral("Handbuch"), 0, 0, 0, {}, true },
        { QStringLiteral("Kinderseite"), 5, -2, 1, {}, true },
    };
}

} // namespace

// One main window serves all test functions. The form and project are rebuilt around it for each
// test.
class TestEnginePages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data;
    std::unique_ptr<TMain> m_main;
    std::unique_ptr<TProjectSettings> m_project;
    QPointer<TEditFilesForm> m_form;

    TSearchEnginesPage *autoPage() const { return m_form->searchEnginesPage(); }
    TEngineListView *autoList() const { return autoPage()->list(); }
    TManualEnginesPage *manualPage() const { return m_form->manualPage(); }
    TEngineEntry *autoEngine(const char *name) const
    {
        return m_main->Engines->AutoEntry(m_main->Engines->IndexOfAuto(QLatin1String(name)));
    }
    QString info() const { return autoPage()->infoLabel()->text(); }

    // A project window as the main window shows it.
    void openForm(const TProjectSettings *stored = nullptr)
    {
        m_project = std::make_unique<TProjectSettings>();
        setFieldText(m_project->ProjectName, QStringLiteral("Testprojekt"));
        setFieldText(m_project->Land, QStringLiteral("schweiz"));
        if (stored)
            *m_project = *stored;
        m_form = m_main->newProjectWindow(m_project.get());
        if (stored)
            ProjectEngineState::applyToEngines(*m_project, *m_main->Engines);
        m_main->setCentralWidget(m_form);
        m_form->refreshLists();
        m_form->pages()->setCurrentWidget(autoPage());
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        // Let the new window lay itself out before the mouse finds its lines.
        QTest::qWait(30);
    }

    // The form goes first, since it points at the project.
    void closeForm()
    {
        delete m_form;
        m_project.reset();
    }

    // Runs a tool bar command; dialogs it opens are answered by action first.
    void press(const char *button)
    {
        QToolButton *b = autoPage()->button(button);
        // The message names the button that was not found.
        QVERIFY2(b, button);
        QVERIFY(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(writeDatabase(m_data.path(), baseEngines(), kDate1));
        settleSettings(m_data.path());
        m_main = std::make_unique<TMain>(QStringList());
        QVERIFY(!m_main->loadFailed());
        m_main->resize(1000, 700);
    }

    void init()
    {
        resetMsgBoxes();
        openForm();
    }

    void cleanup() { closeForm(); }

    void cleanupTestCase() { m_main.reset(); }

    // The automatic list holds only the five non-manual engines. Each tree node filters it and is
    // remembered as the page's filter.
    void treeFiltersTheLists()
    {
        TEngineCategoryTree *tree = autoPage()->tree();
        QCOMPARE(tree->objectName(), QStringLiteral("AutoSECat"));
        QCOMPARE(captions(autoList()), (QStringList { "Alpha", "Beta", "Delta", "Epsilon", "Gamma" }));
        QCOMPARE(info(), QStringLiteral("5 Suchmaschinen davon 0 ausgewählt"));

        // Kind 7 matches no engine, so the list is empty and the info reads 0 of 0.
        const struct
        {
            int filter;
            QStringList shown;
        } cases[] = {
            { EngineSelection::kFilterTop10, { "Alpha", "Beta" } },
            { EngineSelection::kFilterTop30, { "Alpha", "Beta", "Epsilon", "Gamma" } },
            { 19, { "Gamma" } },
            { 0, { "Alpha", "Epsilon" } },
            { 7, {} },
            { EngineSelection::kFilterAll, { "Alpha", "Beta", "Delta", "Epsilon", "Gamma" } },
        };
        for (const auto &c : cases) {
            clickNode(tree, c.filter);
            QCOMPARE(captions(autoList()), c.shown);
            QCOMPARE(tree->rememberedFilter(), c.filter);
            // The info count follows the number of lines shown, not the number in the database.
            QCOMPARE(info(), QStringLiteral("%1 Suchmaschinen davon 0 ausgewählt").arg(c.shown.size()));
        }

        // Columns and images of a line.
        TEngineListItem *beta = lineNamed(autoList(), QStringLiteral("Beta"));
        QCOMPARE(beta->text(1), QStringLiteral("Kommentar Beta"));
        QCOMPARE(beta->text(ColCategory), QStringLiteral("Kategorie wählen"));
        QCOMPARE(beta->text(3), QStringLiteral("für Erotik und Sex"));
        QCOMPARE(lineNamed(autoList(), QStringLiteral("Alpha"))->text(ColCategory), QString());
        QVERIFY(!beta->icon(0).isNull());

        // The manual page has its own tree.
        m_form->pages()->setCurrentWidget(manualPage());
        QTest::qWait(30);
        TEngineCategoryTree *manTree = manualPage()->tree();
        QCOMPARE(captions(manualPage()->list()), (QStringList { "Handbuch", "Kinderseite" }));
        QCOMPARE(manualPage()->infoLabel()->text(), QStringLiteral("2 Suchmaschinen"));
        clickNode(manTree, EngineSelection::kFilterTop10);
        QCOMPARE(captions(manualPage()->list()), QStringList { "Kinderseite" });
        QCOMPARE(manualPage()->infoLabel()->text(), QStringLiteral("1 Suchmaschinen"));
        QCOMPARE(manualPage()->list()->line(0)->text(3), QStringLiteral("Keine Eintragung erfolgt"));
        QCOMPARE(manualPage()->list()->line(0)->text(2), QStringLiteral("für Kinder"));
        QCOMPARE(autoPage()->tree()->rememberedFilter(), EngineSelection::kFilterAll);
    }

    void checkBoxesFollowClicks()
    {
        TEngineListItem *alpha = lineNamed(autoList(), QStringLiteral("Alpha"));
        QVERIFY(!m_form->projectChanged());
        QTest::mouseClick(autoList()->viewport(), Qt::LeftButton, {}, checkBoxPoint(autoList(), alpha));
        QCOMPARE(alpha->checkState(0), Qt::Checked);
        QVERIFY(autoEngine("Alpha")->Selected);
        QVERIFY(m_form->projectChanged());
        QCOMPARE(info(), QStringLiteral("5 Suchmaschinen davon 1 ausgewählt"));

        // A right click on the box shows the engine's state again and changes nothing.
        autoEngine("Alpha")->Selected = false;
        QTest::mouseClick(autoList()->viewport(), Qt::RightButton, {}, checkBoxPoint(autoList(), alpha));
        QCOMPARE(alpha->checkState(0), Qt::Unchecked);
        QVERIFY(!autoEngine("Alpha")->Selected);

        // A click beside the box leaves the selection.
        QTest::mouseClick(
            autoList()->viewport(), Qt::LeftButton, {}, cellPoint(autoList(), alpha, ColComment));
        QCOMPARE(alpha->checkState(0), Qt::Unchecked);
    }

    void selectionCommands()
    {
        const auto selectedEngines = [this] {
            QStringList out;
            for (const auto &e : *m_main->Engines->AutoEngineList) {
                if (e->Selected)
                    out << e->Name;
            }
            return out;
        };

        // Select all checks Alpha, Epsilon and Gamma, leaving out Beta and Delta.
        press("SelAllSearchEnginesToolBtn");
        // Erotik stays out, Spider-SM is in.
        QCOMPARE(checkedCaptions(autoList()), (QStringList { "Alpha", "Epsilon", "Gamma" }));
        QCOMPARE(selectedEngines(), (QStringList { "Alpha", "Epsilon", "Gamma" }));
        QCOMPARE(info(), QStringLiteral("5 Suchmaschinen davon 3 ausgewählt"));
        QVERIFY(m_form->projectChanged());

        // Answered No, inverting Alpha, Epsilon and Gamma without special engines leaves nothing
        // checked. Answered Yes, the empty set inverts to all five.
        msgBoxes().answers = { mrNo };
        press("RevertSelectionBtn");
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY(msgBoxes().shown.first().text.startsWith(
            QStringLiteral("Sollen Spezialsuchmaschinen ebenfalls ausgewählt werden?\r\rAchtung!!\r\r")));
        QCOMPARE(msgBoxes().shown.first().buttons, int(mbYesNo));
        QCOMPARE(checkedCaptions(autoList()), QStringList {});
        msgBoxes().answers = { mrYes };
        press("RevertSelectionBtn");
        QCOMPARE(checkedCaptions(autoList()), (QStringList { "Alpha", "Beta", "Delta", "Epsilon", "Gamma" }));

        press("DeSelAllToolBtn");
        QCOMPARE(selectedEngines(), QStringList {});
        // With categories only Epsilon is checked, since Beta and Delta stay out as before.
        // Without categories Alpha and Gamma are checked.
        press("SelAllWithCategoriesToolBtn");
        QCOMPARE(checkedCaptions(autoList()), QStringList { "Epsilon" });
        press("SelAllWithoutCategoriesToolBtn");
        QCOMPARE(checkedCaptions(autoList()), (QStringList { "Alpha", "Gamma" }));

        // The commands work on the lines shown; the others keep their state.
        clickNode(autoPage()->tree(), EngineSelection::kFilterTop10);
        press("DeSelAllToolBtn");
        QCOMPARE(selectedEngines(), QStringList { "Gamma" });
        clickNode(autoPage()->tree(), EngineSelection::kFilterAll);
        QCOMPARE(checkedCaptions(autoList()), QStringList { "Gamma" });
    }

    void countryDateAndExtendedSelection()
    {
        onNextModal<TFilterFromContriesDlg>([](TFilterFromContriesDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Suchmaschinen bestimmter Länder"));
            QCOMPARE(dlg->countryList()->topLevelItemCount(), 19);
            QCOMPARE(dlg->countryList()->topLevelItem(18)->text(0), QStringLiteral("allgemein"));
            dlg->setLineChecked(2, true); // Schweiz
            dlg->setLineChecked(18, true); // allgemein
            dlg->accept();
        });
        press("SelAllFromCountriesBtn");
        // Beta is Swiss but of a special kind.
        QTRY_COMPARE(checkedCaptions(autoList()), (QStringList { "Epsilon", "Gamma" }));

        // Alpha's date lies before now and Delta's is now. With today's date in the filter only
        // Alpha ends up checked, and engines never submitted stay out.
        autoEngine("Alpha")->LastSubmission = DateTimeUtils::now() - 10;
        autoEngine("Delta")->LastSubmission = DateTimeUtils::now();
        onNextModal<TFilterDateTimeDlg>([](TFilterDateTimeDlg *dlg) {
            QCOMPARE(dlg->dateEdit()->date(), QDate::currentDate());
            dlg->accept();
        });
        press("DateTimeBtn");
        QTRY_COMPARE(checkedCaptions(autoList()), QStringList { "Alpha" });

        // "alle Suchmaschinen aus meinem Land" for the project country "schweiz", with categories.
        onNextModal<TExtSearchEnginesSelectDlg>([](TExtSearchEnginesSelectDlg *dlg) {
            QVERIFY(!dlg->themaLB()->isEnabled());
            QVERIFY(dlg->themaLB()->selectedItems().isEmpty());
            dlg->selList1()->button(1)->click();
            dlg->selList2()->button(1)->click();
            QVERIFY(dlg->themaLB()->isEnabled());
            dlg->accept();
        });
        press("ExtSelectionBtn");
        QTRY_COMPARE(checkedCaptions(autoList()), (QStringList { "Beta", "Epsilon" }));

        // With a topic and special kinds: only the Erotik engine with "Auto" in its categories.
        onNextModal<TExtSearchEnginesSelectDlg>([](TExtSearchEnginesSelectDlg *dlg) {
            dlg->selList2()->button(1)->click();
            dlg->themaLB()->findItems(QStringLiteral("Auto"), Qt::MatchExactly).first()->setSelected(true);
            dlg->specialSEChkBox()->setChecked(true);
            dlg->specialLB()->item(10)->setSelected(true); // kind 11
            dlg->accept();
        });
        press("ExtSelectionBtn");
        QTRY_COMPARE(checkedCaptions(autoList()), QStringList { "Beta" });

        // A project country that is not in the table: the error box, the other steps still apply.
        setFieldText(m_project->Land, QStringLiteral("Atlantis"));
        resetMsgBoxes();
        onNextModal<TExtSearchEnginesSelectDlg>([](TExtSearchEnginesSelectDlg *dlg) {
            dlg->selList1()->button(2)->click();
            dlg->specialSEChkBox()->setChecked(true); // nothing chosen: cleared on closing
            dlg->accept();
            QVERIFY(!dlg->specialSEChkBox()->isChecked());
        });
        press("ExtSelectionBtn");
        QTRY_COMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.first().text, QStringLiteral("Kann Ihr Land nicht bestimmen!"));
        QCOMPARE(msgBoxes().shown.first().caption, QStringLiteral("Velmara"));
        // Beta has categories
        QCOMPARE(checkedCaptions(autoList()), QStringList {});
    }

    void automaticCategoryChoice()
    {
        // Three selected engines. Delta already has category 0 and must keep it.
        for (const char *name : { "Beta", "Epsilon", "Delta" })
            autoEngine(name)->Selected = true;
        autoEngine("Delta")->CategoryIndex = 0;
        autoPage()->refresh();
        onNextModal<QInputDialog>([](QInputDialog *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Automatisches Festlegen der Kategorie"));
            QCOMPARE(dlg->labelText(), QStringLiteral("Suchbegriff in Kategorie:"));
            // The text with spaces matches no category, so an error box comes up, no index changes
            // and no change mark is set.
            dlg->setTextValue(QStringLiteral(" auto "));
            dlg->accept();
        });
        press("SpecialCatSelectBtn");
        // "Auto " is not equal to "auto", and no text contains it in this case.
        QTRY_COMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.first().kind, int(mkError));
        QCOMPARE(autoEngine("Beta")->CategoryIndex, -1);
        QVERIFY(!m_form->projectChanged());

        resetMsgBoxes();
        onNextModal<QInputDialog>([](QInputDialog *dlg) {
            dlg->setTextValue(QStringLiteral("Auto"));
            dlg->accept();
        });
        press("SpecialCatSelectBtn");
        QTRY_COMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.first().kind, int(mkInformation));
        QVERIFY(msgBoxes().shown.first().text.startsWith(QStringLiteral(
            "Es wurde die jeweilige Kategorie mit dem ersten passenden Eintrag gewählt.\r\r")));
        QVERIFY(m_form->projectChanged());
        // Both Beta and Epsilon get index 1, the first entry matching "Auto". It is shown without
        // its bracket suffix, as "Auto ".
        QCOMPARE(autoEngine("Beta")->CategoryIndex, 1);
        QCOMPARE(lineNamed(autoList(), QStringLiteral("Beta"))->text(ColCategory), QStringLiteral("Auto "));
        QCOMPARE(autoEngine("Epsilon")->CategoryIndex, 1);
        // an engine with a category keeps it
        QCOMPARE(autoEngine("Delta")->CategoryIndex, 0);

        // Nothing left: the error box.
        resetMsgBoxes();
        onNextModal<QInputDialog>([](QInputDialog *dlg) {
            dlg->setTextValue(QStringLiteral("Auto"));
            dlg->accept();
        });
        press("SpecialCatSelectBtn");
        QTRY_COMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.first().kind, int(mkError));
        QVERIFY(msgBoxes().shown.first().text.startsWith(QStringLiteral("Der Suchbegriff konnten")));
    }

    void categoryChooser()
    {
        TEngineListItem *beta = lineNamed(autoList(), QStringLiteral("Beta"));
        TCategorySelectWnd *wnd = autoPage()->categoryWindow();
        QVERIFY(!wnd->isVisible());

        // A click on the category column opens the chooser at the click.
        const QPoint at = cellPoint(autoList(), beta, ColCategory);
        QTest::mouseClick(autoList()->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(wnd->isVisible());
        const QRect screen = wnd->screen()->geometry();
        QCOMPARE(
            wnd->geometry(), CategorySelection::placement(autoList()->viewport()->mapToGlobal(at), screen));
        // Scales 350 by 200 from a 1024 by 768 screen. On a 1920 by 1080 screen that gives 656 by
        // 281 after integer division.
        QCOMPARE(wnd->size(), QSize(screen.width() * 350 / 1024, screen.height() * 200 / 768));
        QCOMPARE(wnd->list()->count(), 3);
        QCOMPARE(wnd->list()->item(0)->text(), QStringLiteral("Kunst "));
        QVERIFY(wnd->list()->selectedItems().isEmpty());

        // Taking without a selection only beeps.
        QVERIFY(!wnd->takeCategory());
        QVERIFY(wnd->isVisible());

        // Quick search.
        QTest::keyClicks(wnd->searchEdit(), QStringLiteral("au"));
        QCOMPARE(wnd->list()->currentRow(), 1);
        wnd->searchEdit()->setText(QStringLiteral("AUTOT"));
        QCOMPARE(wnd->list()->currentRow(), 2);
        wnd->searchEdit()->setText(QStringLiteral("x"));
        QCOMPARE(wnd->list()->currentRow(), 2);
        wnd->searchEdit()->setText(QString());
        QVERIFY(wnd->list()->selectedItems().isEmpty());
        QTest::keyClicks(wnd->searchEdit(), QStringLiteral("auto"));
        // Return takes the current line and closes the chooser.
        QTest::keyClick(wnd->searchEdit(), Qt::Key_Return);
        QVERIFY(!wnd->isVisible());
        QCOMPARE(autoEngine("Beta")->CategoryIndex, 1);
        QCOMPARE(beta->text(ColCategory), QStringLiteral("Auto "));
        QVERIFY(m_form->projectChanged());
        // a closed chooser is empty
        QCOMPARE(wnd->list()->count(), 0);

        // Opened again it shows the chosen category; a click elsewhere closes it unchanged.
        m_form->setProjectChanged(false);
        QTest::mouseClick(
            autoList()->viewport(), Qt::LeftButton, {}, cellPoint(autoList(), beta, ColCategory));
        QTRY_VERIFY(wnd->isVisible());
        // Reopened, the chooser starts on the stored category, with its text in the search field.
        QCOMPARE(wnd->list()->currentRow(), 1);
        QCOMPARE(wnd->searchEdit()->text(), QStringLiteral("Auto "));
        wnd->list()->setCurrentRow(0);
        // A real click on the main window, as the system delivers it.
        QTest::mouseClick(m_main->windowHandle(), Qt::LeftButton, {}, QPoint(5, m_main->height() - 5));
        QTRY_VERIFY(!wnd->isVisible());
        QCOMPARE(autoEngine("Beta")->CategoryIndex, 1);
        QVERIFY(!m_form->projectChanged());

        // Escape closes it too; clearing gives "Kategorie wählen".
        QTest::mouseClick(
            autoList()->viewport(), Qt::LeftButton, {}, cellPoint(autoList(), beta, ColCategory));
        QTRY_VERIFY(wnd->isVisible());
        QTest::keyClick(wnd->searchEdit(), Qt::Key_Escape);
        QTRY_VERIFY(!wnd->isVisible());
        QTest::mouseClick(
            autoList()->viewport(), Qt::LeftButton, {}, cellPoint(autoList(), beta, ColCategory));
        QTRY_VERIFY(wnd->isVisible());
        // The clear button resets the index to -1 and closes the chooser.
        QTest::mouseClick(wnd->clearButton(), Qt::LeftButton);
        QVERIFY(!wnd->isVisible());
        QCOMPARE(autoEngine("Beta")->CategoryIndex, -1);
        QCOMPARE(beta->text(ColCategory), QStringLiteral("Kategorie wählen"));
        QVERIFY(m_form->projectChanged());

        // Engines without categories open nothing.
        QTest::mouseClick(autoList()->viewport(), Qt::LeftButton, {},
            cellPoint(autoList(), lineNamed(autoList(), QStringLiteral("Alpha")), ColCategory));
        // Nothing to wait for, so a fixed pause gives a wrong opening time to show up.
        QTest::qWait(50);
        QVERIFY(!wnd->isVisible());
    }

    void chooserStaysOnScreen()
    {
        TCategorySelectWnd *wnd = autoPage()->categoryWindow();
        const QRect screen = m_main->screen()->geometry();
        TEngineEntry *beta = autoEngine("Beta");
        // Opened 3 pixels inside the bottom-right corner, the chooser is moved so it stays on the
        // screen.
        wnd->open(beta, { QStringLiteral("a"), QStringLiteral("b") }, QString(),
            screen.bottomRight() - QPoint(3, 3));
        QVERIFY(wnd->isVisible());
        QVERIFY(screen.contains(wnd->geometry()));
        // QRect right() and bottom() are inclusive, hence the +1. The window ends 2 pixels from
        // the right edge and 5 from the bottom.
        QCOMPARE(wnd->geometry().right() + 1, screen.right() + 1 - 2);
        QCOMPARE(wnd->geometry().bottom() + 1, screen.bottom() + 1 - 5);
        // A middle click into the list closes it.
        QTest::mouseClick(wnd->list()->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
        QVERIFY(!wnd->isVisible());
    }

    void newMarksAndCategoriesAfterDatabaseChange()
    {
        // The project chooses Delta's first category and is saved with the first database.
        autoEngine("Delta")->CategoryIndex = 0;
        autoEngine("Beta")->CategoryIndex = 2;
        autoEngine("Alpha")->Selected = true;
        TProjectSettings stored = *m_project;
        // Writes the engine state and the database date into the copy. The closing form then
        // cannot change it.
        ProjectEngineState::prepareSave(stored, *m_main->Engines);
        QCOMPARE(fieldText(stored.EngineDatabaseDate), QStringLiteral("15062008"));
        closeForm();

        // A newer database adds one engine to each list and gives Beta only two categories.
        QList<EngineSpec> engines = baseEngines();
        engines[1].categories = QStringList { QStringLiteral("Kunst [k]"), QStringLiteral("Auto [a]") };
        engines.append({ QStringLiteral("Zeta"), 0, 0, 0, { QStringLiteral("Neu [n]") } });
        engines.append({ QStringLiteral("Manuell neu"), 0, 0, 0, {}, true });
        QVERIFY(writeDatabase(m_data.path(), engines, kDate2));
        // Reload reads the new file into the same engine object the main window keeps.
        m_main->Engines->Reload(TEnginesClass::DatabasePath());

        openForm(&stored);
        // Engines new since the stored database date get their comment marked. Engines already
        // known keep the plain comment.
        QCOMPARE(lineNamed(autoList(), QStringLiteral("Zeta"))->text(ColComment),
            QStringLiteral("NEU Kommentar Zeta"));
        QCOMPARE(lineNamed(autoList(), QStringLiteral("Alpha"))->text(ColComment),
            QStringLiteral("Kommentar Alpha"));
        QCOMPARE(lineNamed(manualPage()->list(), QStringLiteral("Manuell neu"))->text(1),
            QStringLiteral("NEU Kommentar Manuell neu"));
        QCOMPARE(lineNamed(manualPage()->list(), QStringLiteral("Handbuch"))->text(1),
            QStringLiteral("Kommentar Handbuch"));
        QCOMPARE(
            lineNamed(autoList(), QStringLiteral("Delta"))->text(ColCategory), QStringLiteral("Software "));
        // The stored index 2 is beyond Beta's new list: it must be chosen again.
        QCOMPARE(autoEngine("Beta")->CategoryIndex, -1);
        QCOMPARE(lineNamed(autoList(), QStringLiteral("Beta"))->text(ColCategory),
            QStringLiteral("Kategorie wählen"));
        // Alpha's stored selection survives the reload.
        QCOMPARE(lineNamed(autoList(), QStringLiteral("Alpha"))->checkState(0), Qt::Checked);

        // Saved again against the new database, the marks are gone at the next opening.
        TProjectSettings again = *m_project;
        // Saved against the new database date, the next opening finds no new engines to mark.
        ProjectEngineState::prepareSave(again, *m_main->Engines);
        closeForm();
        openForm(&again);
        QCOMPARE(lineNamed(autoList(), QStringLiteral("Zeta"))->text(ColComment),
            QStringLiteral("Kommentar Zeta"));
        QCOMPARE(lineNamed(manualPage()->list(), QStringLiteral("Manuell neu"))->text(1),
            QStringLiteral("Kommentar Manuell neu"));

        closeForm();
        // Puts the first database back, because the engines are shared with the tests that follow.
        QVERIFY(writeDatabase(m_data.path(), baseEngines(), kDate1));
        m_main->Engines->Reload(TEnginesClass::DatabasePath());
        openForm();
    }

    void manualPageDatesAndStateText()
    {
        TEngineListView *list = manualPage()->list();
        TEngineListItem *hand = lineNamed(list, QStringLiteral("Handbuch"));
        // Handbuch has never been submitted, so the dialog starts on today.
        TEngineEntry *entry = hand->entry();
        const QDate day(2008, 3, 14);
        onNextModal<TLastUpdateDateDlg>([day](TLastUpdateDateDlg *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Änderungsdatum"));
            // never submitted: today
            QCOMPARE(dlg->calendar()->selectedDate(), QDate::currentDate());
            dlg->calendar()->setSelectedDate(day);
            dlg->accept();
        });
        m_form->pages()->setCurrentWidget(manualPage());
        QTest::qWait(30);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellPoint(list, hand, 3));
        QTRY_COMPARE(DateTimeUtils::toQDateTime(entry->LastSubmission).date(), day);
        QCOMPARE(
            hand->text(3), DateTimeUtils::formatDateTime(QStringLiteral("ddddd"), entry->LastSubmission));
        QVERIFY(m_form->projectChanged());

        // Cancelled: nothing changes.
        const TDateTime before = entry->LastSubmission;
        onNextModal<TLastUpdateDateDlg>([day](TLastUpdateDateDlg *dlg) {
            QCOMPARE(dlg->calendar()->selectedDate(), day);
            dlg->calendar()->setSelectedDate(day.addDays(3));
            dlg->reject();
        });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellPoint(list, hand, 3));
        // A rejected dialog gives nothing to poll for, so a fixed pause comes before the check
        // that the date is unchanged.
        QTest::qWait(300);
        QCOMPARE(entry->LastSubmission, before);

        // Saving with a filtered list still stores every manual engine.
        clickNode(manualPage()->tree(), EngineSelection::kFilterTop10);
        QCOMPARE(list->lineCount(), 1);
        // Taken from the engines, not the lines shown, so both manual engines are saved while
        // Top10 shows one.
        const TManualSearchEngineInfos saved = m_form->SaveManualState();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.first().Name, QStringLiteral("Handbuch"));
        QCOMPARE(saved.first().LastSubmission, before);

        // Replaces the state text of every line without a date.
        m_form->setManualStateText(QStringLiteral("Keine Eintragung erfolgt"));
        QCOMPARE(list->line(0)->text(3), QStringLiteral("Keine Eintragung erfolgt"));
    }

    void sortingAlternatesPerList()
    {
        QHeaderView *header = autoList()->header();
        const auto clickHeader = [header](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        };
        // The first click sorts descending.
        clickHeader(0);
        QCOMPARE(captions(autoList()), (QStringList { "Gamma", "Epsilon", "Delta", "Beta", "Alpha" }));
        clickHeader(0);
        QCOMPARE(captions(autoList()), (QStringList { "Alpha", "Beta", "Delta", "Epsilon", "Gamma" }));
        // The order alternates per list, not per column: the next click is descending again.
        clickHeader(3);
        const QStringList kinds = captions(autoList(), 3);
        QVERIFY(kinds.indexOf(QStringLiteral("für Software"))
            < kinds.indexOf(QStringLiteral("für Erotik und Sex")));
        clickHeader(3);
        const QStringList up = captions(autoList(), 3);
        QVERIFY(
            up.indexOf(QStringLiteral("für Software")) > up.indexOf(QStringLiteral("für Erotik und Sex")));
    }

    void propertiesDialog()
    {
        TEngineEntry *gamma = autoEngine("Gamma");
        // Zero marks an engine never submitted, shown as such in the dialog.
        gamma->LastSubmission = 0;
        TSearchEnginePropertiesDlg never(*gamma, m_main->Engines->DatabaseDate);
        QCOMPARE(never.windowTitle(), QStringLiteral("Eigenschaften"));
        QCOMPARE(never.nameEdit()->text(), QStringLiteral("Gamma"));
        QCOMPARE(never.field("LastSubmitDate")->text(), QStringLiteral("Noch nicht erfolgt."));
        QCOMPARE(never.field("CategoryCount")->text(), QStringLiteral("0"));
        QCOMPARE(never.field("SpecialEngine")->text(), QStringLiteral("Spider-SM"));
        QCOMPARE(never.field("VelmaraDBDate")->text(), m_main->Engines->DatabaseDate);
        QVERIFY(
            never.field("SubmitURL")->text().contains(QStringLiteral("href=\"http://127.0.0.1:9/Gamma\"")));
        // An http address is shown as a link, and the field is kept narrow.
        QVERIFY(never.field("SubmitURL")->maximumWidth() <= 249);

        TEngineEntry *beta = autoEngine("Beta");
        // A fractional value, so the time part shows in the formatted date.
        beta->LastSubmission = 39614.75;
        beta->PageUrl = QStringLiteral("javascript:alert(1)");
        TSearchEnginePropertiesDlg dated(*beta, m_main->Engines->DatabaseDate);
        QCOMPARE(dated.field("LastSubmitDate")->text(),
            DateTimeUtils::formatDateTime(QStringLiteral("ddddd tt"), 39614.75));
        QCOMPARE(dated.field("CategoryCount")->text(), QStringLiteral("3"));
        // no link for other schemes
        QCOMPARE(dated.field("SubmitURL")->textFormat(), Qt::PlainText);
        // Restored, because the entry is shared with later tests.
        beta->PageUrl = QStringLiteral("http://127.0.0.1:9/Beta");

        // The pop-up menu's command opens it for the selected line.
        autoList()->setCurrentItem(lineNamed(autoList(), QStringLiteral("Gamma")));
        bool shown = false;
        onNextModal<TSearchEnginePropertiesDlg>([&shown](TSearchEnginePropertiesDlg *dlg) {
            shown = dlg->nameEdit()->text() == QStringLiteral("Gamma");
            dlg->accept();
        });
        autoPage()->showProperties();
        QVERIFY(shown);
    }
};

VELMARA_GUI_TEST_MAIN(TestEnginePages)

#include "tst_enginepages.moc"
