/*
 * Implements the TCodeEditor interface on a QScintilla control and offers it through a Qt plug-in
 * whose create() builds one per call. Most methods forward straight to QsciScintilla. The
 * control's signals, the Esc key and context-menu events are passed on through the TCodeEditor
 * callbacks onTextChanged, onSelectionChanged, onEscape and onContextMenu, which the owner may
 * leave unset. The control is set up for UTF-8, a fixed-width font, a line-number margin and brace
 * matching, and setHighlighter swaps in a lexer per file type, taking margin and caret-line
 * colours from the palette.
 */
#include "metatags/gui/CodeEditor.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QObject>
#include <QPalette>

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

namespace {

// Maps a line-break byte sequence to the editor's mode: "\r\n" Windows, "\r" Mac, anything else
// Unix.
QsciScintilla::EolMode eolModeOf(const QByteArray &eol)
{
    if (eol == "\r\n")
        return QsciScintilla::EolWindows;
    if (eol == "\r")
        return QsciScintilla::EolMac;
    return QsciScintilla::EolUnix;
}

class QsciCodeEditor : public QsciScintilla, public TCodeEditor
{
public:
    explicit QsciCodeEditor(QWidget *parent)
        : QsciScintilla(parent)
    {
        setUtf8(true);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setMarginType(0, QsciScintilla::NumberMargin);
        // The margin is as wide as six digits, so line numbers up to 999999 fit.
        setMarginWidth(0, QStringLiteral("000000"));
        setMarginLineNumbers(0, true);
        setCaretLineVisible(true);
        setBraceMatching(QsciScintilla::SloppyBraceMatch);
        setEolMode(QsciScintilla::EolUnix);
        // Each change goes to the owner's callback; caret moves also count as selection changes so
        // position fields follow the caret.
        connect(this, &QsciScintilla::textChanged, this, [this] { tell(onTextChanged); });
        connect(this, &QsciScintilla::selectionChanged, this, [this] { tell(onSelectionChanged); });
        connect(this, &QsciScintilla::cursorPositionChanged, this, [this] { tell(onSelectionChanged); });
    }

    QWidget *widget() override { return this; }

    void setHighlighter(THighlighter highlighter) override
    {
        QsciLexer *lexer = nullptr;
        switch (highlighter) {
        case THighlighter::Html:
        case THighlighter::Php:
            lexer = new QsciLexerHTML(this); // colours embedded PHP and scripts too
            break;
        case THighlighter::Perl:
            lexer = new QsciLexerPerl(this);
            break;
        case THighlighter::Xml:
            lexer = new QsciLexerXML(this);
            break;
        case THighlighter::Css:
            lexer = new QsciLexerCSS(this);
            break;
        case THighlighter::JavaScript:
            lexer = new QsciLexerJavaScript(this);
            break;
        }
        // Default and style font both get the editor's font, so every token uses the fixed-width
        // face.
        lexer->setDefaultFont(font());
        lexer->setFont(font());
        // The old lexer is deleted only after setLexer has replaced it, so the control never holds
        // a deleted lexer.
        QsciLexer *previous = QsciScintilla::lexer();
        setLexer(lexer);
        delete previous;
        const QPalette p = palette();
        setMarginsBackgroundColor(p.color(QPalette::Window));
        setMarginsForegroundColor(p.color(QPalette::WindowText));
        setCaretLineBackgroundColor(p.color(QPalette::Button));
    }

    void setText(const QString &text, const QByteArray &eol) override
    {
        // The line-break mode is set before the text so lines typed afterwards use the file's
        // breaks.
        setEolMode(eolModeOf(eol));
        QsciScintilla::setText(text);
    }
    QString text() const override { return QsciScintilla::text(); }
    int lines() const override { return QsciScintilla::lines(); }

    bool hasSelectedText() const override { return QsciScintilla::hasSelectedText(); }
    QString selectedText() const override { return QsciScintilla::selectedText(); }
    void selection(int *lineFrom, int *columnFrom, int *lineTo, int *columnTo) const override
    {
        getSelection(lineFrom, columnFrom, lineTo, columnTo);
    }
    void setSelection(int lineFrom, int columnFrom, int lineTo, int columnTo) override
    {
        QsciScintilla::setSelection(lineFrom, columnFrom, lineTo, columnTo);
    }
    void replaceSelectedText(const QString &text) override { QsciScintilla::replaceSelectedText(text); }
    void removeSelectedText() override { QsciScintilla::removeSelectedText(); }
    void selectAll() override { QsciScintilla::selectAll(); }
    void cursorPosition(int *line, int *column) const override { getCursorPosition(line, column); }
    void setCursorPosition(int line, int column) override { QsciScintilla::setCursorPosition(line, column); }
    void ensureLineVisible(int line) override { QsciScintilla::ensureLineVisible(line); }

    bool findFirst(const QString &text, bool matchCase, bool wholeWord, bool forward, int line, int column) override
    {
        // Plain text rather than a regular expression, without wrap-around; line and column -1
        // start at the caret.
        return QsciScintilla::findFirst(text, false, matchCase, wholeWord, false, forward, line, column);
    }

    void cut() override { QsciScintilla::cut(); }
    void copy() override { QsciScintilla::copy(); }
    void paste() override { QsciScintilla::paste(); }
    void undo() override { QsciScintilla::undo(); }
    void redo() override { QsciScintilla::redo(); }
    bool isUndoAvailable() const override { return QsciScintilla::isUndoAvailable(); }
    bool isRedoAvailable() const override { return QsciScintilla::isRedoAvailable(); }
    bool isReadOnly() const override { return QsciScintilla::isReadOnly(); }
    // Empties the control's undo history through the Scintilla message.
    void clearUndo() override { SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER); }
    void beginUndoAction() override { QsciScintilla::beginUndoAction(); }
    void endUndoAction() override { QsciScintilla::endUndoAction(); }

protected:
    // The control takes Esc for itself; without modifiers it closes the window.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onEscape) {
            onEscape();
            return;
        }
        // Other keys, and Esc with modifiers or with no callback, go to the control.
        QsciScintilla::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The built-in menu is replaced; without a callback no menu appears.
        if (onContextMenu)
            onContextMenu(event->globalPos());
    }

private:
    static void tell(const std::function<void()> &callback)
    {
        if (callback)
            callback();
    }
};

} // namespace

class QsciCodeEditorPlugin : public QObject, public TCodeEditorFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TCodeEditorFactory_iid)
    Q_INTERFACES(TCodeEditorFactory)

public:
    // A new control per call, owned through Qt by parent.
    TCodeEditor *create(QWidget *parent) override { return new QsciCodeEditor(parent); }
};

#include "QsciCodeEditor.moc"
