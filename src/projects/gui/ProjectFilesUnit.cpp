/*
 * A dock window that shows the project's web folder, either local or on FTP, as a folder tree.
 * Choosing a node scans that folder on a worker thread and emits the HTML files it found. Three
 * pieces of state tie the work together: m_generation is raised whenever the tree is cleared, so
 * answers from the old tree are ignored; m_cancel is a shared flag that is raised for old workers
 * and replaced for new ones; and m_busy locks the tree, sets the wait cursor and asks the project
 * window to lock itself. For a local folder, a file system watcher watches the loaded folders, and
 * each burst of changes is rescanned in the background once it has gone quiet. ConnectFtp and the
 * folder scans share one FTP client. A disconnect that is asked for while a worker runs is
 * deferred until that worker finishes.
 */
#include "projects/gui/ProjectFilesUnit.h"

#include "common/RegistrySettingsUnit.h"
#include "common/WMsgBox.h"
#include "common/gui/StyleIcons.h"
#include "projects/WebFolderModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QIcon>
#include <QStyle>
#include <QThread>
#include <QTreeView>

namespace {

// Disk changes come in bursts (an editor saving, a copy running): wait for quiet.
constexpr int kChangeDelayMs = 200;

// Used only when no settings object was passed in.
const QStringList &defaultExtensions()
{
    static const QStringList list { QStringLiteral(".htm"), QStringLiteral(".html"), QStringLiteral(".shtm"),
        QStringLiteral(".shtml") };
    return list;
}

// The tree's images: 0 for the root, 1 for a folder and 2 for the selected one.
class FolderTreeModel : public WebFolderModel
{
public:
    // The closed-folder icon also gets the open-folder pixmaps, in every size, for the Selected
    // mode. The view therefore draws the selected node as an open folder without the model needing
    // to know which node is selected.
    FolderTreeModel(QStyle *style, QObject *parent)
        : WebFolderModel(parent)
    {
        m_rootIcon = StyleIcons::standard(QStyle::SP_DirHomeIcon);
        m_folderIcon = StyleIcons::standard(QStyle::SP_DirClosedIcon); // detaches below
        const QIcon open = StyleIcons::standard(QStyle::SP_DirOpenIcon);
        for (const QSize &size : open.availableSizes())
            m_folderIcon.addPixmap(open.pixmap(size), QIcon::Selected);
    }

    // Picks the icon by the base model's image index. An index of 0 gives the root icon, and any
    // other value gives the folder icon.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole)
            return WebFolderModel::data(index, ImageIndexRole).toInt() == 0 ? m_rootIcon : m_folderIcon;
        return WebFolderModel::data(index, role);
    }

private:
    QIcon m_rootIcon;
    QIcon m_folderIcon;
};

} // namespace

TProjectFilesForm::TProjectFilesForm(QWidget *parent, const TRegistrySettings *settings)
    : QDockWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("ProjectFilesForm"));
    setWindowTitle(QStringLiteral("Webseitenordner"));
    // Docked windows stay in their panels.
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);

    m_model = new FolderTreeModel(style(), this);
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("ProjectFilesTV"));
    m_view->setModel(m_model);
    m_view->setHeaderHidden(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setUniformRowHeights(true);
    m_view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_view->header()->setStretchLastSection(false);
    setWidget(m_view);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) { currentNodeChanged(current); });

    // Each directoryChanged report restarts the single-shot timer. The rescan therefore runs once,
    // 200 ms after the last change in a burst.
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &TProjectFilesForm::folderChanged);
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeDelayMs);
    connect(&m_changeTimer, &QTimer::timeout, this, &TProjectFilesForm::refreshChangedFolders);

    // The tree callbacks drive the view: a new project builds it, and a closed project empties it.
    m_tree.onShown
        = [this](const QString &rootText, const QString &folderText) { projectShown(rootText, folderText); };
    m_tree.onCleared = [this]() { projectCleared(); };
    hide();
}

// The callbacks are cleared first, so the tree no longer calls into a half-destroyed window.
// Raising the generation makes any progress updates still queued drop out. The override cursor is
// restored directly here rather than through endBusy, so no signals are emitted during
// destruction.
TProjectFilesForm::~TProjectFilesForm()
{
    m_tree.onShown = nullptr;
    m_tree.onCleared = nullptr;
    ++m_generation;
    m_cancel->store(true);
    // A worker may still use the connection or report to this window.
    for (QThread *t : std::as_const(m_workers)) {
        // This blocks until each remaining worker ends. Workers that still read the shared FTP
        // client may hold the destructor up for as long as the server takes.
        t->wait();
        delete t;
    }
    m_workers.clear();
    m_job = nullptr;
    if (m_busy) {
        QApplication::restoreOverrideCursor();
        m_busy = false;
    }
    m_ftp.disconnectFromServer();
}

QString TProjectFilesForm::chooseFolder(const QString &title, const QString &startFolder)
{
    QWidget *owner = parentWidget() ? parentWidget() : this;
    // The folder asked for is mostly one that has gone: start at what is left
    // of it, so that the dialog does not offer the missing name as the choice.
    QString start = startFolder;
    // Walks up the path until it reaches a folder that exists. For example, with only "/a" on
    // disk, "/a/b/c" becomes "/a/b" and then "/a". The loop stops with an empty text if path()
    // ever returns the same string it was given.
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        const QString parent = QFileInfo(start).path();
        start = parent == start ? QString() : parent;
    }
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

QStringList TProjectFilesForm::ListHtmlFiles(const QString &folder, const QStringList &extensions)
{
    return WebFolder::ListHtmlFiles(folder, extensions);
}

QStringList TProjectFilesForm::extensions() const
{
    if (m_settings)
        return m_settings->ProgramSettings.FileExtensions;
    return defaultExtensions();
}

// Without a project, isLocal is false, so the disk-watch code paths do nothing.
bool TProjectFilesForm::isLocal() const { return project() && !project()->isFtpFolder(); }

// ---------------------------------------------------------------------------
// Showing and closing a project

void TProjectFilesForm::projectShown(const QString &rootText, const QString &folderText)
{
    // Clearing first starts a new generation. Signals from the selection model are blocked while
    // the model is filled, so loading a project does not start a scan by itself.
    projectCleared();
    const QSignalBlocker block(m_view->selectionModel());
    m_model->setProject(rootText, folderText);
    m_view->expand(m_model->rootIndex());
}

void TProjectFilesForm::projectCleared()
{
    // Answers still on their way belong to the tree that goes now, and so
    // does the wait for them: the window is free at once.
    ++m_generation;
    // Workers already running captured the old flag, which is now true for them. Workers started
    // later get a fresh flag set to false.
    m_cancel->store(true);
    m_cancel = std::make_shared<std::atomic_bool>(false);
    endBusy();
    m_changeTimer.stop();
    m_changedFolders.clear();
    // QFileSystemWatcher warns when removePaths is given an empty list.
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_hasShown = false;
    m_shownNames.clear();
    m_shownFolder.clear();
    m_files.clear();
    // The tree's change notifications stay off while it is emptied.
    const QSignalBlocker block(m_view->selectionModel());
    m_model->clear();
}

void TProjectFilesForm::resetAfterClose()
{
    setEnabled(true);
    setTreeEnabled(true);
    hide();
}

// ---------------------------------------------------------------------------
// The tree

void TProjectFilesForm::setTreeEnabled(bool enabled)
{
    m_treeEnabled = enabled;
    updateTreeState();
}

void TProjectFilesForm::updateTreeState()
{
    // The view is disabled both when the project window switches it off and while a scan is
    // running.
    m_view->setEnabled(m_treeEnabled && !m_busy);
    // A tree the project window switched off is drawn in the inactive colour;
    // one locked for a moment keeps its colour.
    QPalette pal = m_view->palette();
    const QPalette base = QApplication::palette(m_view);
    const QColor colour = m_treeEnabled ? base.color(QPalette::Active, QPalette::Base)
                                        : base.color(QPalette::Inactive, QPalette::Window);
    // The same Base colour is set in every group. A tree disabled only because it is busy
    // therefore keeps its normal colour instead of greying out.
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        pal.setColor(group, QPalette::Base, colour);
    m_view->setPalette(pal);
}

void TProjectFilesForm::expandAll() { m_view->expandAll(); }

void TProjectFilesForm::collapseAll() { m_view->collapseAll(); }

// The folder node is made current silently and then scanned directly. Letting currentChanged fire
// instead would start the same scan through chooseNode.
void TProjectFilesForm::scrollToFirst()
{
    m_view->scrollToTop();
    const QModelIndex folder = m_model->folderIndex();
    if (!folder.isValid())
        return;
    showNodeSilently(folder);
    chooseNode(folder);
}

// Sets or clears the current node with selection signals blocked, so chooseNode is not called
// again.
void TProjectFilesForm::showNodeSilently(const QModelIndex &index)
{
    const QSignalBlocker block(m_view->selectionModel());
    if (index.isValid())
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_view->selectionModel()->clear();
    m_view->viewport()->update();
}

void TProjectFilesForm::revertSelection()
{
    showNodeSilently(m_hasShown ? m_model->indexForPath(m_shownNames) : QModelIndex());
}

void TProjectFilesForm::currentNodeChanged(const QModelIndex &current) { chooseNode(current); }

// The path names are kept instead of the index, because the leave-folder check can run an event
// loop that rebuilds the model and invalidates indexes.
void TProjectFilesForm::chooseNode(const QModelIndex &index)
{
    if (!project() || !isEnabled() || !m_treeEnabled || m_busy || !index.isValid() || m_model->isRoot(index))
        return;
    const QStringList names = m_model->pathNames(index);
    const quint64 generation = m_generation;
    // The project window may save its changed files first.
    if (m_leaveFolderCheck && !m_leaveFolderCheck()) {
        revertSelection();
        return;
    }
    // Its questions run an event loop: the tree may have changed meanwhile.
    if (generation != m_generation || !project() || m_busy || !m_model->indexForPath(names).isValid())
        return;
    // Subfolders are read only for a node whose children are not loaded yet. Files are always read
    // (the true argument).
    const bool wantSubfolders = !m_model->childrenLoaded(m_model->indexForPath(names));
    const QStringList exts = extensions();
    const QString webFolder = fieldText(project()->WebFolder);

    Work work;
    QString folder;
    if (isLocal()) {
        folder = WebFolder::localFolder(webFolder, names.join(QLatin1Char('/')));
        beginBusy(QStringLiteral("Lese Ordner %1 ...").arg(folder));
        // The local scan reports its entry count through postProgress and stops early when the
        // cancel flag is raised.
        work = [this, folder, wantSubfolders, exts, generation](const std::atomic_bool &cancel) {
            return WebFolder::scanLocal(
                folder, wantSubfolders, true, exts,
                [this, generation, folder](qint64 n) {
                    postProgress(generation, QStringLiteral("Lese Ordner %1 ...").arg(folder), n);
                },
                &cancel);
        };
    } else {
        folder = WebFolder::ftpFolder(webFolder, names.join(QLatin1Char('/')));
        // The record belongs to this thread: the worker gets the settings now.
        WebFolder::configureFtp(m_ftp, project()->FTP);
        beginBusy(m_ftp.isConnected() ? QStringLiteral("Lese FTP-Verzeichnis %1 ...").arg(folder)
                                      : QStringLiteral("Verbinde mit FTP-Server %1 ...").arg(m_ftp.host()));
        FtpClient *ftp = &m_ftp;
        work = [ftp, folder, wantSubfolders, exts](const std::atomic_bool &) {
            return WebFolder::scanFtp(*ftp, folder, wantSubfolders, true, exts);
        };
    }
    m_job = startWorker(
        std::move(work),
        [this, generation, names, folder](const WebFolder::TFolderScan &scan) {
            // jobFinished runs even for a stale answer, so m_job is cleared and a pending
            // disconnect still happens. endBusy is skipped for a stale answer because
            // projectCleared already ended the busy state.
            jobFinished();
            // A stale answer's wait ended with its tree; a newer one may be running.
            if (generation != m_generation)
                return;
            scanDone(scan, names, folder);
            endBusy();
        },
        true);
}

void TProjectFilesForm::scanDone(
    const WebFolder::TFolderScan &scan, const QStringList &names, const QString &folder)
{
    // When a scan fails, the selection goes back to the node shown before, and the tree and the
    // file list keep their old contents.
    if (scan.failure != WebFolder::TFolderScan::Failure::None) {
        // The tree and the file list stay as they were.
        revertSelection();
        WMsgBox(scan.error, QString(), mkError, mbOK);
        return;
    }
    const QModelIndex index = m_model->indexForPath(names);
    if (scan.subfoldersRead && index.isValid()) {
        m_model->setSubfolders(index, scan.subfolders);
        m_view->expand(index);
    }
    m_hasShown = true;
    m_shownNames = names;
    m_shownFolder = folder;
    m_files = scan.files;
    // Marks the scanned node as current without starting another scan. An invalid index clears the
    // selection.
    showNodeSilently(index);
    // The watched set is brought up to date with the newly loaded subfolders and the newly shown
    // folder.
    syncWatches();
    Q_EMIT htmlFilesChosen(m_files);
}

// ---------------------------------------------------------------------------
// Work off the GUI thread

QThread *TProjectFilesForm::startWorker(Work work, Done done, bool foreground)
{
    // The result is shared between the thread and the finished handler. The cancel flag is copied
    // now, so a later projectCleared that replaces m_cancel still reaches this worker through the
    // old flag.
    auto result = std::make_shared<WebFolder::TFolderScan>();
    const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
    QThread *thread
        = QThread::create([work = std::move(work), result, cancel]() { *result = work(*cancel); });
    m_workers.append(thread);
    // The finished handler runs on the GUI thread because this window is the context object. It
    // removes the thread from m_workers before calling done, and the thread object is freed later.
    connect(thread, &QThread::finished, this, [this, thread, result, done = std::move(done)]() {
        m_workers.removeOne(thread);
        thread->deleteLater();
        done(*result);
    });
    thread->setObjectName(foreground ? QStringLiteral("FolderScan") : QStringLiteral("FolderRefresh"));
    thread->start();
    return thread;
}

void TProjectFilesForm::waitForJob()
{
    // The job's finished handler clears m_job; painting and timers go on meanwhile.
    QEventLoop loop;
    // WaitForMoreEvents sleeps until an event arrives, such as the worker's queued finished
    // signal. User input is held back until the job ends.
    while (m_job)
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

void TProjectFilesForm::jobFinished()
{
    m_job = nullptr;
    // A disconnect that DisconnectFtp deferred while a worker used the client is carried out here.
    if (m_disconnectPending) {
        m_disconnectPending = false;
        m_ftp.disconnectFromServer();
    }
}

// Queued to the GUI thread, where the text is built. For example, entries=120 gives "Lese Ordner X
// ... 120 Einträge". The update is dropped once the tree has been cleared or the busy state has
// ended.
void TProjectFilesForm::postProgress(quint64 generation, const QString &prefix, qint64 entries)
{
    // Called on the worker thread.
    QMetaObject::invokeMethod(
        this,
        [this, generation, prefix, entries]() {
            if (generation == m_generation && m_busy)
                setStatus(prefix + QStringLiteral(" %1 Einträge").arg(entries));
        },
        Qt::QueuedConnection);
}

void TProjectFilesForm::beginBusy(const QString &status)
{
    // m_busy is set before updateTreeState is called, so the view is disabled in the same step.
    m_busy = true;
    updateTreeState();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Q_EMIT lockRequested(true);
    setStatus(status);
}

void TProjectFilesForm::endBusy()
{
    // The guard keeps the override cursor stack balanced when endBusy is called twice, for example
    // from projectCleared and then from a stale answer.
    if (!m_busy)
        return;
    m_busy = false;
    updateTreeState();
    QApplication::restoreOverrideCursor();
    Q_EMIT lockRequested(false);
    setStatus(QString());
}

void TProjectFilesForm::setStatus(const QString &text)
{
    Q_EMIT statusTextRequested(text);
}

// ---------------------------------------------------------------------------
// FTP

bool TProjectFilesForm::ConnectFtp()
{
    if (!project())
        return false;
    // Any running scan is waited for first, because both use m_ftp. Its event loop can close the
    // project, so the project is checked again afterwards.
    waitForJob();
    if (!project())
        return false;
    if (m_ftp.isConnected())
        return true;
    WebFolder::configureFtp(m_ftp, project()->FTP);
    const bool wasBusy = m_busy;
    // When the caller is already busy, the busy state is not entered a second time, so the cursor
    // and the lock request stay balanced.
    if (!wasBusy)
        beginBusy(QStringLiteral("Verbinde mit FTP-Server %1 ...").arg(m_ftp.host()));
    bool ok = false;
    QString reply;
    FtpClient *ftp = &m_ftp;
    m_job = startWorker(
        [ftp, &ok, &reply](const std::atomic_bool &) {
            // ok and reply are written on the worker and read only after waitForJob returns, once
            // the worker has finished.
            ok = ftp->connectToServer();
            reply = ftp->errorString();
            return WebFolder::TFolderScan();
        },
        [this](const WebFolder::TFolderScan &) { jobFinished(); }, true);
    // The window keeps painting while the server answers; input waits.
    waitForJob();
    if (!wasBusy)
        endBusy();
    if (!ok)
        WMsgBox(WebFolder::ftpConnectErrorText(reply), QString(), mkError, mbOK);
    return ok;
}

void TProjectFilesForm::DisconnectFtp()
{
    // While a worker is running, the client is in use. The disconnect is marked as pending, and
    // jobFinished performs it.
    if (m_job) {
        m_disconnectPending = true;
        return;
    }
    m_ftp.disconnectFromServer();
}

// ---------------------------------------------------------------------------
// Disk changes

QString TProjectFilesForm::localPathOf(const QStringList &names) const
{
    QString path = WebFolder::localFolder(fieldText(project()->WebFolder), names.join(QLatin1Char('/')));
    // The watcher reports folders without a trailing separator.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void TProjectFilesForm::syncWatches()
{
    // Only local folders are watched.
    if (!isLocal())
        return;
    QSet<QString> wanted;
    for (const QStringList &names : m_model->loadedPaths())
        wanted.insert(localPathOf(names));
    if (m_hasShown)
        wanted.insert(localPathOf(m_shownNames));
    // Folders no longer wanted are dropped, and those watched already are removed from the wanted
    // set. What remains is added, but only if it exists as a folder.
    const QStringList watched = m_watcher->directories();
    QStringList gone;
    for (const QString &path : watched) {
        if (!wanted.contains(path))
            gone.append(path);
        else
            wanted.remove(path);
    }
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    for (const QString &path : std::as_const(wanted)) {
        if (QFileInfo(path).isDir())
            m_watcher->addPath(path);
    }
}

void TProjectFilesForm::folderChanged(const QString &path)
{
    // The set merges repeated reports for the same folder within one burst.
    m_changedFolders.insert(path);
    m_changeTimer.start();
}

void TProjectFilesForm::refreshChangedFolders()
{
    if (!isLocal() || m_changedFolders.isEmpty())
        return;
    // Only one refresh runs at a time. Changes that arrive meanwhile wait for the timer to fire
    // again.
    if (m_refreshRunning) {
        m_changeTimer.start();
        return;
    }
    struct Target
    {
        QString path;
        QStringList names;
        bool subfolders;
        bool files;
    };
    const QString base = localPathOf({});
    QList<Target> targets;
    for (const QString &path : std::as_const(m_changedFolders)) {
        QStringList names;
        if (path != base) {
            // Paths outside the web folder are skipped. For example, with base "/web", the path
            // "/web/a/b" gives names ["a","b"]; with base "/", the path "/a/b" gives the same
            // names through mid(1).
            if (!path.startsWith(base + QLatin1Char('/')) && base != QLatin1String("/"))
                continue;
            names = path.mid(base == QLatin1String("/") ? 1 : base.size() + 1)
                        .split(QLatin1Char('/'), Qt::SkipEmptyParts);
        }
        const QModelIndex index = m_model->indexForPath(names);
        const bool subfolders = index.isValid() && m_model->childrenLoaded(index);
        const bool files = m_hasShown && names == m_shownNames;
        // A changed folder is rescanned only if its subfolders are loaded in the tree or it is the
        // folder whose files are shown.
        if (subfolders || files)
            targets.append({ path, names, subfolders, files });
    }
    m_changedFolders.clear();
    if (targets.isEmpty())
        return;

    // The worker appends one result per target, in order, and the handler matches results to
    // targets by position. A different count means the results are thrown away.
    auto results = std::make_shared<QList<WebFolder::TFolderScan>>();
    const QStringList exts = extensions();
    const quint64 generation = m_generation;
    m_refreshRunning = true;
    startWorker(
        [targets, exts, results](const std::atomic_bool &cancel) {
            for (const Target &t : targets)
                results->append(WebFolder::scanLocal(t.path, t.subfolders, t.files, exts, {}, &cancel));
            return WebFolder::TFolderScan();
        },
        [this, targets, results, generation](const WebFolder::TFolderScan &) {
            m_refreshRunning = false;
            // Results from a tree that has since been cleared are dropped.
            if (generation != m_generation || results->size() != targets.size())
                return;
            for (qsizetype i = 0; i < targets.size(); ++i) {
                const Target &t = targets.at(i);
                const WebFolder::TFolderScan &scan = results->at(i);
                const QModelIndex index = m_model->indexForPath(t.names);
                if (scan.subfoldersRead && index.isValid() && m_model->childrenLoaded(index))
                    m_model->setSubfolders(index, scan.subfolders);
                // htmlFilesChanged is emitted only when the shown folder's file list really
                // differs.
                if (scan.filesRead && m_hasShown && t.names == m_shownNames && scan.files != m_files) {
                    m_files = scan.files;
                    Q_EMIT htmlFilesChanged(m_files);
                }
            }
            syncWatches();
            // Changes reported while this refresh ran are picked up by another delayed pass.
            if (!m_changedFolders.isEmpty())
                m_changeTimer.start();
        },
        false);
}
