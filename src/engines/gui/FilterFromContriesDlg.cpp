/*
 * Builds a checkable country list, one line per entry of countryLines() with its flag. The caller
 * reads the checked lines by index and can preset them before showing the dialog.
 */
#include "engines/gui/FilterFromContriesDlg.h"

#include "engines/EngineSelection.h"
#include "engines/gui/EngineImages.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFilterFromContriesDlg::TFilterFromContriesDlg(QWidget *parent)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FilterFromContriesDlg"));
    setWindowTitle(QStringLiteral("Suchmaschinen bestimmter Länder"));
    m_list->setObjectName(QStringLiteral("CountryLV"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({ QStringLiteral("Suchmaschinen aus folgenden Ländern auswählen") });
    const QStringList lines = EngineSelection::countryLines();
    for (int i = 0; i < lines.size(); ++i) {
        auto *item = new QTreeWidgetItem(m_list, { lines.at(i) });
        item->setIcon(0, EngineImages::flag(i + 1));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An explicit Unchecked state makes the check box appear; without a check state Qt draws
        // none.
        item->setCheckState(0, Qt::Unchecked);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(340, 420);
}

QSet<int> TFilterFromContriesDlg::checkedLines() const
{
    QSet<int> out;
    // Returns line indices, not country names; an empty set means nothing was checked.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.insert(i);
    }
    return out;
}

void TFilterFromContriesDlg::setLineChecked(int line, bool checked)
{
    // An index outside the list gives a null item and is ignored.
    if (QTreeWidgetItem *item = m_list->topLevelItem(line))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}
