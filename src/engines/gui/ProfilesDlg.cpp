/*
 * Lets the user keep named engine profiles for the open project: it lists them, creates them from
 * the current selection, from the never-submitted engines or from the last run's failed engines,
 * overwrites one with the selection, deletes one and applies one to the engines. Each list row
 * keeps in Qt::UserRole the index of its profile in m_project.Profiles, so rows can be sorted by
 * name and still find their profile; deleting renumbers the rows after it. Every command that
 * edits profiles or engines sets m_changed, which execute returns, and ends with updateActions so
 * the buttons match the selection and the used flags.
 */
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
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One help topic shared by the Hilfe button and the key handling installed by DialogSupport, so
// both open the same page.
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
    // Removes the title-bar help button; help is reached through the Hilfe button and the
    // installed keys.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The commands stand in a column beside the list, each button as wide as
    // the longest text: two tool bars in a row cut their last commands off.
    auto *commands = new QVBoxLayout;
    // Each command is an action owned by the dialog, shown by a text-only tool button that takes
    // the column's width; the action is returned so updateActions can enable or disable it, and
    // the button follows its default action.
    const auto command = [this, commands](const QString &text, auto slot) {
        QAction *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        commands->addWidget(button);
        return action;
    };
    m_apply = command(QStringLiteral("Profil anwenden"), &TProfilesDlg::applySelected);
    m_save = command(QStringLiteral("Auswahl als Profil speichern"), &TProfilesDlg::saveSelection);
    m_assign = command(QStringLiteral("Auswahl dem Profil zuweisen"), &TProfilesDlg::assignSelection);
    // Half a text line of space separates the groups of commands.
    commands->addSpacing(fontMetrics().height() / 2);
    m_never = command(QStringLiteral("Nicht eingetragene Suchmaschinen"), &TProfilesDlg::saveNeverSubmitted);
    m_failed = command(QStringLiteral("Gescheiterte Eintragungen"), &TProfilesDlg::saveFailed);
    commands->addSpacing(fontMetrics().height() / 2);
    m_delete = command(QStringLiteral("Profil löschen"), &TProfilesDlg::deleteSelected);
    commands->addStretch();

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ProfilesLV"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Suchmaschinenprofile")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Header clicks go to sortByHeader, which orders the rows itself through sortRows and
    // m_descending.
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &TProfilesDlg::sortByHeader);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TProfilesDlg::updateActions);
    // A double click applies the profile, the same as the apply command.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TProfilesDlg::applySelected);

    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    m_help = new QPushButton(QStringLiteral("Hilfe"), this);
    // Closing accepts the dialog, but callers learn only through changed() whether anything was
    // modified.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_help, &QPushButton::clicked, this, [] { HelpWindow::showTopic(kHelpContext); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(m_help);

    auto *body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addLayout(commands);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    DialogSupport::installKeys(this, kHelpContext);
    resize(560, 380);

    // With no row selected, updateActions starts apply, assign and delete disabled.
    fillList();
    updateActions();
}

bool TProfilesDlg::execute(QWidget *parent, TProjectSettings &project, TEnginesClass &engines,
                           const QStringList &resultEngines, const std::function<void()> &onApplied)
{
    TProfilesDlg dlg(project, engines, resultEngines, onApplied, parent);
    // The exec result is ignored: the dialog returns whether profiles or engines changed,
    // whichever way it was closed.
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
    // The row's UserRole holds the position in m_project.Profiles, not the row's place in the
    // sorted list.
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
    // Rows are taken out, sorted with locale-aware collation and put back. The stable sort keeps
    // equal names in insertion order, and with m_descending still false the first fill is
    // ascending.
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
    // The first header click always sorts descending, and each later click flips the order: click
    // 1 descending, click 2 ascending, click 3 descending.
    m_descending = m_headerClicked ? !m_descending : true;
    m_headerClicked = true;
    sortRows();
    // The selection is found again by stored profile index, not by row pointer, after the rows
    // were taken out and put back.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (index >= 0 && profileIndexOf(m_list->topLevelItem(i)) == index)
            m_list->topLevelItem(i)->setSelected(true);
    }
}

int TProfilesDlg::profileIndexOf(const QTreeWidgetItem *row) const
{
    // A null row yields -1, which every caller treats as no profile.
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
    // Assign, save, never-submitted and failed each work once per opening of the dialog; failed
    // also needs result engines from a run.
    m_assign->setEnabled(selected && !m_assignUsed);
    m_delete->setEnabled(selected);
    m_save->setEnabled(!m_saveUsed);
    m_never->setEnabled(!m_neverUsed);
    m_failed->setEnabled(!m_failedUsed && !m_resultEngines.isEmpty());
}

bool TProfilesDlg::createProfile(const TSEInfoArray &entries)
{
    bool ok = false;
    const QString typed = DialogSupport::askText(this, QStringLiteral("Profil speichern"),
                                                QStringLiteral("Profilname:"), QString(), &ok);
    if (!ok)
        return false;
    // The duplicate check uses the stored form of the name, so two typed names that give the same
    // stored name are refused.
    const QString name = ProfileRules::storedName(typed);
    if (ProfileRules::nameExists(m_project.Profiles, name)) {
        WMsgBox(ProfileRules::duplicateNameText(), QString(), mkError, mbOK);
        return false;
    }
    m_project.Profiles.append(TSEProfile{name, entries});
    auto *row = new QTreeWidgetItem(m_list, {name});
    // The new profile was appended last, so its index is size minus 1; with 3 profiles already
    // present it gets index 3.
    row->setData(0, Qt::UserRole, int(m_project.Profiles.size()) - 1);
    sortRows();
    m_changed = true;
    return true;
}

void TProfilesDlg::saveSelection()
{
    if (!m_engines.AutoEngineList)
        return;
    // The used flag is set only when a profile was created, so cancelling the name prompt leaves
    // the command available.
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
    // Only a Yes overwrites the engines of the selected profile; its name stays the same.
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
        // Example: deleting index 1 of profiles 0 to 3 turns the rows holding 2 and 3 into 1 and
        // 2, and row 0 keeps 0.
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
    // The profile is written into the engines' state. Applying also disables saving the selection
    // as a profile for the rest of this dialog.
    ProfileRules::applyProfile(m_project.Profiles.at(index), m_engines);
    m_saveUsed = true;
    m_changed = true;
    updateActions();
    // The callback runs while the dialog is still open, so the engine view can show the new ticks
    // and categories at once.
    if (m_onApplied)
        m_onApplied();
}
