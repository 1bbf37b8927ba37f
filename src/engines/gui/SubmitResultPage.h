/*
 * Declares the submission result page, which is both a QWidget and the TSubmitResultView that a
 * run writes its lines into. Accessors expose the inner widgets and the five actions, so the owner
 * can wire them to the run and its reports.
 */
#pragma once

#include "engines/SubmissionRun.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class TEngineListItem;
class TEngineListView;

// The page "Automatische Eintragung": "Go!", cancel, the report buttons, the
// result list of the run ("Suchmaschine"/"Status") and the progress panels.
class TSubmitResultPage : public QWidget, public TSubmitResultView
{
    Q_OBJECT

public:
    explicit TSubmitResultPage(QWidget *parent = nullptr);

    TEngineListView *list() const { return m_list; }
    QLineEdit *progressEdit() const { return m_progress; }
    QLabel *doneLabel() const { return m_done; }
    QToolButton *button(const char *name) const;

    QAction *startAction() const { return m_start; }
    QAction *cancelAction() const { return m_cancel; }
    QAction *engineReportAction() const { return m_engineReport; }
    QAction *runReportAction() const { return m_runReport; }
    QAction *errorReportAction() const { return m_errorReport; }

    // The engine of the selected result line, or none.
    TEngineEntry *selectedEngine() const;

    // TSubmitResultView
    void addResultLine(const TEngineEntry &engine, const QString &status) override;
    int resultLineCount() const override;
    QString resultLineEngine(int line) const override;
    QString resultLineStatus(int line) const override;
    void clearResultLines() override;

Q_SIGNALS:
    // Emitted from the list's context menu with the current line's engine. The menu is not shown
    // when selectedEngine() returns null.
    void propertiesRequested(TEngineEntry *engine);

private:
    // Rewrites the count panel from the list's line count; called after each change to the list.
    void updateDoneLabel();

    QToolBar *m_toolBar;
    TEngineListView *m_list;
    QLabel *m_done;
    QLineEdit *m_progress;
    QAction *m_start;
    QAction *m_cancel;
    QAction *m_engineReport;
    QAction *m_runReport;
    QAction *m_errorReport;
};
