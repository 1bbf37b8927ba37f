/*
 * Edits the report settings in a modal dialog. execute builds it over the registry's report group
 * and fillFrom loads the fields; only on acceptance does copyTo write them back before
 * SaveReportSettings stores them. The folder and logo fields are checked when focus leaves them
 * for another widget of this dialog other than Cancel, and again when OK is clicked. leaveFolder
 * offers to create a missing folder, and leaveLogo clears a path that names no file. m_checking
 * blocks re-entry, because the message boxes shown during a check move the focus themselves.
 */
#include "shell/gui/ReportSettingsDlg.h"

#include "common/WMsgBox.h"
#include "engines/SubmitReport.h"
#include "common/OptionsRules.h"
#include "common/RegistrySettingsUnit.h"
#include "common/gui/DialogSupport.h"
#include "common/gui/HelpWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Help topic number passed both to the Hilfe button and to DialogSupport::installKeys, so both
// open the same page.
constexpr int kHelpContext = 94;

} // namespace

// m_current is kept as a reference, so the settings object must outlive the dialog; execute passes
// settings.ReportSettings, which does.
TReportSettingsDlg::TReportSettingsDlg(const TBusinessServiceReportSettings &current,
                                       const QString &openProjectName, QWidget *parent)
    : QDialog(parent)
    , m_current(current)
    , m_projectName(openProjectName)
{
    setObjectName(QStringLiteral("ReportSettingsDlg"));
    setWindowTitle(QStringLiteral("Reporteinstellungen"));
    // Removes the title-bar help button; help is reached through the Hilfe button and the keys
    // installed at the end of the constructor.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *grid = new QGridLayout;
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("ReportFolder"));
    auto *folderBtn = new QToolButton(this);
    folderBtn->setText(QStringLiteral("…"));
    folderBtn->setToolTip(QStringLiteral("Ordner wählen"));
    m_clear = new QPushButton(QStringLiteral("Reportordner jetzt leeren"), this);
    m_clear->setObjectName(QStringLiteral("ClearReportFolderBtn"));
    // ReportFolder needs the project name, so without an open project the button starts disabled;
    // clearReportFolder checks the same condition again.
    m_clear->setEnabled(!m_projectName.isEmpty());
    // The grid has three columns: the edit goes in column 0, a browse button in 1 and the clear
    // button in 2, while labels, the URL, the memo and the check box span all three.
    grid->addWidget(new QLabel(QStringLiteral("Position des Reportordners:"), this), 0, 0, 1, 3);
    grid->addWidget(m_folder, 1, 0);
    grid->addWidget(folderBtn, 1, 1);
    grid->addWidget(m_clear, 1, 2);

    m_url = new QLineEdit(this);
    m_url->setObjectName(QStringLiteral("URLEdit"));
    grid->addWidget(new QLabel(QStringLiteral("URL der Firmenhomepage:"), this), 2, 0, 1, 3);
    grid->addWidget(m_url, 3, 0, 1, 3);

    m_logo = new QLineEdit(this);
    m_logo->setObjectName(QStringLiteral("FirmLogoEdit"));
    auto *logoBtn = new QToolButton(this);
    logoBtn->setText(QStringLiteral("…"));
    logoBtn->setToolTip(QStringLiteral("Datei wählen"));
    grid->addWidget(new QLabel(QStringLiteral("Firmenlogo:"), this), 4, 0, 1, 3);
    grid->addWidget(m_logo, 5, 0);
    grid->addWidget(logoBtn, 5, 1);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo"));
    // Tab moves focus on instead of inserting a tab character, so keyboard users can leave the
    // memo.
    m_memo->setTabChangesFocus(true);
    m_isHtml = new QCheckBox(QStringLiteral(" eingegebener Text ist HTML-Code"), this);
    m_isHtml->setObjectName(QStringLiteral("IsHTML"));
    grid->addWidget(new QLabel(QStringLiteral("Text/HTML-Code, der nach dem Logo eingebunden werden soll:"), this), 6,
                    0, 1, 3);
    grid->addWidget(m_memo, 7, 0, 1, 3);
    grid->addWidget(m_isHtml, 8, 0, 1, 3);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    // As default button, Enter runs the OK lambda with its path checks rather than a bare accept.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_help = new QPushButton(QStringLiteral("Hilfe"), this);
    m_help->setObjectName(QStringLiteral("HelpBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(520, 440);

    connect(folderBtn, &QToolButton::clicked, this, &TReportSettingsDlg::browseFolder);
    connect(logoBtn, &QToolButton::clicked, this, &TReportSettingsDlg::browseLogo);
    connect(m_clear, &QPushButton::clicked, this, &TReportSettingsDlg::clearReportFolder);
    // The && runs the checks in order: a failing folder check returns before the logo is checked,
    // and the dialog stays open with focus on the emptied field.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // "OK" by keyboard leaves no field first.
        if (leaveFolder() && leaveLogo())
            accept();
    });
    // Cancel closes without any check, and focusMoved ignores focus moving to Cancel, so an
    // invalid path never blocks cancelling.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [] { HelpWindow::showTopic(kHelpContext); });
    // Focus changes are reported application-wide, so focusMoved must filter out other windows;
    // the destructor removes this connection.
    connect(qApp, &QApplication::focusChanged, this, &TReportSettingsDlg::focusMoved);
    DialogSupport::installKeys(this, kHelpContext);
}

// QWidget's destructor still moves the focus, after this dialog's part is gone.
TReportSettingsDlg::~TReportSettingsDlg() { disconnect(qApp, &QApplication::focusChanged, this, nullptr); }

// Returns false and leaves settings untouched when the dialog is cancelled.
bool TReportSettingsDlg::execute(QWidget *parent, TRegistrySettings &settings, const QString &openProjectName)
{
    TReportSettingsDlg dlg(settings.ReportSettings, openProjectName, parent);
    dlg.fillFrom(settings.ReportSettings);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.copyTo(settings.ReportSettings);
    settings.SaveReportSettings();
    return true;
}

void TReportSettingsDlg::fillFrom(const TBusinessServiceReportSettings &s)
{
    m_folder->setText(s.ReportDirectory);
    m_url->setText(s.URL);
    m_logo->setText(s.LogoGif);
    // The stored text has CR LF line ends, as the report writer expects.
    m_memo->setPlainText(QString(s.FirmText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_isHtml->setChecked(s.IsHTML);
}

void TReportSettingsDlg::copyTo(TBusinessServiceReportSettings &s) const
{
    s.ReportDirectory = m_folder->text();
    s.URL = m_url->text();
    s.LogoGif = m_logo->text();
    // Reverses fillFrom: each "\n" becomes "\r\n", so "a\nb" is stored as "a\r\nb", and a text
    // stored with CR LF endings comes back unchanged.
    s.FirmText = m_memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    s.IsHTML = m_isHtml->isChecked();
}

// Skips the check while a check is already running, when the source is null, while the dialog is
// hidden, when focus goes nowhere or to another window (such as a message box), or when it goes to
// Cancel; otherwise only leaving the folder or logo field triggers its check.
void TReportSettingsDlg::focusMoved(QWidget *from, QWidget *to)
{
    if (m_checking || !from || !isVisible() || !to || to->window() != this || to == m_cancel)
        return;
    if (from == m_folder)
        leaveFolder();
    else if (from == m_logo)
        leaveLogo();
}

bool TReportSettingsDlg::leaveFolder()
{
    const QString folder = m_folder->text();
    // An empty field is accepted, as is a path that already names a directory; neither shows a
    // question.
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return true;
    // Set around the message boxes so the focus changes they cause do not re-enter focusMoved.
    m_checking = true;
    bool ok = false;
    if (WMsgBox(OptionsRules::createFolderQuestion(), QString(), mkQuestion, mbYesNo) == mrYes) {
        // Success needs both mkpath, which also creates missing parent folders, and a directory
        // that exists afterwards.
        ok = QDir().mkpath(folder) && QFileInfo(folder).isDir();
        if (!ok)
            WMsgBox(OptionsRules::folderNotCreatedText(), QString(), mkError, mbOK);
    }
    // After "No" or a failed creation the field is emptied and refocused; the empty value passes
    // the next check, and returning false keeps OK from accepting.
    if (!ok) {
        m_folder->clear();
        m_folder->setFocus();
    }
    m_checking = false;
    return ok;
}

bool TReportSettingsDlg::leaveLogo()
{
    const QString logo = m_logo->text();
    // Only an existing regular file passes; a directory path fails isFile.
    if (logo.isEmpty() || QFileInfo(logo).isFile())
        return true;
    m_checking = true;
    // Unlike the folder check, nothing is offered: a missing logo is always reported and cleared.
    WMsgBox(OptionsRules::fileMissingText(), QString(), mkError, mbOK);
    m_logo->clear();
    m_logo->setFocus();
    m_checking = false;
    return false;
}

void TReportSettingsDlg::browseFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Position des Reportordners"), m_folder->text());
    // A cancelled chooser returns an empty string and leaves the field unchanged; a chosen path is
    // shown with native separators.
    if (!folder.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(folder));
}

void TReportSettingsDlg::browseLogo()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Firmenlogo"), m_logo->text(),
                                                      QStringLiteral("*.gif;*.jpg;*.png (*.gif *.jpg *.png)"));
    if (!file.isEmpty())
        m_logo->setText(QDir::toNativeSeparators(file));
}

void TReportSettingsDlg::clearReportFolder()
{
    // Repeats the button's enabled condition, since this public method can also be called
    // directly.
    if (m_projectName.isEmpty())
        return;
    if (WMsgBox(OptionsRules::clearReportFolderQuestion(), QString(), mkQuestion, mbYesNo) != mrYes)
        return;
    // Clears the folder named by the settings given to the constructor, not by the path currently
    // in the edit field, so an unsaved edit has no effect here.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only what the report writer made goes; other files of the folder stay.
    ClearReportFolder(ReportFolder(m_current, m_projectName));
    QApplication::restoreOverrideCursor();
    WMsgBox(OptionsRules::reportFolderClearedText(), QString(), mkInformation, mbOK);
}
