/*
 * Connects the scheduler to the main window. It reports whether the program is free for an
 * unattended run, shows the automatic mode in the fourth status panel, disables the window during
 * a run and dials through a connect form. runProject is the main path: it locks the project file,
 * opens the project quietly through TMain and starts the project window's unattended run. It then
 * waits in a local event loop until that run is done, optionally writes a report, saves any
 * changes and closes the project. All project and window state it touches belongs to TMain.
 */
#include "shell/gui/MainSchedulerHost.h"

#include "engines/Engines.h"
#include "engines/SubmitReport.h"
#include "engines/gui/SubmitResultPage.h"
#include "shell/gui/EditFilesUnit.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectFileLock.h"
#include "scheduler/RASClassUnit.h"
#include "scheduler/gui/ConnectFormUnit.h"
#include "common/RegistrySettingsUnit.h"
#include "shell/gui/MainUnit.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>

TMainSchedulerHost::TMainSchedulerHost(TMain &main)
    : m_main(main)
{
}

// An empty string means the program is free. Any text is the reason the run is held back, checked
// in order: an open project first, then a modal dialog or popup.
QString TMainSchedulerHost::busyReason() const
{
    if (m_main.hasProject())
        return QStringLiteral("Ein Projekt ist geöffnet.");
    // Unattended never waits on a window somebody has to answer.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return QStringLiteral("Ein Dialog ist geöffnet.");
    return QString();
}

void TMainSchedulerHost::setAutomatik(bool on)
{
    // Index 3 is the panel that createScheduler appends. statusPanel returns null for a missing
    // index, so this then does nothing.
    if (QLabel *panel = m_main.statusPanel(3))
        panel->setText(on ? QStringLiteral("AUTOMATIK") : QString());
}

// Each true call pushes a wait cursor and each false call pops one, so the calls must come in
// pairs.
void TMainSchedulerHost::setRunning(bool running)
{
    m_main.setEnabled(!running);
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TMainSchedulerHost::dial(TSchedulerClass &scheduler)
{
    // Without a parent: the main window is disabled during the run.
    TConnectForm form(*scheduler.RAS, scheduler.settings().RASOptions);
    form.timeoutMs = scheduler.dialTimeoutMs;
    form.exec();
    // Counts as dialled only when the form reports a connection and was not cancelled.
    return form.connected() && !form.cancelled();
}

bool TMainSchedulerHost::runProject(const TSchedulerEntry &entry, QString &why)
{
    // The lock lives until this function returns, covering the whole run. Failing to take it means
    // another process holds the project file.
    TProjectFileLock lock(entry.ProjectFile);
    if (!lock.tryLock()) {
        why = QStringLiteral("Das Projekt ist in einem anderen Velmara-Prozess geöffnet.");
        return false;
    }
    // The true argument opens quietly: the loader gets no folder window, and a failure shows no
    // message box.
    if (!m_main.OpenProjectFile(entry.ProjectFile, true)) {
        why = TProject::loadFailedText();
        return false;
    }
    QPointer<TEditFilesForm> editor = m_main.editor();
    // A run that cannot start closes the project it just opened, so the next entry finds the
    // program free.
    if (!editor || !editor->StartRunUnattended()) {
        why = QStringLiteral("Die Eintragung konnte nicht gestartet werden.");
        m_main.CloseProject();
        return false;
    }
    // The run signals its end only through RunDone, so a 100 ms timer polls it. The loop also ends
    // when the guarded editor pointer turns null because the project window was deleted, or when
    // the application starts to quit.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, editor] {
        if (!editor || editor->autoSubmit().RunDone)
            loop.quit();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    poll.start(100);
    loop.exec();
    // With the project window gone there is nothing left to report, save or close.
    if (!editor) {
        why = QStringLiteral("Das Projekt wurde während der Eintragung geschlossen.");
        return false;
    }

    const TSchedulerEntry &e = entry;
    if (e.CreateReport) {
        int urlCount = 0;
        const TReport report = CollectReport(*editor->resultPage(), *m_main.Engines, &urlCount);
        const TBusinessServiceReportSettings &rs = m_main.Settings->ReportSettings;
        const QString name = fieldText(editor->project()->ProjectName);
        const TAutoSubmitPage &run = editor->autoSubmit();
        QString path;
        // An empty report writes no file, and the log records report-failed. A text report whose
        // write fails clears the path, with the same result.
        if (!report.isEmpty()) {
            if (e.HtmlReport) {
                path = WriteHtmlReport(name, report, urlCount, rs, run.StartTime, run.FinishTime);
            } else {
                path = ScheduledTextReportPath(rs, name);
                if (!WriteTextReport(path, report, urlCount, rs, run.StartTime, run.FinishTime))
                    path.clear();
            }
        }
        SchedulerLog::write(
            path.isEmpty() ? QStringLiteral("report-failed") : QStringLiteral("report"), e.ProjectFile, path);
    }
    // The run happened: a failed save is only logged, the entry is done.
    if ((editor->projectChanged() || editor->htmlChanged()) && !m_main.SaveProject())
        SchedulerLog::write(QStringLiteral("save-failed"), e.ProjectFile);
    // Reached even after a failed save: the change marks are left as they are, and CloseProject
    // decides what happens to them.
    m_main.CloseProject();
    return true;
}
