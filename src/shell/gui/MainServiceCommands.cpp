/*
 * Carries two service commands that the main window forwards: fetching a project's mail, and
 * sending an error report about failed submissions. Each one checks its input, builds what its
 * dialog needs from the project and the settings, and runs that dialog modally. Nothing is kept
 * between calls.
 */
#include "shell/gui/MainServiceCommands.h"

#include "common/RegistrySettingsUnit.h"
#include "common/WMsgBox.h"
#include "engines/Engines.h"
#include "engines/gui/SubmitResultPage.h"
#include "projects/ProjectSettings.h"
#include "services/EMailRetrieval.h"
#include "services/SendErrorReportUnit.h"
#include "services/SystemInfo.h"
#include "services/gui/EMailClientDlg.h"
#include "services/gui/PasswordDlg.h"
#include "services/gui/SendErrorReportDlg.h"
#include "shell/gui/EditFilesUnit.h"

namespace MainServiceCommands {

void fetchMail(QWidget *parent, const TProjectSettings &project, const TRegistrySettings &settings)
{
    const TPOP3Settings &pop3 = project.POP3;
    // Host and port are checked after trimming, while the user name is checked as given. Any one
    // of the three missing stops the command with a pointer to the project settings.
    if (pop3.HostName.trimmed().isEmpty() || pop3.Port.trimmed().isEmpty() || pop3.Username.isEmpty()) {
        WMsgBox(QStringLiteral(
            "Entweder POP3-Server, POP3-Port oder Benutzername wurden nicht angegeben. Wählen Sie im "
            "Menü Bearbeiten Projekteinstellungen und vervollständigen Sie auf der Registerkarte "
            "\"E-Mail-Abholung\" die Angaben."));
        return;
    }
    // The password is asked for on every fetch and is never stored in the settings. An empty
    // answer ends here with a message.
    const QString password = TPasswordDlg::ask(parent);
    if (password.isEmpty()) {
        WMsgBox(QStringLiteral("Ohne Kennwort kann Velmara Ihre E-Mails nicht abholen!"));
        return;
    }
    TMailRetrievalRequest request;
    request.account.host = pop3.HostName;
    request.account.port = pop3.Port;
    request.account.user = pop3.Username;
    request.account.password = password;
    request.deleteMails = pop3.DeleteMails;
    // The download folder is derived from the report settings and the project's name, so each
    // project gets its own place.
    request.outputFolder
        = TEMailRetrieval::outputFolder(settings.ReportSettings, fieldText(project.ProjectName));
    TEMailClientDlg dlg(request, parent);
    dlg.exec();
}

void sendErrorReport(
    QWidget *parent, TEditFilesForm &form, const TEnginesClass &engines, const TRegistrySettings &settings)
{
    const QString blocks = SendErrorReport::FailureBlocks(*form.resultPage(), engines);
    // An empty block text means no submission of the last run failed, and no dialog is shown.
    if (blocks.isEmpty())
        return;
    const QString text
        = SendErrorReport::ReportText(engines.DatabaseDate, TSystemInfo::FullVersionText(), blocks);
    // The dialog gets the internet settings, the project's e-mail address as sender and the
    // composed report text.
    TSendErrorReportDlg dlg(settings.InternetSettings, fieldText(form.project()->EMail), text, parent);
    dlg.exec();
}

} // namespace MainServiceCommands
