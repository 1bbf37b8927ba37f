/*
 * Wires the form filling into a browser window. attach builds one TFormFiller fed by lambdas over
 * the window and adds the insert tool bars below the page. It routes the bars' requests, the edit
 * menu command and the submit action to that filler. fillPage later finds the same filler by its
 * object name and starts a fill, so attach must run first or fillPage does nothing.
 */
#include "browser/velnav/FillHook.h"

#include "browser/BrowserCategories.h"
#include "browser/velnav/BrowserPage.h"
#include "browser/velnav/FormFiller.h"
#include "browser/velnav/InsertToolBars.h"
#include "browser/velnav/MainBrowserUnit.h"
#include "common/WMsgBox.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

namespace FillHook {

namespace {

// Finds the filler by the name its constructor gives itself; null when attach has not run for this
// window.
TFormFiller *fillerOf(TMainBrowser *window) { return window->findChild<TFormFiller *>(QStringLiteral("FormFiller")); }

// The Shift state as the program reports it, or as the last input event had it.
bool shiftDown(const TMainBrowser *window)
{
    return window->ShiftDown || QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

// Each showing of the window brings the menus up to the data of the moment.
class ShowWatcher : public QObject
{
public:
    ShowWatcher(TMainBrowser *window, TInsertToolBars *bars)
        : QObject(window)
        , m_bars(bars)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every Show refreshes the bars, not only the first one; the base filter's answer passes
        // the event on to the window unchanged.
        if (event->type() == QEvent::Show)
            m_bars->refresh();
        return QObject::eventFilter(watched, event);
    }

private:
    TInsertToolBars *m_bars;
};

} // namespace

void attach(TMainBrowser *window)
{
    TFormFillerHost host;
    host.page = [window]() -> QWebEnginePage * { return window->page(); };
    host.engineUrl = [window] { return window->engineUrl(); };
    host.loading = [window] { return window->loading(); };
    host.data = [window] { return window->projectData(); };
    host.setCaption = [window](const QString &text) { window->InfoPanel()->setText(text); };
    host.dialogParent = window;
    auto *filler = new TFormFiller(host, TBrowserCategories::defaultPath(), window);
    // A missing categories file is reported in a box, but the filler and the bars are still set
    // up.
    if (!filler->categoriesLoaded())
        WMsgBox(TBrowserCategories::missingFileText(), QString(), mkError, mbOK);

    auto *bars = new TInsertToolBars(window);
    bars->dataSource = [window] { return window->projectData(); };
    // The bottom area stacks each new line above the last one: the last row goes in first.
    const QList<QToolBar *> rows = bars->toolBars();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        window->addToolBarBreak(Qt::BottomToolBarArea);
        window->addToolBar(Qt::BottomToolBarArea, *it);
    }
    // Shift is read when the button is pressed, so the same button inserts differently with Shift
    // held; with the filler as context these connections end with it.
    QObject::connect(bars, &TInsertToolBars::categoryRequested, filler,
        [window, filler](int category) { filler->insertCategory(category, shiftDown(window)); });
    QObject::connect(bars, &TInsertToolBars::textRequested, filler,
        [window, filler](const QString &text) { filler->insertText(text, shiftDown(window)); });
    new ShowWatcher(window, bars);

    // Without an edit menu the search and replace command is simply not offered.
    if (auto *edit = window->findChild<QMenu *>(QStringLiteral("mnuEdit"))) {
        QAction *replace = edit->addAction(QStringLiteral("&Text im gewählten Feld Suchen && Ersetzen..."));
        replace->setObjectName(QStringLiteral("mnuSearchAndReplace"));
        QObject::connect(replace, &QAction::triggered, filler, &TFormFiller::searchAndReplace);
    }
    if (QAction *submit = window->action("SubmitStrBtn"))
        QObject::connect(submit, &QAction::triggered, filler, &TFormFiller::showSubmitString);
}

void fillPage(TMainBrowser *window, bool fromButton)
{
    if (TFormFiller *filler = fillerOf(window))
        filler->fill(fromButton);
}

} // namespace FillHook
