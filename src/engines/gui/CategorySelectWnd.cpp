/*
 * A pop-up chooser that sets an engine's CategoryIndex. open fills the list and shows the window,
 * and the search field moves the selection as the user types. The session ends through
 * takeCategory, clearCategory, Return, Escape, a middle click or a click elsewhere. Every way out
 * hides the window, and hideEvent then empties the list and forgets the engine. m_searching guards
 * the text changes the code makes itself so they do not start a search, and onChanged runs only
 * after the window is closed.
 */
#include "engines/gui/CategorySelectWnd.h"

#include "engines/EngineEntry.h"
#include "engines/gui/EngineImages.h"
#include "projects/CategorySelection.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

TCategorySelectWnd::TCategorySelectWnd(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_search(new QLineEdit(this))
    , m_list(new QListWidget(this))
    , m_take(new QToolButton(this))
    , m_clear(new QToolButton(this))
{
    setObjectName(QStringLiteral("CategorySelectWnd"));
    m_search->setObjectName(QStringLiteral("QuickSearchEdit"));
    m_list->setObjectName(QStringLiteral("CategoryLB"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_take->setObjectName(QStringLiteral("TakeCategoryBtn"));
    m_take->setToolTip(QStringLiteral("Auswahl übernehmen und schließen"));
    m_take->setIcon(EngineImages::tool(EngineImages::Tool::TakeCategory));
    m_clear->setObjectName(QStringLiteral("ClearCategoryBtn"));
    m_clear->setToolTip(QStringLiteral("Auswahl zurücksetzen und schließen"));
    m_clear->setIcon(EngineImages::tool(EngineImages::Tool::ClearCategory));

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_search, 0, 0);
    // The list spans rows 1 to 3 beside both buttons, and the stretch on the otherwise empty row 3
    // keeps the two buttons together at the top.
    layout->addWidget(m_list, 1, 0, 3, 1);
    layout->addWidget(m_take, 1, 1);
    layout->addWidget(m_clear, 2, 1);
    layout->setRowStretch(3, 1);

    connect(m_search, &QLineEdit::textChanged, this, &TCategorySelectWnd::quickSearch);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { takeCategory(); });
    connect(m_take, &QToolButton::clicked, this, [this] { takeCategory(); });
    connect(m_clear, &QToolButton::clicked, this, &TCategorySelectWnd::clearCategory);
    // Mouse presses arrive at the list's viewport, not at the list, so both are filtered; key
    // presses come from the list and the search field.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_search->installEventFilter(this);
}

void TCategorySelectWnd::open(
    TEngineEntry *engine, const QStringList &choices, const QString &currentText, const QPoint &globalPos)
{
    m_engine = engine;
    m_list->clear();
    m_list->addItems(choices);
    // A currentText not among the choices gives -1, which leaves no current row; the selection is
    // cleared as well so that takeCategory will beep.
    const int current = int(choices.indexOf(currentText));
    m_list->setCurrentRow(current);
    if (current < 0)
        m_list->clearSelection();

    QScreen *screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    setGeometry(CategorySelection::placement(globalPos, screen->geometry()));

    // The list scrolls sideways over its widest entry.
    int widest = 0;
    for (const QString &c : choices)
        widest = qMax(widest, m_list->fontMetrics().horizontalAdvance(c));
    m_list->setHorizontalScrollBarPolicy(
        widest > m_list->viewport()->width() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);

    show();
    raise();
    activateWindow();
    {
        // The guard keeps this text from starting a quick search that could move the selection
        // just made.
        m_searching = true;
        m_search->setText(current >= 0 ? choices.at(current) : QString());
        m_searching = false;
    }
    m_search->setFocus();
}

void TCategorySelectWnd::quickSearch(const QString &text)
{
    if (m_searching)
        return;
    QStringList entries;
    entries.reserve(m_list->count());
    for (int i = 0; i < m_list->count(); ++i)
        entries.append(m_list->item(i)->text());
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // Only the first selected item counts; with none selected the search starts from -1.
    const int current = selected.isEmpty() ? -1 : m_list->row(selected.first());
    const int found = CategorySelection::quickSearch(entries, text, current);
    // An unchanged result leaves the list and its scroll position as they are.
    if (found == current)
        return;
    if (found < 0) {
        m_list->clearSelection();
        m_list->setCurrentRow(-1);
    } else {
        m_list->setCurrentRow(found);
        m_list->scrollToItem(m_list->item(found));
    }
}

bool TCategorySelectWnd::takeCategory()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty() || !isVisible() || !m_engine) {
        QApplication::beep();
        return false;
    }
    // The row is read before close, because hiding clears the list.
    m_engine->CategoryIndex = m_list->row(selected.first());
    // Kept locally since hideEvent sets m_engine to nullptr before onChanged runs.
    TEngineEntry *engine = m_engine;
    close();
    if (onChanged)
        onChanged(engine);
    return true;
}

void TCategorySelectWnd::clearCategory()
{
    // Works without an engine too: the window still closes, but nothing is changed and onChanged
    // is not called.
    m_list->clearSelection();
    TEngineEntry *engine = m_engine;
    if (engine)
        engine->CategoryIndex = -1;
    close();
    if (engine && onChanged)
        onChanged(engine);
}

bool TCategorySelectWnd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter in the list or the search field takes the selection, and the key is
        // consumed even when takeCategory refuses.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            takeCategory();
            return true;
        }
        // The arrows move through the list while the search field has the focus.
        if (watched == m_search && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // The same event is passed on to the list so it moves its current row as if it had the
            // focus.
            QCoreApplication::sendEvent(m_list, event);
            return true;
        }
    } else if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A middle click closes without a choice.
        if (mouse->button() == Qt::MiddleButton) {
            close();
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            // A right click makes the item current and shows its text in the search field without
            // searching; the press is consumed even over empty space.
            if (QListWidgetItem *item = m_list->itemAt(mouse->position().toPoint())) {
                m_list->setCurrentItem(item);
                m_searching = true;
                m_search->setText(item->text());
                m_searching = false;
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCategorySelectWnd::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TCategorySelectWnd::hideEvent(QHideEvent *event)
{
    // Every close leaves the window empty for its next use.
    m_searching = true;
    // Cleared under the guard, otherwise quickSearch would run on the empty text against the still
    // filled list.
    m_search->clear();
    m_searching = false;
    m_list->clear();
    m_engine = nullptr;
    QWidget::hideEvent(event);
}
