#pragma once

#include "projects/ProjectSettings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "FTP-Einstellungen": server, user name, password and passive mode of the
// project's FTP folder.
class TFtpSettingsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFtpSettingsDlg(QWidget *parent = nullptr);

    // Shows the dialog preset with ftp; "Übernehmen" copies the four values back.
    static bool execute(QWidget *parent, TFTPSettings &ftp);

    void setSettings(const TFTPSettings &ftp);
    TFTPSettings settings() const;

    QLineEdit *serverEdit() const { return m_server; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QCheckBox *passiveBox() const { return m_passive; }
    QPushButton *applyButton() const { return m_apply; }

private:
    QLineEdit *m_server = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_passive = nullptr;
    QPushButton *m_apply = nullptr;
};
