/*
 * Keeps two reasons for a disabled command: the caller's (setDisabledReason) and the main window's
 * rule (applyRule). showReason runs after every change and sets the tool and status tips: the
 * rule's reason, else the caller's, else the icon text. m_applying marks changes made from inside
 * the class, so the signal handlers neither mistake them for outside changes nor set the tips
 * again in a loop. applyRule remembers the enabled state when it first disables a command and
 * restores it when the reason is gone.
 */
#include "shell/gui/CommandAction.h"

#include <QMenu>
#include <QToolBar>

const QString &TCommandAction::needsProjectText()
{
    static const QString text = QStringLiteral("Erst ein Projekt öffnen");
    return text;
}

const QString &TCommandAction::notYetText()
{
    static const QString text = QStringLiteral("Noch nicht verfügbar");
    return text;
}

TCommandAction::TCommandAction(const QString &text, QObject *parent)
    : QAction(text, parent)
{
    // An enable from outside applyRule drops the rule's reason, so a later applyRule with no
    // reason does not touch the state again.
    connect(this, &QAction::enabledChanged, this, [this](bool enabled) {
        // Enabled by anyone else: the rule's reason no longer holds.
        if (enabled && !m_applying)
            m_ruleReason.clear();
        showReason();
    });
    // changed also fires for the tips that showReason sets; the guard stops that echo.
    connect(this, &QAction::changed, this, [this] {
        if (!m_applying)
            showReason();
    });
}

int TCommandAction::listenerCount() const
{
    // Counts what is connected to triggered and toggled.
    return receivers(SIGNAL(triggered(bool))) + receivers(SIGNAL(toggled(bool)));
}

bool TCommandAction::hasHandler() const
{
    // Menus and tool bars that show a command listen to it themselves: what
    // they add is measured once on a probe, and only the rest counts.
    struct Shown
    {
        int perMenu;
        int perToolBar;
    };
    // Measured once per process: the rise in listeners after adding the probe to a menu, then
    // further after adding it to a tool bar. If each adds 1, an action in two menus and one tool
    // bar with 4 listeners has own = 3 and so a handler.
    static const Shown shown = [] {
        TCommandAction probe(QStringLiteral("probe"), nullptr);
        QMenu menu;
        menu.addAction(&probe);
        const int inMenu = probe.listenerCount();
        QToolBar bar;
        bar.addAction(&probe);
        return Shown { inMenu, probe.listenerCount() - inMenu };
    }();
    int own = 0;
    for (QObject *o : associatedObjects()) {
        if (qobject_cast<QMenu *>(o))
            own += shown.perMenu;
        else if (qobject_cast<QToolBar *>(o))
            own += shown.perToolBar;
    }
    return listenerCount() > own;
}

void TCommandAction::setDisabledReason(const QString &reason)
{
    m_reason = reason;
    showReason();
}

void TCommandAction::applyRule(bool projectOpen, bool handled)
{
    QString reason;
    if (m_needsProject && !projectOpen)
        reason = needsProjectText();
    else if (!handled)
        reason = notYetText();
    m_applying = true;
    if (!reason.isEmpty()) {
        // Captured only on the first disabling; a second call while already disabled by the rule
        // would otherwise record false.
        if (m_ruleReason.isEmpty())
            m_restore = isEnabled();
        m_ruleReason = reason;
        setEnabled(false);
    } else if (!m_ruleReason.isEmpty()) {
        m_ruleReason.clear();
        // A command that was disabled when the rule took it stays disabled.
        if (m_restore)
            setEnabled(true);
    }
    m_applying = false;
    showReason();
}

void TCommandAction::showReason()
{
    // The tips are set from here only: a change of them must not come back.
    const bool wasApplying = m_applying;
    // Saved and restored because this also runs from the enabledChanged handler while applyRule
    // has m_applying set.
    m_applying = true;
    QString tip;
    if (!isEnabled())
        tip = m_ruleReason.isEmpty() ? m_reason : m_ruleReason;
    if (tip.isEmpty())
        tip = iconText();
    // Set only on change, so no needless changed signals.
    if (toolTip() != tip)
        setToolTip(tip);
    // An enabled command shows no status tip.
    const QString status = isEnabled() ? QString() : tip;
    if (statusTip() != status)
        setStatusTip(status);
    m_applying = wasApplying;
}
