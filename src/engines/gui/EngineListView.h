#pragma once

#include <QTreeWidget>

struct TEngineEntry;

// A line of an engine list or of the result list; carries its engine (not
// owned) and sorts by the user's locale.
class TEngineListItem : public QTreeWidgetItem
{
public:
    explicit TEngineListItem(TEngineEntry *entry);
    TEngineEntry *entry() const { return m_entry; }
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    TEngineEntry *m_entry;
};

// The report-style list of the engine pages and the result list. A click on
// a column header sorts by that column, descending first and then
// alternating, per list. Reports clicks with their column and screen point.
class TEngineListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TEngineListView(QWidget *parent = nullptr);

    TEngineListItem *line(int index) const;
    int lineCount() const { return topLevelItemCount(); }
    TEngineListItem *currentLine() const;
    TEngineListItem *lineOf(const TEngineEntry *entry) const;
    // The next header click sorts descending again (a new filling).
    void resetSortOrder() { m_descending = true; }
    void sortByColumn(int column);
    // In viewport coordinates.
    QRect cellRect(const QTreeWidgetItem *item, int column) const;
    QRect checkBoxRect(const QTreeWidgetItem *item) const;

Q_SIGNALS:
    // A left click on a line, outside the check box.
    void cellClicked(TEngineListItem *line, int column, const QPoint &globalPos);
    // A right click on a line's check box.
    void checkBoxRightClicked(TEngineListItem *line);
    // A right click elsewhere.
    void popupRequested(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool onCheckBox(const QPoint &viewportPos, QTreeWidgetItem *item) const;

    bool m_descending = true;
    QPoint m_pressPos;
};
