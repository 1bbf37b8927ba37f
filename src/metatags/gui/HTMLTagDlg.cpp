/*
 * Edits the list of HTML code replacements, each a search text with its replacement. THTMLTagDlg
 * works on its own copy of the list, shows it in a two-column view and adds or changes entries
 * through THTMLTagEntryEdit, a small dialog with the two fields. edit() loads the list from an ini
 * file, runs the dialog, and writes the list back only when OK is pressed.
 */
#include "metatags/gui/HTMLTagDlg.h"

#include "common/WMsgBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An empty replacement is shown as "(leer)" in the view only; the list keeps the empty string.
QString shownReplacement(const QString &text) { return text.isEmpty() ? QStringLiteral("(leer)") : text; }

} // namespace

// adding chooses between the "hinzufügen" and "ändern" titles; entry fills both fields.
THTMLTagEntryEdit::THTMLTagEntryEdit(QWidget *parent, bool adding, const TCodeReplacement &entry)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HTMLTagEntryEdit"));
    setWindowTitle(
        QStringLiteral("HTML Code %1").arg(adding ? QStringLiteral("hinzufügen") : QStringLiteral("ändern")));
    m_search = new QLineEdit(entry.search, this);
    m_search->setObjectName(QStringLiteral("SearchEdit"));
    m_replacement = new QLineEdit(entry.replacement, this);
    m_replacement->setObjectName(QStringLiteral("ReplaceEdit"));
    auto *form = new QVBoxLayout;
    form->addWidget(new QLabel(QStringLiteral("Zu suchender HTML-Code (muss angegeben werden!)"), this));
    form->addWidget(m_search);
    form->addWidget(new QLabel(QStringLiteral("Zu ersetzender HTML-Code (oder leerer Eintrag)"), this));
    form->addWidget(m_replacement);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    // No button becomes the default through focus; Enter in a field is handled by keyPressEvent
    // instead.
    for (QAbstractButton *b : buttons->buttons())
        static_cast<QPushButton *>(b)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The search text is required, the replacement may be empty, so OK follows only the search
    // field.
    connect(m_search, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_ok->setEnabled(!text.isEmpty()); });
    m_ok->setEnabled(!entry.search.isEmpty());

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The width is fixed at 420 and the height is taken from the layout.
    resize(420, sizeHint().height());
}

void THTMLTagEntryEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter in a field moves on to the next one instead of closing.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter in the search field moves to the replacement field, and in the replacement field to
    // OK; Enter anywhere else goes to QDialog's handling.
    if (enter && (focusWidget() == m_search || focusWidget() == m_replacement)) {
        (focusWidget() == m_search ? static_cast<QWidget *>(m_replacement) : m_ok)->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The fields' current texts, read after the dialog was accepted.
TCodeReplacement THTMLTagEntryEdit::entry() const { return { m_search->text(), m_replacement->text() }; }

// m_list is a working copy; the caller's list changes only if it takes list() after OK.
THTMLTagDlg::THTMLTagDlg(QWidget *parent, const TCodeReplacementList &list)
    : QDialog(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("HTMLTagDlg"));
    setWindowTitle(QStringLiteral("HTML-Code-Liste bearbeiten"));
    auto *label = new QLabel(QStringLiteral("Geben Sie an, welcher HTML-Code ersetzt werden sollen."), this);
    auto *hint = new QLabel(
        QStringLiteral("Hinweis: Achten Sie auf die korrekte Groß-/Kleinschreibung der Einträge!"), this);
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("CodeLV"));
    m_view->setRootIsDecorated(false);
    m_view->setHeaderLabels(
        { QStringLiteral("Zu suchender HTML-Code"), QStringLiteral("Ersetzen durch HTML-Code") });
    m_view->header()->resizeSection(0, 220);
    auto *add = new QPushButton(QStringLiteral("Hinzufügen"), this);
    add->setObjectName(QStringLiteral("AddBtn"));
    m_change = new QPushButton(QStringLiteral("Ändern"), this);
    m_change->setObjectName(QStringLiteral("ChangeBtn"));
    m_delete = new QPushButton(QStringLiteral("Löschen"), this);
    m_delete->setObjectName(QStringLiteral("DeleteBtn"));
    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(m_change);
    side->addWidget(m_delete);
    side->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_view, 1);
    middle->addLayout(side);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &THTMLTagDlg::addClick);
    connect(m_change, &QPushButton::clicked, this, &THTMLTagDlg::changeClick);
    connect(m_delete, &QPushButton::clicked, this, &THTMLTagDlg::deleteClick);
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, &THTMLTagDlg::changeClick);
    connect(m_view, &QTreeWidget::itemSelectionChanged, this, &THTMLTagDlg::updateButtons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(hint);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    resize(560, 380);
    // -1 shows every entry without selecting one.
    fill(-1);
}

// Rebuilds the view from m_list so that row i always shows entry i; a current index out of range
// leaves no item current.
void THTMLTagDlg::fill(int current)
{
    m_view->clear();
    for (const TCodeReplacement &e : m_list)
        new QTreeWidgetItem(m_view, { e.search, shownReplacement(e.replacement) });
    if (current >= 0 && current < m_view->topLevelItemCount())
        m_view->setCurrentItem(m_view->topLevelItem(current));
    updateButtons();
}

void THTMLTagDlg::updateButtons()
{
    const bool selected = !m_view->selectedItems().isEmpty();
    m_change->setEnabled(selected);
    m_delete->setEnabled(selected);
}

// An accepted new entry is appended and selected as the last row.
void THTMLTagDlg::addClick()
{
    THTMLTagEntryEdit dlg(this, true);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_list.append(dlg.entry());
    fill(int(m_list.size()) - 1);
}

// Needs both a current item and a selection, because the view can keep a current item that is not
// selected; a double-click also comes here.
void THTMLTagDlg::changeClick()
{
    const int row = m_view->indexOfTopLevelItem(m_view->currentItem());
    if (row < 0 || m_view->selectedItems().isEmpty())
        return;
    THTMLTagEntryEdit dlg(this, false, m_list.at(row));
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The entry is replaced in place and its row stays selected.
    m_list[row] = dlg.entry();
    fill(row);
}

void THTMLTagDlg::deleteClick()
{
    const int row = m_view->indexOfTopLevelItem(m_view->currentItem());
    if (row < 0 || m_view->selectedItems().isEmpty())
        return;
    m_list.removeAt(row);
    // The same row is selected again, or the new last one: deleting row 2 of three entries gives
    // qMin(2, 1) = 1, and deleting the only entry gives -1, so nothing is selected.
    fill(qMin(row, int(m_list.size()) - 1));
}

// Returns true only when the dialog is accepted and the list is saved; a failed save shows a
// message and returns false.
bool THTMLTagDlg::edit(QWidget *parent, const QString &iniPath)
{
    THTMLTagDlg dlg(parent, ShrinkerSettings::loadCodeReplacementList(iniPath));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (!ShrinkerSettings::saveCodeReplacementList(dlg.list(), iniPath)) {
        WMsgBox(QStringLiteral("Die HTML-Code-Liste konnte nicht gespeichert werden."));
        return false;
    }
    return true;
}
