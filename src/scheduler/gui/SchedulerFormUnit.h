#pragma once

#include "scheduler/SchedulerStore.h"

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TRASClass;
class TRegistrySettings;
class TSchedulerEntryEditDlg;

// "Planer": the timetable of scheduled runs, edited on a copy that is written
// back when the window closes, the scheduler's on/off switch and the
// connection settings.
class TSchedulerForm : public QDialog
{
    Q_OBJECT

public:
    TSchedulerForm(TRegistrySettings &settings, TRASClass &ras, QWidget *parent = nullptr);
    ~TSchedulerForm() override;

    // Before showing: the switch as "SchedulerEnabled" says.
    void setSchedulerRunning(bool running);
    // The main window tells whether a project is open (for the hint on starting).
    std::function<bool()> projectOpen;
    // The entry dialog and the connection dialog, shown modally; tests act on them.
    std::function<void(TSchedulerEntryEditDlg &dialog)> prepareEntryDialog;

    // The entries of the rows, in row order.
    TSchedulerEntries entries() const;

    QAction *NewBtn = nullptr;
    QAction *EditBtn = nullptr;
    QAction *DeleteBtn = nullptr;
    QAction *ClearAllBtn = nullptr;
    QAction *ConnectionOptionsBtn = nullptr;
    QAction *ExecBtn = nullptr;
    QAction *HaltBtn = nullptr;
    QAction *HelpBtn = nullptr;
    QAction *ShowReportItem = nullptr;
    QTreeWidget *ListView = nullptr;
    QMenu *PopupMenu = nullptr;
    QLabel *StatusPanels[3] = {};

    void NewBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void ClearAllBtnClick();
    void ConnectionOptionsBtnClick();
    // A right click on the selected row: the popup when its report is there.
    // Returns whether the menu would open (tests do not wait for it).
    bool contextMenuFor(QTreeWidgetItem *item, const QPoint &globalPos, bool exec = true);
    void ShowReportClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void addRow(const TSchedulerEntry &entry, bool touched);
    void updateRow(QTreeWidgetItem *item);
    void updateCommands();
    void applyRunning(bool running, bool byClick);
    void headerClicked(int column);
    bool saveEntries();

    TRegistrySettings &m_settings;
    TRASClass &m_ras;
    bool m_shown = false;
    bool m_saved = false;
    bool m_sortDescending = true;
};
