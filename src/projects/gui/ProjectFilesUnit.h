#pragma once

#include "projects/ProjectClass.h"
#include "projects/WebFolder.h"
#include "common/FtpClient.h"

#include <QDockWidget>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QThread;
class QTreeView;
class TRegistrySettings;
class WebFolderModel;

// The web-page folder window "Webseitenordner": a tool window docked into the
// main window from start-up to the end. Its tree holds the open project's
// record and shows the site's folders, on the local disk or on the project's
// FTP server; choosing a folder hands its HTML files to the project window.
// Folders are read on a worker thread while the interface is locked, so a
// large folder or a slow server keeps the window painting.
class TProjectFilesForm : public QDockWidget, public TFolderPrompt
{
    Q_OBJECT

public:
    // parent is the window the folder dialogs belong to; settings, when
    // given, supply the HTML file extensions.
    explicit TProjectFilesForm(QWidget *parent, const TRegistrySettings *settings = nullptr);
    ~TProjectFilesForm() override;

    TProjectTree &tree() { return m_tree; }
    // The open project's record; null while no project is open.
    TProjectSettings *project() const { return m_tree.project(); }
    QString ProjectFileName() const { return m_tree.ProjectFileName(); }
    QString ProjectName() const { return m_tree.ProjectName(); }

    // The folder dialog that asks for a local web folder that has gone.
    QString chooseFolder(const QString &title, const QString &startFolder) override;

    // Logs in to the project's server unless connected; a failure shows the
    // error box. The window stays painting meanwhile.
    bool ConnectFtp();
    // Closes the connection (after the folder being read, if any).
    void DisconnectFtp();
    void disconnectFtp() { DisconnectFtp(); }
    // The window's one FTP connection, for reading and writing the files of
    // an FTP web folder; not to be used while busy().
    FtpClient &ftp() { return m_ftp; }

    // The project window enables the tree only while its META page is shown;
    // a disabled tree is drawn in the inactive colour.
    bool treeEnabled() const { return m_treeEnabled; }
    void setTreeEnabled(bool enabled);
    void expandAll();
    void collapseAll();
    // Scrolls to the first node and shows the files of the web folder.
    void scrollToFirst();
    // After a project was closed: tree enabled in its normal colour, window hidden.
    void resetAfterClose();

    // The full paths of the HTML files of one local folder, sorted.
    static QStringList ListHtmlFiles(const QString &folder, const QStringList &extensions);
    // The extensions of HTML files from the program settings.
    QStringList extensions() const;

    // Before another folder is shown the project window may save its changes;
    // false keeps the folder shown so far.
    void setLeaveFolderCheck(std::function<bool()> check) { m_leaveFolderCheck = std::move(check); }

    // Chooses the folder of a node as a click on it does.
    void chooseNode(const QModelIndex &index);
    // The folder shown last, relative to the web folder ("" for the web folder
    // itself), its full path and its HTML files.
    QString shownRelativePath() const { return m_shownNames.join(QLatin1Char('/')); }
    QString shownFolder() const { return m_shownFolder; }
    QStringList currentFiles() const { return m_files; }
    // A folder is being read (the interface is locked).
    bool busy() const { return m_busy; }

    QTreeView *treeView() const { return m_view; }
    WebFolderModel *model() const { return m_model; }

Q_SIGNALS:
    // The user chose a folder: its HTML files, sorted.
    void htmlFilesChosen(const QStringList &files);
    // The HTML files of the folder shown changed on disk.
    void htmlFilesChanged(const QStringList &files);
    // While a folder is read the main window's commands are locked.
    void lockRequested(bool locked);
    void statusTextRequested(const QString &text);

private:
    using Work = std::function<WebFolder::TFolderScan(const std::atomic_bool &cancel)>;
    using Done = std::function<void(const WebFolder::TFolderScan &)>;

    void projectShown(const QString &rootText, const QString &folderText);
    void projectCleared();
    void currentNodeChanged(const QModelIndex &current);
    void scanDone(const WebFolder::TFolderScan &scan, const QStringList &names, const QString &folder);
    void showNodeSilently(const QModelIndex &index);
    void revertSelection();
    void beginBusy(const QString &status);
    void endBusy();
    void setStatus(const QString &text);
    void updateTreeState();
    QThread *startWorker(Work work, Done done, bool foreground);
    void waitForJob();
    void jobFinished();
    void postProgress(quint64 generation, const QString &prefix, qint64 entries);

    // Disk changes of the folders shown.
    void folderChanged(const QString &path);
    void refreshChangedFolders();
    void syncWatches();
    QString localPathOf(const QStringList &names) const;
    bool isLocal() const;

    const TRegistrySettings *m_settings = nullptr;
    TProjectTree m_tree;
    WebFolderModel *m_model = nullptr;
    QTreeView *m_view = nullptr;
    FtpClient m_ftp;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer m_changeTimer;
    QSet<QString> m_changedFolders;
    bool m_refreshRunning = false;

    // Bumped whenever the tree is rebuilt: answers for an older tree are dropped.
    quint64 m_generation = 0;
    QThread *m_job = nullptr; // the folder being read for the user
    QList<QThread *> m_workers; // every thread still running
    std::shared_ptr<std::atomic_bool> m_cancel = std::make_shared<std::atomic_bool>(false);
    bool m_busy = false;
    bool m_disconnectPending = false;
    bool m_treeEnabled = true;

    bool m_hasShown = false;
    QStringList m_shownNames;
    QString m_shownFolder;
    QStringList m_files;
    std::function<bool()> m_leaveFolderCheck;
};
