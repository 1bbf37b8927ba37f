#pragma once

#include <QAbstractItemModel>
#include <QStringList>

#include <memory>
#include <vector>

// The folder window's tree: the project's name as the root, the web folder
// below it, and below that the subfolders read so far. A node's subfolders are
// read once, when it is first chosen; later reads only bring it in step with
// the folder (new names added, vanished ones dropped with what lay below).
class WebFolderModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role
    {
        // 0 for the root, 1 for every other node (2 while selected is the view's business).
        ImageIndexRole = Qt::UserRole + 1,
    };

    explicit WebFolderModel(QObject *parent = nullptr);
    ~WebFolderModel() override;

    void clear();
    // The root node and the web-folder node below it, replacing what was shown.
    void setProject(const QString &rootText, const QString &folderText);

    QModelIndex rootIndex() const;
    QModelIndex folderIndex() const;
    bool isRoot(const QModelIndex &index) const;
    bool childrenLoaded(const QModelIndex &index) const;
    // Sets the subfolders of a node (web-folder node or below); the names are
    // sorted here. A node read before is brought in step instead.
    void setSubfolders(const QModelIndex &index, const QStringList &names);

    // The names from below the web-folder node down to index (empty for the
    // web-folder node itself, and for the root).
    QStringList pathNames(const QModelIndex &index) const;
    // The node reached from the web-folder node by these names, or an invalid index.
    QModelIndex indexForPath(const QStringList &names) const;
    // The paths of every node whose subfolders have been read.
    QList<QStringList> loadedPaths() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    static int rowOf(const Node *node);
    void collectLoaded(const Node *node, QStringList &path, QList<QStringList> &out) const;

    std::unique_ptr<Node> m_root;
};
