/*
 * Connects the project window's manual engine list to the companion browser loaded through
 * TBrowserDLL. attach() ties a TEditFilesForm's browser-request and page-left signals to open()
 * and closeBrowser(). open() remembers the engine's name and hands its page URL, comment and
 * project data to the loader. Commands from the browser arrive in command(), which finds the last
 * opened engine by name and forwards "entry done" and next or previous steps to the form. An
 * application-wide event filter lets the loader see every event first.
 */
#include "shell/gui/MainBrowserHost.h"

#include "browser/BrowserData.h"
#include "browser/gui/BrowserDLLUnit.h"
#include "common/Diagnostics.h"
#include "engines/EngineEntry.h"
#include "engines/gui/EngineListView.h"
#include "engines/gui/ManualEnginesPage.h"
#include "shell/gui/EditFilesUnit.h"

#include <QAction>
#include <QApplication>

TMainBrowserHost::TMainBrowserHost(QAction *about, QObject *parent)
    : QObject(parent)
    , m_loader(new TBrowserDLL(this))
    , m_about(about)
{
    connect(m_loader, &TBrowserDLL::commandReceived, this, &TMainBrowserHost::command);
    // Installed on qApp, so every event of the application passes through eventFilter until the
    // destructor removes it.
    qApp->installEventFilter(this);
}

TMainBrowserHost::~TMainBrowserHost() { qApp->removeEventFilter(this); }

bool TMainBrowserHost::eventFilter(QObject *watched, QEvent *event)
{
    bool handled = false;
    // The loader sets handled for events it takes; those stop here, all others go on to the
    // default filter.
    m_loader->ForwardBrowserMessage(event, &handled);
    return handled || QObject::eventFilter(watched, event);
}

void TMainBrowserHost::attach(TEditFilesForm *form)
{
    m_form = form;
    // A newly attached form starts with no opened engine, so browser commands are ignored until
    // open() runs.
    m_openedEngine.clear();
    connect(form, &TEditFilesForm::browserRequested, this, &TMainBrowserHost::open);
    connect(form, &TEditFilesForm::manualPageLeft, this, &TMainBrowserHost::closeBrowser);
}

void TMainBrowserHost::closeBrowser() { m_loader->CloseBrowser(); }

void TMainBrowserHost::open(TEngineEntry *engine)
{
    // A null engine, as selectManualNeighbour returns when the engine is not listed, opens nothing
    // and keeps the previous name.
    if (!engine || !m_form)
        return;
    m_loader->setDiagnosticMode(Diagnostics::enabled());
    // Only the name is kept, not the pointer; command() looks the engine up again each time.
    m_openedEngine = engine->Name;
    m_loader->OpenInBrowser(
        engine->PageUrl, engine->Comment, TBrowserProjectData::fromProject(*m_form->project()));
}

void TMainBrowserHost::command(int code)
{
    // The info command needs no form or engine; it triggers the action given to the constructor.
    if (code == bcInfo) {
        m_about->trigger();
        return;
    }
    if (!m_form || m_openedEngine.isEmpty())
        return;
    // The engine last opened, wherever the selection is now.
    TEngineEntry *engine = nullptr;
    QTreeWidget *list = m_form->manualPage()->list();
    // Stops at the first case-insensitive name match; every top-level item is cast to
    // TEngineListItem.
    for (int i = 0; i < list->topLevelItemCount() && !engine; ++i) {
        TEngineEntry *e = static_cast<TEngineListItem *>(list->topLevelItem(i))->entry();
        if (e->Name.compare(m_openedEngine, Qt::CaseInsensitive) == 0)
            engine = e;
    }
    if (!engine)
        return;
    switch (code) {
    case bcEntryOK:
        m_form->markManualEntryDone(engine);
        break;
    case bcNextEngine:
    case bcPrevEngine:
        // open() stores the neighbour's name, so the next step moves on from it.
        open(m_form->selectManualNeighbour(engine, code == bcNextEngine ? 1 : -1));
        break;
    default:
        break;
    }
}
