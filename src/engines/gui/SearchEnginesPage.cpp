/*
 * Page for the automatic engine list: the category tree on the left picks a filter, and fill()
 * loads the matching engines into a checkable list. Each selection command takes a snapshot from
 * lines(), computes new check states with an EngineSelection function and writes them back through
 * applyChecks. User check changes pass through lineChanged into TEngineEntry::Selected, while
 * m_filling makes lineChanged ignore check states set by code. Category cells open a
 * TCategorySelectWnd, whose onChanged callback updates the column. Before a run, rememberFilter,
 * showAllEngines and restoreFilter save and restore the tree's filter.
 */
#include "engines/gui/SearchEnginesPage.h"

#include "common/gui/DialogSupport.h"
#include "common/WMsgBox.h"
#include "engines/Engines.h"
#include "engines/gui/EngineCategoryTree.h"
#include "engines/gui/EngineImages.h"
#include "engines/gui/EngineListView.h"
#include "engines/gui/ExtSearchEnginesSelectDlg.h"
#include "engines/gui/FilterDateTimeDlg.h"
#include "engines/gui/FilterFromContriesDlg.h"
#include "engines/gui/SearchEnginePropertiesDlg.h"
#include "engines/gui/CategorySelectWnd.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace EngineSelection;

namespace {

// The indices follow the order of the header labels set in the constructor.
enum Column
{
    ColName = 0,
    ColComment = 1,
    ColCategory = 2,
    ColSpecial = 3
};

const QString kRevertQuestion = QStringLiteral(
    "Sollen Spezialsuchmaschinen ebenfalls ausgewählt werden?\r\r"
    "Achtung!!\r\r"
    "Einige Suchmaschinen erlauben nur die Eintragung, wenn Ihre Homepage wirklich in den Themenbereich der "
    "Suchmaschine passt. Sollten Sie dies nicht beachten, dann werden Sie nicht aufgenommen, erhalten vom "
    "Suchmaschinenbetreiber eine Abmahn-E-Mail oder gleich eine Rechnung, die bezahlt werden muss!\r\r"
    "Überprüfen Sie daher jede Spezialsuchmaschine ganz genau (besonders Erotik-Suchmaschinen!) und stellen "
    "Sie "
    "die korrekte Kategorie ein!");

// Disables the page and shows the hourglass while it lives.
class BusyPage
{
public:
    // Restores the cursor and re-enables the page when it goes out of scope, on every way out.
    // fill() sets its own override cursor on top, and each set is paired with its own restore.
    explicit BusyPage(QWidget *page)
        : m_page(page)
    {
        m_page->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPage()
    {
        QApplication::restoreOverrideCursor();
        m_page->setEnabled(true);
    }

private:
    QWidget *m_page;
};

} // namespace

TSearchEnginesPage::TSearchEnginesPage(TEnginesClass &engines, QWidget *parent)
    : QWidget(parent)
    , m_engines(engines)
    , m_tree(new TEngineCategoryTree(this))
    , m_list(new TEngineListView(this))
    , m_info(new QLabel(this))
    , m_toolBar(new QToolBar(this))
    , m_categoryWnd(new TCategorySelectWnd(this))
{
    setObjectName(QStringLiteral("TS2"));
    m_tree->setObjectName(QStringLiteral("AutoSECat"));
    m_list->setObjectName(QStringLiteral("SearchEnginesLV"));
    m_info->setObjectName(QStringLiteral("InfoLabel"));
    m_toolBar->setObjectName(QStringLiteral("SEToolBar"));
    m_list->setHeaderLabels({ QStringLiteral("Suchmaschine"), QStringLiteral("Kommentar"),
        QStringLiteral("Kategorie"), QStringLiteral("Spezialsuchmaschine") });
    m_list->header()->resizeSection(ColName, 220);
    m_list->header()->resizeSection(ColComment, 260);
    m_list->header()->resizeSection(ColCategory, 200);

    using EngineImages::Tool;
    // Names both the action ("...Action") and its tool button (the plain name) so button() can
    // find the button. A null slot leaves the action unconnected.
    const auto add
        = [this](const char *name, Tool icon, const QString &hint, void (TSearchEnginesPage::*slot)()) {
              QAction *a = m_toolBar->addAction(EngineImages::tool(icon), QString());
              a->setToolTip(hint);
              a->setObjectName(QLatin1String(name) + QStringLiteral("Action"));
              m_toolBar->widgetForAction(a)->setObjectName(QLatin1String(name));
              if (slot)
                  connect(a, &QAction::triggered, this, slot);
              return a;
          };
    add("SelAllSearchEnginesToolBtn", Tool::SelectAll, QStringLiteral("Alle Suchmaschinen auswählen"),
        &TSearchEnginesPage::selectAll);
    add("DeSelAllToolBtn", Tool::DeselectAll, QStringLiteral("Auswahl aufheben"),
        &TSearchEnginesPage::deselectAll);
    add("RevertSelectionBtn", Tool::Invert, QStringLiteral("Auswahl umkehren"),
        &TSearchEnginesPage::revertSelection);
    m_toolBar->addSeparator();
    add("SelAllWithoutCategoriesToolBtn", Tool::WithoutCategories,
        QStringLiteral("Alle Suchmaschinen ohne Kategorien auswählen"),
        &TSearchEnginesPage::selectWithoutCategories);
    add("SelAllWithCategoriesToolBtn", Tool::WithCategories, QStringLiteral("Alle mit Kategorien auswählen"),
        &TSearchEnginesPage::selectWithCategories);
    add("SelAllFromCountriesBtn", Tool::Countries,
        QStringLiteral("Suchmaschinen bestimmter Länder\nauswählen"),
        &TSearchEnginesPage::selectFromCountries);
    add("DateTimeBtn", Tool::Date,
        QStringLiteral("Suchmaschinen nach dem Datum der letzten Eintragung auswählen"),
        &TSearchEnginesPage::selectByDate);
    add("ExtSelectionBtn", Tool::Extended, QStringLiteral("Erweiterte Auswahl"),
        &TSearchEnginesPage::extendedSelection);
    m_toolBar->addSeparator();
    add("SpecialCatSelectBtn", Tool::AutoCategory, QStringLiteral("Kategorien automatisch festlegen"),
        &TSearchEnginesPage::autoCategory);
    // No slot here, so the profile button does nothing from this page; others reach it through
    // button("ProfileBtn").
    add("ProfileBtn", Tool::Profiles, QStringLiteral("Suchmaschinenprofile"), nullptr);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_list);
    splitter->setStretchFactor(1, 1);
    // The tree starts at 190 pixels and the list at 700; the list's stretch factor gives it any
    // extra width.
    splitter->setSizes({ 190, 700 });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_info);

    // A refill asked for by the tree runs with the page disabled and the wait cursor shown.
    connect(m_tree, &TEngineCategoryTree::fillRequested, this, [this](int filter) {
        BusyPage busy(this);
        fill(filter);
    });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        lineChanged(static_cast<TEngineListItem *>(item), column);
    });
    connect(m_list, &TEngineListView::checkBoxRightClicked, this, [this](TEngineListItem *line) {
        // A right click on a check box puts back the check from entry->Selected, with m_filling
        // set so lineChanged ignores it.
        m_filling = true;
        line->setCheckState(ColName, line->entry()->Selected ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
    });
    connect(m_list, &TEngineListView::cellClicked, this,
        [this](TEngineListItem *line, int column, const QPoint &globalPos) {
            // Only the category cell of an engine that has categories opens the chooser.
            if (column == ColCategory && line->entry()->hasCategories())
                chooseCategory(line, globalPos);
        });
    connect(m_list, &TEngineListView::popupRequested, this, [this](const QPoint &globalPos) {
        // The menu appears only when there is a current line for showProperties to use.
        if (!m_list->currentLine())
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Eigenschaften"), this, &TSearchEnginesPage::showProperties);
        menu.exec(globalPos);
    });
    m_categoryWnd->onChanged = [this](TEngineEntry *entry) {
        setCategoryColumn(entry);
        Q_EMIT changed();
    };
}

QToolButton *TSearchEnginesPage::button(const char *name) const
{
    // Finds the tool button by the object name that add gave it.
    return m_toolBar->findChild<QToolButton *>(QLatin1String(name));
}

void TSearchEnginesPage::addLine(TEngineEntry *entry)
{
    auto *line = new TEngineListItem(entry);
    // Lines must be user-checkable for their ticks to be toggled.
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    line->setIcon(ColName, EngineImages::flag(imageIndexFor(*entry)));
    line->setText(ColName, entry->Name);
    line->setText(ColComment, commentText(*entry));
    line->setText(ColCategory, categoryText(*entry));
    line->setCheckState(ColName, entry->Selected ? Qt::Checked : Qt::Unchecked);
    line->setText(ColSpecial, specialText(*entry));
    m_list->addTopLevelItem(line);
}

void TSearchEnginesPage::fill(int filter)
{
    // The database is loaded on the first fill, when no automatic list exists yet.
    if (!m_engines.AutoEngineList)
        m_engines.LoadDatabase(TEnginesClass::DatabasePath());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // m_filling is set so the itemChanged signals from bulk insertion do not write back to the
    // entries.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    // Clearing and resetting the sort order make the lines appear in the order the filter returns.
    m_list->resetSortOrder();
    m_list->header()->setSortIndicatorShown(false);
    for (TEngineEntry *e : filtered(m_engines.AutoEngineList.get(), filter))
        addLine(e);
    m_list->setUpdatesEnabled(true);
    m_filling = false;
    updateInfoLabel();
    QApplication::restoreOverrideCursor();
}

void TSearchEnginesPage::refresh()
{
    const int filter = m_tree->rememberedFilter();
    // With no remembered filter the tree's syncFilter decides; otherwise the page refills with the
    // remembered filter itself.
    if (filter == kFilterNone)
        m_tree->syncFilter();
    else
        fill(filter);
}

int TSearchEnginesPage::checkedCount() const
{
    int n = 0;
    for (int i = 0; i < m_list->lineCount(); ++i)
        n += m_list->line(i)->checkState(ColName) == Qt::Checked;
    return n;
}

void TSearchEnginesPage::updateInfoLabel() { m_info->setText(infoText(m_list->lineCount(), checkedCount())); }

// Re-reads every line's check and category text from its entry without rebuilding the list;
// restoreFilter uses this when the tree does not refill.
void TSearchEnginesPage::syncChecksFromEngines()
{
    m_filling = true;
    for (int i = 0; i < m_list->lineCount(); ++i) {
        TEngineListItem *line = m_list->line(i);
        line->setCheckState(ColName, line->entry()->Selected ? Qt::Checked : Qt::Unchecked);
        line->setText(ColCategory, categoryText(*line->entry()));
    }
    m_filling = false;
    updateInfoLabel();
}

void TSearchEnginesPage::lineChanged(TEngineListItem *line, int column)
{
    // Ignores checks set by code and changes in other columns, such as category text updates,
    // which also raise itemChanged.
    if (m_filling || column != ColName)
        return;
    const bool on = line->checkState(ColName) == Qt::Checked;
    // An unchanged state emits nothing, so no change is reported.
    if (line->entry()->Selected == on)
        return;
    line->entry()->Selected = on;
    updateInfoLabel();
    Q_EMIT changed();
}

Lines TSearchEnginesPage::lines() const
{
    Lines out;
    out.reserve(m_list->lineCount());
    for (int i = 0; i < m_list->lineCount(); ++i) {
        TEngineListItem *line = m_list->line(i);
        // The snapshot follows list order, so index i in any computed check list belongs to line
        // i.
        out.append({ line->entry(), line->checkState(ColName) == Qt::Checked, line->text(ColCategory) });
    }
    return out;
}

void TSearchEnginesPage::applyChecks(const QList<bool> &checks)
{
    m_filling = true;
    // Only as many lines as both lengths allow are set; extra lines keep their state. changed is
    // emitted even when no check differs.
    for (int i = 0; i < m_list->lineCount() && i < checks.size(); ++i) {
        TEngineListItem *line = m_list->line(i);
        line->setCheckState(ColName, checks.at(i) ? Qt::Checked : Qt::Unchecked);
        line->entry()->Selected = checks.at(i);
    }
    m_filling = false;
    updateInfoLabel();
    Q_EMIT changed();
}

void TSearchEnginesPage::selectAll() { applyChecks(apply(lines(), Command::SelectAll)); }

void TSearchEnginesPage::deselectAll() { applyChecks(apply(lines(), Command::DeselectAll)); }

void TSearchEnginesPage::revertSelection()
{
    // Yes inverts all lines, including special engines; No inverts only those that
    // Command::InvertSelectable allows.
    const bool withSpecial = WMsgBox(kRevertQuestion, QString(), mkConfirmation, mbYesNo) == mrYes;
    applyChecks(apply(lines(), withSpecial ? Command::Invert : Command::InvertSelectable));
}

void TSearchEnginesPage::selectWithoutCategories()
{
    applyChecks(apply(lines(), Command::WithoutCategories));
}

void TSearchEnginesPage::selectWithCategories() { applyChecks(apply(lines(), Command::WithCategories)); }

void TSearchEnginesPage::selectFromCountries()
{
    TFilterFromContriesDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    applyChecks(byCountries(lines(), dlg.checkedLines()));
}

void TSearchEnginesPage::selectByDate()
{
    TFilterDateTimeDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    applyChecks(byDate(lines(), dlg.chosenDate()));
}

void TSearchEnginesPage::extendedSelection()
{
    // With no lines there is nothing to select, so the dialog is not shown.
    if (m_list->lineCount() == 0)
        return;
    TExtSearchEnginesSelectDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // projectCountry is optional; without it the country passed is an empty string.
    const ExtendedResult r = extended(
        lines(), dlg.choice(), projectCountry ? projectCountry() : QString(), m_engines.NoValuesNames);
    // An unknown country gives an error, but the computed checks are still applied.
    if (r.countryUnknown)
        WMsgBox(QStringLiteral("Kann Ihr Land nicht bestimmen!"), QStringLiteral("Velmara"), mkError, mbOK);
    applyChecks(r.checked);
}

void TSearchEnginesPage::autoCategory()
{
    bool ok = false;
    const QString term = DialogSupport::askText(this, QStringLiteral("Automatisches Festlegen der Kategorie"),
        QStringLiteral("Suchbegriff in Kategorie:"), QString(), &ok);
    // Cancelling or a blank term does nothing.
    if (!ok || term.trimmed().isEmpty())
        return;
    QList<TEngineEntry *> checked;
    for (const Line &l : lines()) {
        if (l.checked)
            checked.append(l.entry);
    }
    // Only checked lines are considered; when at least one category was assigned, the column of
    // every checked engine is refreshed.
    const int assigned = chooseCategories(checked, term, m_engines.NoValuesNames);
    if (assigned > 0) {
        for (TEngineEntry *e : checked)
            setCategoryColumn(e);
        Q_EMIT changed();
        WMsgBox(QStringLiteral(
                    "Es wurde die jeweilige Kategorie mit dem ersten passenden Eintrag gewählt.\r\r"
                    "Prüfen Sie manuell jede Suchmaschine nach, ob die Wahl korrekt und sinnvoll ist!"),
            QString(), mkInformation, mbOK);
    } else {
        WMsgBox(QStringLiteral(
                    "Der Suchbegriff konnte in den Kategorien der gewählten Suchmaschinen nicht gefunden "
                    "werden bzw. allen Suchmaschinen ist bereits eine Kategorie zugeordnet."),
            QString(), mkError, mbOK);
    }
}

void TSearchEnginesPage::setCategoryColumn(TEngineEntry *entry)
{
    if (TEngineListItem *line = m_list->lineOf(entry))
        line->setText(ColCategory, categoryText(*entry));
}

void TSearchEnginesPage::chooseCategory(TEngineListItem *line, const QPoint &globalPos)
{
    TEngineEntry *entry = line->entry();
    // The page stays disabled while the choices are built; the status text gives the count, e.g.
    // "Lese 12 Kategorien...".
    setEnabled(false);
    if (setStatusText)
        setStatusText(QStringLiteral("Lese %1 Kategorien...").arg(entry->Categories.size()));
    const QStringList choices = categoryChoices(*entry, m_engines.NoValuesNames);
    // Preselect by position: for engines shown with their values the column's
    // stripped text would not be found among the choices.
    const QString current
        = entry->CategoryIndex >= 0 ? choices.value(entry->CategoryIndex) : line->text(ColCategory);
    m_categoryWnd->open(entry, choices, current, globalPos);
    setEnabled(true);
    if (setStatusText)
        setStatusText(QString());
}

void TSearchEnginesPage::showProperties()
{
    TEngineListItem *line = m_list->currentLine();
    if (!line)
        return;
    // The properties dialog also shows the database date of the loaded engines.
    TSearchEnginePropertiesDlg dlg(*line->entry(), m_engines.DatabaseDate, this);
    dlg.exec();
}

// Saves the tree's filter before a run, so restoreFilter can go back to it after showAllEngines.
void TSearchEnginesPage::rememberFilter() { m_filterBeforeRun = m_tree->rememberedFilter(); }

void TSearchEnginesPage::showAllEngines()
{
    m_tree->setRememberedFilter(kFilterShowAll);
    m_tree->syncFilter();
}

void TSearchEnginesPage::restoreFilter()
{
    m_tree->setRememberedFilter(m_filterBeforeRun);
    // When syncFilter returns false, the lines stay and their checks and categories are re-read
    // from the entries.
    if (!m_tree->syncFilter())
        syncChecksFromEngines();
}

void TSearchEnginesPage::focusEngine(const TEngineEntry &engine)
{
    // lineOf returns null when the engine is not in the current filtered list, and then nothing is
    // focused.
    if (TEngineListItem *line = m_list->lineOf(&engine)) {
        m_list->setCurrentItem(line);
        line->setSelected(true);
        m_list->scrollToItem(line);
    }
}
