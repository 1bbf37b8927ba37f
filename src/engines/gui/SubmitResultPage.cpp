/*
 * Builds the result page of an automatic submission run: a tool bar of five actions, a
 * three-column engine list, and two panels below it for the line count and a progress text. The
 * run fills the page through the TSubmitResultView overrides, and each change to the list rewrites
 * the count label. Selecting a line enables the engine report action, and a double click triggers
 * it. The context menu's "Eigenschaften" emits propertiesRequested with the current line's engine.
 * Cancel, run report and error report start disabled, and nothing in this file enables them again.
 */
#include "engines/gui/SubmitResultPage.h"

#include "common/TypeDef.h"
#include "engines/EngineEntry.h"
#include "engines/EngineSelection.h"
#include "engines/gui/EngineImages.h"
#include "engines/gui/EngineListView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Column indexes of the result list, in the same order as the header labels set in the
// constructor.
enum Column
{
    ColName = 0,
    ColStatus = 1,
    ColReason = 2
};

} // namespace

TSubmitResultPage::TSubmitResultPage(QWidget *parent)
    : QWidget(parent)
    , m_toolBar(new QToolBar(this))
    , m_list(new TEngineListView(this))
    , m_done(new QLabel(this))
    , m_progress(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TS3"));
    m_toolBar->setObjectName(QStringLiteral("SubmitToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_list->setObjectName(QStringLiteral("SubmitResultLV"));
    m_list->setHeaderLabels({ QStringLiteral("Suchmaschine"), QStringLiteral("Status"), QStringLiteral("Grund") });
    m_list->header()->resizeSection(ColName, 260);
    m_done->setObjectName(QStringLiteral("SearchEngineSubmitDoneLabel"));
    m_done->setFrameShape(QFrame::StyledPanel);
    m_done->setMinimumWidth(70);
    m_progress->setObjectName(QStringLiteral("ProgressEdit"));
    m_progress->setReadOnly(true);
    m_progress->setText(QStringLiteral("Keine Eintragung durchgeführt."));

    using EngineImages::Tool;
    // Creates one tool-bar action and gives the QToolButton that Qt made for it the object name,
    // so button() can find it later.
    const auto add = [this](const char *name, Tool icon, const QString &text, const QString &hint) {
        QAction *a = m_toolBar->addAction(EngineImages::tool(icon), text);
        a->setToolTip(hint);
        m_toolBar->widgetForAction(a)->setObjectName(QLatin1String(name));
        return a;
    };
    m_start = add("StartSubmitToolBtn", Tool::Go, QStringLiteral("Go!"),
        QStringLiteral("Automatische Eintragung durchführen"));
    m_cancel = add(
        "CancelSubmitToolBtn", Tool::Cancel, QString(), QStringLiteral("Automatische Eintragung abbrechen"));
    m_toolBar->addSeparator();
    m_engineReport = add("ShowResultsToolBtn", Tool::EngineReport, QString(),
        QStringLiteral("Ergebnis der Eintragung im Webbrowser zeigen."));
    m_runReport = add("ShowReportToolButton", Tool::RunReport, QString(),
        QStringLiteral("Report der automatischen Eintragung anzeigen"));
    m_errorReport = add("SendErrorReportBtn", Tool::ErrorReport, QString(),
        QStringLiteral("Fehlerreport an das %1-Team\nschicken").arg(QLatin1String(kProductName)));
    // Before a run nothing can be cancelled or reported; the engine report action becomes usable
    // only once a line with an engine is current.
    m_cancel->setEnabled(false);
    m_engineReport->setEnabled(false);
    m_runReport->setEnabled(false);
    m_errorReport->setEnabled(false);

    auto *panels = new QHBoxLayout;
    panels->addWidget(m_done);
    // Stretch 1 gives all spare width to the progress text, while the count label keeps at least
    // 70 pixels.
    panels->addWidget(m_progress, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_list, 1);
    layout->addLayout(panels);

    // The engine report needs an engine, so the action follows whether the current line has one.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
        [this] { m_engineReport->setEnabled(selectedEngine() != nullptr); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, m_engineReport, &QAction::trigger);
    // No menu appears when no line is current, because its only entry acts on that line's engine.
    connect(m_list, &TEngineListView::popupRequested, this, [this](const QPoint &globalPos) {
        TEngineEntry *e = selectedEngine();
        if (!e)
            return;
        QMenu menu(this);
        // e is captured when the menu opens, so the signal carries the engine that was current at
        // the right click.
        menu.addAction(QStringLiteral("Eigenschaften"), this, [this, e] { Q_EMIT propertiesRequested(e); });
        menu.exec(globalPos);
    });
    // Shows "0 SM" before the first result arrives.
    updateDoneLabel();
}

QToolButton *TSubmitResultPage::button(const char *name) const
{
    // Looks up the name given in the add lambda, e.g. "StartSubmitToolBtn"; an unknown name gives
    // null.
    return m_toolBar->findChild<QToolButton *>(QLatin1String(name));
}

TEngineEntry *TSubmitResultPage::selectedEngine() const
{
    // Uses the current line, not the selection set; with no current line the result is null.
    TEngineListItem *line = m_list->currentLine();
    return line ? line->entry() : nullptr;
}

void TSubmitResultPage::addResultLine(const TEngineEntry &engine, const QString &status)
{
    // The line only reads its engine; it never changes it.
    auto *line = new TEngineListItem(const_cast<TEngineEntry *>(&engine));
    line->setIcon(ColName, EngineImages::flag(EngineSelection::imageIndexFor(engine)));
    line->setText(ColName, engine.Name);
    line->setText(ColStatus, status);
    // The failures' real reasons beside the status the summaries count.
    QStringList reasons;
    for (const TSubmitReport &r : engine.Reports) {
        // Only reports with a code other than 200 count as failures, and empty or repeated reasons
        // are skipped: codes 500, 500, 404 with reasons "Timeout", "Timeout", "" give just
        // "Timeout".
        if (r.Code != 200 && !r.Reason.isEmpty() && !reasons.contains(r.Reason))
            reasons << r.Reason;
    }
    line->setText(ColReason, reasons.join(QStringLiteral(", ")));
    m_list->addTopLevelItem(line);
    updateDoneLabel();
}

int TSubmitResultPage::resultLineCount() const { return m_list->lineCount(); }

QString TSubmitResultPage::resultLineEngine(int line) const
{
    // An index with no line gives an empty string rather than failing.
    TEngineListItem *l = m_list->line(line);
    return l ? l->text(ColName) : QString();
}

QString TSubmitResultPage::resultLineStatus(int line) const
{
    TEngineListItem *l = m_list->line(line);
    return l ? l->text(ColStatus) : QString();
}

void TSubmitResultPage::clearResultLines()
{
    m_list->clear();
    m_list->resetSortOrder();
    // Disabled explicitly, because no line is left for the report to show.
    m_engineReport->setEnabled(false);
    updateDoneLabel();
}

void TSubmitResultPage::updateDoneLabel()
{
    // Twelve result lines show as "12 SM".
    m_done->setText(QString::number(m_list->lineCount()) + QStringLiteral(" SM"));
}
