#pragma once

class QWidget;
class TEditFilesForm;
class TEnginesClass;
class TRegistrySettings;
struct TProjectSettings;

// The main window's commands of the auxiliary services that need only the
// project, the settings and their own dialogs.
namespace MainServiceCommands {

// "E-Mail abholen...": checks the project's mailbox settings, asks for the
// password and runs the retrieval dialog.
void fetchMail(QWidget *parent, const TProjectSettings &project, const TRegistrySettings &settings);

// SendErrorReportBtn: the error report of the project window's last run;
// nothing when no submission failed.
void sendErrorReport(
    QWidget *parent, TEditFilesForm &form, const TEnginesClass &engines, const TRegistrySettings &settings);

} // namespace MainServiceCommands
