#pragma once

#include <QAbstractTableModel>

class LinkChecker;
class QTimer;

// The link checker's rows for the grid: URLs shown decoded, a tool tip with
// every place the link is written, and a role that tells error rows apart.
// New rows reach the views in batches: a repaint per row would cost a fast
// local scan more than the scan itself.
class TLinkRowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int ErrorRole = Qt::UserRole + 1; // "1" for error rows, "0" otherwise

    explicit TLinkRowModel(LinkChecker *checker, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Shows the rows that arrived since the last batch now.
    void flush();

private:
    LinkChecker *m_checker;
    QTimer *m_batch = nullptr;
    int m_shown = 0; // rows the views know of
};
