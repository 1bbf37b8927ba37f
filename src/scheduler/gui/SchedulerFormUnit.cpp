/*
 * Shows the scheduler's timetable as a tree whose rows are the working copy. Each row keeps its
 * entry as text under EntryRole. The constructor loads the rows from TSchedulerStore, and done()
 * writes them back merged. New and Edit go through TSchedulerEntryEditDlg, then updateRow redraws
 * the row and updateCommands refreshes the button states and the done and pending counts. Exec and
 * Halt form an exclusive pair whose state applyRunning saves to SchedulerEnabled; the first
 * showEvent calls it first. A right click offers a row's report only when the row is selected and
 * the report file exists.
 */
#include "scheduler/gui/SchedulerFormUnit.h"

#include "common/FileWriteSet.h"
#include "common/WMsgBox.h"
#include "common/gui/StyleIcons.h"
#include "engines/SubmitReport.h"
#include "scheduler/SchedulerRules.h"
#include "scheduler/gui/SchedulerConnectionCfgDlg.h"
#include "scheduler/gui/SchedulerEntryEditDlg.h"
#include "common/RegistrySettingsUnit.h"
#include "common/gui/HelpWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Topic number handed to HelpWindow::showTopic by the help button.
constexpr int kHelpTopic = 105;
// Roles start above Qt::UserRole so they never clash with Qt's own roles; EntryRole and
// TouchedRole live on column 0, StartRole on column 1.
enum Role : int
{
    EntryRole = Qt::UserRole + 1,
    TouchedRole,
    StartRole
};

// Rows sort by their column's text in the user's locale; the date column by the time itself.
class EntryItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Column 1 compares the stored StartRole numbers because its text is a formatted date that
    // would not sort by time; with no tree, column 0 is used.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == 1)
            return data(1, StartRole).toDouble() < other.data(1, StartRole).toDouble();
        return QString::localeAwareCompare(text(column), other.text(column)) < 0;
    }
};

// Every read of a row goes through here, so changes to the returned copy reach the row only after
// storeEntry.
TSchedulerEntry entryOf(const QTreeWidgetItem *item)
{
    TSchedulerEntry e;
    SchedulerEntryText::fromText(item->data(0, EntryRole).toString(), e);
    return e;
}

// The row's text is the only copy of the entry the form holds; entries() and saveEntries read it
// back through entryOf.
void storeEntry(QTreeWidgetItem *item, const TSchedulerEntry &e)
{
    item->setData(0, EntryRole, SchedulerEntryText::toText(e, QLatin1Char('.')));
}

} // namespace

// Rows loaded here are added as untouched, so saveEntries can tell them from rows this window
// added or changed.
TSchedulerForm::TSchedulerForm(TRegistrySettings &settings, TRASClass &ras, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_ras(ras)
{
    setObjectName(QStringLiteral("SchedulerForm"));
    setWindowTitle(QStringLiteral("Planer"));
    setSizeGripEnabled(true);
    resize(820, 400);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each action gets the same hint as tooltip and status tip, and an object name by which tests
    // can find it.
    const auto make = [this, toolBar](const QString &text, const QString &hint, const char *name,
                          QStyle::StandardPixmap icon) {
        auto *a = toolBar->addAction(StyleIcons::standard(icon, this), text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    NewBtn = make(
        QStringLiteral("  Neu  "), QStringLiteral("Neues Projekt hinzufügen"), "NewBtn", QStyle::SP_FileIcon);
    EditBtn = make(QStringLiteral("Ändern"), QStringLiteral("Optionen ändern"), "EditBtn",
        QStyle::SP_FileDialogDetailedView);
    DeleteBtn = make(
        QStringLiteral("Löschen"), QStringLiteral("Projekt löschen"), "DeleteBtn", QStyle::SP_TrashIcon);
    ClearAllBtn = make(QStringLiteral("Alle löschen"), QStringLiteral("Alle Projekte löschen"), "ClearAllBtn",
        QStyle::SP_DialogDiscardButton);
    toolBar->addSeparator();
    ConnectionOptionsBtn
        = make(QStringLiteral("Verbindung"), QStringLiteral("Verbindungseinstellungen festlegen"),
            "ConnectionOptionsBtn", QStyle::SP_DriveNetIcon);
    toolBar->addSeparator();
    ExecBtn = make(
        QStringLiteral("   Läuft   "), QStringLiteral("Planer starten"), "ExecBtn", QStyle::SP_MediaPlay);
    HaltBtn = make(
        QStringLiteral("Anhalten"), QStringLiteral("Planer anhalten"), "HaltBtn", QStyle::SP_MediaStop);
    // In the exclusive group exactly one of the two is checked; Halt starts checked until
    // setSchedulerRunning says otherwise.
    ExecBtn->setCheckable(true);
    HaltBtn->setCheckable(true);
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    group->addAction(ExecBtn);
    group->addAction(HaltBtn);
    HaltBtn->setChecked(true);
    toolBar->addSeparator();
    HelpBtn = make(
        QStringLiteral("Hilfe"), QStringLiteral("Hilfe zum Planer"), "HelpBtn", QStyle::SP_DialogHelpButton);

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setHeaderLabels(
        { QStringLiteral("Projekt"), QStringLiteral("Eintragung durchführen am"), QStringLiteral("Report") });
    // Header clicks go to headerClicked instead of the view's own sorting, and no sort indicator
    // is shown.
    ListView->header()->setSectionsClickable(true);
    ListView->header()->setSortIndicatorShown(false);
    ListView->setColumnWidth(0, 220);
    ListView->setColumnWidth(1, 220);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu = new QMenu(this);
    ShowReportItem = PopupMenu->addAction(QStringLiteral("Report zeigen..."));
    ShowReportItem->setObjectName(QStringLiteral("ShowReportItem"));

    auto *statusBar = new QStatusBar(this);
    // Panels 0 and 1 hold the done and pending counts, panel 2 the running state; only panel 2
    // stretches.
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(statusBar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusBar->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(ListView, 1);
    layout->addWidget(statusBar);

    connect(NewBtn, &QAction::triggered, this, &TSchedulerForm::NewBtnClick);
    connect(EditBtn, &QAction::triggered, this, &TSchedulerForm::EditBtnClick);
    connect(DeleteBtn, &QAction::triggered, this, &TSchedulerForm::DeleteBtnClick);
    connect(ClearAllBtn, &QAction::triggered, this, &TSchedulerForm::ClearAllBtnClick);
    connect(ConnectionOptionsBtn, &QAction::triggered, this, &TSchedulerForm::ConnectionOptionsBtnClick);
    connect(ExecBtn, &QAction::triggered, this, [this] { applyRunning(true, true); });
    connect(HaltBtn, &QAction::triggered, this, [this] { applyRunning(false, true); });
    connect(HelpBtn, &QAction::triggered, this, [] { HelpWindow::showTopic(kHelpTopic); });
    connect(ShowReportItem, &QAction::triggered, this, &TSchedulerForm::ShowReportClick);
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TSchedulerForm::updateCommands);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { EditBtnClick(); });
    connect(ListView->header(), &QHeaderView::sectionClicked, this, &TSchedulerForm::headerClicked);
    // contextMenuFor decides whether the menu opens at all.
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        contextMenuFor(ListView->itemAt(pos), ListView->viewport()->mapToGlobal(pos));
    });

    // Entries whose project is missing stay: the drive may only be unmounted.
    TSchedulerStore store(m_settings);
    for (const TSchedulerEntry &e : store.load())
        addRow(e, false);
    // Sets button states and the status counts once all loaded rows are in.
    updateCommands();
}

TSchedulerForm::~TSchedulerForm() = default;

// Only sets the check and the text; the setting is written by applyRunning, which the first
// showEvent calls with this state and without the click prompts.
void TSchedulerForm::setSchedulerRunning(bool running)
{
    (running ? ExecBtn : HaltBtn)->setChecked(true);
    StatusPanels[2]->setText(
        running ? QStringLiteral("Planer gestartet.") : QStringLiteral("Planer gestoppt."));
}

void TSchedulerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs once per form, so showing it again does not repeat it; with byClick false, applyRunning
    // shows no boxes and saves only when the checked state differs from the setting.
    if (m_shown)
        return;
    m_shown = true;
    applyRunning(ExecBtn->isChecked(), false);
}

// touched marks rows created or changed in this window; saveEntries passes these flags to
// saveMerged in row order.
void TSchedulerForm::addRow(const TSchedulerEntry &entry, bool touched)
{
    auto *item = new EntryItem(ListView);
    storeEntry(item, entry);
    item->setData(0, TouchedRole, touched);
    updateRow(item);
}

// Redraws all columns from the stored entry. The name column shows the project's own name when its
// header can be read, else the file name: a missing /data/run.prj shows run.prj with the warning
// icon.
void TSchedulerForm::updateRow(QTreeWidgetItem *item)
{
    const TSchedulerEntry e = entryOf(item);
    QString name;
    const bool readable = SchedulerRules::readProjectHeader(e.ProjectFile, &name);
    const QString shown = readable ? name : QFileInfo(e.ProjectFile).fileName();
    item->setText(0, shown);
    // The short date and the long time, as the program shows times elsewhere.
    item->setText(1, DateTimeUtils::formatDateTime(QStringLiteral("ddddd tt"), e.StartTime));
    // The sort key EntryItem uses for column 1 instead of the text.
    item->setData(1, StartRole, e.StartTime);
    item->setText(2, SchedulerRules::reportText(e));

    QString tip;
    // Order of checks: unreadable project, then an entry still flagged Running (shown as failed),
    // then Done; otherwise the waiting icon stays and the tooltip is the path.
    QStyle::StandardPixmap icon = QStyle::SP_FileDialogInfoView; // waiting
    if (!readable) {
        icon = QStyle::SP_MessageBoxWarning;
        tip = QStringLiteral("Die Projektdatei fehlt oder ist nicht lesbar: ") + e.ProjectFile;
    } else if (e.Running) {
        icon = QStyle::SP_MessageBoxCritical;
        const QString why = SchedulerLog::lastFailure(e.ProjectFile);
        tip = QStringLiteral("Fehlgeschlagen")
            + (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why)
            + QStringLiteral(" Ändern Sie den Eintrag, damit er erneut ausgeführt wird.");
    } else if (e.Done) {
        icon = QStyle::SP_DialogApplyButton;
        tip = QStringLiteral("Erledigt.");
    }
    item->setIcon(0, StyleIcons::standard(icon, this));
    // All three columns get the same tooltip, the project path when no state text was set.
    for (int c = 0; c < 3; ++c)
        item->setToolTip(c, tip.isEmpty() ? e.ProjectFile : tip);
}

// Follows the current row order, so after a header sort the list comes out sorted.
TSchedulerEntries TSchedulerForm::entries() const
{
    TSchedulerEntries out;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        out.append(entryOf(ListView->topLevelItem(i)));
    return out;
}

void TSchedulerForm::updateCommands()
{
    // A current item can exist without being selected, so both are needed before Edit and Delete
    // are enabled.
    const bool selected = ListView->currentItem() && ListView->currentItem()->isSelected();
    EditBtn->setEnabled(selected);
    DeleteBtn->setEnabled(selected);
    ClearAllBtn->setEnabled(ListView->topLevelItemCount() > 0);
    NewBtn->setEnabled(true);
    // Pending is the row count minus the Done rows, so failed and unreadable rows count as
    // pending.
    int done = 0;
    for (const TSchedulerEntry &e : entries())
        done += e.Done ? 1 : 0;
    StatusPanels[0]->setText(QString::number(done) + QStringLiteral(" Einträge erledigt."));
    StatusPanels[1]->setText(QString::number(ListView->topLevelItemCount() - done)
        + QStringLiteral(" Einträge noch nicht erledigt."));
}

// prepareEntryDialog runs before exec so tests can act on the modal dialog; a project whose header
// cannot be read returns without adding a row.
void TSchedulerForm::NewBtnClick()
{
    TSchedulerEntryEditDlg dialog(this);
    if (prepareEntryDialog)
        prepareEntryDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString name;
    if (!SchedulerRules::readProjectHeader(dialog.projectFile(), &name))
        return;
    // Duplicates are found by the shown name in column 0, not by path: two files with the same
    // project name count as one.
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        if (ListView->topLevelItem(i)->text(0) == name) {
            WMsgBox(SchedulerRules::duplicateText());
            return;
        }
    }
    addRow(SchedulerRules::makeEntry(
               dialog.projectFile(), dialog.startTime(), dialog.createReport(), dialog.htmlReport()),
        true);
    // addRow appends while sorting stays off, so the new row is the last item; making it current
    // lets Edit and Delete act on it.
    ListView->setCurrentItem(ListView->topLevelItem(ListView->topLevelItemCount() - 1));
    updateCommands();
}

// Only the start time and the report options come back from the dialog; the entry's project file
// stays as it was.
void TSchedulerForm::EditBtnClick()
{
    QTreeWidgetItem *item = ListView->currentItem();
    if (!item)
        return;
    TSchedulerEntry e = entryOf(item);
    TSchedulerEntryEditDlg dialog(this);
    dialog.setEntry(e);
    if (prepareEntryDialog)
        prepareEntryDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // applyEdit changes the copy e; storeEntry then writes it back into the row.
    SchedulerRules::applyEdit(e, dialog.startTime(), dialog.createReport(), dialog.htmlReport());
    storeEntry(item, e);
    // Marks the row so the save treats it as changed in this window.
    item->setData(0, TouchedRole, true);
    updateRow(item);
    updateCommands();
}

void TSchedulerForm::DeleteBtnClick()
{
    QTreeWidgetItem *item = ListView->currentItem();
    if (!item)
        return;
    if (WMsgBox(QStringLiteral("Möchten Sie den Planereintrag wirklich löschen?"), QString(), mkConfirmation,
            mbYesNo)
        != mrYes)
        return;
    // Deleting the item takes it out of the tree, and its entry is gone from entries() from here
    // on.
    delete item;
    updateCommands();
}

void TSchedulerForm::ClearAllBtnClick()
{
    if (WMsgBox(QStringLiteral("Damit löschen Sie alle Planereinträge!\n\nMöchten Sie dies wirklich tun?"),
            QString(), mkConfirmation, mbYesNo)
        != mrYes)
        return;
    // Removes every row; nothing is written until done().
    ListView->clear();
    updateCommands();
}

void TSchedulerForm::ConnectionOptionsBtnClick()
{
    // Modal; the dialog gets the settings and the RAS object by reference.
    TSchedulerConnectionCfgDlg dialog(m_settings, m_ras, this);
    dialog.exec();
}

// A click that matches the saved setting does nothing: pressing Läuft while SchedulerEnabled is
// already true shows no boxes and writes nothing. Only a click that starts the scheduler shows the
// hints, the open-project one only when projectOpen is set and returns true.
void TSchedulerForm::applyRunning(bool running, bool byClick)
{
    if (byClick && running == m_settings.ProgramSettings.SchedulerEnabled)
        return;
    if (running && byClick) {
        if (projectOpen && projectOpen())
            WMsgBox(
                QStringLiteral(
                    "Der Planer wird erst mit den Suchmaschineneintragung(en) beginnen, wenn kein anderes "
                    "Projekt geöffnet ist."),
                QStringLiteral("Velmara"), mkInformation, mbOK);
        WMsgBox(
            QStringLiteral("Schließen Sie dieses Fenster, damit der Planer die Ausführung aufnehmen kann."),
            QStringLiteral("Velmara"), mkInformation, mbOK);
    }
    // Writes only on change, so showEvent's call with an unchanged state saves nothing.
    if (m_settings.ProgramSettings.SchedulerEnabled != running) {
        m_settings.ProgramSettings.SchedulerEnabled = running;
        m_settings.SaveSchedulerEnabled();
    }
    StatusPanels[2]->setText(
        running ? QStringLiteral("Planer gestartet.") : QStringLiteral("Planer gestoppt."));
}

// m_sortDescending starts true and is shared by all columns: the first click sorts descending,
// each later click flips it, so clicking column 0 and then column 1 sorts column 1 ascending.
void TSchedulerForm::headerClicked(int column)
{
    ListView->sortItems(column, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_sortDescending = !m_sortDescending;
    // Rows keep the order they were sorted into; nothing sorts them again on change.
    ListView->setSortingEnabled(false);
}

// With exec false, tests get the outcome without a blocking menu; the path stored on
// ShowReportItem is the file ShowReportClick opens.
bool TSchedulerForm::contextMenuFor(QTreeWidgetItem *item, const QPoint &globalPos, bool exec)
{
    if (!item || !item->isSelected())
        return false;
    const TSchedulerEntry e = entryOf(item);
    const QString path = SchedulerRules::reportPath(e, m_settings.ReportSettings);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    ShowReportItem->setData(path);
    if (exec)
        PopupMenu->exec(globalPos);
    return true;
}

void TSchedulerForm::ShowReportClick()
{
    // The path left by contextMenuFor; empty when no menu was prepared.
    const QString path = ShowReportItem->data().toString();
    if (path.isEmpty())
        return;
    // A run killed while it wrote the report leaves it to be finished here.
    FileWriteSet::recover(QFileInfo(path).absolutePath());
    OpenForViewing(path);
}

bool TSchedulerForm::saveEntries()
{
    // Under the timetable's lock, without undoing what a command-line run did meanwhile.
    TSchedulerLock lock;
    lock.tryLock(10000);
    // touched is built in the same row order as entries(), so the two lists line up index by
    // index.
    QList<bool> touched;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        touched.append(ListView->topLevelItem(i)->data(0, TouchedRole).toBool());
    TSchedulerStore store(m_settings);
    return store.saveMerged(entries(), touched);
}

// m_saved makes the save run once even if done is called again; a failed save is only logged, and
// the dialog still closes with the given result.
void TSchedulerForm::done(int result)
{
    if (!m_saved) {
        m_saved = true;
        if (!saveEntries())
            SchedulerLog::write(QStringLiteral("store-failed"), QString(), QStringLiteral("Planer"));
    }
    QDialog::done(result);
}
