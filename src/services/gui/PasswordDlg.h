#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Kennworteingabe": asks for the mailbox password of one retrieval. The
// password is never stored.
class TPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

    QString password() const;
    QLineEdit *passwordEdit() const { return PasswordEdit; }
    QPushButton *okButton() const { return OKBtn; }

    // Shows the dialog; the password, empty when none was given or the dialog was cancelled.
    static QString ask(QWidget *parent);

private:
    QLineEdit *PasswordEdit;
    QPushButton *OKBtn;
};
