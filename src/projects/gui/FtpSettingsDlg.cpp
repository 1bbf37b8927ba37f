/*
 * Edits a project's FTP settings in a modal dialog: execute presets the fields with setSettings,
 * runs the dialog and copies settings() back only when "Übernehmen" accepts it, so cancelling
 * leaves the caller's record as it was. The accessors hand out the widgets themselves.
 */
#include "projects/gui/FtpSettingsDlg.h"

#include "common/gui/DialogSupport.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFtpSettingsDlg::TFtpSettingsDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FtpSettingsDlg"));
    setWindowTitle(QStringLiteral("FTP-Einstellungen"));
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("FtpServerEdit"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("FtpUserEdit"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("FtpPasswordEdit"));
    // The password is shown masked.
    m_password->setEchoMode(QLineEdit::Password);
    m_passive = new QCheckBox(QStringLiteral("Passive Übertragung verwenden"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("FTP-Server:"), m_server);
    form->addRow(QStringLiteral("Benutzername:"), m_user);
    form->addRow(QStringLiteral("Passwort:"), m_password);
    form->addRow(m_passive);

    m_apply = new QPushButton(QStringLiteral("Übernehmen"), this);
    m_apply->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    for (QWidget *w : QList<QWidget *>{m_server, m_user, m_password})
        DialogSupport::returnMovesFocus(w);
    // The same help topic number as the project dialog.
    DialogSupport::installKeys(this, 96);
    setMinimumWidth(360);
}

bool TFtpSettingsDlg::execute(QWidget *parent, TFTPSettings &ftp)
{
    // A local dialog each time; ftp is written only on Accepted.
    TFtpSettingsDlg dlg(parent);
    dlg.setSettings(ftp);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    ftp = dlg.settings();
    return true;
}

void TFtpSettingsDlg::setSettings(const TFTPSettings &ftp)
{
    m_server->setText(ftp.Server);
    m_user->setText(ftp.UserName);
    m_password->setText(ftp.Password);
    m_passive->setChecked(ftp.Passive);
}

TFTPSettings TFtpSettingsDlg::settings() const
{
    // Only the server name is trimmed; spaces in the user name and password are kept. The four
    // values are given in the member order of TFTPSettings.
    return TFTPSettings{m_server->text().trimmed(), m_user->text(), m_password->text(), m_passive->isChecked()};
}
