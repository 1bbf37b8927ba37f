#pragma once

#include <QDialog>
#include <QSet>

class QTreeWidget;

// "Suchmaschinen bestimmter Länder": one line per flag image; line i is
// country i of the country table, the last line the international engines.
class TFilterFromContriesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFilterFromContriesDlg(QWidget *parent = nullptr);

    QTreeWidget *countryList() const { return m_list; }
    QSet<int> checkedLines() const;
    void setLineChecked(int line, bool checked);

private:
    QTreeWidget *m_list;
};
