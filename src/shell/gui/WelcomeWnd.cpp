/*
 * Builds a modal start assistant with six command-link entries, each tied by position to the
 * caller's action list. A click triggers its action while the assistant stays open. The check box
 * state is read back through showAtStart once the dialog has closed.
 */
#include "shell/gui/WelcomeWnd.h"

#include "common/TypeDef.h"

#include <QAction>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TWelcomeWnd::TWelcomeWnd(const QList<QAction *> &commands, bool showAtStart, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WelcomeWnd"));
    setWindowTitle(QLatin1String(kProductName));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Ich möchte..."), this);
    QFont f = intro->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    intro->setFont(f);
    layout->addWidget(intro);

    static const char *texts[] = {
        "ein neues Projekt anlegen",
        "ein bestehendes Projekt öffnen",
        "die Programmeinstellungen ändern",
        "die Interneteinstellungen ändern",
        "die Einstellungen für die Erstellung des Reports ändern",
        "ein Online Update durchführen",
    };
    for (int i = 0; i < 6; ++i) {
        auto *entry = new QCommandLinkButton(QString::fromUtf8(texts[i]), this);
        // value(i) yields null beyond the end of the list, so a shorter list leaves the remaining
        // entries disabled and unconnected.
        QAction *command = commands.value(i);
        // The action's enabled state is copied once here; later changes to the action do not reach
        // the entry.
        entry->setEnabled(command && command->isEnabled());
        if (command)
            connect(entry, &QCommandLinkButton::clicked, command, &QAction::trigger);
        layout->addWidget(entry);
        m_entries.append(entry);
    }
    m_showAtStart = new QCheckBox(QStringLiteral(" Dieses Fenster bei jedem Programmstart anzeigen."), this);
    m_showAtStart->setChecked(showAtStart);
    layout->addWidget(m_showAtStart);
    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    // Schließen accepts, so exec() returns Accepted whichever entries were used.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

bool TWelcomeWnd::showAtStart() const
{
    return m_showAtStart->isChecked();
}
