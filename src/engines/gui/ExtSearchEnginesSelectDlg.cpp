/*
 * Builds the extended engine selection dialog, whose widgets read as a sentence: a scope radio
 * group, a with/without-categories group, a topic list and an optional set of special kinds.
 * updateEnabling ties each list's enabled state to its controlling choice. done() tidies the
 * special-kind checkbox before closing. choice() then turns the widget state into an
 * EngineSelection::Extended.
 */
#include "engines/gui/ExtSearchEnginesSelectDlg.h"

#include "engines/EngineEntry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Each button's id is its position in items, so checkedId() returns the chosen index; the shared
// group makes the buttons exclusive.
QGroupBox *radioList(QWidget *parent, const char *name, const QStringList &items, QButtonGroup *group)
{
    auto *box = new QGroupBox(parent);
    box->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    return box;
}

} // namespace

TExtSearchEnginesSelectDlg::TExtSearchEnginesSelectDlg(QWidget *parent)
    : QDialog(parent)
    , m_sel1(new QButtonGroup(this))
    , m_sel2(new QButtonGroup(this))
    , m_thema(new QListWidget(this))
    , m_special(new QCheckBox(QStringLiteral("nur Spezialsuchmaschinen"), this))
    , m_specialList(new QListWidget(this))
{
    setObjectName(QStringLiteral("ExtSearchEnginesSelectDlg"));
    setWindowTitle(QStringLiteral("Erweiterte Suchmaschinenauswahl"));

    QGroupBox *sel1 = radioList(this, "SelList1",
        { QStringLiteral("alle Suchmaschinen"), QStringLiteral("alle Suchmaschinen aus meinem Land"),
            QStringLiteral("alle Suchmaschinen nicht aus meinem Land") },
        m_sel1);
    QGroupBox *sel2 = radioList(
        this, "SelList2", { QStringLiteral("ohne Kategorien"), QStringLiteral("mit Kategorien") }, m_sel2);
    // Checking the first button of each group means checkedId() starts at 0, not -1.
    m_sel1->button(0)->setChecked(true);
    m_sel2->button(0)->setChecked(true);

    m_thema->setObjectName(QStringLiteral("ThemaLB"));
    // Row 0 is a placeholder; the topic words start at row 1, which choice() relies on.
    m_thema->addItem(QStringLiteral("<keine Auswahl>"));
    m_thema->addItems(EngineSelection::topicWords());
    m_thema->setSelectionMode(QAbstractItemView::SingleSelection);
    // Starts with no current row and no selection, so no topic is chosen until the user picks one.
    m_thema->setCurrentRow(-1);
    m_thema->clearSelection();

    m_special->setObjectName(QStringLiteral("SpecialSEChkBox"));
    m_specialList->setObjectName(QStringLiteral("SpecialLB"));
    m_specialList->setSelectionMode(QAbstractItemView::MultiSelection);
    // Kind 0 is skipped; the kind number is stored on each item because list rows are shifted by
    // one against kinds.
    for (int kind = 1; kind < SpecialKinds::kCount; ++kind) {
        auto *item = new QListWidgetItem(SpecialKinds::listText(kind), m_specialList);
        item->setData(Qt::UserRole, kind);
    }

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Selektiere"), this), 0, 0, Qt::AlignTop);
    grid->addWidget(sel1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("und"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(sel2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("aber nur zum Thema"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_thema, 2, 1);
    grid->addWidget(m_special, 0, 2);
    grid->addWidget(m_specialList, 1, 2, 2, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(m_sel2, &QButtonGroup::idToggled, this, &TExtSearchEnginesSelectDlg::updateEnabling);
    connect(m_special, &QCheckBox::toggled, this, &TExtSearchEnginesSelectDlg::updateEnabling);
    // Called once here so the initial enabled state matches the default choices before any signal
    // fires.
    updateEnabling();
}

void TExtSearchEnginesSelectDlg::updateEnabling()
{
    // The topic list only matters with "mit Kategorien", id 1.
    m_thema->setEnabled(m_sel2->checkedId() == 1);
    m_specialList->setEnabled(m_special->isChecked());
}

void TExtSearchEnginesSelectDlg::done(int result)
{
    // Runs for both OK and cancel: a checked box with no kinds selected is unchecked, so choice()
    // reports onlySpecial false.
    if (m_special->isChecked() && m_specialList->selectedItems().isEmpty())
        m_special->setChecked(false);
    QDialog::done(result);
}

EngineSelection::Extended TExtSearchEnginesSelectDlg::choice() const
{
    EngineSelection::Extended c;
    // qMax keeps scope at 0 if no scope button were checked.
    c.scope = qMax(0, m_sel1->checkedId());
    c.categories = m_sel2->checkedId();
    c.onlySpecial = m_special->isChecked();
    if (c.onlySpecial) {
        // Kinds are gathered only when the box is checked; selections left in a disabled list are
        // ignored.
        for (QListWidgetItem *item : m_specialList->selectedItems())
            c.kinds.insert(item->data(Qt::UserRole).toInt());
    }
    if (c.categories == 1) {
        const QList<QListWidgetItem *> topic = m_thema->selectedItems();
        // Row 0 "<keine Auswahl>" leaves topic at its default, as does choosing a topic while
        // "ohne Kategorien" is set.
        if (!topic.isEmpty() && m_thema->row(topic.first()) > 0)
            c.topic = topic.first()->text();
    }
    return c;
}
