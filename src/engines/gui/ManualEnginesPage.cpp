/*
 * Shows the manual engines: a category tree, a list of its matching engines, a toolbar and an info
 * label. The tree's fillRequested signal drives fill(), which loads the database on first use and
 * rebuilds every line. A click in the last-submission column opens a date dialog, writes the entry
 * and emits changed(). A double click elsewhere, the toolbar or the popup menu work on the
 * selected engine. The toolbar actions are enabled only while a line is selected.
 */
#include "engines/gui/ManualEnginesPage.h"

#include "common/gui/DialogSupport.h"
#include "common/Tools.h"
#include "common/WMsgBox.h"
#include "engines/EngineSelection.h"
#include "engines/Engines.h"
#include "engines/gui/EngineCategoryTree.h"
#include "engines/gui/EngineImages.h"
#include "engines/gui/EngineListView.h"
#include "engines/gui/LastUpdateDateDlg.h"
#include "engines/gui/SearchEnginePropertiesDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace EngineSelection;

namespace {

// Column indices, matching the order of the header labels.
enum Column
{
    ColName = 0,
    ColComment = 1,
    ColSpecial = 2,
    ColLast = 3
};

} // namespace

TManualEnginesPage::TManualEnginesPage(TEnginesClass &engines, QWidget *parent)
    : QWidget(parent)
    , m_engines(engines)
    , m_tree(new TEngineCategoryTree(this))
    , m_list(new TEngineListView(this))
    , m_info(new QLabel(this))
    , m_toolBar(new QToolBar(this))
{
    setObjectName(QStringLiteral("TS4"));
    m_tree->setObjectName(QStringLiteral("ManSECat"));
    m_list->setObjectName(QStringLiteral("ManSearchEnginesLV"));
    m_info->setObjectName(QStringLiteral("ManInfoLabel"));
    m_toolBar->setObjectName(QStringLiteral("ManToolBar"));
    m_list->setHeaderLabels({ QStringLiteral("Suchmaschine"), QStringLiteral("Kommentar"),
        QStringLiteral("Spezialsuchmaschine"), QStringLiteral("Letzte Eintragung") });
    m_list->header()->resizeSection(ColName, 220);
    m_list->header()->resizeSection(ColComment, 300);
    DialogSupport::fitColumnsToHeaders(m_list->header());

    using EngineImages::Tool;
    // The tool button gets the object name so that button(name) can find it later; the action
    // itself has no text.
    const auto add = [this](const char *name, Tool icon, const QString &hint) {
        QAction *a = m_toolBar->addAction(EngineImages::tool(icon), QString());
        a->setToolTip(hint);
        m_toolBar->widgetForAction(a)->setObjectName(QLatin1String(name));
        return a;
    };
    QAction *velnav = add(
        "VelnavBtn", Tool::Browser, QStringLiteral("Manuelle Eintragung mit Hilfe \r\ndes Velmara Browser"));
    QAction *standard = add("ManLVUrlExecute", Tool::WebBrowser,
        QStringLiteral("Manuelle Eintragung mit dem \r\nStandard-Browser vornehmen"));
    QAction *toolbar
        = add("HandMadeFormBtn", Tool::Extended, QStringLiteral("Manuelle Eintragshilfe anzeigen."));
    // The selection is read again when the action fires, not when it was connected.
    connect(velnav, &QAction::triggered, this, [this] {
        if (TEngineEntry *e = selectedEngine())
            Q_EMIT browserRequested(e);
    });
    connect(standard, &QAction::triggered, this, &TManualEnginesPage::openInStandardBrowser);
    connect(toolbar, &QAction::triggered, this, &TManualEnginesPage::entryToolbarRequested);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_list);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 190, 700 });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_info);

    // Disabling the page during fill blocks input while the list is rebuilt.
    connect(m_tree, &TEngineCategoryTree::fillRequested, this, [this](int filter) {
        setEnabled(false);
        fill(filter);
        setEnabled(true);
    });
    connect(m_list, &TEngineListView::cellClicked, this,
        [this](TEngineListItem *line, int column, const QPoint &) {
            // Only the last-submission column reacts to a single click.
            if (column == ColLast)
                editLastSubmission(line);
        });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int column) {
        // A double click on the last column does not open the browser, since the single click
        // there already opens the date dialog.
        if (column != ColLast)
            Q_EMIT browserRequested(static_cast<TEngineListItem *>(item)->entry());
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TManualEnginesPage::updateButtons);
    connect(m_list, &TEngineListView::popupRequested, this, [this](const QPoint &globalPos) {
        // No menu at all without a selected engine, so every menu action has a target.
        if (!selectedEngine())
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Im Velmara Browser öffnen..."), this, [this] {
            if (TEngineEntry *e = selectedEngine())
                Q_EMIT browserRequested(e);
        });
        menu.addAction(
            QStringLiteral("Im Standard-Browser öffnen"), this, &TManualEnginesPage::openInStandardBrowser);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Eigenschaften"), this, &TManualEnginesPage::showProperties);
        menu.exec(globalPos);
    });
    // Sets the initial state: with no selection the three actions start disabled.
    updateButtons();
}

QToolButton *TManualEnginesPage::button(const char *name) const
{
    // Finds the button by the name set in the add lambda; returns null if none exists, which
    // updateButtons checks.
    return m_toolBar->findChild<QToolButton *>(QLatin1String(name));
}

void TManualEnginesPage::fill(int filter)
{
    // The database is loaded only when the manual list is missing, so the first fill pays the
    // loading cost.
    if (!m_engines.ManualEngineList)
        m_engines.LoadDatabase(TEnginesClass::DatabasePath());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    // A new filling starts unsorted with the indicator hidden, and the next header click sorts
    // descending.
    m_list->resetSortOrder();
    m_list->header()->setSortIndicatorShown(false);
    // Lines are added in the order filtered() returns them.
    for (TEngineEntry *e : filtered(m_engines.ManualEngineList.get(), filter)) {
        auto *line = new TEngineListItem(e);
        line->setIcon(ColName, EngineImages::flag(imageIndexFor(*e)));
        line->setText(ColName, e->Name);
        line->setText(ColComment, commentText(*e));
        line->setText(ColSpecial, specialText(*e));
        line->setText(ColLast, lastSubmissionText(e->LastSubmission));
        m_list->addTopLevelItem(line);
    }
    // Updates come back on before the label and buttons are refreshed; the cursor set above is
    // restored last, pairing the override.
    m_list->setUpdatesEnabled(true);
    updateInfoLabel();
    updateButtons();
    QApplication::restoreOverrideCursor();
}

void TManualEnginesPage::refresh()
{
    const int filter = m_tree->rememberedFilter();
    // With no remembered filter the tree is asked to sync instead, which may emit fillRequested
    // itself.
    if (filter == kFilterNone)
        m_tree->syncFilter();
    else
        fill(filter);
}

void TManualEnginesPage::updateInfoLabel() { m_info->setText(manualInfoText(m_list->lineCount())); }

void TManualEnginesPage::setStateText(const QString &text)
{
    // Overwrites the last column of every line; the dates return only with the next fill or edit.
    for (int i = 0; i < m_list->lineCount(); ++i)
        m_list->line(i)->setText(ColLast, text);
}

TEngineEntry *TManualEnginesPage::selectedEngine() const
{
    TEngineListItem *line = m_list->currentLine();
    return line ? line->entry() : nullptr;
}

void TManualEnginesPage::updateButtons()
{
    const bool any = selectedEngine() != nullptr;
    if (QToolButton *b = button("VelnavBtn"))
        b->defaultAction()->setEnabled(any);
    if (QToolButton *b = button("ManLVUrlExecute"))
        b->defaultAction()->setEnabled(any);
    if (QToolButton *b = button("HandMadeFormBtn"))
        b->defaultAction()->setEnabled(any);
}

void TManualEnginesPage::editLastSubmission(TEngineListItem *line)
{
    TEngineEntry *e = line->entry();
    TLastUpdateDateDlg dlg(e->LastSubmission, this);
    // Cancelling leaves the entry untouched and emits nothing.
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The entry is written first, then the line text is rebuilt from it, so both show the same
    // value.
    e->LastSubmission = dlg.chosen();
    line->setText(ColLast, lastSubmissionText(e->LastSubmission));
    Q_EMIT changed();
}

void TManualEnginesPage::showProperties()
{
    TEngineEntry *e = selectedEngine();
    if (!e)
        return;
    // The properties dialog also receives the database date.
    TSearchEnginePropertiesDlg dlg(*e, m_engines.DatabaseDate, this);
    dlg.exec();
}

bool TManualEnginesPage::openInStandardBrowser()
{
    TEngineEntry *e = selectedEngine();
    if (!e)
        return false;
    // isWebUrl is checked first, so openUrl is never called for a URL it rejects; either failure
    // shows the same message.
    if (!Tools::isWebUrl(e->PageUrl) || !QDesktopServices::openUrl(QUrl(e->PageUrl))) {
        WMsgBox(QStringLiteral("Konnte Browser nicht öffnen!"), QStringLiteral("Velmara"), mkError, mbOK);
        return false;
    }
    // The entry toolbar is requested only after the browser opened.
    Q_EMIT entryToolbarRequested();
    return true;
}
