#pragma once

#include "metatags/MetaTagEntry.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

class TMetaTagsClass;

// The META page's table over a file list: one row per file, column 0 the
// file's name without its folder, then one column per shown catalogue entry.
// Every row keeps its file, so sorting never mixes up whose values are whose.
// A file counts as changed while one of its values differs from what was read.
class TMetaEditModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // A value cell that differs from what was read; column 0 of a changed file.
    static constexpr int ChangedRole = Qt::UserRole + 1;

    explicit TMetaEditModel(const TMetaTagsClass &catalogue, QObject *parent = nullptr);

    // Takes files as read: their values become the ones to compare with.
    void setFiles(const TMetaFileList &files);
    void clear();
    // After a catalogue change that kept every entry's name and place: the
    // columns follow the entries' "Shown" marks, typed values stay.
    void rebuildColumns();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Rows move with their files; column 0 sorts by file name. Values compare
    // code unit by code unit, equal ones keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int fileCount() const { return int(m_files.size()); }
    int tagColumnCount() const { return int(m_shown.size()); }
    // The catalogue entry of a tag column (1...).
    int entryIndexOfColumn(int column) const;
    const TMetaTagEntry &entryOfColumn(int column) const;
    QString columnName(int column) const;

    QString value(int row, int column) const;
    // True when the text differed from the cell's.
    bool setValue(int row, int column, const QString &text);
    const TMetaFile &file(int row) const { return m_files.at(row); }
    const TMetaFileList &files() const { return m_files; }
    QString displayName(int row) const;

    bool isModified() const { return m_changedFiles > 0; }
    bool isFileChanged(int row) const;
    int changedFileCount() const { return m_changedFiles; }
    // Every value back to what was read.
    void revert();
    // The file's values were written: they become the ones read.
    void acceptFile(int row);

    // The value dialog's answer: value k into column columns[k] of every row.
    bool applyValues(const QList<int> &rows, const QList<int> &columns, const QStringList &values);
    // The clipboard form of a row's tag columns: TAB between values; a TAB
    // inside a value becomes a blank.
    QString copyRow(int row) const;
    // Field k of text into tag column k of every row; a last empty field is
    // dropped and fields past the last column are ignored. Returns whether
    // any field was read.
    bool pasteRows(const QList<int> &rows, const QString &text);

Q_SIGNALS:
    void modifiedChanged(bool modified);

private:
    void updateChanged(int row);
    bool computeChanged(int row) const;

    const TMetaTagsClass &m_catalogue;
    TMetaFileList m_files;
    QList<TMetaTagList> m_read; // per row, what was read
    QList<bool> m_changed; // per row
    int m_changedFiles = 0;
    QList<int> m_shown; // catalogue index per tag column
};
