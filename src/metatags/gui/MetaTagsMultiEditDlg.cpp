/*
 * Builds a scrolling column of one labelled editor per META tag and reads the edited values back.
 * addTag chooses the editor from the entry's edit type, fills it from the cell text through
 * MetaValueRules, and records a Tag whose touched flag is set by any user edit. values() then
 * returns, in the order the tags were added, either the untouched cell text or the editor's
 * content. An event filter on every editor turns Enter into moving on and Ctrl+Enter into
 * accepting, and showEvent gives the first editor the focus.
 */
#include "metatags/gui/MetaTagsMultiEditDlg.h"

#include "metatags/MetaValueRules.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

TMetaTagsMultiEditDlg::TMetaTagsMultiEditDlg(QWidget *parent)
    : QDialog(parent)
    , SB(new QScrollArea(this))
{
    setObjectName(QStringLiteral("MetaTagsMultiEditDlg"));
    setWindowTitle(QStringLiteral("META-Tags bearbeiten"));
    setMinimumSize(446, 333);
    resize(520, 420);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setWidgetResizable(true);
    auto *inner = new QWidget(SB);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(12, 10, 12, 10);
    m_column->setSpacing(3);
    // The trailing stretch keeps the controls packed at the top; addTag always inserts in front of
    // it.
    m_column->addStretch(1);
    SB->setWidget(inner);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SB, 1);
    layout->addWidget(buttons);
}

void TMetaTagsMultiEditDlg::addTag(const TMetaTagEntry &entry, const QString &cell)
{
    // k is the index this tag will get in m_tags. The touch lambda and the date button capture it,
    // which works because m_tags is only ever appended to.
    const int k = int(m_tags.size());
    Tag tag { entry, cell, nullptr, false };
    auto *label = new QLabel(entry.Name, SB->widget());
    const auto touch = [this, k] { m_tags[k].touched = true; };
    const QStringList items = MetaValueRules::listItems(entry);
    QWidget *control = nullptr;
    QWidget *row = nullptr;

    switch (entry.EditType) {
    case etMultiLine:
    case etKeywords: {
        auto *memo = new QPlainTextEdit(SB->widget());
        memo->setPlainText(MetaValueRules::initialText(entry, cell));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setTabChangesFocus(true);
        // The height is counted in text lines plus 12 pixels: 4 lines for keywords and 5 for
        // multi-line text.
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * (entry.EditType == etKeywords ? 4 : 5) + 12);
        connect(memo, &QPlainTextEdit::textChanged, this, touch);
        control = memo;
        break;
    }
    case etPickList: {
        auto *combo = new QComboBox(SB->widget());
        combo->setEditable(true);
        combo->addItems(items);
        // The raw cell text is shown even when it matches none of the items.
        combo->setEditText(cell);
        connect(combo, &QComboBox::editTextChanged, this, touch);
        control = combo;
        break;
    }
    case etFixedPickList: {
        auto *combo = new QComboBox(SB->widget());
        combo->addItems(items);
        // fixedPickIndex maps the cell text to an item index.
        combo->setCurrentIndex(MetaValueRules::fixedPickIndex(items, cell));
        connect(combo, &QComboBox::currentIndexChanged, this, touch);
        control = combo;
        break;
    }
    case etMultiSelectList: {
        auto *list = new QListWidget(SB->widget());
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->addItems(items);
        // Selects the items that multiSelection finds in the cell text, split by the entry's
        // separator.
        for (int i : MetaValueRules::multiSelection(items, cell, entry.Separator))
            list->item(i)->setSelected(true);
        // Shows at most six rows without scrolling. For example, 10 items give 6 row heights plus
        // twice the frame width plus 4 pixels.
        list->setFixedHeight(
            qMin(int(items.size()), 6) * list->sizeHintForRow(0) + 2 * list->frameWidth() + 4);
        connect(list, &QListWidget::itemSelectionChanged, this, touch);
        control = list;
        break;
    }
    case etDateTime: {
        // Starts from the raw cell text, whereas the other single-line editors go through
        // initialText.
        auto *edit = new QLineEdit(cell, SB->widget());
        connect(edit, &QLineEdit::textEdited, this, touch);
        auto *button = new QToolButton(SB->widget());
        button->setObjectName(QStringLiteral("DateBtn%1").arg(k));
        button->setText(QStringLiteral("..."));
        button->setToolTip(QStringLiteral("Aktuelles Datum und Uhrzeit einfügen"));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, k, edit] {
            // Formats now() by the mask in the entry's Options, and an empty optional clears the
            // field. touched is set by hand because setText does not emit textEdited.
            const std::optional<QString> text = DateMask::buttonText(m_tags.at(k).entry.Options, now());
            edit->setText(text.value_or(QString()));
            m_tags[k].touched = true;
        });
        // The layout gets the edit and its button side by side, but the Tag keeps the line edit as
        // its control, so values() and the focus use the edit.
        row = new QWidget(SB->widget());
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(edit, 1);
        h->addWidget(button);
        control = edit;
        break;
    }
    case etSingleLine:
    case etRefresh:
    default: {
        auto *edit = new QLineEdit(MetaValueRules::initialText(entry, cell), SB->widget());
        connect(edit, &QLineEdit::textEdited, this, touch);
        control = edit;
        break;
    }
    }
    control->setObjectName(QStringLiteral("Value%1").arg(k));
    // Every editor goes through eventFilter for the Enter handling.
    control->installEventFilter(this);
    label->setBuddy(control);
    tag.control = control;
    m_tags.append(tag);
    // Above the stretch at the end.
    const int at = m_column->count() - 1;
    m_column->insertWidget(at, label);
    m_column->insertWidget(at + 1, row ? row : control);
    m_column->insertSpacing(at + 2, 10);
}

QWidget *TMetaTagsMultiEditDlg::firstControl() const
{
    return m_tags.isEmpty() ? nullptr : m_tags.first().control;
}

QWidget *TMetaTagsMultiEditDlg::control(int k) const { return m_tags.at(k).control; }

void TMetaTagsMultiEditDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *first = firstControl())
        first->setFocus(Qt::OtherFocusReason);
}

QString TMetaTagsMultiEditDlg::valueOf(const Tag &tag) const
{
    // An untouched tag returns its cell verbatim, even where the editor shows text reworked by
    // initialText.
    if (!tag.touched)
        return tag.cell;
    if (auto *edit = qobject_cast<QLineEdit *>(tag.control))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(tag.control)) {
        QString text = memo->toPlainText();
        // Line breaks come back as CR LF: "a\nb" becomes "a\r\nb".
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return text;
    }
    if (auto *combo = qobject_cast<QComboBox *>(tag.control))
        return combo->isEditable() ? combo->currentText()
                                   : (combo->currentIndex() < 0 ? QString() : combo->currentText());
    if (auto *list = qobject_cast<QListWidget *>(tag.control)) {
        QList<int> selected;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->isSelected())
                selected.append(i);
        }
        // Builds the value from the selected item indices and the entry's separator.
        return MetaValueRules::joinSelection(
            MetaValueRules::listItems(tag.entry), selected, tag.entry.Separator);
    }
    return tag.cell;
}

QStringList TMetaTagsMultiEditDlg::values() const
{
    QStringList out;
    for (const Tag &t : m_tags)
        out.append(valueOf(t));
    return out;
}

bool TMetaTagsMultiEditDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Ctrl+Enter accepts the dialog from any editor.
            if (key->modifiers() & Qt::ControlModifier) {
                accept();
                return true;
            }
            // The multi-line memo keeps Enter for new lines; elsewhere it moves on.
            for (const Tag &t : std::as_const(m_tags)) {
                // Only etMultiLine is exempt, so in a keywords memo Enter still moves on.
                if (t.control == watched && t.entry.EditType == etMultiLine)
                    return QDialog::eventFilter(watched, event);
            }
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
