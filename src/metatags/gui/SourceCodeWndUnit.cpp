/*
 * Runs a modal source editor dialog around a TCodeEditor obtained from a plug-in, with a tool bar,
 * a context menu, a five-field status bar and lazily created find and replace dialogs. Files are
 * read and written through SourceFile, whose format, read with the file, is kept in m_format and
 * passed back on every save. m_changed tracks unsaved edits: text changes set it except while
 * loadFile fills the text, and loading, saving or showing the window clear it. updateStates
 * mirrors that flag, the selection, undo and clipboard state onto the actions and status fields.
 * reject and OpenClick both go through settleChanges before they go on.
 */
#include "metatags/gui/SourceCodeWndUnit.h"

#include "common/WMsgBox.h"
#include "metatags/gui/FindDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kSaveQuestion = QStringLiteral("Möchten Sie die Änderungen speichern?");

} // namespace

TSourceCodeWnd::TSourceCodeWnd(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SourceCodeWnd"));
    setWindowTitle(QStringLiteral("HTML/XML/Script-Editor"));
    setSizeGripEnabled(true);

    // Without its plug-in the window is only built: checkUsable() keeps it from showing.
    MailSource = CodeEditor::create(this, &m_loadError);
    if (MailSource) {
        MailSource->widget()->setObjectName(QStringLiteral("MailSource"));
        // The editor reports right-clicks and plain Esc through callbacks; Esc goes to reject() so
        // unsaved changes are asked about first.
        MailSource->onContextMenu = [this](const QPoint &pos) { showContextMenu(pos); };
        MailSource->onEscape = [this]() { reject(); };
    }

    createActions();
    // Status fields: 0 is the file path and stretches, 1 column, 2 line, 3 change mark, 4 format
    // label, all filled by updateStates.
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    m_panels[0]->setMinimumWidth(300);
    for (int i = 1; i < 5; ++i) {
        m_panels[i]->setMinimumWidth(70);
        m_panels[i]->setAlignment(Qt::AlignCenter);
    }
    auto *status = new QStatusBar(this);
    status->addWidget(m_panels[0], 1);
    for (int i = 1; i < 5; ++i)
        status->addPermanentWidget(m_panels[i]);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    // Without an editor a label showing the load error takes its place, so the layout still has
    // its middle widget.
    layout->addWidget(MailSource ? MailSource->widget() : new QLabel(m_loadError, this), 1);
    layout->addWidget(status);
    resize(1000, 640);

    // HTML colouring by default; OpenClick and editFile switch it to suit the file.
    setHighlighter(THighlighter::Html);
    if (MailSource) {
        // Text changes mark the document changed, while caret and selection moves refresh the
        // actions and position fields.
        MailSource->onTextChanged = [this]() { textChangedByUser(); };
        MailSource->onSelectionChanged = [this]() { updateStates(); };
    }
    // Paste is enabled only while the clipboard holds text, so a clipboard change must refresh the
    // actions.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TSourceCodeWnd::updateStates);

    // The chosen filter is found by its position in fileFilter(): picking the PHP entry gives
    // position 1, stored as 2, which highlighterForFilter maps to Php; an unmatched filter gives
    // -1 + 1 = 0 and so HTML.
    chooseOpenFile = [](QWidget *parent, int *filterIndex) {
        QString selected;
        const QString path = QFileDialog::getOpenFileName(
            parent, QStringLiteral("Öffnen"), QString(), fileFilter(), &selected);
        *filterIndex = int(fileFilter().split(QStringLiteral(";;")).indexOf(selected)) + 1;
        return path;
    };
    // Same filter numbering as for opening; the dialog starts at the current file path.
    chooseSaveFile = [](QWidget *parent, const QString &current, int *filterIndex) {
        QString selected;
        const QString path = QFileDialog::getSaveFileName(
            parent, QStringLiteral("Speichern unter"), current, fileFilter(), &selected);
        *filterIndex = int(fileFilter().split(QStringLiteral(";;")).indexOf(selected)) + 1;
        return path;
    };
    updateStates();
}

TSourceCodeWnd::~TSourceCodeWnd() = default;

bool TSourceCodeWnd::checkUsable()
{
    if (isUsable())
        return true;
    // The box is shown here, so execute and editFile only need to stop on false.
    WMsgBox(QStringLiteral("Der Editor konnte nicht geladen werden: %1").arg(m_loadError));
    return false;
}

void TSourceCodeWnd::createActions()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Every action is also added to the dialog itself, so shortcuts of actions missing from the
    // tool bar (select all, F3, Shift+F3) still fire.
    auto make = [this](const QString &text, const char *name, const QString &hint = QString()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        addAction(a);
        return a;
    };
    CancelBtn = make(QStringLiteral("Schließen"), "CancelBtn", QStringLiteral("Schließt den Editor"));
    // Esc triggers reject(), which asks about unsaved changes before closing.
    CancelBtn->setShortcut(QKeySequence(Qt::Key_Escape));
    openFileBtn
        = make(QStringLiteral("Öffnen"), "openFileBtn", QStringLiteral("Dient zum Öffnen einer Datei"));
    openFileBtn->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    SaveBtn = make(
        QStringLiteral("Speichern"), "SaveBtn", QStringLiteral("Speichert die Änderungen in eine Datei"));
    SaveBtn->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    CutBtn = make(QStringLiteral("Ausschneiden"), "CutBtn");
    CopyBtn = make(QStringLiteral("Kopieren"), "CopyBtn");
    PasteBtn = make(QStringLiteral("Einfügen"), "PasteBtn");
    DeleteBtn = make(QStringLiteral("Löschen"), "DeleteBtn");
    UndoBtn = make(QStringLiteral("Rückgängig"), "UndoBtn");
    RedoBtn = make(QStringLiteral("Widerrufen"), "RedoBtn");
    FindBtn = make(QStringLiteral("Suchen"), "FindBtn",
        QStringLiteral("Sucht im Text nach dem Vorkommen \neiner Zeichenkette"));
    FindBtn->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    SearchAndReplaceBtn = make(QStringLiteral("Suchen && Ersetzen von Text"), "SearchAndReplaceBtn");
    SearchAndReplaceBtn->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    SelectAllAct = make(QStringLiteral("Alles markieren"), "SelectAllAct");
    for (QAction *a : { CancelBtn, openFileBtn, SaveBtn, FindBtn, SearchAndReplaceBtn })
        a->setShortcutContext(Qt::WindowShortcut);
    auto *findNextAct = make(QStringLiteral("Weitersuchen"), "FindNextAct");
    findNextAct->setShortcut(QKeySequence(Qt::Key_F3));
    auto *findPrevAct = make(QStringLiteral("Rückwärts weitersuchen"), "FindPrevAct");
    findPrevAct->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));

    for (QAction *a : { CancelBtn, openFileBtn, SaveBtn }) {
        m_toolBar->addAction(a);
    }
    m_toolBar->addSeparator();
    for (QAction *a : { CutBtn, CopyBtn, PasteBtn, DeleteBtn })
        m_toolBar->addAction(a);
    m_toolBar->addSeparator();
    m_toolBar->addAction(UndoBtn);
    m_toolBar->addAction(RedoBtn);
    m_toolBar->addSeparator();
    m_toolBar->addAction(FindBtn);
    m_toolBar->addAction(SearchAndReplaceBtn);

    connect(CancelBtn, &QAction::triggered, this, &TSourceCodeWnd::reject);
    connect(openFileBtn, &QAction::triggered, this, &TSourceCodeWnd::OpenClick);
    connect(SaveBtn, &QAction::triggered, this, &TSourceCodeWnd::SaveClick);
    connect(CutBtn, &QAction::triggered, this, [this]() { MailSource->cut(); });
    connect(CopyBtn, &QAction::triggered, this, [this]() { MailSource->copy(); });
    connect(PasteBtn, &QAction::triggered, this, [this]() { MailSource->paste(); });
    connect(DeleteBtn, &QAction::triggered, this, [this]() { MailSource->removeSelectedText(); });
    connect(UndoBtn, &QAction::triggered, this, [this]() { MailSource->undo(); });
    connect(RedoBtn, &QAction::triggered, this, [this]() { MailSource->redo(); });
    connect(SelectAllAct, &QAction::triggered, this, [this]() { MailSource->selectAll(); });
    connect(FindBtn, &QAction::triggered, this, &TSourceCodeWnd::FindClick);
    connect(SearchAndReplaceBtn, &QAction::triggered, this, &TSourceCodeWnd::ReplaceClick);
    connect(findNextAct, &QAction::triggered, this, [this]() { findNext(true); });
    connect(findPrevAct, &QAction::triggered, this, [this]() { findNext(false); });
}

// Seven entries split by ";;"; their 1-based positions are the indexes highlighterForFilter
// expects, position 5 being all files.
QString TSourceCodeWnd::fileFilter()
{
    return QStringLiteral("HTML-Dateien (*.htm *.html);;PHP-Dateien (*.php *.php3 *.phtml *.php4 *.php5);;"
                          "Perl-Dateien (*.cgi *.pl);;XML-Dateien (*.xml);;Alle Dateien (*);;"
                          "CSS-Dateien (*.css);;JavaScript-Dateien (*.js)");
}

THighlighter TSourceCodeWnd::highlighterForFilter(int filterIndex, const QString &path)
{
    switch (filterIndex) {
    case 2:
        return THighlighter::Php;
    case 3:
        return THighlighter::Perl;
    case 4:
        return THighlighter::Xml;
    // All files: the suffix decides instead, so "a.JS" gives JavaScript and an unknown suffix
    // HTML.
    case 5: {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("css"))
            return THighlighter::Css;
        if (suffix == QLatin1String("js"))
            return THighlighter::JavaScript;
        return THighlighter::Html;
    }
    case 6:
        return THighlighter::Css;
    case 7:
        return THighlighter::JavaScript;
    // Index 1 (HTML), 0 and any other index.
    default:
        return THighlighter::Html;
    }
}

THighlighter TSourceCodeWnd::highlighterForPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // startsWith covers php, php3, php4 and php5 in one test.
    if (suffix.startsWith(QLatin1String("php")) || suffix == QLatin1String("phtml"))
        return THighlighter::Php;
    if (suffix == QLatin1String("pl") || suffix == QLatin1String("cgi"))
        return THighlighter::Perl;
    if (suffix == QLatin1String("xml"))
        return THighlighter::Xml;
    // Remaining suffixes go through the all-files rule: css, js, otherwise HTML.
    return highlighterForFilter(5, path);
}

void TSourceCodeWnd::setHighlighter(THighlighter highlighter)
{
    m_highlighter = highlighter;
    // Stored even without an editor, so highlighter() still reports it.
    if (MailSource)
        MailSource->setHighlighter(highlighter);
}

// Needs an editor (isUsable); on a failed read the text, path and format stay as they were.
bool TSourceCodeWnd::loadFile(const QString &path)
{
    SourceFile::Loaded loaded;
    QString reason;
    if (!SourceFile::load(path, loaded, &reason)) {
        WMsgBox(QStringLiteral("Die Datei %1 konnte nicht geöffnet werden: %2").arg(path, reason));
        return false;
    }
    // m_loading makes textChangedByUser ignore the change events setText causes, so a fresh load
    // is not marked changed.
    m_loading = true;
    MailSource->setText(loaded.text, loaded.format.eol);
    // Clearing undo after setting the text keeps the load itself from being undone to an empty
    // editor.
    MailSource->clearUndo();
    MailSource->setCursorPosition(0, 0);
    m_loading = false;
    // The format read with the file is kept and handed back by saveFile.
    m_format = loaded.format;
    m_path = path;
    m_changed = false;
    updateStates();
    return true;
}

bool TSourceCodeWnd::saveFile(const QString &path)
{
    QString reason;
    // On failure m_path and m_changed stay, so the text still counts as unsaved.
    if (!SourceFile::save(path, MailSource->text(), m_format, &reason)) {
        WMsgBox(QStringLiteral("Die Datei %1 konnte nicht gespeichert werden: %2").arg(path, reason));
        return false;
    }
    m_path = path;
    m_changed = false;
    // m_saved stays true for the rest of the session, even if later edits are not saved; editFile
    // returns it.
    m_saved = true;
    updateStates();
    return true;
}

void TSourceCodeWnd::gotoLine(int line)
{
    if (line <= 0)
        return;
    MailSource->setCursorPosition(line - 1, 0);
    MailSource->ensureLineVisible(line - 1);
}

void TSourceCodeWnd::textChangedByUser()
{
    if (m_loading)
        return;
    m_changed = true;
    updateStates();
}

void TSourceCodeWnd::updateStates()
{
    // Without an editor the actions and status fields keep their initial state.
    if (!MailSource)
        return;
    const bool selected = MailSource->hasSelectedText();
    CutBtn->setEnabled(selected);
    CopyBtn->setEnabled(selected);
    DeleteBtn->setEnabled(selected);
    UndoBtn->setEnabled(MailSource->isUndoAvailable());
    RedoBtn->setEnabled(MailSource->isRedoAvailable());
    PasteBtn->setEnabled(!QApplication::clipboard()->text().isEmpty() && !MailSource->isReadOnly());
    SaveBtn->setEnabled(m_changed);
    int line = 0;
    int column = 0;
    MailSource->cursorPosition(&line, &column);
    m_panels[0]->setText(m_path);
    m_panels[1]->setText(QString::number(column + 1));
    m_panels[2]->setText(QString::number(line + 1));
    m_panels[3]->setText(m_changed ? QStringLiteral("ÄND") : QString());
    m_panels[4]->setText(m_format.label());
}

void TSourceCodeWnd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the program asks for (show() or exec()) reset the state; spontaneous show events
    // from the window system leave undo history and the change mark alone.
    if (event->spontaneous() || !MailSource)
        return;
    // Whatever was done before showing, such as loadFile and gotoLine in editFile, cannot be
    // undone and does not count as a change.
    MailSource->clearUndo();
    m_changed = false;
    MailSource->widget()->setFocus();
    updateStates();
}

bool TSourceCodeWnd::settleChanges(bool openAfterwards)
{
    if (!m_changed)
        return true;
    // mrNo falls through to true: the changes are dropped.
    const int answer = WMsgBox(kSaveQuestion, QString(), mkConfirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return false;
    if (answer == mrYes) {
        // If the save dialog is cancelled or saving fails, m_changed stays set, so closing is
        // refused.
        SaveClick();
        // "Öffnen" ends after saving; closing goes on only when the text is saved.
        return !openAfterwards && !m_changed;
    }
    return true;
}

void TSourceCodeWnd::OpenClick()
{
    if (!settleChanges(true))
        return;
    int filter = 1;
    const QString path = chooseOpenFile ? chooseOpenFile(this, &filter) : QString();
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        WMsgBox(QStringLiteral("Die Datei %1 gibt es nicht.").arg(path));
        return;
    }
    // The highlighter is switched before loading so the text is coloured as it arrives, and
    // restored when the load fails.
    const THighlighter before = m_highlighter;
    setHighlighter(highlighterForFilter(filter, path));
    if (!loadFile(path))
        setHighlighter(before);
}

bool TSourceCodeWnd::SaveClick()
{
    int filter = 1;
    // Always asks for a path, starting at the current file; a cancelled dialog returns false and
    // leaves m_changed set.
    const QString path = chooseSaveFile ? chooseSaveFile(this, m_path, &filter) : QString();
    if (path.isEmpty())
        return false;
    return saveFile(path);
}

void TSourceCodeWnd::reject()
{
    if (!settleChanges(false))
        return;
    // Open find and replace dialogs are closed together with the editor.
    if (m_findDlg)
        m_findDlg->close();
    if (m_replaceDlg)
        m_replaceDlg->close();
    QDialog::reject();
}

void TSourceCodeWnd::keyPressEvent(QKeyEvent *event)
{
    // Esc without modifiers closes; with them it is the editor's.
    if (event->key() == Qt::Key_Escape && event->modifiers() != Qt::NoModifier)
        return;
    // Plain Esc reaches QDialog, which ends in reject() and so in settleChanges.
    QDialog::keyPressEvent(event);
}

void TSourceCodeWnd::showContextMenu(const QPoint &globalPos)
{
    // Refreshed first so the menu's shared actions show current enabled states.
    updateStates();
    QMenu menu(this);
    menu.addAction(UndoBtn);
    menu.addAction(RedoBtn);
    menu.addSeparator();
    menu.addAction(CutBtn);
    menu.addAction(CopyBtn);
    menu.addAction(PasteBtn);
    menu.addAction(DeleteBtn);
    menu.addSeparator();
    menu.addAction(SelectAllAct);
    menu.addSeparator();
    menu.addAction(FindBtn);
    menu.exec(globalPos);
}

void TSourceCodeWnd::FindClick()
{
    // Created once and reused; a failed search closes it after the not-found message.
    if (!m_findDlg) {
        m_findDlg = new TFindDlg(this, false);
        connect(m_findDlg, &TFindDlg::findRequested, this, [this]() {
            if (!find(m_findDlg->options()))
                m_findDlg->close();
        });
    }
    // A selection is offered as search text only when it stays on one line.
    m_findDlg->setFindText(
        MailSource->selectedText().contains(QLatin1Char('\n')) ? QString() : MailSource->selectedText());
    m_findDlg->show();
    m_findDlg->raise();
    m_findDlg->activateWindow();
}

void TSourceCodeWnd::ReplaceClick()
{
    // Separate from the find dialog and created once; each request closes it when nothing was
    // found or replaced.
    if (!m_replaceDlg) {
        m_replaceDlg = new TFindDlg(this, true);
        connect(m_replaceDlg, &TFindDlg::findRequested, this, [this]() {
            if (!find(m_replaceDlg->options()))
                m_replaceDlg->close();
        });
        connect(m_replaceDlg, &TFindDlg::replaceRequested, this, [this]() {
            if (!replace(m_replaceDlg->options()))
                m_replaceDlg->close();
        });
        connect(m_replaceDlg, &TFindDlg::replaceAllRequested, this, [this]() {
            if (replaceAll(m_replaceDlg->options()) == 0)
                m_replaceDlg->close();
        });
    }
    m_replaceDlg->setFindText(
        MailSource->selectedText().contains(QLatin1Char('\n')) ? QString() : MailSource->selectedText());
    m_replaceDlg->show();
    m_replaceDlg->raise();
    m_replaceDlg->activateWindow();
}

void TSourceCodeWnd::notFound(const QString &text)
{
    WMsgBox(QStringLiteral("Der gesuchte Text \"%1\" wurde nicht gefunden.").arg(text));
}

bool TSourceCodeWnd::find(const SearchOptions &options)
{
    // Stored even when the text is empty, so F3 afterwards opens the find dialog instead of
    // searching.
    m_lastSearch = options;
    if (options.text.isEmpty())
        return false;
    if (!search(options)) {
        notFound(options.text);
        return false;
    }
    return true;
}

bool TSourceCodeWnd::search(const SearchOptions &options)
{
    // Backwards from the start of the selection, so a match just found is not found again.
    int line = -1;
    int index = -1;
    // Line and column -1 tell findFirst to start at the caret; backwards the start is the
    // selection's first line and column.
    if (!options.down && MailSource->hasSelectedText()) {
        int lineTo = 0;
        int indexTo = 0;
        MailSource->selection(&line, &index, &lineTo, &indexTo);
    }
    // The editor's findFirst does not wrap around, so reaching either end counts as not found.
    return MailSource->findFirst(options.text, options.matchCase, options.wholeWord, options.down, line, index);
}

bool TSourceCodeWnd::findNext(bool forward)
{
    // Nothing searched yet, or an empty search: open the find dialog instead.
    if (m_lastSearch.text.isEmpty()) {
        FindClick();
        return false;
    }
    SearchOptions options = m_lastSearch;
    options.down = forward;
    const bool found = find(options);
    // Only this one search follows the F3 direction; the stored options point downwards again.
    m_lastSearch.down = true;
    return found;
}

bool TSourceCodeWnd::replace(const SearchOptions &options)
{
    m_lastSearch = options;
    // The current selection is taken as the match and replaced as it is.
    if (MailSource->hasSelectedText()) {
        MailSource->replaceSelectedText(options.replacement);
        // On to the next match, without a message when there is none.
        search(options);
        return true;
    }
    if (!search(options)) {
        notFound(options.text);
        return false;
    }
    MailSource->replaceSelectedText(options.replacement);
    return true;
}

int TSourceCodeWnd::replaceAll(const SearchOptions &options)
{
    m_lastSearch = options;
    // The replacing runs on a copy of the whole text, then the editor text is swapped in one step.
    QString text = MailSource->text();
    const int count = SourceFile::replaceAll(
        text, options.text, options.replacement, options.matchCase, options.wholeWord);
    if (count == 0) {
        notFound(options.text);
        return 0;
    }
    int line = 0;
    int column = 0;
    MailSource->cursorPosition(&line, &column);
    // One undo action around select-all and replace, so a single undo restores the old text.
    MailSource->beginUndoAction();
    MailSource->selectAll();
    MailSource->replaceSelectedText(text);
    MailSource->endUndoAction();
    MailSource->setCursorPosition(qMin(line, MailSource->lines() - 1), 0);
    return count;
}

void TSourceCodeWnd::execute(QWidget *parent)
{
    // Lives on the stack only for the modal exec().
    TSourceCodeWnd wnd(parent);
    if (wnd.checkUsable())
        wnd.exec();
}

bool TSourceCodeWnd::editFile(QWidget *parent, const QString &path, int line)
{
    TSourceCodeWnd wnd(parent);
    if (!wnd.checkUsable())
        return false;
    wnd.setHighlighter(highlighterForPath(path));
    // On a failed load the error box has been shown and the window is never opened.
    if (!wnd.loadFile(path))
        return false;
    wnd.gotoLine(line);
    wnd.exec();
    // True if any save succeeded during the session, whatever happened after it.
    return wnd.wasSaved();
}
