/*
 * Helpers shared by the dialogs. Help topics and the Return-moves-focus marking are stored as
 * dynamic properties on widgets and found by walking up the parents as far as the window.
 * installKeys puts an application-wide KeyFilter in place that turns F1 into the focused control's
 * help topic and Return into Tab where marked. The file also builds the button rows, a text
 * question sized to its title, and TNumberEdit, a spin box bound to an OptionsRules range.
 */
#include "common/gui/DialogSupport.h"

#include "common/gui/HelpWindow.h"
#include "common/gui/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char *const kHelpContext = "velmaraHelpContext";
const char *const kReturnMoves = "velmaraReturnMovesFocus";

// The search stops at the first window, so a marking on an owning window does not carry into this
// dialog.
bool returnMoves(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (w->property(kReturnMoves).toBool())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

class KeyFilter : public QObject
{
public:
    // Parented to the dialog, so it is deleted with the dialog, and Qt then drops it from the
    // application's filters.
    KeyFilter(QDialog *dialog, int fallback)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_fallback(fallback)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // ShortcutOverride is handled too: accepting it keeps F1 from firing as a shortcut before
        // the key press arrives.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        QWidget *focus = QApplication::focusWidget();
        // The filter sees the whole application's events, so keys whose focus lies in another
        // window pass on.
        if (!focus || focus->window() != m_dialog)
            return false;
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            if (event->type() == QEvent::KeyPress) {
                const int context = DialogSupport::helpContextOf(focus);
                // The focused control's topic is used, or the dialog's fallback when no widget up
                // to the window sets one.
                HelpWindow::showTopic(context >= 0 ? context : m_fallback);
            }
            event->accept();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && event->type() == QEvent::KeyPress
            && returnMoves(focus)) {
            // A spin box takes its typed value before the focus moves on.
            if (auto *spin = qobject_cast<QAbstractSpinBox *>(focus->parentWidget()))
                spin->interpretText();
            // The same move as Tab, which every control passes on.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // The Tab goes straight to the focused widget and the Return is swallowed, so the
            // default button is not pressed.
            QApplication::sendEvent(focus, &tab);
            return true;
        }
        return false;
    }

private:
    QDialog *m_dialog;
    int m_fallback;
};

// The least width at which a window shows its whole title beside the
// window manager's icon and buttons.
int widthForTitle(const QWidget *window, const QString &title)
{
    // The title bar's font belongs to the window manager: the window's own,
    // a tenth wider for bold, stands in for it, and six lines' height for
    // the icon and the three buttons.
    const QFontMetrics metrics(window->font());
    // A 200-pixel title with 16-pixel lines gives 220 + 96 = 316.
    return metrics.horizontalAdvance(title) * 11 / 10 + 6 * metrics.height();
}

} // namespace

namespace DialogSupport {

void setHelpContext(QWidget *w, int context)
{
    w->setProperty(kHelpContext, context);
}

int helpContextOf(const QWidget *w)
{
    // The first widget from w upward that carries the property wins; the search stops at the
    // window and gives -1 when none is set.
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHelpContext);
        if (v.isValid())
            return v.toInt();
        if (w->isWindow())
            break;
    }
    return -1;
}

TDialogButtons layOutPageDialog(QDialog *dialog, QTabWidget *pages, int helpContext)
{
    TDialogButtons b;
    b.ok = new QPushButton(QStringLiteral("OK"), dialog);
    b.ok->setDefault(true);
    b.cancel = new QPushButton(QStringLiteral("Abbrechen"), dialog);
    b.help = new QPushButton(QStringLiteral("Hilfe"), dialog);
    QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The button shows the dialog's topic, not the focused control's as F1 does.
    QObject::connect(b.help, &QPushButton::clicked, dialog, [helpContext] { HelpWindow::showTopic(helpContext); });
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    row->addWidget(b.help);

    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(pages);
    layout->addLayout(row);
    // The fixed-size constraint makes the dialog take its contents' size and keep it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    installKeys(dialog, helpContext);
    return b;
}

QHBoxLayout *okCancelRow(QWidget *parent, QPushButton **ok, QPushButton **cancel)
{
    *ok = new QPushButton(QStringLiteral("OK"), parent);
    (*ok)->setObjectName(QStringLiteral("OKBtn"));
    (*ok)->setDefault(true);
    *cancel = new QPushButton(QStringLiteral("Abbrechen"), parent);
    (*cancel)->setObjectName(QStringLiteral("CancelBtn"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}

QString askText(QWidget *parent, const QString &title, const QString &label, const QString &text, bool *ok,
                TAnswerWidth width)
{
    // On the heap: a parent closed while the question is open takes it along.
    QPointer<QInputDialog> dialog = new QInputDialog(parent);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(text);
    // Least width: the title's, raised to about 80 average characters for long answers, then
    // capped at nine tenths of the available screen, so a 1000-pixel screen caps it at 900.
    int least = widthForTitle(dialog, title);
    if (width == TAnswerWidth::Long)
        least = qMax(least, dialog->fontMetrics().averageCharWidth() * 80);
    least = qMin(least, ScreenFit::availableGeometry(dialog).width() * 9 / 10);
    // The dialog's layout sets its least size from its contents: the field carries the width.
    if (auto *field = dialog->findChild<QLineEdit *>()) {
        const int margins = dialog->style()->pixelMetric(QStyle::PM_LayoutLeftMargin)
                            + dialog->style()->pixelMetric(QStyle::PM_LayoutRightMargin);
        // The layout margins are taken off so that the whole dialog, not only the field, reaches
        // the least width.
        field->setMinimumWidth(least - margins);
    }
    // dialog is tested after exec because the guarded pointer turns null if a closed parent
    // deleted it; then the answer is empty and ok is false.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    const QString answer = accepted ? dialog->textValue() : QString();
    // Deleting a null guarded pointer does nothing.
    delete dialog;
    if (ok)
        *ok = accepted;
    return answer;
}

void fitColumnsToHeaders(QHeaderView *header)
{
    // Only widens: hidden columns, and columns already at least as wide as their header's hint,
    // keep their size.
    for (int i = 0; i < header->count(); ++i) {
        const int needed = header->sectionSizeHint(i);
        if (!header->isSectionHidden(i) && header->sectionSize(i) < needed)
            header->resizeSection(i, needed);
    }
}

void installKeys(QDialog *dialog, int fallbackContext)
{
    // Application-wide, so the keys are seen before the focused control
    // or the dialog's default button takes them.
    qApp->installEventFilter(new KeyFilter(dialog, fallbackContext));
}

void returnMovesFocus(QWidget *control)
{
    control->setProperty(kReturnMoves, true);
}

} // namespace DialogSupport

TNumberEdit::TNumberEdit(OptionsRules::TRange range, QWidget *parent)
    : QSpinBox(parent)
    , m_range(range)
{
    setRange(range.min, range.max);
    // Text out of range is corrected to the nearer bound when editing ends.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // With tracking off, valueChanged fires only when editing finishes, not on each keystroke.
    setKeyboardTracking(false);
}

int TNumberEdit::clampedValue()
{
    // interpretText commits text still being typed, so a caller reading during an edit gets the
    // corrected value, not the last committed one.
    interpretText();
    return value();
}

QValidator::State TNumberEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    const QString t = input.trimmed();
    // Empty is Intermediate, so the field may be cleared while typing.
    if (t.isEmpty())
        return QValidator::Intermediate;
    for (QChar c : t) {
        if (!c.isDigit())
            return QValidator::Invalid;
    }
    // Digits only, with no sign or separators; more than ten digits are refused so toLongLong
    // stays in range. With a range of 1 to 100, "250" is Intermediate, which leaves it to fixup.
    if (t.size() > 10)
        return QValidator::Invalid;
    const qlonglong v = t.toLongLong();
    return v >= m_range.min && v <= m_range.max ? QValidator::Acceptable : QValidator::Intermediate;
}

void TNumberEdit::fixup(QString &input) const
{
    input = QString::number(OptionsRules::clampTyped(input, m_range));
}
