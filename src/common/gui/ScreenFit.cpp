/*
 * Keeps dialogs within the screen. install puts an application-wide event filter in place that
 * calls fit on every dialog as it is shown, except message boxes and file dialogs. fit compares
 * the dialog's minimum size with the screen's available area less a frame allowance. The first
 * time it is too big, wrapInScrollArea rebuilds the layout, putting the contents into a scroll
 * area while the button rows stay outside. The dialog then gets a size bounded by the screen and
 * is moved wholly onto it. The kFitted property keeps later shows from wrapping a dialog again.
 */
#include "common/gui/ScreenFit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// Dynamic property set on a dialog once it has been wrapped, because the filter calls fit on every
// show.
const char *const kFitted = "velmaraScreenFitted";
// Room for the title bar and the frame the window manager adds.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

// True for a button box or push button, or a layout whose non-spacer items all hold buttons, with
// at least one of them. A row of [stretch, OK, Abbrechen] counts; [label, OK] or a row of only
// spacers does not.
bool holdsButtons(QLayoutItem *item)
{
    if (QWidget *w = item->widget())
        return qobject_cast<QDialogButtonBox *>(w) || qobject_cast<QPushButton *>(w);
    QLayout *l = item->layout();
    if (!l)
        return false;
    bool buttons = false;
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem *child = l->itemAt(i);
        if (child->spacerItem())
            continue;
        if (!holdsButtons(child))
            return false;
        buttons = true;
    }
    return buttons;
}

// A row with a button that ends the dialog: it stays in sight.
bool holdsClosingButton(QLayoutItem *item)
{
    // Compared with the ampersand removed, so "&OK" matches "OK"; any button box counts, and a
    // layout counts if any item inside it does.
    static const QStringList closing
        = { QStringLiteral("OK"), QStringLiteral("Abbrechen"), QStringLiteral("Schließen") };
    if (QWidget *w = item->widget()) {
        if (qobject_cast<QDialogButtonBox *>(w))
            return true;
        auto *b = qobject_cast<QPushButton *>(w);
        return b && closing.contains(b->text().remove(QLatin1Char('&')));
    }
    if (QLayout *l = item->layout()) {
        for (int i = 0; i < l->count(); ++i) {
            if (holdsClosingButton(l->itemAt(i)))
                return true;
        }
    }
    return false;
}

// Moves a taken item into another layout; layouts bring their widgets along.
QLayout *detached(QLayoutItem *item)
{
    // A layout must have no parent before another layout can take it; for a layout item the item
    // is the layout itself, so nothing is deleted.
    QLayout *l = item->layout();
    if (l)
        l->setParent(nullptr);
    return l;
}

void moveBoxItems(QBoxLayout *from, int start, int count, QBoxLayout *to)
{
    for (int i = 0; i < count; ++i) {
        // Always index start: each takeAt shifts the following items down. The stretch is read
        // first because after the take the index names another item.
        const int stretch = from->stretch(start);
        QLayoutItem *item = from->takeAt(start);
        if (QWidget *w = item->widget()) {
            to->addWidget(w, stretch, item->alignment());
            // Only the wrapper item is deleted; the widget was re-added.
            delete item;
        } else if (QLayout *l = detached(item)) {
            to->addLayout(l, stretch);
        } else {
            to->addItem(item);
        }
    }
}

void moveGridItems(QGridLayout *from, QGridLayout *to)
{
    struct Placed
    {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> items;
    for (int i = 0; i < from->count(); ++i) {
        // Positions are read before any take, since takeAt renumbers the indexes; e.g. an item at
        // row 2, column 1 spanning two columns lands at the same cell.
        Placed p { from->itemAt(i), 0, 0, 1, 1 };
        from->getItemPosition(i, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        items << p;
    }
    for (int r = 0; r < from->rowCount(); ++r)
        to->setRowStretch(r, from->rowStretch(r));
    for (int c = 0; c < from->columnCount(); ++c)
        to->setColumnStretch(c, from->columnStretch(c));
    while (from->count() > 0)
        from->takeAt(0);
    for (const Placed &p : items) {
        if (QWidget *w = p.item->widget()) {
            to->addWidget(w, p.row, p.column, p.rowSpan, p.columnSpan, p.item->alignment());
            delete p.item;
        } else if (QLayout *l = detached(p.item)) {
            to->addLayout(l, p.row, p.column, p.rowSpan, p.columnSpan);
        } else {
            to->addItem(p.item, p.row, p.column, p.rowSpan, p.columnSpan);
        }
    }
}

void moveFormItems(QFormLayout *from, QFormLayout *to)
{
    const int rows = from->rowCount();
    for (int r = 0; r < rows; ++r) {
        // Row 0 each time, since taking a row moves the rest up.
        const QFormLayout::TakeRowResult row = from->takeRow(0);
        QWidget *label = row.labelItem ? row.labelItem->widget() : nullptr;
        QLayoutItem *field = row.fieldItem;
        // Only the label's item wrapper is deleted; its widget was read above and is re-added.
        delete row.labelItem;
        if (!field) {
            // A row with no field is a spanning widget and is added back as one.
            if (label)
                to->addRow(label);
            continue;
        }
        if (QWidget *w = field->widget()) {
            delete field;
            label ? to->addRow(label, w) : to->addRow(w);
        } else if (QLayout *l = detached(field)) {
            label ? to->addRow(label, l) : to->addRow(l);
        } else {
            delete field;
        }
    }
}

// The dialog's contents but its button row go into a scroll area.
void wrapInScrollArea(QDialog *dialog)
{
    QLayout *top = dialog->layout();
    auto *area = new QScrollArea(dialog);
    area->setObjectName(QStringLiteral("ScreenFitArea"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(area);
    content->setObjectName(QStringLiteral("ScreenFitContent"));

    auto *box = qobject_cast<QBoxLayout *>(top);
    if (box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(box->spacing());
        // A row with a closing button near the top, and a button row at the
        // bottom, stay outside the area; what stood above the top one moves
        // into the area's top.
        const int count = box->count();
        // Only the first two items are checked, and only when at least one other item follows; for
        // example, with three or more items i runs over 0 and 1, with two only over 0.
        int kept = -1;
        for (int i = 0; i < std::min(2, count - 1); ++i) {
            if (holdsClosingButton(box->itemAt(i))) {
                kept = i;
                break;
            }
        }
        // The last item stays outside only when at least one item is left between it and the kept
        // row.
        const bool buttonsLast = count - (kept + 1) > 1
            && (holdsButtons(box->itemAt(count - 1)) || holdsClosingButton(box->itemAt(count - 1)));
        // Worked example: five items with a closing button at index 1 and buttons last. Item 0
        // moves in, leaving [kept, a, b, buttons]. a and b move in, and the area goes to index 1,
        // giving [kept, area, buttons]. With no kept row, nothing moves here and the area goes to
        // index 0.
        moveBoxItems(box, 0, std::max(kept, 0), inner);
        const int first = kept >= 0 ? 1 : 0;
        moveBoxItems(box, first, box->count() - first - (buttonsLast ? 1 : 0), inner);
        box->insertWidget(first, area, 1);
    } else {
        // Any other arrangement moves whole into the area: the same kind of layout, item by item.
        QLayout *inner = nullptr;
        if (auto *grid = qobject_cast<QGridLayout *>(top)) {
            auto *g = new QGridLayout(content);
            g->setHorizontalSpacing(grid->horizontalSpacing());
            g->setVerticalSpacing(grid->verticalSpacing());
            moveGridItems(grid, g);
            inner = g;
        } else if (auto *form = qobject_cast<QFormLayout *>(top)) {
            auto *f = new QFormLayout(content);
            moveFormItems(form, f);
            inner = f;
        } else if (box) {
            auto *h = new QHBoxLayout(content);
            moveBoxItems(box, 0, box->count(), h);
            inner = h;
        } else {
            // An unknown layout kind is left as it is.
            delete area;
            return;
        }
        // The margins move inward so the scroll area can reach the dialog's edges.
        inner->setContentsMargins(top->contentsMargins());
        const QMargins none;
        top->setContentsMargins(none);
        // Deleting the emptied layout leaves the moved widgets alone and frees the dialog for the
        // new outer layout.
        delete top;
        auto *outer = new QVBoxLayout(dialog);
        outer->setContentsMargins(none);
        outer->addWidget(area);
    }
    area->setWidget(content);
    // A fixed or minimum size constraint would force the dialog to the full contents size again;
    // the default one lets the scroll area be smaller.
    dialog->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            // Qt's own dialogs arrange themselves.
            if (dialog && !qobject_cast<QMessageBox *>(dialog) && !qobject_cast<QFileDialog *>(dialog))
                ScreenFit::fit(dialog);
        }
        // Never consumes the event, so every show proceeds normally.
        return false;
    }
};

} // namespace

namespace ScreenFit {

QRect availableGeometry(const QWidget *w)
{
    // Falls back to the primary screen; with no screen at all, an empty rectangle makes fit do
    // nothing.
    QScreen *screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void install()
{
    // One filter per process, owned by the application object.
    static Filter *filter = nullptr;
    if (!filter) {
        filter = new Filter(qApp);
        qApp->installEventFilter(filter);
    }
}

void fit(QDialog *dialog)
{
    const QRect avail = availableGeometry(dialog);
    if (avail.isEmpty())
        return;
    // For example, an available area of 1366×728 leaves a room of 1350×680.
    const QSize room(avail.width() - kFrameWidth, avail.height() - kFrameHeight);
    // Activating the layout first brings minimumSizeHint up to date with the current contents.
    if (dialog->layout())
        dialog->layout()->activate();
    const QSize needed = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
    if ((needed.width() > room.width() || needed.height() > room.height()) && dialog->layout()
        && !dialog->property(kFitted).toBool()) {
        dialog->setProperty(kFitted, true);
        // A fixed size would keep the old size: the area decides now.
        dialog->setMinimumSize(0, 0);
        dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        wrapInScrollArea(dialog);
        // Lists of long entries are no longer as wide as their longest one.
        for (QComboBox *box : dialog->findChildren<QComboBox *>()) {
            // Sixteen 'X' widths plus 40 px; at 8 px per X that is 168 px, set only on boxes with
            // no explicit minimum whose hint is wider.
            const int narrow = box->fontMetrics().horizontalAdvance(QLatin1Char('X')) * 16 + 40;
            if (box->minimumWidth() == 0 && box->minimumSizeHint().width() > narrow)
                box->setMinimumWidth(narrow);
        }
        dialog->layout()->activate();
        // As large as the contents want, as far as the screen allows.
        QSize wanted = dialog->sizeHint();
        if (auto *area = dialog->findChild<QScrollArea *>(QStringLiteral("ScreenFitArea"))) {
            const QSize inner = area->widget()->sizeHint();
            // The contents' own width plus a vertical scroll bar and 24 px, so a scrolling area
            // does not clip it; the result is then bounded by the room.
            wanted = wanted.expandedTo(inner + QSize(area->verticalScrollBar()->sizeHint().width() + 24, 0));
        }
        dialog->resize(wanted.boundedTo(room));
    } else if (dialog->width() > room.width() || dialog->height() > room.height()) {
        // Already wrapped or small enough at minimum, but currently too large: it shrinks to the
        // room, though never below its minimum size.
        dialog->resize(dialog->size().boundedTo(room).expandedTo(dialog->minimumSize()));
    }
    // Wholly on the screen.
    QRect frame = dialog->frameGeometry();
    if (!avail.contains(frame)) {
        // The std::max keeps clamp's lower bound no higher than its upper one; a frame wider than
        // the area goes to the left edge.
        const int x
            = std::clamp(frame.x(), avail.left(), std::max(avail.left(), avail.right() - frame.width()));
        const int y
            = std::clamp(frame.y(), avail.top(), std::max(avail.top(), avail.bottom() - frame.height()));
        dialog->move(x, y);
    }
}

} // namespace ScreenFit
