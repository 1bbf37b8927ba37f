/*
 * Lets the user pick HTML files and run a chosen shrink action over them. Files come from a folder
 * in the tree, from AddFile or from a drop. readFolder lists a folder on a worker thread and drops
 * stale results by a generation number and a per-read cancel flag. Start hands the checked paths
 * to a ShrinkerRun on a second thread. The run's news are queued under a mutex and drawn into the
 * result list every 100 ms, while message boxes block the run until they are answered. Options are
 * loaded in the constructor and saved in the destructor.
 */
#include "metatags/gui/SZMainUnit.h"

#include "common/HelpTopics.h"
#include "common/WMsgBox.h"
#include "common/gui/HelpWindow.h"
#include "metatags/ShrinkerSettings.h"
#include "metatags/gui/HTMLTagDlg.h"
#include "metatags/gui/SourceCodeWndUnit.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The full file path is kept under this role in column 0 of both lists. Start, the context menus,
// double-click and finishResultRow read it.
constexpr int kPathRole = Qt::UserRole + 1;
const QString kOptionsSection = QStringLiteral("Options");

// The captions carry the word the program has always shown for special characters.
QString shown(QString text)
{
    // Captions that contain that word show "Sonderzeichen" in its place.
    return text.replace(QLatin1String("Dizerareichen"), QLatin1String("Sonderzeichen"));
}

// German umlauts fold too, as the upper-case comparison of the names does.
bool hasHtmlSuffix(const QString &path) { return ShrinkerFolder::isHtmlName(path); }

} // namespace

TSZMain::TSZMain(QWidget *parent, const QString &startFolder)
    : QDialog(parent)
    , m_startFolder(startFolder)
{
    setObjectName(QStringLiteral("SZMain"));
    setWindowTitle(QStringLiteral("Sonderzeichen konvertieren & HTML Dateien komprimieren"));
    setAcceptDrops(true);
    setSizeGripEnabled(true);
    // Must come before createActions, which sets the two option checkmarks from m_options.
    m_options = ShrinkerSettings::loadOptions();

    createActions();
    m_menuBar = new QMenuBar(this);
    createMenus(m_menuBar);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->addAction(m_closeAct);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_selectAllAct);
    m_toolBar->addAction(m_selectNoneAct);
    m_toolBar->addAction(m_invertAct);
    m_toolBar->addSeparator();
    SubFolderBtn = new QToolButton(this);
    SubFolderBtn->setObjectName(QStringLiteral("SubFolderBtn"));
    SubFolderBtn->setText(QStringLiteral("Dateien in Unterverzeichnissen einbeziehen"));
    SubFolderBtn->setCheckable(true);
    m_toolBar->addWidget(SubFolderBtn);

    OptCB = new QComboBox(this);
    OptCB->setObjectName(QStringLiteral("OptCB"));
    for (int i = 0; i < kShrinkActionCount; ++i)
        OptCB->addItem(shown(shrinkActionCaption(i)));
    // A stored index that is negative or not below kShrinkActionCount falls back to the first
    // action.
    const int action = m_options.OptCBItemIndex >= 0 && m_options.OptCBItemIndex < kShrinkActionCount
        ? m_options.OptCBItemIndex
        : 0;
    OptCB->setCurrentIndex(action);
    // m_actionItems was filled by createActions, which is why that call comes first.
    m_actionItems.at(action)->setChecked(true);
    StartBtn = new QPushButton(QStringLiteral("Start"), this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    StartBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    CancelBtn->setEnabled(false);

    m_dirModel = new QFileSystemModel(this);
    // The tree shows directories only; files appear in ShellListView.
    m_dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirModel->setRootPath(QDir::rootPath());
    FolderTree = new QTreeView(this);
    FolderTree->setObjectName(QStringLiteral("FolderTree"));
    FolderTree->setModel(m_dirModel);
    // Keeps only the name column of the file system model.
    for (int c = 1; c < m_dirModel->columnCount(); ++c)
        FolderTree->hideColumn(c);
    FolderTree->setHeaderHidden(true);

    ShellListView = new QTreeWidget(this);
    ShellListView->setObjectName(QStringLiteral("ShellListView"));
    ShellListView->setRootIsDecorated(false);
    ShellListView->setHeaderLabels({ QStringLiteral("Dateiname"), QStringLiteral("Datum"),
        QStringLiteral("Größe"), QStringLiteral("Ort") });
    ShellListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ShellListView->header()->resizeSection(0, 180);
    ShellListView->header()->resizeSection(1, 140);

    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setHeaderLabels({ QStringLiteral("Dateiname"), QStringLiteral("Größe"), QStringLiteral("Neue Größe"),
        QStringLiteral("Einsparung %"), QStringLiteral("Sonderzeichen"), QStringLiteral("HTML-Code") });
    LV->setContextMenuPolicy(Qt::CustomContextMenu);
    LV->header()->resizeSection(0, 180);

    auto *actionRow = new QHBoxLayout;
    actionRow->addWidget(OptCB, 1);
    actionRow->addWidget(StartBtn);
    actionRow->addWidget(CancelBtn);
    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(ShellListView);
    right->addWidget(LV);
    auto *main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(FolderTree);
    main->addWidget(right);
    main->setStretchFactor(1, 3);

    auto *status = new QStatusBar(this);
    StatusLbl = new QLabel(this);
    StatusLbl->setObjectName(QStringLiteral("StatusLbl"));
    StatusLbl->setMinimumWidth(300);
    SavedLbl = new QLabel(this);
    SavedLbl->setObjectName(QStringLiteral("SavedLbl"));
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setMaximumWidth(200);
    Progress->hide();
    status->addWidget(StatusLbl, 1);
    status->addWidget(SavedLbl);
    status->addPermanentWidget(Progress);
    status->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_toolBar);
    layout->addLayout(actionRow);
    layout->addWidget(main, 1);
    layout->addWidget(status);
    resize(900, 620);

    // Keeps the Edit menu's radio item in step with the combo. setChecked does not emit triggered,
    // so this does not loop back.
    connect(OptCB, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i >= 0 && i < m_actionItems.size())
            m_actionItems.at(i)->setChecked(true);
    });
    m_runFlush = new QTimer(this);
    m_runFlush->setInterval(100);
    connect(m_runFlush, &QTimer::timeout, this, &TSZMain::flushRunEvents);
    connect(StartBtn, &QPushButton::clicked, this, &TSZMain::Start);
    connect(CancelBtn, &QPushButton::clicked, this, &TSZMain::Cancel);
    // Toggling re-reads the current folder with nothing checked. After a drop m_folder is empty,
    // so nothing is read.
    connect(SubFolderBtn, &QToolButton::toggled, this, [this]() {
        if (!m_folder.isEmpty())
            readFolder(m_folder, false);
    });
    // A changed check state fires itemChanged, so Start and the Edit menu follow the checkmarks.
    connect(ShellListView, &QTreeWidget::itemChanged, this, &TSZMain::updateButtons);
    connect(ShellListView, &QTreeWidget::customContextMenuRequested, this, &TSZMain::fileListMenu);
    connect(LV, &QTreeWidget::customContextMenuRequested, this, &TSZMain::resultMenu);
    // Rows without a stored path, such as the totals rows, do nothing on double-click.
    connect(LV, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString path = item->data(0, kPathRole).toString();
        if (!path.isEmpty())
            openWithDefault(path);
    });
    updateButtons();
}

// Sets the run's cancel flag before waiting for the run thread to end.
TSZMain::~TSZMain()
{
    m_cancelRun = true;
    stopReading();
    // The run may wait for a box on this thread: keep the events going until it ends.
    while (m_runThread && !m_runThread->wait(10))
        QCoreApplication::processEvents();
    m_options.CreateBak = m_createBakAct->isChecked();
    m_options.IgnoreMetaTags = m_ignoreMetaAct->isChecked();
    m_options.OptCBItemIndex = OptCB->currentIndex();
    // After a drop m_folder is cleared, so the last folder chosen in the tree is the one kept.
    if (!m_folder.isEmpty())
        m_options.LastFolder = m_folder;
    ShrinkerSettings::saveOptions(m_options);
}

void TSZMain::createActions()
{
    // Every action is owned by the dialog and gets an object name so it can be found by name.
    auto make = [this](const QString &text, const char *name) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    m_editListAct = make(QStringLiteral("HTML-Code-Liste bearbeiten..."), "mnuEditCodeList");
    m_closeAct = make(QStringLiteral("Schließen"), "mnuClose");
    m_closeAct->setToolTip(QStringLiteral("Schließt das Fenster"));
    m_selectAllAct = make(QStringLiteral("Alle wählen"), "mnuSelectAll");
    m_selectNoneAct = make(QStringLiteral("Alle abwählen"), "mnuSelectNone");
    m_invertAct = make(QStringLiteral("Auswahl umkehren"), "mnuInvert");
    m_createBakAct = make(QStringLiteral("Sicherung (Bak-Datei) erstellen"), "mnuCreateBak");
    m_createBakAct->setCheckable(true);
    m_createBakAct->setChecked(m_options.CreateBak);
    m_ignoreMetaAct
        = make(shown(QStringLiteral("Dizerareichen in META-Tag-Angaben nicht verändern")), "mnuIgnoreMeta");
    m_ignoreMetaAct->setCheckable(true);
    m_ignoreMetaAct->setChecked(m_options.IgnoreMetaTags);
    m_helpAct = make(QStringLiteral("Wie nutze ich das Programm?"), "mnuHowTo");
    m_actionGroup = new QActionGroup(this);
    for (int i = 0; i < kShrinkActionCount; ++i) {
        QAction *a = make(shown(shrinkActionCaption(i)), "mnuAction");
        // Replaces the shared name with an indexed one, such as mnuAction2.
        a->setObjectName(QStringLiteral("mnuAction%1").arg(i));
        a->setCheckable(true);
        m_actionGroup->addAction(a);
        // The menu sets the combo, and the combo's signal checks the item again.
        connect(a, &QAction::triggered, this, [this, i]() { OptCB->setCurrentIndex(i); });
        m_actionItems.append(a);
    }

    connect(m_editListAct, &QAction::triggered, this, [this]() { THTMLTagDlg::edit(this); });
    connect(m_closeAct, &QAction::triggered, this, &QDialog::close);
    // setAllChecks takes 1 for all, 0 for none and 2 for invert.
    connect(m_selectAllAct, &QAction::triggered, this, [this]() { setAllChecks(1); });
    connect(m_selectNoneAct, &QAction::triggered, this, [this]() { setAllChecks(0); });
    connect(m_invertAct, &QAction::triggered, this, [this]() { setAllChecks(2); });
    connect(m_helpAct, &QAction::triggered, this, &TSZMain::showHelp);
}

void TSZMain::createMenus(QMenuBar *bar)
{
    m_fileMenu = bar->addMenu(QStringLiteral("&Datei"));
    m_fileMenu->addAction(m_editListAct);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_closeAct);
    m_editMenu = bar->addMenu(QStringLiteral("&Bearbeiten"));
    m_editMenu->addActions(m_actionItems);
    m_optionsMenu = bar->addMenu(QStringLiteral("&Einstellungen"));
    m_optionsMenu->addAction(m_createBakAct);
    m_optionsMenu->addAction(m_ignoreMetaAct);
    m_helpMenu = bar->addMenu(QStringLiteral("&Hilfe"));
    m_helpMenu->addAction(m_helpAct);
}

void TSZMain::AddFile(const QString &path)
{
    // Tells showEvent to show the count instead of reading a folder over the handed files.
    m_handedOver = true;
    addFileItem(ShrinkerFolder::describe(path), true);
    updateButtons();
}

void TSZMain::addFileItem(const TShrinkerFile &file, bool checked)
{
    // m_listed holds every listed path, so a second read or drop of the same file adds no row.
    if (m_listed.contains(file.path))
        return; // each file once
    m_listed.insert(file.path);
    const QLocale locale;
    auto *item = new QTreeWidgetItem(ShellListView,
        { file.name, locale.toString(file.modified, QLocale::ShortFormat),
            formatShrinkSize(file.size, locale), file.folder });
    item->setData(0, kPathRole, file.path);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

// Runs its body only on the first show.
void TSZMain::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The start folder comes first, then the last used folder, then home, each used only if it is
    // an existing directory.
    QString folder = m_startFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = m_options.LastFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QModelIndex index = m_dirModel->index(folder);
    FolderTree->setCurrentIndex(index);
    FolderTree->scrollTo(index);
    // Connected only after the initial index is set, so that setting it starts no read of its own.
    connect(FolderTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TSZMain::treeSelected);
    if (m_handedOver)
        showFileCount();
    else
        readFolder(folder, false);
}

void TSZMain::treeSelected()
{
    // Ignored during a run, which disables the tree anyway.
    if (isRunning())
        return;
    const QString folder = m_dirModel->filePath(FolderTree->currentIndex());
    if (!folder.isEmpty())
        readFolder(folder, false);
}

// Sets the read's own flag and blocks until the worker returns. The worker's queued delivery then
// sees the flag and discards its files.
void TSZMain::stopReading()
{
    if (!m_readThread)
        return;
    *m_cancelRead = true;
    m_readThread->wait();
    m_readThread->deleteLater();
    m_readThread = nullptr;
}

void TSZMain::readFolder(const QString &folder, bool checked, bool clear)
{
    stopReading();
    m_folder = folder;
    if (clear) {
        ShellListView->clear();
        m_listed.clear();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each call raises the generation. The delivery lambda returns early unless its captured
    // number is still current, so an older read never fills the list.
    const quint64 generation = ++m_readGeneration;
    // A fresh flag per read: the old thread keeps its own shared_ptr, so cancelling it cannot
    // touch the new read.
    m_cancelRead = std::make_shared<std::atomic_bool>(false);
    const auto cancel = m_cancelRead;
    // Subfolders are used only when the button is checked and enabled; dropPaths disables it.
    const bool subfolders = SubFolderBtn->isChecked() && SubFolderBtn->isEnabled();
    QPointer<TSZMain> self(this);
    m_readThread = QThread::create([self, folder, subfolders, cancel, generation, checked]() {
        const auto onFolder = [self, cancel](const QString &path) {
            // The status text is posted to the GUI thread. The QPointer check skips it once the
            // window is gone, and the flag check skips it once the read is cancelled.
            QMetaObject::invokeMethod(qApp, [self, path, cancel]() {
                if (self && !*cancel)
                    self->setStatus(
                        QStringLiteral("Lese Ordnerstruktur: %1").arg(QDir::toNativeSeparators(path)));
            });
        };
        const QList<TShrinkerFile> files = ShrinkerFolder::list(folder, subfolders, onFolder, cancel.get());
        // Delivery runs on the GUI thread, again guarded by the window, the cancel flag and the
        // generation.
        QMetaObject::invokeMethod(qApp, [self, files, generation, checked, cancel]() {
            if (!self || *cancel || generation != self->m_readGeneration)
                return;
            // Turning updates off while adding avoids a repaint per row.
            self->ShellListView->setUpdatesEnabled(false);
            for (const TShrinkerFile &f : files)
                self->addFileItem(f, checked);
            self->ShellListView->setUpdatesEnabled(true);
            // The queued call was posted from the worker just before it returns, so wait() only
            // joins its end. Clearing the pointer makes a later stopReading do nothing.
            if (self->m_readThread) {
                self->m_readThread->wait();
                self->m_readThread->deleteLater();
                self->m_readThread = nullptr;
            }
            QApplication::restoreOverrideCursor();
            self->showFileCount();
            self->updateButtons();
            emit self->folderRead();
        });
    });
    // A cancelled read restores the cursor here; a finished one above.
    connect(m_readThread, &QThread::finished, this, [cancel]() {
        if (*cancel)
            QApplication::restoreOverrideCursor();
    });
    m_readThread->start();
}

void TSZMain::setStatus(const QString &text) { StatusLbl->setText(text); }

void TSZMain::showFileCount()
{
    setStatus(QStringLiteral("%1 Datei(en)").arg(ShellListView->topLevelItemCount()));
}

void TSZMain::updateButtons()
{
    // During a run setLocked owns the enabled states.
    if (isRunning())
        return;
    bool anyChecked = false;
    for (int i = 0; i < ShellListView->topLevelItemCount() && !anyChecked; ++i)
        anyChecked = ShellListView->topLevelItem(i)->checkState(0) == Qt::Checked;
    // The Edit menu and Start need at least one checked file; the select actions need only some
    // rows.
    m_editMenu->setEnabled(anyChecked);
    StartBtn->setEnabled(anyChecked);
    const bool any = ShellListView->topLevelItemCount() > 0;
    m_selectAllAct->setEnabled(any);
    m_selectNoneAct->setEnabled(any);
    m_invertAct->setEnabled(any);
}

void TSZMain::setAllChecks(int mode)
{
    for (int i = 0; i < ShellListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ShellListView->topLevelItem(i);
        // In mode 2 each item flips; otherwise mode 1 checks and any other value unchecks.
        const bool on = mode == 2 ? item->checkState(0) != Qt::Checked : mode == 1;
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // Each setCheckState already fires itemChanged; this final call also covers an empty list.
    updateButtons();
}

void TSZMain::setLocked(bool locked)
{
    setAcceptDrops(!locked);
    FolderTree->setEnabled(!locked);
    ShellListView->setEnabled(!locked);
    m_toolBar->setEnabled(!locked);
    m_menuBar->setEnabled(!locked);
    OptCB->setEnabled(!locked);
    StartBtn->setEnabled(!locked);
    // Cancel is the only button enabled during a run, and the progress bar is shown only then.
    CancelBtn->setEnabled(locked);
    Progress->setVisible(locked);
}

void TSZMain::Start()
{
    // Refuses while a folder is still being read as well as during a run.
    if (isRunning() || isReading())
        return;
    QStringList paths;
    for (int i = 0; i < ShellListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ShellListView->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            paths.append(item->data(0, kPathRole).toString());
    }
    if (paths.isEmpty())
        return;
    // The same path checked more than once goes into the run once.
    paths = ShrinkerRun::withoutRepeats(paths);

    auto run = std::make_shared<ShrinkerRun>();
    run->action = OptCB->currentIndex();
    run->createBak = m_createBakAct->isChecked();
    run->ignoreMetaTags = m_ignoreMetaAct->isChecked();
    // The replacement list is loaded only for actions whose steps replace HTML code.
    if (shrinkSteps(run->action).replaceCode)
        run->codeList = ShrinkerSettings::loadCodeReplacementList();
    // The run polls this member, which Cancel and the destructor set.
    run->cancel = &m_cancelRun;
    // The run's news wait in a queue that the window shows every 100 ms: a
    // repaint per file would cost more than the file. The window outlives
    // the run (closing waits for it), so the worker may use it.
    const auto post = [this](RunEvent event) {
        QMutexLocker lock(&m_runMutex);
        m_runEvents.append(std::move(event));
    };
    // RunEvent fields are, in order: kind, row, text and the rows list.
    run->onStatus = [post](const QString &text) { post({ RunEvent::Status, {}, text, {} }); };
    run->onRowStarted = [post](const TShrinkRow &row) { post({ RunEvent::Started, row, {}, {} }); };
    run->onRowFinished = [post](const TShrinkRow &row) { post({ RunEvent::Finished, row, {}, {} }); };
    run->onDone = [post](const QList<TShrinkRow> &rows) { post({ RunEvent::Done, {}, {}, rows }); };
    // Boxes show on the GUI thread, after the rows before them, while the run waits for the answer.
    run->showMessage = [this](const QString &text, int kind) {
        QMetaObject::invokeMethod(
            this,
            [this, text, kind]() {
                flushRunEvents();
                WMsgBox(text, QString(), kind, mbOK);
            },
            Qt::BlockingQueuedConnection);
    };

    // Reset before the thread starts, so a cancel left over from the last run does not stop this
    // one.
    m_cancelRun = false;
    m_runTotal = int(paths.size());
    LV->clear();
    SavedLbl->clear();
    Progress->setRange(0, m_runTotal);
    Progress->setValue(0);
    setLocked(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_runFlush->start();
    // The thread's lambda holds the run's shared_ptr, keeping the run alive until it returns.
    m_runThread = QThread::create([run, paths]() { run->run(paths); });
    connect(m_runThread, &QThread::finished, this, &TSZMain::runDone);
    m_runThread->start();
}

void TSZMain::Cancel()
{
    // Only sets the flag. The thread ends on its own and runDone unlocks the window.
    if (!isRunning())
        return;
    m_cancelRun = true;
    CancelBtn->setEnabled(false);
    setStatus(QStringLiteral("Abbruch nach der aktuellen Datei..."));
}

void TSZMain::flushRunEvents()
{
    // The queue is swapped out under the lock, so the worker waits only for the swap and not for
    // the widget updates.
    QList<RunEvent> events;
    {
        QMutexLocker lock(&m_runMutex);
        events.swap(m_runEvents);
    }
    for (const RunEvent &e : events) {
        switch (e.kind) {
        case RunEvent::Status:
            setStatus(e.text);
            break;
        case RunEvent::Started:
            addResultRow(e.row);
            break;
        case RunEvent::Finished:
            finishResultRow(e.row);
            break;
        case RunEvent::Done:
            addTotals(e.rows);
            break;
        }
    }
}

void TSZMain::runDone()
{
    // The timer is stopped before the last flush, so events posted just before the thread ended,
    // such as Done, are still drawn.
    m_runFlush->stop();
    flushRunEvents();
    m_runThread->deleteLater();
    m_runThread = nullptr;
    QApplication::restoreOverrideCursor();
    setLocked(false);
    showFileCount();
    updateButtons();
    emit runFinished();
}

// Adds the row with name and old size; finishResultRow fills the other columns.
void TSZMain::addResultRow(const TShrinkRow &row)
{
    const QLocale locale;
    auto *item = new QTreeWidgetItem(LV, { row.fileName, formatShrinkSize(row.oldSize, locale) });
    item->setData(0, kPathRole, row.path);
    for (int c = 1; c < 6; ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

void TSZMain::finishResultRow(const TShrinkRow &row)
{
    // Started and Finished arrive in pairs, so the finished file is the last row. A Finished for
    // any other path is ignored and does not advance the progress bar.
    QTreeWidgetItem *item = LV->topLevelItem(LV->topLevelItemCount() - 1);
    if (!item || item->data(0, kPathRole).toString() != row.path)
        return;
    const QLocale locale;
    item->setText(2, formatShrinkSize(row.newSize, locale));
    item->setText(3, QString::number(row.saving));
    item->setText(4, QString::number(row.specialChars));
    item->setText(5, QString::number(row.htmlCode));
    if (!row.error.isEmpty())
        item->setToolTip(0, row.error);
    Progress->setValue(Progress->value() + 1);
}

void TSZMain::addTotals(const QList<TShrinkRow> &rows)
{
    const QLocale locale;
    // Adds a bold "Summen" heading row and then one row of figures. The saved amount is old minus
    // new size: 120000 and 90000 give 30000, formatted.
    const TShrinkTotals t = shrinkTotals(rows);
    auto *sums = new QTreeWidgetItem(LV, { QStringLiteral("Summen") });
    QFont bold = sums->font(0);
    bold.setBold(true);
    sums->setFont(0, bold);
    auto *item = new QTreeWidgetItem(LV,
        { QStringLiteral("%1 Datei(en)").arg(t.files), formatShrinkSize(t.oldSize, locale),
            formatShrinkSize(t.newSize, locale), QString::number(t.saving), QString::number(t.specialChars),
            QString::number(t.htmlCode) });
    for (int c = 1; c < 6; ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    LV->scrollToItem(item);
    SavedLbl->setText(QStringLiteral("Eingespart: %1").arg(formatShrinkSize(t.oldSize - t.newSize, locale)));
}

void TSZMain::closeEvent(QCloseEvent *event)
{
    // A close during a run is refused, including the one that Escape triggers.
    if (isRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TSZMain::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSZMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts drags that carry URLs, and only while no run is going.
    if (!isRunning() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TSZMain::dropEvent(QDropEvent *event)
{
    if (isRunning())
        return;
    QStringList paths;
    // URLs that are not local files are skipped without a message.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    dropPaths(paths);
}

void TSZMain::dropPaths(const QStringList &paths)
{
    {
        // Released without reading the folder again.
        const QSignalBlocker quiet(SubFolderBtn);
        SubFolderBtn->setChecked(false);
    }
    SubFolderBtn->setEnabled(false);
    for (const QString &path : paths) {
        // HTML names are added checked. Other files are added only if the user answers Yes.
        if (hasHtmlSuffix(path)) {
            addFileItem(ShrinkerFolder::describe(path), true);
        } else if (QFileInfo(path).isDir()) {
            // The first directory ends the loop: it is read in addition to what is listed, and any
            // later dropped paths are not looked at. The read's delivery shows the count.
            readFolder(path, true, false); // added to what was dropped before
            // Keeps a dropped folder out of the subfolder toggle and out of the saved LastFolder.
            m_folder.clear();
            return;
        } else if (WMsgBox(path + QStringLiteral(" ist keine HTML-Datei. Trotzdem verwenden?"), QString(),
                       mkQuestion, mbYesNo)
            == mrYes) {
            addFileItem(ShrinkerFolder::describe(path), true);
        }
    }
    m_folder.clear();
    showFileCount();
    updateButtons();
}

void TSZMain::openInEditor(const QString &path) { TSourceCodeWnd::editFile(this, path); }

void TSZMain::openWithDefault(const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

void TSZMain::showHelp() { HelpWindow::showTopic(HelpTopics::kTools); }

void TSZMain::fileListMenu(const QPoint &pos)
{
    QTreeWidgetItem *item = ShellListView->itemAt(pos);
    // The menu opens only over a row that is selected.
    if (!item || !item->isSelected())
        return;
    const QString path = item->data(0, kPathRole).toString();
    QMenu menu(this);
    menu.addAction(QStringLiteral("Datei im Editor zeigen..."), this, [this, path]() { openInEditor(path); });
    menu.addAction(
        QStringLiteral("Datei im Standard-Browser zeigen"), this, [this, path]() { openWithDefault(path); });
    menu.exec(ShellListView->viewport()->mapToGlobal(pos));
}

void TSZMain::resultMenu(const QPoint &pos)
{
    QTreeWidgetItem *item = LV->itemAt(pos);
    const QString path = item ? item->data(0, kPathRole).toString() : QString();
    // Rows without a path, such as the totals, get no menu.
    if (path.isEmpty())
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Datei im Editor zeigen..."), this, [this, path]() { openInEditor(path); });
    menu.addAction(
        QStringLiteral("Datei im Standard-Browser zeigen"), this, [this, path]() { openWithDefault(path); });
    menu.exec(LV->viewport()->mapToGlobal(pos));
}
