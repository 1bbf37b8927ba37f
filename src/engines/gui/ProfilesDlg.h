#pragma once

#include "projects/ProjectSettings.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEnginesClass;
class TSubmitResultView;

// "Suchmaschinenprofile": named engine selections of the open project.
// Works on the project's profile list and on the engines' state in the
// automatic list (Selected, CategoryIndex).
class TProfilesDlg : public QDialog
{
    Q_OBJECT

public:
    // resultEngines: the engine names of the lines of the last run's result
    // list, in list order (empty when no run took place). onApplied is called
    // after a profile was applied, so the engine view can show the new ticks
    // and categories.
    TProfilesDlg(TProjectSettings &project, TEnginesClass &engines, const QStringList &resultEngines,
                 std::function<void()> onApplied, QWidget *parent = nullptr);

    // Shows the dialog modally. True when profiles or the selection changed:
    // the caller then refreshes its lists and marks the project as changed.
    static bool execute(QWidget *parent, TProjectSettings &project, TEnginesClass &engines,
                        const QStringList &resultEngines, const std::function<void()> &onApplied = {});
    // The same with the project window's result list.
    static bool execute(QWidget *parent, TProjectSettings &project, TEnginesClass &engines,
                        const TSubmitResultView &results, const std::function<void()> &onApplied = {});

    bool changed() const { return m_changed; }

    // The commands. The three that create a profile ask for its name.
    void applySelected();
    void saveSelection();
    void assignSelection();
    void saveNeverSubmitted();
    void saveFailed();
    void deleteSelected();
    // Clicking the column header: descending first, then alternating.
    void sortByHeader();

    QTreeWidget *profileList() const { return m_list; }
    // The profile index a row stands for.
    int profileIndexOf(const QTreeWidgetItem *row) const;
    QAction *applyAction() const { return m_apply; }
    QAction *saveAction() const { return m_save; }
    QAction *assignAction() const { return m_assign; }
    QAction *neverSubmittedAction() const { return m_never; }
    QAction *failedAction() const { return m_failed; }
    QAction *deleteAction() const { return m_delete; }
    QPushButton *helpButton() const { return m_help; }

private:
    void fillList();
    void sortRows();
    void updateActions();
    // Asks for a name; appends the profile and its row. False when cancelled or refused.
    bool createProfile(const TSEInfoArray &entries);
    QTreeWidgetItem *selectedRow() const;

    TProjectSettings &m_project;
    TEnginesClass &m_engines;
    QStringList m_resultEngines;
    std::function<void()> m_onApplied;
    bool m_changed = false;
    bool m_descending = false;
    bool m_headerClicked = false;
    bool m_saveUsed = false;
    bool m_assignUsed = false;
    bool m_neverUsed = false;
    bool m_failedUsed = false;

    QTreeWidget *m_list = nullptr;
    QAction *m_apply = nullptr;
    QAction *m_save = nullptr;
    QAction *m_assign = nullptr;
    QAction *m_never = nullptr;
    QAction *m_failed = nullptr;
    QAction *m_delete = nullptr;
    QPushButton *m_help = nullptr;
};
