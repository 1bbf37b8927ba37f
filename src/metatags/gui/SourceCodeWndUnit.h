#pragma once

#include "metatags/SourceFile.h"
#include "metatags/gui/CodeEditor.h"

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QToolBar;
class TFindDlg;

// "HTML/XML/Script-Editor": a modal text editor with syntax highlighting
// for HTML, PHP, Perl, XML, CSS and JavaScript files.
class TSourceCodeWnd : public QDialog
{
    Q_OBJECT

public:
    explicit TSourceCodeWnd(QWidget *parent = nullptr);
    ~TSourceCodeWnd() override;

    // False when the text control could not be loaded: then the window
    // must not be shown, and loadError() says why.
    bool isUsable() const { return MailSource != nullptr; }
    QString loadError() const { return m_loadError; }
    // Shows the box that the editor cannot be used; false for the caller to give up.
    bool checkUsable();

    // The empty editor, modal.
    static void execute(QWidget *parent);
    // Opens path with the highlighter its name asks for, the caret on line
    // (1-based; 0 for the start). True when the file was saved: the caller
    // reads it again.
    static bool editFile(QWidget *parent, const QString &path, int line = 0);

    // The open dialog's filter string; index 1..7 of a chosen filter gives the highlighter.
    static QString fileFilter();
    static THighlighter highlighterForFilter(int filterIndex, const QString &path);
    static THighlighter highlighterForPath(const QString &path);

    bool loadFile(const QString &path);
    bool saveFile(const QString &path);
    void setHighlighter(THighlighter highlighter);
    THighlighter highlighter() const { return m_highlighter; }
    void gotoLine(int line);

    QString filePath() const { return m_path; }
    bool changed() const { return m_changed; }
    bool wasSaved() const { return m_saved; }
    TSourceFormat format() const { return m_format; }
    TCodeEditor *editor() const { return MailSource; }

    // Pick the file to open or to save to; tests replace them. filterIndex
    // receives the chosen filter, 1-based.
    std::function<QString(QWidget *parent, int *filterIndex)> chooseOpenFile;
    std::function<QString(QWidget *parent, const QString &current, int *filterIndex)> chooseSaveFile;

    // The commands of the tool bar.
    void OpenClick();
    bool SaveClick();
    void FindClick();
    void ReplaceClick();
    // Search with the last find options; F3 forwards, Shift+F3 backwards.
    bool findNext(bool forward);

    // What the find and replace dialogs ask for.
    struct SearchOptions
    {
        QString text;
        QString replacement;
        bool down = true;
        bool matchCase = false;
        bool wholeWord = false;
    };
    // False (after the error box) when the text does not occur.
    bool find(const SearchOptions &options);
    // Replaces the selection, or the next match when nothing is selected.
    bool replace(const SearchOptions &options);
    // Every match in one undo step; the number replaced.
    int replaceAll(const SearchOptions &options);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createActions();
    void updateStates();
    void textChangedByUser();
    void notFound(const QString &text);
    bool search(const SearchOptions &options);
    // Asks "Möchten Sie die Änderungen speichern?" when changed; false means stop.
    bool settleChanges(bool openAfterwards);
    void showContextMenu(const QPoint &globalPos);

    TCodeEditor *MailSource = nullptr;
    QString m_loadError;
    THighlighter m_highlighter = THighlighter::Html;
    QString m_path;
    TSourceFormat m_format;
    bool m_changed = false;
    bool m_saved = false;
    bool m_loading = false;
    SearchOptions m_lastSearch;
    TFindDlg *m_findDlg = nullptr;
    TFindDlg *m_replaceDlg = nullptr;

    QToolBar *m_toolBar = nullptr;
    QAction *CancelBtn = nullptr;
    QAction *openFileBtn = nullptr;
    QAction *SaveBtn = nullptr;
    QAction *CutBtn = nullptr;
    QAction *CopyBtn = nullptr;
    QAction *PasteBtn = nullptr;
    QAction *DeleteBtn = nullptr;
    QAction *UndoBtn = nullptr;
    QAction *RedoBtn = nullptr;
    QAction *FindBtn = nullptr;
    QAction *SearchAndReplaceBtn = nullptr;
    QAction *SelectAllAct = nullptr;
    QLabel *m_panels[5] = {};
};
