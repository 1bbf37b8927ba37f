#pragma once

#include "engines/EngineSelection.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolBar;
class QToolButton;
class TCategorySelectWnd;
class TEngineCategoryTree;
class TEngineListItem;
class TEngineListView;
class TEnginesClass;
struct TEngineEntry;

// The page "Suchmaschinen": the engines for automatic submission with their
// check boxes and categories, the category tree that filters them and the
// selection commands.
class TSearchEnginesPage : public QWidget
{
    Q_OBJECT

public:
    explicit TSearchEnginesPage(TEnginesClass &engines, QWidget *parent = nullptr);

    // The open project's country, for the extended selection.
    std::function<QString()> projectCountry;
    // The main window's status bar.
    std::function<void(const QString &text)> setStatusText;

    TEngineCategoryTree *tree() const { return m_tree; }
    TEngineListView *list() const { return m_list; }
    QLabel *infoLabel() const { return m_info; }
    QToolBar *toolBar() const { return m_toolBar; }
    QToolButton *button(const char *name) const;
    TCategorySelectWnd *categoryWindow() const { return m_categoryWnd; }

    // FillAutoList / FillAutoListTop for a tree filter value.
    void fill(int filter);
    // Fills the list again for the tree's current filter.
    void refresh();
    void updateInfoLabel();
    // The check boxes follow the engines' Selected again.
    void syncChecksFromEngines();
    int checkedCount() const;

    // The selection commands of the tool bar.
    void selectAll();
    void deselectAll();
    void revertSelection();
    void selectWithoutCategories();
    void selectWithCategories();
    void selectFromCountries();
    void selectByDate();
    void extendedSelection();
    void autoCategory();

    // A left click on the category column of line at globalPos.
    void chooseCategory(TEngineListItem *line, const QPoint &globalPos);
    void showProperties();

    // Around a run: the filter shown before it, all engines during the
    // question about a missing category, and the filter back at its end.
    void rememberFilter();
    void showAllEngines();
    void restoreFilter();
    // Selects the engine's line and scrolls it into view.
    void focusEngine(const TEngineEntry &engine);

Q_SIGNALS:
    // The selection or a category changed: the project is changed.
    void changed();

private:
    void addLine(TEngineEntry *entry);
    EngineSelection::Lines lines() const;
    void applyChecks(const QList<bool> &checks);
    void setCategoryColumn(TEngineEntry *entry);
    void lineChanged(TEngineListItem *line, int column);

    TEnginesClass &m_engines;
    TEngineCategoryTree *m_tree;
    TEngineListView *m_list;
    QLabel *m_info;
    QToolBar *m_toolBar;
    TCategorySelectWnd *m_categoryWnd;
    bool m_filling = false;
    int m_filterBeforeRun = EngineSelection::kFilterAll;
};
