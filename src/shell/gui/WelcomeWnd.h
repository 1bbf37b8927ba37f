#pragma once

#include <QDialog>

class QAction;
class QCheckBox;
class QCommandLinkButton;

// The start assistant: "Ich möchte..." and one entry per command. An entry
// runs its command while the assistant stays open; an entry whose command is
// disabled is disabled too.
class TWelcomeWnd : public QDialog
{
    Q_OBJECT

public:
    // commands: new project, open project, program settings, internet
    // settings, report settings, online update (null for a missing one).
    TWelcomeWnd(const QList<QAction *> &commands, bool showAtStart, QWidget *parent = nullptr);

    bool showAtStart() const;
    QCommandLinkButton *entry(int index) const { return m_entries.value(index); }
    QCheckBox *showAtStartBox() const { return m_showAtStart; }

private:
    QList<QCommandLinkButton *> m_entries;
    QCheckBox *m_showAtStart = nullptr;
};
