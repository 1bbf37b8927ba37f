// The main window's online update: close the project, hand off to the
// updater and install what it brought, with the installation dialog.

#include "shell/gui/MainUnit.h"

#include "common/Folders.h"
#include "common/RegistrySettingsUnit.h"
#include "common/WMsgBox.h"
#include "engines/Engines.h"
#include "engines/gui/SearchEngineUpdateInstDlg.h"
#include "services/OnlineUpdate.h"
#include "shell/gui/EditFilesUnit.h"

#include <QApplication>

// Refuses to start while the open project or its HTML pages carry unsaved changes. Otherwise it
// closes any open project and runs the updater with the data and program folders, the program
// file, the configured key and the engine list. Afterwards it restores the interface.
void TMain::RunOnlineUpdate()
{
    // Without this check, CloseProject below would ask a Yes/No question about the changes. Here
    // the user is only told to save and close first, and nothing else happens.
    if (hasProject() && m_editor && (m_editor->projectChanged() || m_editor->htmlChanged())) {
        WMsgBox(QStringLiteral(
                    "Sie müssen Ihr Projekt zuerst speichern und anschließend schließen, bevor Sie das "
                    "Online Update ausführen können!"),
            QStringLiteral("Velmara"), mkInformation, mbOK);
        return;
    }
    // A close that returns false leaves the project open, so the update does not run.
    if (hasProject() && !CloseProject())
        return;

    TSearchEngineUpdateInstDlg dialog(this);
    TOnlineUpdate update(*Settings);
    update.DataFolder = Folders::dataFolder();
    update.ProgramFolder = Folders::programFolder();
    update.ProgramFile = QCoreApplication::applicationFilePath();
    update.PublicKey = TOnlineUpdate::configuredKey(*Settings);
    update.Engines = Engines.get();
    update.Progress = &dialog;
    // The updater calls this when installing begins and again when it ends. The dialog is visible
    // only between the two calls, and is closed again on the false call.
    update.OnInstalling = [&dialog](bool installing) {
        if (installing) {
            dialog.show();
            dialog.raise();
            dialog.activateWindow();
            dialog.setInstalling(true);
        } else {
            dialog.setInstalling(false);
            dialog.close();
        }
    };

    // Menus, toolbar and the whole window are disabled under a wait cursor for the blocking Run.
    // They are undone in reverse order, and UpdateCommandStates then works out again which
    // commands apply.
    LockUserInterface(true);
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    update.Run();
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    LockUserInterface(false);
    UpdateCommandStates();
}
