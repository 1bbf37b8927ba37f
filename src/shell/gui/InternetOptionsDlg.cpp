/*
 * Builds and runs the "Interneteinstellungen" dialog, a two-page tab widget whose controls mirror
 * the fields of TInternetSettings. execute() creates the dialog on the stack and fillFrom() copies
 * the settings into the controls. After "OK", copyTo() writes them back before the settings are
 * saved; cancelling leaves the settings untouched. Values pass through OptionsRules in both
 * directions, so ports, time-out and channels stay in their ranges. The proxy check box gates the
 * proxy rows through m_proxyControls, several text fields trim their blanks when left, and each
 * sound row can browse for a WAV file and play it as a trial.
 */
#include "shell/gui/InternetOptionsDlg.h"

#include "common/TypeDef.h"
#include "common/WMsgBox.h"
#include "common/OptionsRules.h"
#include "common/RegistrySettingsUnit.h"
#include "common/gui/DialogSupport.h"
#include "common/gui/HelpWindow.h"
#include "engines/SoundPlayer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Help context of the whole dialog, handed to DialogSupport::layOutPageDialog; the buttons and
// controls get their own numbers below.
constexpr int kHelpContext = 98;

// Surrounding blanks go when the field is left.
void trimOnLeave(QLineEdit *edit)
{
    // editingFinished comes on Return and when focus leaves the field; the edit itself is the
    // context object, so the connection ends with it.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        const QString trimmed = edit->text().trimmed();
        // Sets the text only when trimming removed something, so a field without surrounding
        // blanks is not rewritten.
        if (trimmed != edit->text())
            edit->setText(trimmed);
    });
}

} // namespace

TInternetOptionsDlg::TInternetOptionsDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("InternetOptionsDlg"));
    setWindowTitle(QStringLiteral("Interneteinstellungen"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    m_pages = new QTabWidget(this);
    m_pages->addTab(buildSubmitPage(), QStringLiteral("Einstellungen für Eintragung"));
    m_pages->addTab(buildMailPage(), QStringLiteral("Vorgaben für E-Mail-Abholung"));
    // The submission page is the one shown first whenever the dialog opens.
    m_pages->setCurrentIndex(0);

    // layOutPageDialog places the tab widget with the OK, Cancel and Help buttons and returns
    // them; only OK and Help are kept as members, for the accessors.
    const DialogSupport::TDialogButtons buttons = DialogSupport::layOutPageDialog(this, m_pages, kHelpContext);
    m_ok = buttons.ok;
    m_help = buttons.help;
    DialogSupport::setHelpContext(buttons.ok, 1);
    DialogSupport::setHelpContext(buttons.cancel, 2);
    DialogSupport::setHelpContext(buttons.help, 3);
}

TInternetOptionsDlg::~TInternetOptionsDlg() = default;

QWidget *TInternetOptionsDlg::buildSubmitPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    // Proxy.
    auto *proxyGroup = new QGroupBox(QStringLiteral(" HTTP Firewall/Proxy "), page);
    auto *proxy = new QGridLayout(proxyGroup);
    m_useProxy = new QCheckBox(QStringLiteral(" Proxy/Firewall Einstellungen verwenden"), proxyGroup);
    m_useProxy->setObjectName(QStringLiteral("UseProxyCB"));
    DialogSupport::setHelpContext(m_useProxy, 300210);
    // The check box spans all four grid columns of row 0, above the two rows of label and field
    // pairs.
    proxy->addWidget(m_useProxy, 0, 0, 1, 4);
    m_proxyServer = new QLineEdit(proxyGroup);
    m_proxyServer->setObjectName(QStringLiteral("ProxyServerEdit"));
    // Without spin buttons the port reads as a plain field; TNumberEdit ties it to
    // kProxyPortRange.
    m_proxyPort = new TNumberEdit(OptionsRules::kProxyPortRange, proxyGroup);
    m_proxyPort->setObjectName(QStringLiteral("ProxyPortEdit"));
    m_proxyPort->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_proxyUser = new QLineEdit(proxyGroup);
    m_proxyUser->setObjectName(QStringLiteral("ProxyUserEdit"));
    m_proxyPassword = new QLineEdit(proxyGroup);
    m_proxyPassword->setObjectName(QStringLiteral("ProxyPasswordEdit"));
    m_proxyPassword->setEchoMode(QLineEdit::Password);
    const QList<QPair<QString, QWidget *>> rows = {{QStringLiteral("Proxy Server:"), m_proxyServer},
                                                   {QStringLiteral("Port:"), m_proxyPort},
                                                   {QStringLiteral("Benutzername:"), m_proxyUser},
                                                   {QStringLiteral("Passwort:"), m_proxyPassword}};
    // Two label and field pairs share each grid row: row 1 + i / 2, column (i % 2) * 2 for the
    // label and one further for the field. So the server takes row 1, columns 0 and 1; the port
    // row 1, columns 2 and 3; the user row 2, columns 0 and 1; the password row 2, columns 2 and
    // 3. The fields get help contexts 300211 to 300214.
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows.at(i).first, proxyGroup);
        label->setBuddy(rows.at(i).second);
        proxy->addWidget(label, 1 + i / 2, (i % 2) * 2);
        proxy->addWidget(rows.at(i).second, 1 + i / 2, (i % 2) * 2 + 1);
        DialogSupport::setHelpContext(rows.at(i).second, 300211 + i);
        // Labels and fields together are what applyProxyRule enables or disables.
        m_proxyControls << label << rows.at(i).second;
    }
    // The password field is not trimmed, so blanks in it stay as typed.
    trimOnLeave(m_proxyServer);
    trimOnLeave(m_proxyUser);
    // clicked fires only on user clicks, not on setChecked, which is why fillFrom and showEvent
    // call applyProxyRule themselves.
    connect(m_useProxy, &QCheckBox::clicked, this, &TInternetOptionsDlg::applyProxyRule);
    layout->addWidget(proxyGroup);

    // Submission.
    auto *submitGroup = new QGroupBox(QStringLiteral(" Suchmaschineneintragung "), page);
    auto *submit = new QGridLayout(submitGroup);
    // Both fields keep to their OptionsRules ranges; copyTo reads them through clampedValue.
    m_timeout = new TNumberEdit(OptionsRules::kTimeoutRange, submitGroup);
    m_timeout->setObjectName(QStringLiteral("TimeoutEdit"));
    m_threads = new TNumberEdit(OptionsRules::kThreadsRange, submitGroup);
    m_threads->setObjectName(QStringLiteral("ThreadsEdit"));
    DialogSupport::setHelpContext(m_timeout, 300220);
    DialogSupport::setHelpContext(m_threads, 300221);
    submit->addWidget(new QLabel(QStringLiteral("Übermittlung abbrechen nach:"), submitGroup), 0, 0);
    submit->addWidget(m_timeout, 0, 1);
    submit->addWidget(new QLabel(QStringLiteral("Sekunden"), submitGroup), 0, 2);
    submit->addWidget(new QLabel(QStringLiteral("Anzahl Kanäle (Threads):"), submitGroup), 1, 0);
    submit->addWidget(m_threads, 1, 1);
    layout->addWidget(submitGroup);

    // Sounds.
    auto *soundGroup = new QGroupBox(QStringLiteral(" Sound "), page);
    auto *sound = new QGridLayout(soundGroup);
    const QStringList soundLabels = {QStringLiteral("Bei erfolgreicher Eintragung:"),
                                     QStringLiteral("Bei fehlerhafter Eintragung:"),
                                     QStringLiteral("Nach Abschluss aller Eintragungen:")};
    // One index ties each row's field, browse button and play button together with the settings
    // value that fillFrom and copyTo pair with it.
    for (int i = 0; i < 3; ++i) {
        m_sounds[i] = new QLineEdit(soundGroup);
        m_sounds[i]->setObjectName(QStringLiteral("SoundEdit%1").arg(i));
        DialogSupport::setHelpContext(m_sounds[i], 300230 + i);
        trimOnLeave(m_sounds[i]);
        m_browse[i] = new QToolButton(soundGroup);
        m_browse[i]->setAutoRaise(true);
        m_browse[i]->setText(QStringLiteral("…"));
        m_browse[i]->setToolTip(QStringLiteral("Datei suchen"));
        m_play[i] = new QToolButton(soundGroup);
        m_play[i]->setAutoRaise(true);
        m_play[i]->setText(QStringLiteral("▶"));
        m_play[i]->setToolTip(QStringLiteral("Probe hören"));
        // Each lambda captures its row index by value, so every button acts on its own field.
        connect(m_browse[i], &QToolButton::clicked, this, [this, i] { browseSound(i); });
        connect(m_play[i], &QToolButton::clicked, this, [this, i] { trySound(i); });
        sound->addWidget(new QLabel(soundLabels.at(i), soundGroup), i, 0);
        sound->addWidget(m_sounds[i], i, 1);
        sound->addWidget(m_browse[i], i, 2);
        sound->addWidget(m_play[i], i, 3);
    }
    layout->addWidget(soundGroup);

    // Browser identification.
    auto *agentGroup = new QGroupBox(QStringLiteral(" Browserkennung "), page);
    auto *agent = new QVBoxLayout(agentGroup);
    // The group is a child of the dialog; its button ids are the agent values that copyTo stores
    // and fillFrom selects.
    m_agent = new QButtonGroup(this);
    // The first entry names the product: its %s placeholder is replaced by kProductName.
    const QStringList agents = {QStringLiteral(" %s 1.x").replace(QLatin1String("%s"), QLatin1String(kProductName)),
                                QStringLiteral(" Microsoft Internet Explorer"), QStringLiteral(" Netscape Navigator")};
    for (int i = 0; i < agents.size(); ++i) {
        auto *radio = new QRadioButton(agents.at(i), agentGroup);
        radio->setObjectName(QStringLiteral("UserAgentRB%1").arg(i));
        DialogSupport::setHelpContext(radio, 300240 + i);
        DialogSupport::returnMovesFocus(radio);
        // The id equals the list position, 0 to 2.
        m_agent->addButton(radio, i);
        agent->addWidget(radio);
    }
    layout->addWidget(agentGroup);

    // Each field is passed to DialogSupport::returnMovesFocus, as the radio buttons above are.
    for (QWidget *w : QList<QWidget *>{m_proxyServer, m_proxyPort, m_proxyUser, m_proxyPassword, m_timeout,
                                       m_threads, m_sounds[0], m_sounds[1], m_sounds[2]})
        DialogSupport::returnMovesFocus(w);
    return page;
}

QWidget *TInternetOptionsDlg::buildMailPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *frame = new QFrame(page);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *inner = new QVBoxLayout(frame);
    auto *text = new QLabel(QStringLiteral("Sie können Angaben zu Ihrem POP3-Server vorgeben, damit können Sie bei "
                                           "Neuanlage bzw. Änderung eines Projekts die Angaben einfach übernehmen."),
                            frame);
    text->setWordWrap(true);
    inner->addWidget(text);
    auto *form = new QFormLayout;
    m_pop3Server = new QLineEdit(frame);
    m_pop3Server->setObjectName(QStringLiteral("Pop3ServerEdit"));
    // Same handling as the proxy port, with kPop3PortRange.
    m_pop3Port = new TNumberEdit(OptionsRules::kPop3PortRange, frame);
    m_pop3Port->setObjectName(QStringLiteral("Pop3PortEdit"));
    m_pop3Port->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pop3User = new QLineEdit(frame);
    m_pop3User->setObjectName(QStringLiteral("Pop3UserEdit"));
    m_pop3Delete = new QCheckBox(QStringLiteral(" Abgeholte Nachrichten vom Server löschen."), frame);
    m_pop3Delete->setObjectName(QStringLiteral("Pop3DeleteCB"));
    form->addRow(QStringLiteral("Server (POP3):"), m_pop3Server);
    form->addRow(QStringLiteral("Port:"), m_pop3Port);
    form->addRow(QStringLiteral("Benutzername:"), m_pop3User);
    // A row without a label, so the check box spans the form's full width.
    form->addRow(m_pop3Delete);
    inner->addLayout(form);
    layout->addWidget(frame);
    // The stretch keeps the frame at the top of the page.
    layout->addStretch();
    DialogSupport::setHelpContext(m_pop3Server, 300300);
    DialogSupport::setHelpContext(m_pop3Port, 300301);
    DialogSupport::setHelpContext(m_pop3User, 300302);
    DialogSupport::setHelpContext(m_pop3Delete, 300303);
    for (QWidget *w : QList<QWidget *>{m_pop3Server, m_pop3Port, m_pop3User, m_pop3Delete})
        DialogSupport::returnMovesFocus(w);
    return page;
}

// The dialog lives only for this call. Cancelling returns false before anything is copied, so the
// settings and their saved form stay as they were.
bool TInternetOptionsDlg::execute(QWidget *parent, TRegistrySettings &settings)
{
    TInternetOptionsDlg dlg(parent);
    dlg.fillFrom(settings.InternetSettings);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.copyTo(settings.InternetSettings);
    // Only the internet part of the registry settings is saved here.
    settings.SaveInternetSettings();
    return true;
}

QRadioButton *TInternetOptionsDlg::agentButton(int index) const
{
    // Null for an id with no button, as QButtonGroup::button returns then.
    return qobject_cast<QRadioButton *>(m_agent->button(index));
}

void TInternetOptionsDlg::fillFrom(const TInternetSettings &s)
{
    m_proxyServer->setText(s.ProxyServer);
    m_proxyUser->setText(s.ProxyUserName);
    m_proxyPassword->setText(s.ProxyPassword);
    // The stored proxy port is a number, turned into text so clampTyped can bring it into
    // kProxyPortRange; the POP3 port below is already text.
    m_proxyPort->setValue(OptionsRules::clampTyped(QString::number(s.ProxyPort), OptionsRules::kProxyPortRange));
    // The box shows the state OptionsRules derives from both the stored flag and the server text.
    m_useProxy->setChecked(OptionsRules::effectiveUserProxy(s.UserProxy, s.ProxyServer));
    m_timeout->setValue(s.Timeout);
    m_threads->setValue(s.Threads);
    for (int i = 0; i < 3; ++i)
        m_sounds[i]->setText(i == 0 ? s.SndSuccessful : i == 1 ? s.SndFailure : s.SndAllDone);
    // OptionsRules::userAgentButton maps the stored agent value to a button id.
    agentButton(OptionsRules::userAgentButton(s.UserAgent))->setChecked(true);
    m_pop3Server->setText(s.POP3.HostName);
    m_pop3Port->setValue(OptionsRules::clampTyped(s.POP3.Port, OptionsRules::kPop3PortRange));
    m_pop3User->setText(s.POP3.Username);
    m_pop3Delete->setChecked(s.POP3.DeleteMails);
    // setChecked above emits no clicked, so the proxy rows are enabled or disabled here.
    applyProxyRule();
}

void TInternetOptionsDlg::copyTo(TInternetSettings &s)
{
    // The stored flag is worked out by OptionsRules from the box and the server text, not taken
    // from the box alone.
    s.UserProxy = OptionsRules::effectiveUserProxy(m_useProxy->isChecked(), m_proxyServer->text());
    s.ProxyServer = m_proxyServer->text();
    s.ProxyUserName = m_proxyUser->text();
    s.ProxyPassword = m_proxyPassword->text();
    // clampedValue gives the field's value within its range, whatever was typed.
    s.ProxyPort = m_proxyPort->clampedValue();
    s.Timeout = m_timeout->clampedValue();
    s.Threads = m_threads->clampedValue();
    s.SndSuccessful = m_sounds[0]->text();
    s.SndFailure = m_sounds[1]->text();
    s.SndAllDone = m_sounds[2]->text();
    // checkedId is -1 when no radio is checked; qMax turns that into agent 0.
    s.UserAgent = qMax(0, m_agent->checkedId());
    s.POP3.HostName = m_pop3Server->text();
    // The POP3 port is stored as text, so the clamped number is written back as a string.
    s.POP3.Port = QString::number(m_pop3Port->clampedValue());
    s.POP3.Username = m_pop3User->text();
    s.POP3.DeleteMails = m_pop3Delete->isChecked();
}

void TInternetOptionsDlg::showEvent(QShowEvent *event)
{
    // The base class runs first; then the proxy rows are set again and the dialog is centred on
    // its screen's available area. Example: a 400x300 dialog has rect().center() (199, 149); with
    // the area's centre at (960, 520) it moves to (761, 371). Without a screen the position is
    // left alone.
    QDialog::showEvent(event);
    applyProxyRule();
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TInternetOptionsDlg::applyProxyRule()
{
    // Every label and field of the proxy rows follows the check box; the box itself stays enabled.
    for (QWidget *w : m_proxyControls)
        w->setEnabled(m_useProxy->isChecked());
}

void TInternetOptionsDlg::browseSound(int index)
{
    // A modal file dialog that offers only existing .wav files and preselects the field's current
    // path when there is one.
    QFileDialog dlg(this, QStringLiteral("WAV-Datei zuweisen"));
    dlg.setNameFilter(QStringLiteral("WAV-Dateien (*.wav)"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontResolveSymlinks);
    dlg.setOption(QFileDialog::ReadOnly, false);
    dlg.setSizeGripEnabled(true);
    const QString current = m_sounds[index]->text();
    if (!current.isEmpty())
        dlg.selectFile(current);
    // The field changes only when a file was accepted; its path is written with native separators.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        m_sounds[index]->setText(QDir::toNativeSeparators(dlg.selectedFiles().first()));
}

void TInternetOptionsDlg::trySound(int index)
{
    const QString file = m_sounds[index]->text();
    // An empty field plays nothing and shows no message.
    if (file.isEmpty())
        return;
    // The failure may come later, from the player; the dialog may be gone.
    QPointer<TInternetOptionsDlg> self(this);
    // The message appears only while the dialog still exists; self turns null once it is
    // destroyed.
    SoundPlayer::tryOut(file, [self] {
        if (self)
            WMsgBox(OptionsRules::soundFailedText(), QString(), mkError, mbOK);
    });
}
