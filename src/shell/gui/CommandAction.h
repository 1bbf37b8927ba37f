#pragma once

#include <QAction>

// A command of the main window. A command that cannot work now is disabled
// and says why in its tool tip and status tip; enabled, it shows its name.
class TCommandAction : public QAction
{
    Q_OBJECT

public:
    static const QString &needsProjectText(); // "Erst ein Projekt öffnen"
    static const QString &notYetText(); // "Noch nicht verfügbar"

    TCommandAction(const QString &text, QObject *parent);

    // Whether anything carries the command out (beyond the menus and tool
    // bars that show it).
    bool hasHandler() const;
    bool needsProject() const { return m_needsProject; }
    void setNeedsProject(bool needs) { m_needsProject = needs; }
    // Why the command is disabled when no rule of the main window gives a reason.
    void setDisabledReason(const QString &reason);

    // The main window's rule: disabled with a reason when there is no project
    // (and the command needs one) or nothing handles it; a command the rule
    // disabled comes back once its reason is gone.
    void applyRule(bool projectOpen, bool handled);

private:
    int listenerCount() const;
    void showReason();

    bool m_needsProject = false;
    // Enabled when the rule took it: enabled again when the rule lets go.
    bool m_restore = false;
    bool m_applying = false;
    QString m_reason;
    QString m_ruleReason;
};
