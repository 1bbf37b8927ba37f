/*
 * Provides the two option editors used while configuring a META entry: one for a multi-line
 * default text and one for the items of a list. Both convert between the stored form, where lines
 * end in CR LF, and the widget's form. The list editor keeps items in a QListWidget and vets each
 * new item for emptiness, case-insensitive duplicates and the catalogue's item rules. It vets all
 * items again on OK, because the separator may have changed after they were added. The caller
 * reads text, or options and separator, after exec returns Accepted.
 */
#include "metatags/gui/MetaTagOptionEditors.h"

#include "common/gui/DialogSupport.h"
#include "common/WMsgBox.h"
#include "metatags/MetaCatalogueRules.h"
#include "metatags/MetaValueRules.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared OK/Abbrechen row; wiring accepted and rejected to the dialog's slots means an accept
// override, like the list editor's, still runs.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

TMetaTagDlgMultLineEditDlg::TMetaTagDlgMultLineEditDlg(const QString &text, QWidget *parent)
    : QDialog(parent)
    , m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("MetaTagDlgMultLineEditDlg"));
    setWindowTitle(QStringLiteral("Mehrzeiliges Eingabefeld"));
    QString shown = text;
    // QPlainTextEdit works with LF breaks, so CR LF is reduced first; text() turns each LF back
    // into CR LF, and "a\r\nb" survives the round trip unchanged.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_memo->setPlainText(shown);
    // Without wrapping, each memo line is one stored line, matching the CR LF joining in text().
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Voreinstellung für mehrzeiliges Eingabefeld: "), this));
    layout->addWidget(m_memo, 1);
    layout->addWidget(okCancel(this));
    resize(420, 300);
}

QString TMetaTagDlgMultLineEditDlg::text() const
{
    QString t = m_memo->toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

TMetaTagDlgListItemsEditDlg::TMetaTagDlgListItemsEditDlg(
    TMetaTagEditType type, const QString &options, const QString &separator, QWidget *parent)
    : QDialog(parent)
    , m_type(type)
    , LB(new QListWidget(this))
    , AddBtn(new QPushButton(QStringLiteral("Hinzufügen"), this))
    , DelBtn(new QPushButton(QStringLiteral("Entfernen"), this))
    , SortBtn(new QPushButton(QStringLiteral("Sortieren"), this))
    , TopBtn(new QToolButton(this))
    , BottomBtn(new QToolButton(this))
    , ListSepEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("MetaTagDlgListItemsEditDlg"));
    // The title uses the edit type's label; value() gives an empty string for a type without a
    // label.
    setWindowTitle(QStringLiteral("%1 bearbeiten").arg(MetaCatalogueRules::editTypeLabels().value(type)));
    LB->setObjectName(QStringLiteral("LB"));
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    AddBtn->setToolTip(QStringLiteral("Listeneintrag hinzufügen"));
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    DelBtn->setToolTip(QStringLiteral("Listeneintrag entfernen."));
    SortBtn->setObjectName(QStringLiteral("SortBtn"));
    TopBtn->setObjectName(QStringLiteral("TopBtn"));
    TopBtn->setArrowType(Qt::UpArrow);
    TopBtn->setToolTip(QStringLiteral("Eintrag nach oben verschieben."));
    BottomBtn->setObjectName(QStringLiteral("BottomBtn"));
    BottomBtn->setArrowType(Qt::DownArrow);
    BottomBtn->setToolTip(QStringLiteral("Eintrag nach unten verschieben."));
    ListSepEdit->setObjectName(QStringLiteral("ListSepEdit"));
    // The separator is one character: an empty one from the caller becomes a comma, and a longer
    // one is cut to its first character.
    ListSepEdit->setMaxLength(1);
    ListSepEdit->setText(separator.isEmpty() ? QStringLiteral(",") : separator.left(1));
    ListSepEdit->setFixedWidth(40);
    // listItems takes an entry, so a temporary one carries only the options to be split into
    // items.
    TMetaTagEntry e;
    e.Options = options;
    LB->addItems(MetaValueRules::listItems(e));

    auto *sepLabel = new QLabel(QStringLiteral("Listentrennzeichen:"), this);
    // Only a multiple-choice list joins several values with the separator, so the field is
    // disabled for the other list types, though separator() still reads it.
    const bool multi = type == etMultiSelectList;
    sepLabel->setEnabled(multi);
    ListSepEdit->setEnabled(multi);

    auto *side = new QVBoxLayout;
    side->addWidget(AddBtn);
    side->addWidget(DelBtn);
    side->addWidget(SortBtn);
    auto *arrows = new QHBoxLayout;
    arrows->addWidget(TopBtn);
    arrows->addWidget(BottomBtn);
    arrows->addStretch(1);
    side->addLayout(arrows);
    side->addStretch(1);
    side->addWidget(sepLabel);
    side->addWidget(ListSepEdit);
    auto *grid = new QGridLayout(this);
    grid->addWidget(LB, 0, 0);
    grid->addLayout(side, 0, 1);
    grid->addWidget(okCancel(this), 1, 0, 1, 2);
    resize(420, 320);

    connect(AddBtn, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString item = DialogSupport::askText(this, QStringLiteral("Eintrag hinzufügen"),
            QStringLiteral("Zeichenkette:"), QString(), &ok);
        if (ok)
            addItem(item);
        updateButtons();
    });
    // Only the first selected item is removed; deleting the item also takes it out of the list.
    connect(DelBtn, &QPushButton::clicked, this, [this] {
        const QList<QListWidgetItem *> selected = LB->selectedItems();
        if (!selected.isEmpty())
            delete selected.first();
        LB->clearSelection();
        updateButtons();
    });
    connect(SortBtn, &QPushButton::clicked, this, [this] {
        LB->sortItems();
        updateButtons();
    });
    // Moves the current item by step rows and ignores moves past either end, e.g. with three items
    // and row 2 current, step +1 gives to = 3, equal to count, so nothing happens.
    const auto move = [this](int step) {
        const int row = LB->currentRow();
        const int to = row + step;
        if (row < 0 || to < 0 || to >= LB->count())
            return;
        QListWidgetItem *item = LB->takeItem(row);
        LB->insertItem(to, item);
        LB->setCurrentRow(to);
        updateButtons();
    };
    connect(TopBtn, &QToolButton::clicked, this, [move] { move(-1); });
    connect(BottomBtn, &QToolButton::clicked, this, [move] { move(1); });
    connect(LB, &QListWidget::itemSelectionChanged, this, &TMetaTagDlgListItemsEditDlg::updateButtons);
    connect(LB, &QListWidget::currentRowChanged, this, &TMetaTagDlgListItemsEditDlg::updateButtons);
    // An emptied separator is put back to a comma when editing ends, matching what separator()
    // returns meanwhile.
    connect(ListSepEdit, &QLineEdit::editingFinished, this, [this] {
        if (ListSepEdit->text().isEmpty())
            ListSepEdit->setText(QStringLiteral(","));
    });
    updateButtons();
}

bool TMetaTagDlgListItemsEditDlg::addItem(const QString &item)
{
    // Empty items and duplicates are refused silently; "Foo" counts as a duplicate of "foo"
    // because the comparison ignores case.
    if (item.isEmpty())
        return false;
    for (int i = 0; i < LB->count(); ++i) {
        if (LB->item(i)->text().compare(item, Qt::CaseInsensitive) == 0)
            return false;
    }
    // The current separator is passed because whether an item is acceptable can depend on it.
    const QString problem = MetaCatalogueRules::listItemProblem(item, m_type, separator());
    if (!problem.isEmpty()) {
        WMsgBox(problem, QString(), mkError, mbOK);
        return false;
    }
    LB->addItem(item);
    return true;
}

void TMetaTagDlgListItemsEditDlg::updateButtons()
{
    const int row = LB->currentRow();
    DelBtn->setEnabled(!LB->selectedItems().isEmpty());
    TopBtn->setEnabled(row > 0);
    // Down stays disabled on the last row and when there is no current row (-1); Up stays disabled
    // on row 0 and on -1.
    BottomBtn->setEnabled(row >= 0 && row < LB->count() - 1);
}

QString TMetaTagDlgListItemsEditDlg::options() const
{
    QString out;
    for (int i = 0; i < LB->count(); ++i)
        out += LB->item(i)->text() + QStringLiteral("\r\n");
    return out;
}

QString TMetaTagDlgListItemsEditDlg::separator() const
{
    // Falls back to a comma while the field is empty, so callers never get an empty separator.
    return ListSepEdit->text().isEmpty() ? QStringLiteral(",") : ListSepEdit->text();
}

// Items are rechecked here because a separator changed after adding can make earlier items
// unacceptable; the first bad item is made current and the dialog stays open.
void TMetaTagDlgListItemsEditDlg::accept()
{
    // An item holding the separator would split into two values.
    for (int i = 0; i < LB->count(); ++i) {
        const QString problem = MetaCatalogueRules::listItemProblem(LB->item(i)->text(), m_type, separator());
        if (!problem.isEmpty()) {
            WMsgBox(problem, QString(), mkError, mbOK);
            LB->setCurrentRow(i);
            return;
        }
    }
    QDialog::accept();
}
