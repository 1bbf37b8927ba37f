/*
 * A table model over the files of one folder. Each row is a file with its tag list, and each tag
 * column maps through m_shown to a catalogue entry index. Beside the edited lists it keeps, per
 * row, the lists as read (m_read) and a changed flag, plus a count of changed rows. updateChanged
 * keeps the flags and count in step and raises modifiedChanged when the count crosses zero.
 * setFiles sets a new baseline, rebuildColumns realigns after catalogue edits, and setValue is the
 * path every edit from setData, applyValues and pasteRows takes. The catalogue is held by
 * reference and must outlive the model.
 */
#include "metatags/MetaEditModel.h"

#include "metatags/MetaTagsClassUnit.h"

#include <algorithm>
#include <numeric>

TMetaEditModel::TMetaEditModel(const TMetaTagsClass &catalogue, QObject *parent)
    : QAbstractTableModel(parent)
    , m_catalogue(catalogue)
{
    // There are no files yet, so this only fills m_shown.
    rebuildColumns();
}

void TMetaEditModel::setFiles(const TMetaFileList &files)
{
    // Read before the reset, because the count is zeroed below; afterwards the model is never
    // modified, so the signal is needed only if it was.
    const bool wasModified = isModified();
    beginResetModel();
    m_files = files;
    m_read.clear();
    for (TMetaFile &f : m_files) {
        // Every row holds one record per entry, also after a failed read.
        if (f.Tags.size() != m_catalogue.Count())
            f.Tags = m_catalogue.EmptyTagList();
        m_read.append(f.Tags);
    }
    m_changed = QList<bool>(m_files.size(), false);
    m_changedFiles = 0;
    m_shown.clear();
    for (int i = 0; i < m_catalogue.Count(); ++i) {
        if (m_catalogue.Entry(i).Shown)
            m_shown.append(i);
    }
    endResetModel();
    if (wasModified)
        Q_EMIT modifiedChanged(false);
}

void TMetaEditModel::clear() { setFiles({}); }

void TMetaEditModel::rebuildColumns()
{
    const bool wasModified = isModified();
    beginResetModel();
    m_shown.clear();
    for (int i = 0; i < m_catalogue.Count(); ++i) {
        if (m_catalogue.Entry(i).Shown)
            m_shown.append(i);
    }
    // Records follow the catalogue by name, so a reordered catalogue keeps every value in its place.
    const auto realign = [this](const TMetaTagList &old) {
        TMetaTagList list = m_catalogue.EmptyTagList();
        QList<bool> used(old.size(), false);
        for (TMetaTagInHTMLFile &t : list) {
            for (qsizetype j = 0; j < old.size(); ++j) {
                if (!used.at(j) && old.at(j).Name == t.Name) {
                    used[j] = true;
                    t.Content = old.at(j).Content;
                    break;
                }
            }
        }
        return list;
    };
    m_changedFiles = 0;
    for (int r = 0; r < m_files.size(); ++r) {
        m_files[r].Tags = realign(m_files.at(r).Tags);
        // Both lists are realigned the same way, so computeChanged can still compare them index by
        // index. The changed count is then rebuilt from scratch.
        m_read[r] = realign(m_read.at(r));
        m_changed[r] = computeChanged(r);
        m_changedFiles += m_changed.at(r) ? 1 : 0;
    }
    endResetModel();
    if (wasModified != isModified())
        Q_EMIT modifiedChanged(isModified());
}

int TMetaEditModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

int TMetaEditModel::columnCount(const QModelIndex &parent) const
{
    // The extra column is the file-name column 0.
    return parent.isValid() ? 0 : int(m_shown.size()) + 1;
}

int TMetaEditModel::entryIndexOfColumn(int column) const
{
    // Column 0 and any column past the last tag column give -1.
    return (column >= 1 && column <= m_shown.size()) ? m_shown.at(column - 1) : -1;
}

// Only for tag columns: for column 0 it passes -1 to the catalogue's Entry.
const TMetaTagEntry &TMetaEditModel::entryOfColumn(int column) const
{
    return m_catalogue.Entry(entryIndexOfColumn(column));
}

QString TMetaEditModel::columnName(int column) const
{
    if (column == 0)
        return QStringLiteral("HTML-Datei");
    const int e = entryIndexOfColumn(column);
    return e < 0 ? QString() : m_catalogue.Entry(e).Name;
}

QString TMetaEditModel::displayName(int row) const
{
    const QString &name = m_files.at(row).Name;
    // A backslash is looked for first, and a slash only when there is none. "dir/a.html" gives
    // "a.html", and a name with neither separator keeps cut at -1, so mid(0) returns it whole.
    qsizetype cut = name.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        cut = name.lastIndexOf(QLatin1Char('/'));
    return name.mid(cut + 1);
}

QString TMetaEditModel::value(int row, int column) const
{
    if (row < 0 || row >= m_files.size())
        return QString();
    if (column == 0)
        return displayName(row);
    const int e = entryIndexOfColumn(column);
    // Indexing the tag list by catalogue index relies on every row holding one record per entry,
    // which setFiles and rebuildColumns keep.
    return e < 0 ? QString() : m_files.at(row).Tags.at(e).Content;
}

bool TMetaEditModel::setValue(int row, int column, const QString &text)
{
    const int e = entryIndexOfColumn(column);
    if (row < 0 || row >= m_files.size() || e < 0)
        return false;
    QString &content = m_files[row].Tags[e].Content;
    // An equal text emits nothing and returns false, which lets applyValues report whether
    // anything really changed.
    if (content == text)
        return false;
    content = text;
    const QModelIndex cell = index(row, column);
    Q_EMIT dataChanged(cell, cell);
    updateChanged(row);
    return true;
}

// Compares contents only, position by position; both lists must have the same length.
bool TMetaEditModel::computeChanged(int row) const
{
    const TMetaTagList &now = m_files.at(row).Tags;
    const TMetaTagList &read = m_read.at(row);
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (now.at(i).Content != read.at(i).Content)
            return true;
    }
    return false;
}

void TMetaEditModel::updateChanged(int row)
{
    const bool changed = computeChanged(row);
    // Acts only when the flag flips, so m_changedFiles stays equal to the number of true flags.
    // Column 0 is repainted for its changed marking.
    if (changed == m_changed.at(row))
        return;
    const bool wasModified = isModified();
    m_changed[row] = changed;
    m_changedFiles += changed ? 1 : -1;
    const QModelIndex first = index(row, 0);
    Q_EMIT dataChanged(first, first, { ChangedRole, Qt::FontRole });
    if (wasModified != isModified())
        Q_EMIT modifiedChanged(isModified());
}

bool TMetaEditModel::isFileChanged(int row) const
{
    return row >= 0 && row < m_changed.size() && m_changed.at(row);
}

void TMetaEditModel::revert()
{
    for (int r = 0; r < m_files.size(); ++r) {
        if (!m_changed.at(r))
            continue;
        m_files[r].Tags = m_read.at(r);
        updateChanged(r);
    }
    // Restored rows have changed value cells as well, so one signal covers the whole table instead
    // of one signal per cell.
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TMetaEditModel::acceptFile(int row)
{
    // The written values become the baseline. ReadFailed is cleared because the file now holds
    // these values. Every value cell's ChangedRole drops to false, so the whole row is announced.
    m_read[row] = m_files.at(row).Tags;
    m_files[row].ReadFailed = false;
    updateChanged(row);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), { ChangedRole, Qt::FontRole });
}

QVariant TMetaEditModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return value(row, column);
    case ChangedRole: {
        if (column == 0)
            return m_changed.at(row);
        const int e = entryIndexOfColumn(column);
        // A value cell is marked when it differs from its read value, independently of the row's
        // flag.
        return e >= 0 && m_files.at(row).Tags.at(e).Content != m_read.at(row).at(e).Content;
    }
    case Qt::ToolTipRole:
        return column == 0 ? QVariant(m_files.at(row).Name) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TMetaEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return columnName(section);
    // Rows are numbered from 1.
    return section + 1;
}

bool TMetaEditModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // Reports success for any valid index with the edit role, whether or not the text differed.
    setValue(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags TMetaEditModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The names stand fixed beside the values; only values are selected.
    return index.column() == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TMetaEditModel::sort(int column, Qt::SortOrder order)
{
    // Keys are taken once per row, and for column 0 they are the display names without folder. The
    // stable sort leaves equal keys in their current order in both directions.
    if (m_files.size() < 2 || column < 0 || column >= columnCount())
        return;
    QList<int> rows(m_files.size());
    std::iota(rows.begin(), rows.end(), 0);
    QStringList keys;
    keys.reserve(m_files.size());
    for (int r = 0; r < m_files.size(); ++r)
        keys.append(value(r, column));
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = keys.at(a).compare(keys.at(b), Qt::CaseSensitive);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // Persistent indexes must be moved between the two layout signals so that views keep their
    // selection on the same files. m_changedFiles needs no update, because rows are only
    // reordered.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    TMetaFileList files;
    QList<TMetaTagList> read;
    QList<bool> changed;
    // This is the inverse of rows: for rows [2,0,1], newRowOf becomes [1,2,0], so the old row 0
    // moves to row 1.
    QList<int> newRowOf(m_files.size());
    for (int i = 0; i < rows.size(); ++i) {
        files.append(m_files.at(rows.at(i)));
        read.append(m_read.at(rows.at(i)));
        changed.append(m_changed.at(rows.at(i)));
        newRowOf[rows.at(i)] = i;
    }
    m_files = files;
    m_read = read;
    m_changed = changed;
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after.append(index(newRowOf.at(i.row()), i.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TMetaEditModel::applyValues(const QList<int> &rows, const QList<int> &columns, const QStringList &values)
{
    bool changed = false;
    // Values without a column and columns without a value are ignored; every listed row gets the
    // same value.
    for (int k = 0; k < columns.size() && k < values.size(); ++k) {
        for (int r : rows)
            changed |= setValue(r, columns.at(k), values.at(k));
    }
    return changed;
}

QString TMetaEditModel::copyRow(int row) const
{
    QStringList fields;
    // Only the shown tag columns are copied, in column order. Tabs become blanks so that pasting
    // splits into the same number of fields.
    for (int c = 1; c < columnCount(); ++c) {
        QString v = value(row, c);
        v.replace(QLatin1Char('\t'), QLatin1Char(' '));
        fields.append(v);
    }
    return fields.join(QLatin1Char('\t'));
}

bool TMetaEditModel::pasteRows(const QList<int> &rows, const QString &text)
{
    // A trailing tab gives an empty last field, which is dropped: "a\tb\t" yields ["a","b"]. An
    // empty text splits into [""], which ends up empty and returns false.
    QStringList fields = text.split(QLatin1Char('\t'));
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    if (fields.isEmpty())
        return false;
    // Returns true once any field was read, even if every value was already equal.
    for (int r : rows) {
        for (int k = 0; k < fields.size() && k + 1 < columnCount(); ++k)
            setValue(r, k + 1, fields.at(k));
    }
    return true;
}
