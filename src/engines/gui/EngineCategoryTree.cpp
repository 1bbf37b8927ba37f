/*
 * A single-column tree of filter nodes whose current node decides which filter an engine list is
 * filled with. The first node becomes the root and each later node its child. syncFilter compares
 * the chosen node with the remembered filter and emits fillRequested only when they differ, so
 * repeated clicks on one node fill the list once.
 */
#include "engines/gui/EngineCategoryTree.h"

#include "engines/EngineSelection.h"
#include "engines/gui/EngineImages.h"

#include <QHeaderView>

using namespace EngineSelection;

TEngineCategoryTree::TEngineCategoryTree(QWidget *parent)
    : QTreeWidget(parent)
    , m_remembered(kFilterNone)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    QTreeWidgetItem *root = nullptr;
    for (const TreeNode &node : treeNodes()) {
        auto *item = root ? new QTreeWidgetItem(root) : new QTreeWidgetItem(this);
        item->setText(0, node.text);
        item->setIcon(0, EngineImages::treeImage(node.image));
        item->setData(0, Qt::UserRole, node.filter);
        if (!root)
            root = item;
    }
    expandAll();
    // Set before the connection exists, so building the tree asks for no filling.
    setCurrentItem(root);
    // A click and keyboard moves alike choose a node.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current && !signalsBlocked())
            syncFilter(true);
    });
}

int TEngineCategoryTree::selectedFilter() const
{
    QTreeWidgetItem *item = currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : kFilterAll;
}

QTreeWidgetItem *TEngineCategoryTree::nodeFor(int filter) const
{
    QTreeWidgetItemIterator it(const_cast<TEngineCategoryTree *>(this));
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == filter)
            return *it;
    }
    return nullptr;
}

bool TEngineCategoryTree::syncFilter(bool byClick)
{
    if (selectedFilter() == m_remembered && currentItem())
        return false;
    QTreeWidgetItem *node = nullptr;
    if (byClick)
        node = currentItem();
    else if (m_remembered == kFilterShowAll)
        node = nodeFor(kFilterAll);
    else
        node = nodeFor(m_remembered);
    if (!node)
        node = nodeFor(kFilterAll);
    {
        // Blocked so that setting the node does not come back into syncFilter through
        // currentItemChanged.
        const QSignalBlocker block(this);
        setCurrentItem(node);
    }
    scrollToItem(node);
    // The value of the node actually shown is what is remembered. After a remembered -2 it becomes
    // the all-engines filter, so the next call with that node current returns false.
    m_remembered = node->data(0, Qt::UserRole).toInt();
    Q_EMIT fillRequested(m_remembered);
    return true;
}
