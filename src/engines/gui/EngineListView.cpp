/*
 * Provides the engine list widget and its lines, which sort case-insensitively by the text of the
 * sorted column. Header clicks bypass Qt's built-in sorting and go to sortByColumn, which
 * alternates the order. The mouse handlers split clicks three ways: a right click on a check box,
 * any other right click (a popup request), and a left click on a line outside its check box. The
 * press position is stored so that the release can check it is on the same line.
 */
#include "engines/gui/EngineListView.h"

#include <QCollator>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

const QCollator &collator()
{
    // Built once, on the first call, with the default locale of that moment; every later
    // comparison reuses it.
    static const QCollator c = [] {
        QCollator x;
        x.setCaseSensitivity(Qt::CaseInsensitive);
        return x;
    }();
    return c;
}

} // namespace

TEngineListItem::TEngineListItem(TEngineEntry *entry)
    : QTreeWidgetItem(QTreeWidgetItem::UserType)
    , m_entry(entry)
{
}

bool TEngineListItem::operator<(const QTreeWidgetItem &other) const
{
    // Compares the text in the owning tree's sort column, and column 0 when the line is in no
    // tree, so "apple" sorts before "Banana".
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return collator().compare(text(column), other.text(column)) < 0;
}

TEngineListView::TEngineListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own header-click sorting is off so that only sortByColumn decides the order and the
    // indicator.
    setSortingEnabled(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &TEngineListView::sortByColumn);
}

TEngineListItem *TEngineListView::line(int index) const
{
    // Assumes every top-level item is a TEngineListItem; an index out of range gives null.
    return static_cast<TEngineListItem *>(topLevelItem(index));
}

TEngineListItem *TEngineListView::currentLine() const
{
    QTreeWidgetItem *item = currentItem();
    // The current item can stay set after its selection is cleared, so an unselected current item
    // counts as no line.
    return item && item->isSelected() ? static_cast<TEngineListItem *>(item) : nullptr;
}

TEngineListItem *TEngineListView::lineOf(const TEngineEntry *entry) const
{
    // Linear search returning the first line for the entry, or null.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (line(i)->entry() == entry)
            return line(i);
    }
    return nullptr;
}

void TEngineListView::sortByColumn(int column)
{
    // The order is read before the flag flips, and the flag is shared by all columns: column 0
    // sorts descending, then a click on column 2 sorts ascending.
    const Qt::SortOrder order = m_descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_descending = !m_descending;
    sortItems(column, order);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, order);
}

QRect TEngineListView::cellRect(const QTreeWidgetItem *item, int column) const
{
    return visualRect(indexFromItem(item, column));
}

QRect TEngineListView::checkBoxRect(const QTreeWidgetItem *item) const
{
    // Builds the same style option the view would use for the column-0 cell, so the style reports
    // where it draws the check indicator.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cellRect(item, 0);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = item->checkState(0);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

bool TEngineListView::onCheckBox(const QPoint &viewportPos, QTreeWidgetItem *item) const
{
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable))
        return false;
    // The hit area is widened by 2 pixels on each side, so a 13×13 indicator accepts clicks in
    // 17×17.
    return checkBoxRect(item).adjusted(-2, -2, 2, 2).contains(viewportPos);
}

void TEngineListView::mousePressEvent(QMouseEvent *event)
{
    // Stored for every button so the release handler can compare press and release lines.
    m_pressPos = event->position().toPoint();
    QTreeWidgetItem *item = itemAt(m_pressPos);
    if (event->button() == Qt::RightButton) {
        if (item)
            setCurrentItem(item);
        if (item && onCheckBox(m_pressPos, item))
            Q_EMIT checkBoxRightClicked(static_cast<TEngineListItem *>(item));
        else
            Q_EMIT popupRequested(event->globalPosition().toPoint());
        // A right press is accepted and never reaches the base handler.
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TEngineListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *item = itemAt(pos);
    // The item and the check-box test are taken before the base handler runs.
    const bool onBox = onCheckBox(pos, item);
    QTreeWidget::mouseReleaseEvent(event);
    // Emits only if press and release hit the same line, so dragging from one line to another
    // reports nothing.
    if (event->button() == Qt::LeftButton && item && !onBox && item == itemAt(m_pressPos))
        Q_EMIT cellClicked(
            static_cast<TEngineListItem *>(item), columnAt(pos.x()), event->globalPosition().toPoint());
}
