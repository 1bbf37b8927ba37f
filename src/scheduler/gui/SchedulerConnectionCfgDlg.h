/*
 * Declares the connection settings dialog. Its controls are public so callers can read or drive
 * them, and the settings it edits and the dial-up helper are held by reference, so both must
 * outlive it.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TRASClass;
class TRegistrySettings;

// "Verbindungseinstellungen": how scheduled runs reach the Internet, and
// whether the computer is switched off afterwards.
class TSchedulerConnectionCfgDlg : public QDialog
{
    Q_OBJECT

public:
    TSchedulerConnectionCfgDlg(TRegistrySettings &settings, TRASClass &ras, QWidget *parent = nullptr);

    QRadioButton *DirectRB = nullptr;
    QRadioButton *DialUpRB = nullptr;
    QComboBox *RASListCB = nullptr;
    QLineEdit *UserNameEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QCheckBox *ShutDownChkBox = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateDialUpControls();
    void entryChosen(int index);

    TRegistrySettings &m_settings;
    TRASClass &m_ras;
    // The widgets that follow the dial-up choice; filled once in the constructor.
    QList<QWidget *> m_dialUpControls;
};
