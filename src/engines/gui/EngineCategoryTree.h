#pragma once

#include <QTreeWidget>

// The category tree beside an engine list (AutoSECat, ManSECat): each node
// carries a filter value. The tree remembers the value of the list's current
// filling; a click on a node with another value asks for a new filling.
class TEngineCategoryTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TEngineCategoryTree(QWidget *parent = nullptr);

    // The filter of the current filling.
    int rememberedFilter() const { return m_remembered; }
    void setRememberedFilter(int filter) { m_remembered = filter; }
    // The filter of the selected node; "Alle Suchmaschinen" when none is selected.
    int selectedFilter() const;
    QTreeWidgetItem *nodeFor(int filter) const;

    // The tree step: when the selected node does not carry the remembered
    // value, select the node to show (all engines for the remembered value
    // -2, else the node that carries it, or the selected node after a click),
    // remember its value and ask for the filling. Returns whether it filled.
    bool syncFilter(bool byClick = false);

Q_SIGNALS:
    void fillRequested(int filter);

private:
    int m_remembered;
};
