#pragma once

#include "common/OptionsRules.h"

#include <QObject>
#include <QSpinBox>

class QDialog;
class QHBoxLayout;
class QHeaderView;
class QPushButton;
class QTabWidget;
class QWidget;

// What the program's dialogs share: help contexts on controls (F1), Return
// moving to the next control instead of closing, and whole-number fields that
// bring a typed value into their range.
namespace DialogSupport {

// F1 on w (or a control inside it) shows the topic of context.
void setHelpContext(QWidget *w, int context);
// The context of the widget or its nearest parent that has one; -1 if none.
int helpContextOf(const QWidget *w);

// Installs the key handling on a dialog: F1 shows the help of the focused
// control (or fallbackContext), Return in one of the given controls moves
// the focus on instead of pressing the default button.
void installKeys(QDialog *dialog, int fallbackContext);
void returnMovesFocus(QWidget *control);

// The fixed-size page dialog of the option dialogs: the pages above a row of
// "OK", "Abbrechen" and "Hilfe" (help topic helpContext), with the keys above.
struct TDialogButtons
{
    QPushButton *ok;
    QPushButton *cancel;
    QPushButton *help;
};
TDialogButtons layOutPageDialog(QDialog *dialog, QTabWidget *pages, int helpContext);

// "OK" (the default button, named OKBtn) and "Abbrechen" (CancelBtn) at the
// right of a row for the bottom of a dialog; the caller connects them.
QHBoxLayout *okCancelRow(QWidget *parent, QPushButton **ok, QPushButton **cancel);

// A one-line question: a QInputDialog as wide as its title needs, and for an
// address or a free value wide enough to see one whole. Empty and *ok false
// when the user cancels or the parent goes while it is open.
enum class TAnswerWidth { Short, Long };
QString askText(QWidget *parent, const QString &title, const QString &label, const QString &text, bool *ok,
                TAnswerWidth width = TAnswerWidth::Short);

// Widens every column that is narrower than its header's text.
void fitColumnsToHeaders(QHeaderView *header);

} // namespace DialogSupport

// A whole-number field with an up-down control. Any digits can be typed; a
// value outside the range becomes the nearest limit when the field is left
// or its value is read, without a message.
class TNumberEdit : public QSpinBox
{
    Q_OBJECT

public:
    TNumberEdit(OptionsRules::TRange range, QWidget *parent = nullptr);

    // The value after bringing the typed text into range.
    int clampedValue();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    OptionsRules::TRange m_range;
};
