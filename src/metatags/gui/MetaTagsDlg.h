#pragma once

#include "metatags/MetaTagEntry.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;

// "META-Tags konfigurieren": the catalogue in a grid, one row per entry,
// with the options editors of the edit types. A cell that cannot be taken
// says why, and "OK" stays off until it is mended.
class TMetaTagsDlg : public QDialog
{
    Q_OBJECT

public:
    enum Column
    {
        NumberCol,
        NameCol,
        ShownCol,
        TypeCol,
        OptionsCol,
        EquivCol,
        DescriptionCol
    };

    explicit TMetaTagsDlg(QWidget *parent = nullptr);

    // Fills the next row from a catalogue entry.
    void addEntry(const TMetaTagEntry &entry);
    // One entry per row with a name, in row order.
    QList<TMetaTagEntry> entries() const;
    // A name was edited or the number of entries changed: the files must be read again.
    bool needsReread() const;

    QTableWidget *grid() const { return Grid; }
    QPushButton *okButton() const { return m_ok; }
    QLabel *problemLabel() const { return m_problem; }
    int rowCount() const;
    // What a click on the row's "Optionen" cell does.
    void editOptions(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct EntryOptions
    {
        QString options;
        QString separator = QStringLiteral(",");
    };
    void appendRow(const TMetaTagEntry &entry);
    void setCell(int row, int column, const QString &text, bool editable);
    TMetaTagEditType typeOf(int row) const;
    void cellChanged(int row, int column);
    void renumber();
    // Marks refused cells, shows the first reason and sets "OK".
    void check();
    void deleteRows();
    void setDefaults();

    QTableWidget *Grid;
    QLabel *m_problem;
    QPushButton *m_ok;
    QList<EntryOptions> m_options; // one per row
    int m_initialCount = 0;
    bool m_nameEdited = false;
    bool m_filling = false;
};
