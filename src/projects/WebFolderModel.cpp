/*
 * Serves the folder window's tree from an owned tree of nodes whose pointers ride in each model
 * index. setProject builds the root with its single child, the web-folder node, and clear drops
 * the whole tree; setSubfolders refuses the root, so the root keeps that one child. setSubfolders
 * merges a listing into a node with row-removal and row-insertion signals, so views keep what lies
 * under surviving names. pathNames and indexForPath convert between nodes and name lists counted
 * from the web-folder node, and loadedPaths gives those lists for every node read so far, so a
 * caller can read them again.
 */
#include "projects/WebFolderModel.h"

#include "projects/WebFolder.h"

#include <QSet>

#include <algorithm>

// Each node owns its children; parent is a back pointer for rows and paths, and loaded marks that
// the node's subfolders have been read.
struct WebFolderModel::Node
{
    QString text;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    bool loaded = false;
};

WebFolderModel::WebFolderModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

WebFolderModel::~WebFolderModel() = default;

void WebFolderModel::clear()
{
    beginResetModel();
    // Freed between the reset signals, so views let go of their indexes before the nodes go.
    m_root.reset();
    endResetModel();
}

void WebFolderModel::setProject(const QString &rootText, const QString &folderText)
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_root->text = rootText;
    // The root counts as read because its only child is set here and is never listed.
    m_root->loaded = true;
    auto folder = std::make_unique<Node>();
    folder->text = folderText;
    folder->parent = m_root.get();
    m_root->children.push_back(std::move(folder));
    endResetModel();
}

WebFolderModel::Node *WebFolderModel::nodeOf(const QModelIndex &index) const
{
    // An index of another model gives null instead of a pointer of a foreign type.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

int WebFolderModel::rowOf(const Node *node)
{
    // The root's row is 0, matching the single top-level row of rowCount.
    if (!node->parent)
        return 0;
    const auto &siblings = node->parent->children;
    // Linear search of the parent's children; -1 only for a node not among them.
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == node)
            return int(i);
    }
    return -1;
}

QModelIndex WebFolderModel::indexOf(Node *node) const
{
    return node ? createIndex(rowOf(node), 0, node) : QModelIndex();
}

QModelIndex WebFolderModel::rootIndex() const { return indexOf(m_root.get()); }

QModelIndex WebFolderModel::folderIndex() const
{
    // front() relies on the web-folder node that setProject always adds.
    return m_root ? indexOf(m_root->children.front().get()) : QModelIndex();
}

bool WebFolderModel::isRoot(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n && n == m_root.get();
}

bool WebFolderModel::childrenLoaded(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n && n->loaded;
}

void WebFolderModel::setSubfolders(const QModelIndex &index, const QStringList &names)
{
    Node *n = nodeOf(index);
    // The root's child is fixed, so the root is refused.
    if (!n || n == m_root.get())
        return;
    // The copy is deduplicated and sorted so the insert loop below meets names in tree order.
    QStringList sorted = names;
    sorted.removeDuplicates();
    WebFolder::sortNames(sorted);
    const QSet<QString> wanted(sorted.cbegin(), sorted.cend());

    // Drop the nodes whose folders are gone, from the end so rows stay valid.
    for (int row = int(n->children.size()) - 1; row >= 0; --row) {
        // A name still present keeps its node, its subtree and its loaded flag; erasing a node
        // frees everything below it.
        if (wanted.contains(n->children[size_t(row)]->text))
            continue;
        beginRemoveRows(index, row, row);
        n->children.erase(n->children.begin() + row);
        endRemoveRows();
    }
    // Insert the new ones at their sorted places.
    for (const QString &name : sorted) {
        // lower_bound needs the children sorted by lessName; every insert goes to its sorted
        // place, which keeps that so. Example: children "a" and "c" with name "b" give position 1.
        const auto pos = std::lower_bound(n->children.begin(), n->children.end(), name,
            [](const std::unique_ptr<Node> &c, const QString &v) { return WebFolder::lessName(c->text, v); });
        if (pos != n->children.end() && (*pos)->text == name)
            continue;
        const int row = int(pos - n->children.begin());
        beginInsertRows(index, row, row);
        auto child = std::make_unique<Node>();
        child->text = name;
        child->parent = n;
        n->children.insert(n->children.begin() + row, std::move(child));
        endInsertRows();
    }
    // Set also when names is empty, so a folder without subfolders is not read again.
    n->loaded = true;
}

QStringList WebFolderModel::pathNames(const QModelIndex &index) const
{
    QStringList names;
    const Node *n = nodeOf(index);
    // Everything below the web-folder node, i.e. with a grandparent.
    while (n && n->parent && n->parent->parent) {
        // Prepending while climbing gives top-down order: for root, web, a, b the path of b is
        // ["a", "b"].
        names.prepend(n->text);
        n = n->parent;
    }
    return names;
}

QModelIndex WebFolderModel::indexForPath(const QStringList &names) const
{
    if (!m_root)
        return {};
    // The walk starts at the web-folder node, so empty names give that node; names must match
    // exactly, letter case included.
    Node *n = m_root->children.front().get();
    for (const QString &name : names) {
        Node *next = nullptr;
        for (const auto &c : n->children) {
            if (c->text == name) {
                next = c.get();
                break;
            }
        }
        if (!next)
            return {};
        n = next;
    }
    return indexOf(n);
}

// path is extended before each child and shortened after it, so one list serves the whole walk;
// nodes come out parent before children.
void WebFolderModel::collectLoaded(const Node *node, QStringList &path, QList<QStringList> &out) const
{
    if (node->loaded)
        out.append(path);
    for (const auto &c : node->children) {
        path.append(c->text);
        collectLoaded(c.get(), path, out);
        path.removeLast();
    }
}

QList<QStringList> WebFolderModel::loadedPaths() const
{
    QList<QStringList> out;
    if (m_root) {
        QStringList path;
        // The web-folder node gets the empty path; the root is left out.
        collectLoaded(m_root->children.front().get(), path, out);
    }
    return out;
}

QModelIndex WebFolderModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return (row == 0 && m_root) ? createIndex(0, 0, m_root.get()) : QModelIndex();
    const Node *p = nodeOf(parent);
    if (!p || row >= int(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex WebFolderModel::parent(const QModelIndex &child) const
{
    const Node *n = nodeOf(child);
    // The root has no parent, so it gets the invalid index that stands for the top level.
    if (!n || !n->parent)
        return {};
    return indexOf(n->parent);
}

int WebFolderModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    const Node *p = nodeOf(parent);
    return p ? int(p->children.size()) : 0;
}

int WebFolderModel::columnCount(const QModelIndex &) const { return 1; }

QVariant WebFolderModel::data(const QModelIndex &index, int role) const
{
    const Node *n = nodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return n->text;
    case ImageIndexRole:
        // The view uses this as an image number: 0 for the root, 1 for every other node.
        return n == m_root.get() ? 0 : 1;
    default:
        return {};
    }
}

Qt::ItemFlags WebFolderModel::flags(const QModelIndex &index) const
{
    // Read-only: names cannot be edited in place.
    return nodeOf(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
