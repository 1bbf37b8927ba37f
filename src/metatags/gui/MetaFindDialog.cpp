/*
 * Builds the find dialog and, when constructed with withReplace, the replace dialog: a search
 * field, an optional replacement field and a match-case box beside a vertical column of buttons.
 * The dialog does no searching itself. Its buttons only emit findNextRequested, replaceRequested
 * or replaceAllRequested, and the listener reads findText, replaceText and matchCase at that
 * moment.
 */
#include "metatags/gui/MetaFindDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMetaFindDialog::TMetaFindDialog(bool withReplace, QWidget *parent)
    : QDialog(parent)
    , m_find(new QLineEdit(this))
    , m_matchCase(new QCheckBox(QStringLiteral("Groß-/Kleinschreibung beachten"), this))
{
    // Both the object name and the title follow withReplace, which is fixed once here for the
    // dialog's whole life.
    setObjectName(withReplace ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    setWindowTitle(withReplace ? QStringLiteral("Ersetzen") : QStringLiteral("Suchen"));
    m_find->setObjectName(QStringLiteral("FindEdit"));
    m_matchCase->setObjectName(QStringLiteral("MatchCaseCB"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Suchen &nach:"), m_find);
    // m_replace is created only for the replace variant; in a find dialog it stays null, and
    // replaceText relies on that to return an empty string.
    if (withReplace) {
        m_replace = new QLineEdit(this);
        m_replace->setObjectName(QStringLiteral("ReplaceEdit"));
        form->addRow(QStringLiteral("Ersetzen &durch:"), m_replace);
    }
    // An empty label places the check box under the fields, aligned with them.
    form->addRow(QString(), m_matchCase);

    auto *buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton *next = buttons->addButton(QStringLiteral("&Weitersuchen"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("FindNextBtn"));
    // As the default button, Weitersuchen is triggered by Enter in either field.
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &TMetaFindDialog::findNextRequested);
    if (withReplace) {
        QPushButton *one = buttons->addButton(QStringLiteral("&Ersetzen"), QDialogButtonBox::ActionRole);
        one->setObjectName(QStringLiteral("ReplaceBtn"));
        connect(one, &QPushButton::clicked, this, &TMetaFindDialog::replaceRequested);
        QPushButton *all = buttons->addButton(QStringLiteral("&Alle ersetzen"), QDialogButtonBox::ActionRole);
        all->setObjectName(QStringLiteral("ReplaceAllBtn"));
        connect(all, &QPushButton::clicked, this, &TMetaFindDialog::replaceAllRequested);
    }
    QPushButton *close = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseBtn"));
    // Only rejected is connected, because the ActionRole buttons emit neither accepted nor
    // rejected, so they leave the dialog open for repeated searches.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);
}

QString TMetaFindDialog::findText() const { return m_find->text(); }

QString TMetaFindDialog::replaceText() const { return m_replace ? m_replace->text() : QString(); }

bool TMetaFindDialog::matchCase() const { return m_matchCase->isChecked(); }

void TMetaFindDialog::setFindText(const QString &text)
{
    m_find->setText(text);
    // Selecting the whole text lets a newly typed search term replace the old one at once.
    m_find->selectAll();
}
