/*
 * Edits the META tag catalogue as a table, one row per entry, with columns for number, name, shown
 * flag, edit type, options summary, HTTP-EQUIV flag and description. The full options and
 * separator of each row are kept apart in m_options, which appendRow and deleteRows keep
 * index-aligned with the grid rows, while the options cell shows only a read-only summary. After
 * each change through the dialog, check marks bad names and descriptions and enables OK only when
 * no problem is found and at least one named row is shown. The caller fills rows with addEntry,
 * then reads entries and needsReread once the dialog is accepted.
 */
#include "metatags/gui/MetaTagsDlg.h"

#include "common/gui/DialogSupport.h"
#include "common/WMsgBox.h"
#include "metatags/MetaCatalogueRules.h"
#include "metatags/MetaValueRules.h"
#include "metatags/gui/MetaTagOptionEditors.h"
#include "common/gui/HelpWindow.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const int kHelpTopic = 97;
const QColor kRefused(0xFF, 0xD0, 0xD0);

// entries and check compare cell text against exactly "JA", so the delegate must offer these very
// strings.
QString yesNo(bool value) { return value ? QStringLiteral("JA") : QStringLiteral("NEIN"); }

// The pick-list columns accept only their items.
class PickListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Each pick column gets a combo: the type column lists the edit type labels, and the flag
    // columns offer JA and NEIN.
    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *combo = new QComboBox(parent);
        if (index.column() == TMetaTagsDlg::TypeCol) {
            combo->addItems(MetaCatalogueRules::editTypeLabels());
            combo->setMaxVisibleItems(8);
        } else {
            combo->addItems({ QStringLiteral("JA"), QStringLiteral("NEIN") });
        }
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // A cell text not in the combo (findText gives -1) falls back to the first item.
        combo->setCurrentIndex(qMax(0, combo->findText(index.data().toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Writing the combo text back raises cellChanged, so a picked value goes through the
        // dialog's checks like typed text.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

} // namespace

TMetaTagsDlg::TMetaTagsDlg(QWidget *parent)
    : QDialog(parent)
    , Grid(new QTableWidget(0, 7, this))
    , m_problem(new QLabel(this))
{
    setObjectName(QStringLiteral("MetaTagsDlg"));
    setWindowTitle(QStringLiteral("META-Tags konfigurieren"));
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({ QStringLiteral("Eintrag"), QStringLiteral("Bezeichnung"),
        QStringLiteral("Anzeigen"), QStringLiteral("Bearbeitungstyp"), QStringLiteral("Optionen"),
        QStringLiteral("HTTP-EQUIV"), QStringLiteral("Beschreibung") });
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // AnyKeyPressed lets typing start editing a cell directly.
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    auto *pick = new PickListDelegate(Grid);
    // One delegate serves the two flag columns and the type column; createEditor tells them apart
    // by column.
    for (int c : { ShownCol, TypeCol, EquivCol })
        Grid->setItemDelegateForColumn(c, pick);
    m_problem->setObjectName(QStringLiteral("ProblemLabel"));
    m_problem->setStyleSheet(QStringLiteral("color: #B00000;"));
    m_problem->setWordWrap(true);

    auto *add = new QPushButton(QStringLiteral("Hinzufügen"), this);
    add->setObjectName(QStringLiteral("AddBtn"));
    auto *del = new QPushButton(QStringLiteral("Löschen"), this);
    del->setObjectName(QStringLiteral("DeleteBtn"));
    auto *standard = new QPushButton(QStringLiteral("Standard"), this);
    standard->setObjectName(QStringLiteral("DefaultBtn"));
    auto *help = new QPushButton(QStringLiteral("Hilfe"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(del);
    row->addWidget(standard);
    row->addWidget(help);
    row->addStretch(1);
    row->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addWidget(m_problem);
    layout->addLayout(row);
    resize(920, 520);

    // A new row starts shown with a comma separator; it is then made current and scrolled into
    // view so its name can be typed at once.
    connect(add, &QPushButton::clicked, this, [this] {
        Grid->setCurrentItem(nullptr);
        TMetaTagEntry e;
        e.Shown = true;
        e.Separator = QStringLiteral(",");
        appendRow(e);
        const int r = Grid->rowCount() - 1;
        Grid->setCurrentCell(r, NameCol);
        Grid->scrollToItem(Grid->item(r, NameCol));
        check();
    });
    connect(del, &QPushButton::clicked, this, &TMetaTagsDlg::deleteRows);
    connect(standard, &QPushButton::clicked, this, &TMetaTagsDlg::setDefaults);
    connect(help, &QPushButton::clicked, this, [] { HelpWindow::showTopic(kHelpTopic); });
    connect(Grid, &QTableWidget::cellChanged, this, &TMetaTagsDlg::cellChanged);
    // The options cell is read-only, so a single click is the way to open the editor that matches
    // the row's type.
    connect(Grid, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (c == OptionsCol)
            editOptions(r);
    });
    // An empty starter row gives the table something to edit; m_initialCount stays zero so
    // addEntry can recognise and replace it.
    appendRow(TMetaTagEntry { QString(), true, etSingleLine, QString(), QStringLiteral(","), false, QString(),
        QByteArray(13, '\0') });
    m_initialCount = 0;
}

int TMetaTagsDlg::rowCount() const { return Grid->rowCount(); }

void TMetaTagsDlg::setCell(int row, int column, const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    // Read-only cells lose only the editable flag, so they can still be selected.
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    Grid->setItem(row, column, item);
}

void TMetaTagsDlg::appendRow(const TMetaTagEntry &entry)
{
    // m_filling makes cellChanged ignore the setItem calls below, which would otherwise run check
    // while cells of the new row are still missing.
    m_filling = true;
    const int r = Grid->rowCount();
    Grid->insertRow(r);
    // The options entry is appended together with the row, so m_options index r always matches
    // grid row r.
    m_options.append(
        EntryOptions { entry.Options, entry.Separator.isEmpty() ? QStringLiteral(",") : entry.Separator });
    setCell(r, NumberCol, QString::number(r + 1), false);
    setCell(r, NameCol, entry.Name, true);
    setCell(r, ShownCol, yesNo(entry.Shown), true);
    setCell(r, TypeCol, MetaCatalogueRules::editTypeLabels().value(entry.EditType), true);
    setCell(r, OptionsCol, MetaCatalogueRules::optionsSummary(entry.EditType, entry.Options), false);
    setCell(r, EquivCol, yesNo(entry.HttpEquiv), true);
    setCell(r, DescriptionCol, entry.Description, true);
    m_filling = false;
}

void TMetaTagsDlg::addEntry(const TMetaTagEntry &entry)
{
    // The first, empty row takes the first entry.
    if (Grid->rowCount() == 1 && Grid->item(0, NameCol)->text().isEmpty() && m_initialCount == 0) {
        Grid->removeRow(0);
        m_options.clear();
    }
    appendRow(entry);
    ++m_initialCount;
}

TMetaTagEditType TMetaTagsDlg::typeOf(int row) const
{
    // A label that is not found (indexOf gives -1) is clamped to 0, the first edit type.
    const int i = int(MetaCatalogueRules::editTypeLabels().indexOf(Grid->item(row, TypeCol)->text()));
    return TMetaTagEditType(qMax(i, 0));
}

QList<TMetaTagEntry> TMetaTagsDlg::entries() const
{
    QList<TMetaTagEntry> out;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        const QString name = Grid->item(r, NameCol)->text();
        // Rows without a name are skipped, so an empty starter row never becomes an entry.
        if (name.isEmpty())
            continue;
        TMetaTagEntry e;
        e.Name = name;
        e.Shown = Grid->item(r, ShownCol)->text() == QLatin1String("JA");
        e.EditType = typeOf(r);
        e.Options = m_options.at(r).options;
        e.Separator = m_options.at(r).separator;
        e.HttpEquiv = Grid->item(r, EquivCol)->text() == QLatin1String("JA");
        e.Description = Grid->item(r, DescriptionCol)->text();
        out.append(e);
    }
    return out;
}

// Example: three entries added, one row deleted and nothing renamed gives 2 != 3, so the files
// must be read again; any edit of a name cell also forces this.
bool TMetaTagsDlg::needsReread() const { return m_nameEdited || entries().size() != m_initialCount; }

void TMetaTagsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The rename flag is reset on each showing, so only name edits made during this showing count.
    m_nameEdited = false;
    Grid->resizeColumnsToContents();
    // Columns are fitted to their content but capped, so a long cell cannot push the other columns
    // out of view.
    for (int c = 0; c < Grid->columnCount(); ++c)
        Grid->setColumnWidth(c, qMin(Grid->columnWidth(c), 220));
    check();
}

void TMetaTagsDlg::cellChanged(int row, int column)
{
    // Changes the dialog makes itself under m_filling are not user edits and must not set flags or
    // recheck.
    if (m_filling)
        return;
    if (column == NameCol)
        m_nameEdited = true;
    // A new edit type rebuilds the stored options for that type and refreshes the summary;
    // m_filling keeps that setText from re-entering here.
    if (column == TypeCol) {
        const TMetaTagEditType type = typeOf(row);
        m_options[row].options = MetaCatalogueRules::optionsForType(type, m_options.at(row).options);
        m_filling = true;
        Grid->item(row, OptionsCol)
            ->setText(MetaCatalogueRules::optionsSummary(type, m_options.at(row).options));
        m_filling = false;
    }
    check();
}

void TMetaTagsDlg::renumber()
{
    // Numbers are 1-based row positions, so they must be rewritten after rows are removed.
    m_filling = true;
    for (int r = 0; r < Grid->rowCount(); ++r)
        Grid->item(r, NumberCol)->setText(QString::number(r + 1));
    m_filling = false;
}

void TMetaTagsDlg::check()
{
    QString first;
    bool anyShown = false;
    m_filling = true;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        QTableWidgetItem *name = Grid->item(r, NameCol);
        QTableWidgetItem *description = Grid->item(r, DescriptionCol);
        QString nameProblem;
        // An empty name is checked only on the first row, so the single starter row reports its
        // missing name while further blank rows are passed over.
        if (!name->text().isEmpty() || r == 0) {
            QStringList others;
            // Duplicates are judged against every other nonempty name in the table.
            for (int o = 0; o < Grid->rowCount(); ++o) {
                if (o != r && !Grid->item(o, NameCol)->text().isEmpty())
                    others << Grid->item(o, NameCol)->text();
            }
            nameProblem = MetaCatalogueRules::nameProblem(name->text(), others);
        }
        const QString descriptionProblem = MetaCatalogueRules::descriptionProblem(description->text());
        name->setBackground(nameProblem.isEmpty() ? QBrush() : QBrush(kRefused));
        name->setToolTip(nameProblem);
        description->setBackground(descriptionProblem.isEmpty() ? QBrush() : QBrush(kRefused));
        description->setToolTip(descriptionProblem);
        // Only the first problem, with rows counted from 1, reaches the label; within a row a name
        // problem wins over a description problem.
        if (first.isEmpty() && !(nameProblem + descriptionProblem).isEmpty())
            first = QStringLiteral("Eintrag %1: %2")
                        .arg(r + 1)
                        .arg(nameProblem.isEmpty() ? descriptionProblem : nameProblem);
        anyShown |= !name->text().isEmpty() && Grid->item(r, ShownCol)->text() == QLatin1String("JA");
    }
    m_filling = false;
    // With no row problem, the catalogue still needs at least one named row set to JA before OK is
    // enabled.
    if (first.isEmpty() && !anyShown)
        first = QStringLiteral("Mindestens ein META-Tag muss angezeigt werden.");
    m_problem->setText(first);
    m_ok->setEnabled(first.isEmpty());
}

void TMetaTagsDlg::deleteRows()
{
    QList<int> rows;
    // selectedIndexes gives one index per selected cell, so a fully selected row appears seven
    // times; sort and unique reduce that to row numbers, and removing from the highest down keeps
    // lower indexes valid in both the grid and m_options.
    for (const QModelIndex &i : Grid->selectionModel()->selectedIndexes())
        rows << i.row();
    if (rows.isEmpty() && Grid->currentRow() >= 0)
        rows << Grid->currentRow();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        Grid->removeRow(*it);
        m_options.removeAt(*it);
    }
    // The table is never left empty; a fresh starter row takes the place of the deleted ones.
    if (Grid->rowCount() == 0) {
        appendRow(TMetaTagEntry { QString(), true, etSingleLine, QString(), QStringLiteral(","), false,
            QString(), QByteArray(13, '\0') });
        m_filling = true;
        Grid->item(0, OptionsCol)->setText(QStringLiteral("keine Angabe"));
        m_filling = false;
    }
    renumber();
    check();
}

void TMetaTagsDlg::setDefaults()
{
    // Moving focus back to the grid ends an open cell editor before the flags are overwritten.
    if (QWidget *editor = Grid->focusWidget(); editor && editor != Grid)
        Grid->setFocus();
    m_filling = true;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        // Only the shown flag changes: a row becomes JA exactly when its name is in the default
        // list, otherwise NEIN.
        const bool shown = MetaCatalogueRules::defaultShownNames().contains(Grid->item(r, NameCol)->text());
        Grid->item(r, ShownCol)->setText(yesNo(shown));
    }
    m_filling = false;
    check();
}

void TMetaTagsDlg::editOptions(int row)
{
    if (row < 0 || row >= Grid->rowCount())
        return;
    // A reference into m_options, so each editor below writes straight into the row's stored
    // options.
    EntryOptions &o = m_options[row];
    const TMetaTagEditType type = typeOf(row);
    bool ok = false;
    switch (type) {
    case etSingleLine: {
        const QString text
            = DialogSupport::askText(this, QStringLiteral("Voreinstellung Einzeiliges Textfeld"),
                QStringLiteral("Wert für einzeiliges Textfeld"), o.options, &ok, DialogSupport::TAnswerWidth::Long);
        if (ok)
            o.options = text;
        break;
    }
    case etMultiLine: {
        TMetaTagDlgMultLineEditDlg dlg(o.options, this);
        ok = dlg.exec() == QDialog::Accepted;
        if (ok)
            o.options = dlg.text();
        break;
    }
    case etPickList:
    case etMultiSelectList:
    case etFixedPickList: {
        TMetaTagDlgListItemsEditDlg dlg(type, o.options, o.separator, this);
        ok = dlg.exec() == QDialog::Accepted;
        if (ok) {
            o.options = dlg.options();
            o.separator = dlg.separator();
        }
        break;
    }
    // The mask is prefilled from the options cell; after OK it is stored whatever the sample
    // shows, and the message only reports how the current time would look with it.
    case etDateTime: {
        const QString mask = DialogSupport::askText(this, QStringLiteral("Maske Datum/Uhrzeit bearbeiten"),
            QStringLiteral("Maske Datum/Uhrzeit:"), Grid->item(row, OptionsCol)->text(),
            &ok);
        if (!ok)
            break;
        const std::optional<QString> sample = DateMask::format(mask, QDateTime::currentDateTime());
        if (sample)
            WMsgBox(QStringLiteral("Das Datum/Uhrzeit würde wie folgt eingefügt: ") + *sample, QString(),
                mkInformation, mbOK);
        else
            WMsgBox(QStringLiteral("Die Maske ist ungültig!"), QString(), mkError, mbOK);
        o.options = mask;
        break;
    }
    // These types have no option editor, so the row is left unchanged.
    case etRefresh:
    case etKeywords:
        return;
    }
    // Cancelling any editor leaves the stored options and the summary as they were.
    if (!ok)
        return;
    m_filling = true;
    // The summary is refreshed under m_filling so cellChanged does not react to it.
    Grid->item(row, OptionsCol)->setText(MetaCatalogueRules::optionsSummary(type, o.options));
    m_filling = false;
    check();
}
