/*
 * Builds a modal password prompt: an explanatory label, one masked line edit, and OK and Abbrechen
 * buttons. OK stays disabled while the field is empty. ask runs the dialog and returns the typed
 * text after OK, or an empty string after a cancel.
 */
#include "services/gui/PasswordDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Kennworteingabe"));
    auto *text = new QLabel(
        QStringLiteral("Zur Abholung der E-Mails ist Ihr Kennwort notwendig, bitte geben Sie es jetzt ein."),
        this);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Kennwort:"), PasswordEdit);

    auto *buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    // Starts disabled; the textChanged handler enables it for any non-empty text.
    OKBtn->setEnabled(false);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(PasswordEdit, &QLineEdit::textChanged, this,
        [this](const QString &t) { OKBtn->setEnabled(!t.isEmpty()); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TPasswordDlg::password() const { return PasswordEdit->text(); }

QString TPasswordDlg::ask(QWidget *parent)
{
    // The dialog lives on the stack and is destroyed when ask returns, after the text has been
    // read.
    TPasswordDlg dlg(parent);
    return dlg.exec() == QDialog::Accepted ? dlg.password() : QString();
}
