#pragma once

#include "metatags/MetaSaveRun.h"
#include "metatags/gui/MetaFindDialog.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>

class FtpClient;
class QAction;
class QLabel;
class QMenu;
class QTableView;
class QToolBar;
class TMetaEditModel;
class TMetaTagsClass;

// The page "META-Tags bearbeiten": the META tags of the HTML files of one
// folder in a grid, with the value dialog, copy and paste of a row, find and
// replace, sorting and the save run. Files are read and written on a worker
// thread with a progress dialog while the interface is locked.
class TMetaEditPage : public QWidget
{
    Q_OBJECT

public:
    explicit TMetaEditPage(TMetaTagsClass &catalogue, QWidget *parent = nullptr);
    ~TMetaEditPage() override;

    // What the project window provides.
    std::function<void(bool locked)> lockUserInterface;
    std::function<void(const QString &text)> setStatusText;
    // "BackupType" and "BackupFileExt" at the time of saving.
    std::function<QPair<int, QString>()> backupSettings;
    // The source editor and the shrinker; their menu entries stay hidden until set.
    std::function<void(const QString &path)> openInHtmlEditor;
    std::function<void(const QStringList &paths)> openInShrinker;

    // Reads the files and shows them; ftp is the folder window's connection
    // for files on the server, null for local files. False when cancelled.
    bool showFiles(const QStringList &files, FtpClient *ftp);
    // Empties the grid without a question.
    void clearFiles();
    // Asks whether to save changed files: Ja saves, Nein restores the values
    // read, Abbrechen keeps them. False when the caller must stay (Abbrechen,
    // or a save that failed or was cancelled).
    bool askToSave();
    // Writes the changed files; true when nothing is left unsaved.
    bool saveChangedFiles();
    bool isModified() const;
    // Replaces the catalogue by entries and saves it, then rebuilds the
    // columns, or with reread reads the files again (after the save
    // question, with the catalogue they were read with). False when the user
    // stayed with unsaved changes; the catalogue is then left as it was.
    bool applyCatalogue(const QList<TMetaTagEntry> &entries, bool reread);

    TMetaEditModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QLabel *propertyEdit() const { return m_property; }
    QToolBar *toolBar() const { return m_toolBar; }
    QMenu *popupMenu() const { return m_popup; }
    QAction *action(const char *name) const;
    // The open find or replace dialog, if any.
    TMetaFindDialog *findDialog() const { return m_find; }
    int gridFontSize() const;

    // Opens the value dialog for the selected block, as EditBtn does.
    void editSelection();
    void copyRow();
    void pasteRows();
    void changeFontSize(int delta);
    void sortSelection(bool ascending);
    void openFind(bool withReplace);
    // F3: the next match of the last search.
    bool findNext();

Q_SIGNALS:
    void modifiedChanged(bool modified);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Block
    {
        int top = -1, bottom = -1, left = -1, right = -1;
        bool valid() const { return top >= 0 && left >= 1; }
    };
    Block selectedBlock() const;
    void selectBlock(int top, int bottom, int left, int right);
    void updateButtons();
    void showCount(int files);
    void showDescription();
    void fitColumns();
    void cellPressed(const QModelIndex &index);
    void headerClicked(int section);
    void showPopup(const QPoint &globalPos);
    void openInTextEditor();
    void replaceOne();
    void replaceAll();
    bool clipboardHasRow() const;
    // Runs work on a worker thread with a progress dialog "file k of n";
    // returns when it ended. The work looks at cancel before each file.
    void runWithProgress(const QString &title,
        const std::function<void(const std::atomic_bool &cancel, const TMetaRunProgress &)> &work);

    TMetaTagsClass &m_catalogue;
    TMetaEditModel *m_model;
    QTableView *m_grid;
    QLabel *m_property;
    QToolBar *m_toolBar;
    QMenu *m_popup;
    QAction *m_textEditorAction;
    QAction *m_htmlEditorAction;
    QAction *m_shrinkerAction;
    QPointer<TMetaFindDialog> m_find;
    FtpClient *m_ftp = nullptr;
    bool m_busy = false;
    int m_defaultRowHeight = 20;
};
