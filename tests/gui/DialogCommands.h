#pragma once

#include <QList>
#include <QString>

// The main window's commands that open a dialog, with the dialog's class and
// its help page; the dialog tests share them.
struct TDialogCommand
{
    const char *row;
    const char *command;
    const char *dialog;
    const char *helpPage;
};

inline const QList<TDialogCommand> &dialogCommands()
{
    static const QList<TDialogCommand> list = {
        { "new project", "mnuNewProject", "TNewProjectDlg", "projekt.html" },
        { "program options", "mnuProgramOptions", "TProgramOptionsDlg", "programmeinstellungen.html" },
        { "internet options", "mnuInternetOptions", "TInternetOptionsDlg", "interneteinstellungen.html" },
        { "report settings", "mnuReportOptions", "TReportSettingsDlg", "report.html" },
    };
    return list;
}
