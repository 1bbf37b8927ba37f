#include "engines/gui/ProfilesDlg.h"

#include "common/WMsgBox.h"
#include "engines/Engines.h"
#include "engines/ProfileRules.h"
#include "common/gui/DialogSupport.h"
#include "common/gui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kHelpContext = 108;

} // namespace

TProfilesDlg::TProfilesDlg(TProjectSettings &project, TEnginesClass &engines, const QStringList &resultEngines,
                           std::function<void()> onApplied, QWidget *parent)
    : QDialog(parent)
    , m_project(project)
    , m_engines(engines)
    , m_resultEngines(resultEngines)
    , m_onApplied(std::move(onApplied))
{
    setObjectName(QStringLiteral("ProfilesDlg"));
    setWindowTitle(QStringLiteral("Suchmaschinenprofile"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *top = new QToolBar(this);
    top->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_apply = top->addAction(QStringLiteral("Profil anwenden"), this, &TProfilesDlg::applySelected);
    m_save = top->addAction(QStringLiteral("Auswahl als Profil speichern"), this, &TProfilesDlg::saveSelection);
    m_assign = top->addAction(QStringLiteral("Auswahl dem Profil zuweisen"), this, &TProfilesDlg::assignSelection);
    auto *second = new QToolBar(this);
    second->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_never = second->addAction(QStringLiteral("Nicht eingetragene Suchmaschinen"), this,
                                &TProfilesDlg::saveNeverSubmitted);
    m_failed = second->addAction(QStringLiteral("Gescheiterte Eintragungen"), this, &TProfilesDlg::saveFailed);
    m_delete = second->addAction(QStringLiteral("Profil löschen"), this, &TProfilesDlg::deleteSelected);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ProfilesLV"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Suchmaschinenprofile")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &TProfilesDlg::sortByHeader);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TProfilesDlg::updateActions);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TProfilesDlg::applySelected);

    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    m_help = new QPushButton(QStringLiteral("Hilfe"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_help, &QPushButton::clicked, this, [] { HelpWindow::showTopic(kHelpContext); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(m_help);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(second);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    DialogSupport::installKeys(this, kHelpContext);
    resize(480, 420);

    fillList();
    updateActions();
}

bool TProfilesDlg::execute(QWidget *parent, TProjectSettings &project, TEnginesClass &engines,
                           const QStringList &resultEngines, const std::function<void()> &onApplied)
{
    TProfilesDlg dlg(project, engines, resultEngines, onApplied, parent);
    dlg.exec();
    return dlg.changed();
}

bool TProfilesDlg::execute(QWidget *parent, TProjectSettings &project, TEnginesClass &engines,
                           const TSubmitResultView &results, const std::function<void()> &onApplied)
{
    return execute(parent, project, engines, ProfileRules::resultEngineNames(results), onApplied);
}

void TProfilesDlg::fillList()
{
    m_list->clear();
    for (int i = 0; i < m_project.Profiles.size(); ++i) {
        auto *row = new QTreeWidgetItem(m_list, {m_project.Profiles.at(i).Name});
        row->setData(0, Qt::UserRole, i);
    }
    sortRows();
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
}

void TProfilesDlg::sortRows()
{
    QCollator collator;
    QList<QTreeWidgetItem *> rows;
    while (m_list->topLevelItemCount() > 0)
        rows.append(m_list->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        const int c = collator.compare(a->text(0), b->text(0));
        return m_descending ? c > 0 : c < 0;
    });
    m_list->addTopLevelItems(rows);
}

void TProfilesDlg::sortByHeader()
{
    const QTreeWidgetItem *selected = selectedRow();
    const int index = selected ? profileIndexOf(selected) : -1;
    m_descending = m_headerClicked ? !m_descending : true;
    m_headerClicked = true;
    sortRows();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (index >= 0 && profileIndexOf(m_list->topLevelItem(i)) == index)
            m_list->topLevelItem(i)->setSelected(true);
    }
}

int TProfilesDlg::profileIndexOf(const QTreeWidgetItem *row) const
{
    return row ? row->data(0, Qt::UserRole).toInt() : -1;
}

QTreeWidgetItem *TProfilesDlg::selectedRow() const
{
    const QList<QTreeWidgetItem *> rows = m_list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

void TProfilesDlg::updateActions()
{
    const bool selected = selectedRow() != nullptr;
    m_apply->setEnabled(selected);
    m_assign->setEnabled(selected && !m_assignUsed);
    m_delete->setEnabled(selected);
    m_save->setEnabled(!m_saveUsed);
    m_never->setEnabled(!m_neverUsed);
    m_failed->setEnabled(!m_failedUsed && !m_resultEngines.isEmpty());
}

bool TProfilesDlg::createProfile(const TSEInfoArray &entries)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(this, QStringLiteral("Profil speichern"),
                                                QStringLiteral("Profilname:"), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return false;
    const QString name = ProfileRules::storedName(typed);
    if (ProfileRules::nameExists(m_project.Profiles, name)) {
        WMsgBox(ProfileRules::duplicateNameText(), QString(), mkError, mbOK);
        return false;
    }
    m_project.Profiles.append(TSEProfile{name, entries});
    auto *row = new QTreeWidgetItem(m_list, {name});
    row->setData(0, Qt::UserRole, int(m_project.Profiles.size()) - 1);
    sortRows();
    m_changed = true;
    return true;
}

void TProfilesDlg::saveSelection()
{
    if (!m_engines.AutoEngineList)
        return;
    if (createProfile(ProfileRules::selectionEntries(*m_engines.AutoEngineList)))
        m_saveUsed = true;
    updateActions();
}

void TProfilesDlg::saveNeverSubmitted()
{
    if (!m_engines.AutoEngineList)
        return;
    if (createProfile(ProfileRules::neverSubmittedEntries(*m_engines.AutoEngineList)))
        m_neverUsed = true;
    updateActions();
}

void TProfilesDlg::saveFailed()
{
    if (m_resultEngines.isEmpty())
        return;
    if (createProfile(ProfileRules::failedEntries(m_resultEngines, m_engines)))
        m_failedUsed = true;
    updateActions();
}

void TProfilesDlg::assignSelection()
{
    const int index = profileIndexOf(selectedRow());
    if (index < 0 || index >= m_project.Profiles.size() || !m_engines.AutoEngineList)
        return;
    if (WMsgBox(ProfileRules::assignQuestion(), QString(), mkQuestion, mbYesNo) != mrYes)
        return;
    m_project.Profiles[index].Engines = ProfileRules::selectionEntries(*m_engines.AutoEngineList);
    m_assignUsed = true;
    m_changed = true;
    updateActions();
}

void TProfilesDlg::deleteSelected()
{
    QTreeWidgetItem *row = selectedRow();
    const int index = profileIndexOf(row);
    if (index < 0 || index >= m_project.Profiles.size())
        return;
    if (WMsgBox(ProfileRules::deleteQuestion(m_project.Profiles.at(index).Name), QString(), mkQuestion, mbYesNo)
        != mrYes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_project.Profiles.removeAt(index);
    delete row;
    // The rows after the deleted profile now stand one place lower.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *other = m_list->topLevelItem(i);
        const int at = profileIndexOf(other);
        if (at > index)
            other->setData(0, Qt::UserRole, at - 1);
    }
    m_changed = true;
    QApplication::restoreOverrideCursor();
    updateActions();
}

void TProfilesDlg::applySelected()
{
    const int index = profileIndexOf(selectedRow());
    if (index < 0 || index >= m_project.Profiles.size())
        return;
    ProfileRules::applyProfile(m_project.Profiles.at(index), m_engines);
    m_saveUsed = true;
    m_changed = true;
    updateActions();
    if (m_onApplied)
        m_onApplied();
}
