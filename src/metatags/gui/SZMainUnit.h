#pragma once

#include "metatags/ShrinkerFolder.h"
#include "metatags/ShrinkerRun.h"

#include <QDialog>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// "Sonderzeichen konvertieren & HTML Dateien komprimieren": replaces code,
// converts special characters and compresses the checked HTML files in
// place. Folders are read and the run is done on worker threads; the window
// stays responsive and can cancel a run after the current file.
class TSZMain : public QDialog
{
    Q_OBJECT

public:
    // startFolder: the folder the web-page folder window shows, if any.
    explicit TSZMain(QWidget *parent, const QString &startFolder = QString());
    ~TSZMain() override;

    // Hands over a file before the window is shown: listed, checked.
    void AddFile(const QString &path);

    bool isRunning() const { return m_runThread != nullptr; }
    bool isReading() const { return m_readThread != nullptr; }
    // The folder whose files the list shows (empty after dropped or handed-over files).
    QString currentFolder() const { return m_folder; }

    // Reads a folder into the file list, as choosing it in the tree does.
    void readFolder(const QString &folder, bool checked, bool clear = true);
    // What dropping these paths from the desktop does.
    void dropPaths(const QStringList &paths);
    // Starts the action chosen in the drop-down on the checked files.
    void Start();
    void Cancel();

signals:
    void runFinished();
    void folderRead();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createActions();
    void createMenus(QMenuBar *bar);
    void addFileItem(const TShrinkerFile &file, bool checked);
    void updateButtons();
    void setLocked(bool locked);
    void setStatus(const QString &text);
    void showFileCount();
    void runDone();
    void flushRunEvents();
    void addResultRow(const TShrinkRow &row);
    void finishResultRow(const TShrinkRow &row);
    void addTotals(const QList<TShrinkRow> &rows);
    void setAllChecks(int mode); // 0 clear, 1 set, 2 invert
    void openInEditor(const QString &path);
    void openWithDefault(const QString &path);
    void showHelp();
    void fileListMenu(const QPoint &pos);
    void resultMenu(const QPoint &pos);
    void treeSelected();
    void stopReading();

    // What the run reports, queued by the worker for the GUI thread.
    struct RunEvent
    {
        enum Kind
        {
            Status,
            Started,
            Finished,
            Done
        } kind;
        TShrinkRow row;
        QString text;
        QList<TShrinkRow> rows;
    };

    TShrinkerOptions m_options;
    QMutex m_runMutex;
    QList<RunEvent> m_runEvents;
    QTimer *m_runFlush = nullptr;
    QString m_folder;
    QSet<QString> m_listed; // the paths in the file list
    QString m_startFolder;
    bool m_handedOver = false;
    bool m_shownOnce = false;
    std::atomic_bool m_cancelRun { false };
    std::shared_ptr<std::atomic_bool> m_cancelRead;
    QThread *m_runThread = nullptr;
    QThread *m_readThread = nullptr;
    quint64 m_readGeneration = 0;
    int m_runTotal = 0;

    QMenuBar *m_menuBar = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_optionsMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QToolBar *m_toolBar = nullptr;
    QAction *m_editListAct = nullptr;
    QAction *m_closeAct = nullptr;
    QAction *m_selectAllAct = nullptr;
    QAction *m_selectNoneAct = nullptr;
    QAction *m_invertAct = nullptr;
    QAction *m_createBakAct = nullptr;
    QAction *m_ignoreMetaAct = nullptr;
    QAction *m_helpAct = nullptr;
    QActionGroup *m_actionGroup = nullptr;
    QList<QAction *> m_actionItems;

    QFileSystemModel *m_dirModel = nullptr;
    QTreeView *FolderTree = nullptr;
    QToolButton *SubFolderBtn = nullptr;
    QTreeWidget *ShellListView = nullptr;
    QTreeWidget *LV = nullptr;
    QComboBox *OptCB = nullptr;
    QPushButton *StartBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QProgressBar *Progress = nullptr;
    QLabel *StatusLbl = nullptr;
    QLabel *SavedLbl = nullptr;
};
