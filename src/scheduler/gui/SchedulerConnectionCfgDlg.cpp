/*
 * Edits the stored dial-up options: the constructor fills the controls from RASOptions, and accept
 * writes every control back and saves them. Choosing a connection in the list fills the user name
 * and password from it, and the dial-up radio button switches the connection controls on or off.
 * An event filter warns when an empty user name or password field is left. Nothing is written
 * unless OK is pressed.
 */
#include "scheduler/gui/SchedulerConnectionCfgDlg.h"

#include "common/WMsgBox.h"
#include "scheduler/RASClassUnit.h"
#include "common/RegistrySettingsUnit.h"
#include "common/gui/DialogSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kSchedulerHelp = 105;
} // namespace

TSchedulerConnectionCfgDlg::TSchedulerConnectionCfgDlg(
    TRegistrySettings &settings, TRASClass &ras, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_ras(ras)
{
    setObjectName(QStringLiteral("SchedulerConnectionCfgDlg"));
    setWindowTitle(QStringLiteral("Verbindungseinstellungen"));

    auto *howBox = new QGroupBox(QStringLiteral(" Herstellung der Verbindung "), this);
    DirectRB = new QRadioButton(
        QStringLiteral(" Es wird eine Standleitung zur Herstellung der Verbindung zum Internet verwendet."),
        howBox);
    DirectRB->setObjectName(QStringLiteral("DirectRB"));
    DialUpRB = new QRadioButton(
        QStringLiteral(" Es wird das DFÜ-Netzwerk zur Herstellung der Verbindung verwendet."), howBox);
    DialUpRB->setObjectName(QStringLiteral("DialUpRB"));
    auto *howLayout = new QVBoxLayout(howBox);
    howLayout->addWidget(DirectRB);
    howLayout->addWidget(DialUpRB);

    auto *dialBox = new QGroupBox(QStringLiteral(" DFÜ-Netzwerk "), this);
    RASListCB = new QComboBox(dialBox);
    RASListCB->setObjectName(QStringLiteral("RASListCB"));
    UserNameEdit = new QLineEdit(dialBox);
    UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
    PasswordEdit = new QLineEdit(dialBox);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto *entryLabel = new QLabel(QStringLiteral("Verbindung:"), dialBox);
    auto *userLabel = new QLabel(QStringLiteral("Benutzername:"), dialBox);
    auto *passwordLabel = new QLabel(QStringLiteral("Kennwort:"), dialBox);
    auto *dialLayout = new QGridLayout(dialBox);
    dialLayout->addWidget(entryLabel, 0, 0);
    dialLayout->addWidget(RASListCB, 0, 1);
    dialLayout->addWidget(userLabel, 1, 0);
    dialLayout->addWidget(UserNameEdit, 1, 1);
    dialLayout->addWidget(passwordLabel, 2, 0);
    dialLayout->addWidget(PasswordEdit, 2, 1);
    dialLayout->setColumnStretch(1, 1);
    // These six widgets are switched together by updateDialUpControls.
    m_dialUpControls = { entryLabel, RASListCB, userLabel, UserNameEdit, passwordLabel, PasswordEdit };

    auto *offBox = new QGroupBox(QStringLiteral(" Windows herunterfahren "), this);
    ShutDownChkBox
        = new QCheckBox(QStringLiteral(" Windows nach erfolgter Eintragung herunterfahren"), offBox);
    ShutDownChkBox->setObjectName(QStringLiteral("ShutDownChkBox"));
    auto *offLayout = new QVBoxLayout(offBox);
    offLayout->addWidget(ShutDownChkBox);

    QHBoxLayout *buttons = DialogSupport::okCancelRow(this, &OKBtn, &CancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(howBox);
    layout->addWidget(dialBox);
    layout->addWidget(offBox);
    layout->addLayout(buttons);

    // Only where NetworkManager is there can dial-up be chosen.
    DialUpRB->setEnabled(m_ras.Available());
    RASListCB->addItems(m_ras.EntryNames);

    const TRASOptions &o = m_settings.RASOptions;
    // A stored dial-up choice is restored even when the radio button is disabled, so the
    // connection controls stay on until the user picks the direct line.
    DialUpRB->setChecked(o.UseDialupNetwork);
    DirectRB->setChecked(!o.UseDialupNetwork);
    // findText gives -1 when the stored connection is not among the entries, which leaves no
    // selection; accept then stores an empty connection name.
    RASListCB->setCurrentIndex(RASListCB->findText(o.RASConnection));
    // User name and password come from the settings, not from the connection, because entryChosen
    // is tied to activated, which only a user's choice emits.
    UserNameEdit->setText(o.UserName);
    PasswordEdit->setText(o.Password);
    ShutDownChkBox->setChecked(o.ShutDown);

    for (QWidget *w :
        QList<QWidget *> { DirectRB, DialUpRB, RASListCB, UserNameEdit, PasswordEdit, ShutDownChkBox })
        DialogSupport::returnMovesFocus(w);
    DialogSupport::installKeys(this, kSchedulerHelp);
    UserNameEdit->installEventFilter(this);
    PasswordEdit->installEventFilter(this);

    connect(DirectRB, &QRadioButton::clicked, this, &TSchedulerConnectionCfgDlg::updateDialUpControls);
    connect(DialUpRB, &QRadioButton::clicked, this, &TSchedulerConnectionCfgDlg::updateDialUpControls);
    // Only the connection list drives entryChosen; switching to the direct line does not clear the
    // user name or password.
    connect(RASListCB, qOverload<int>(&QComboBox::activated), this, &TSchedulerConnectionCfgDlg::entryChosen);
    connect(OKBtn, &QPushButton::clicked, this, &TSchedulerConnectionCfgDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Called once so the enabled state matches the loaded choice before the dialog shows.
    updateDialUpControls();
}

void TSchedulerConnectionCfgDlg::updateDialUpControls()
{
    const bool on = DialUpRB->isChecked();
    // The radio buttons themselves stay enabled; only the connection list, the two edits and their
    // labels follow the choice.
    for (QWidget *w : std::as_const(m_dialUpControls))
        w->setEnabled(on);
}

void TSchedulerConnectionCfgDlg::entryChosen(int index)
{
    QString user;
    QString password;
    bool hasPassword = false;
    // When the connection has no saved password, the password field is emptied; when its
    // parameters cannot be read, the user name is emptied as well.
    if (index >= 0 && m_ras.GetDialParams(RASListCB->itemText(index), user, password, hasPassword)) {
        UserNameEdit->setText(user);
        PasswordEdit->setText(hasPassword ? password : QString());
    } else {
        UserNameEdit->clear();
        PasswordEdit->clear();
    }
}

bool TSchedulerConnectionCfgDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving an empty field only warns; the focus moves on.
    // A box taking the focus away is no leaving (and would ask again and again).
    const auto reason = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent *>(event)->reason()
                                                          : Qt::OtherFocusReason;
    // isVisible keeps the dialog from warning while it is being hidden or closed; only Tab,
    // Shift+Tab and mouse clicks count as leaving a field.
    if (event->type() == QEvent::FocusOut && isVisible()
        && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::MouseFocusReason)) {
        if (watched == UserNameEdit && UserNameEdit->text().isEmpty())
            WMsgBox(
                QStringLiteral("Sie müssen den Benutzernamen angeben, ansonsten kann die Verbindung nicht "
                               "hergestellt werden!"));
        else if (watched == PasswordEdit && PasswordEdit->text().isEmpty())
            WMsgBox(QStringLiteral("Sie müssen das Kennwort angeben, ansonsten kann die Verbindung nicht "
                                   "hergestellt werden!"));
    }
    // Returning the base result lets every event, focus-out included, reach the edits as usual.
    return QDialog::eventFilter(watched, event);
}

void TSchedulerConnectionCfgDlg::accept()
{
    TRASOptions &o = m_settings.RASOptions;
    // Every control is written back even when the direct line is chosen, so the dial-up values are
    // kept for a later switch.
    o.UseDialupNetwork = DialUpRB->isChecked();
    o.RASConnection = RASListCB->currentIndex() >= 0 ? RASListCB->currentText() : QString();
    o.UserName = UserNameEdit->text();
    o.Password = PasswordEdit->text();
    o.ShutDown = ShutDownChkBox->isChecked();
    // The options are saved before the warning, so missing credentials are stored as they are and
    // the dialog still closes as accepted.
    m_settings.SaveRASOptions();
    if (o.UserName.isEmpty() || o.Password.isEmpty())
        WMsgBox(QStringLiteral(
            "Entweder Benutzername oder Kennwort fehlt, damit wird Velmara die Verbindung nicht "
            "herstellen können."));
    QDialog::accept();
}
