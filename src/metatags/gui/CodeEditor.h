#pragma once

#include <QByteArray>
#include <QString>
#include <QtPlugin>

#include <functional>

class QPoint;
class QWidget;

// The highlighters of the editor, in the order of the open dialog's filters.
enum class THighlighter
{
    Html,
    Php,
    Perl,
    Xml,
    Css,
    JavaScript
};

// The text control of the source editor. It lives in a plug-in beside the
// program (QScintilla and the print support it brings are loaded with the
// first editor, not by every start); the editor window speaks to it through
// this interface only. Lines and columns count from 0.
class TCodeEditor
{
public:
    virtual ~TCodeEditor() = default;

    // The control itself, for layouts, focus and key events.
    virtual QWidget *widget() = 0;

    // Told to the window: the user changed the text; the selection or the
    // caret moved; Esc without modifiers; a context menu at a global position.
    std::function<void()> onTextChanged;
    std::function<void()> onSelectionChanged;
    std::function<void(const QPoint &globalPos)> onContextMenu;
    std::function<void()> onEscape;

    // The colours follow the palette, the font the system's fixed font.
    virtual void setHighlighter(THighlighter highlighter) = 0;
    // Replaces the text; eol is the line end that Enter writes ("\r\n", "\r", "\n").
    virtual void setText(const QString &text, const QByteArray &eol) = 0;
    virtual QString text() const = 0;
    virtual int lines() const = 0;

    virtual bool hasSelectedText() const = 0;
    virtual QString selectedText() const = 0;
    virtual void selection(int *lineFrom, int *columnFrom, int *lineTo, int *columnTo) const = 0;
    virtual void setSelection(int lineFrom, int columnFrom, int lineTo, int columnTo) = 0;
    virtual void replaceSelectedText(const QString &text) = 0;
    virtual void removeSelectedText() = 0;
    virtual void selectAll() = 0;
    virtual void cursorPosition(int *line, int *column) const = 0;
    virtual void setCursorPosition(int line, int column) = 0;
    virtual void ensureLineVisible(int line) = 0;

    // Selects the next match from (line, column), or from the caret when
    // line is -1; false when there is none.
    virtual bool findFirst(const QString &text, bool matchCase, bool wholeWord, bool forward, int line,
                           int column) = 0;

    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual bool isUndoAvailable() const = 0;
    virtual bool isRedoAvailable() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual void clearUndo() = 0;
    // Everything between begin and end undoes as one step.
    virtual void beginUndoAction() = 0;
    virtual void endUndoAction() = 0;
};

// What the plug-in offers: a new control as a child of parent.
class TCodeEditorFactory
{
public:
    virtual ~TCodeEditorFactory() = default;
    virtual TCodeEditor *create(QWidget *parent) = 0;
};

#define TCodeEditorFactory_iid "de.velmara.CodeEditorFactory/1"
Q_DECLARE_INTERFACE(TCodeEditorFactory, TCodeEditorFactory_iid)

namespace CodeEditor {

// A new control from the plug-in, owned by parent through its widget();
// nullptr, with the reason in error, when the plug-in cannot be loaded.
TCodeEditor *create(QWidget *parent, QString *error);

} // namespace CodeEditor
