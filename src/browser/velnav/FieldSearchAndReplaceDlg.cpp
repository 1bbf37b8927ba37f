/*
 * Asks for a search text and a replacement text, offered at first as a comma and a space, and
 * hands them out through searchText and replaceText. OK accepts and Abbrechen rejects; the dialog
 * itself applies no replacement.
 */
#include "browser/velnav/FieldSearchAndReplaceDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFieldSearchAndReplaceDlg::TFieldSearchAndReplaceDlg(QWidget *parent)
    : QDialog(parent)
    , m_search(new QLineEdit(QStringLiteral(","), this))
    , m_replace(new QLineEdit(QStringLiteral(" "), this))
{
    setObjectName(QStringLiteral("FieldSearchAndReplaceDlg"));
    setWindowTitle(QStringLiteral("Im Feldinhalt Suchen & Ersetzen"));
    m_search->setObjectName(QStringLiteral("SearchStr"));
    m_replace->setObjectName(QStringLiteral("ReplaceStr"));
    m_search->setMinimumWidth(260);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    auto *searchLabel = new QLabel(QStringLiteral("Suche nach:"), this);
    searchLabel->setBuddy(m_search);
    auto *replaceLabel = new QLabel(QStringLiteral("Ersetze durch:"), this);
    replaceLabel->setBuddy(m_replace);
    layout->addWidget(searchLabel);
    layout->addWidget(m_search);
    layout->addWidget(replaceLabel);
    layout->addWidget(m_replace);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // A fixed size keeps the dialog exactly as large as its contents, so the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The search text starts selected, so typing replaces the preset comma at once.
    m_search->selectAll();
}

QString TFieldSearchAndReplaceDlg::searchText() const { return m_search->text(); }

QString TFieldSearchAndReplaceDlg::replaceText() const { return m_replace->text(); }
