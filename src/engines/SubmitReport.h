#pragma once

#include "common/DateTimeUtils.h"
#include "common/RegistrySettingsUnit.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class TEnginesClass;
class TSubmitResultView;

// One submitted URL of one engine, as the reports show it.
struct TReportInfo
{
    QString Url;
    QString EngineName;
    QString PageUrl;
    TDateTime LastSubmission = 0;
    QString CodeText;
    QString StatusText; // "Keine Eintragung/Abgebrochen" for code 0
    QString Answer;
    QString Request;
};
using TReport = QList<TReportInfo>;

// The report of a run in its three forms: an HTML page with one answer page
// per URL, plain text, and the text as a Word document.

// Walks the result list in its order; lines whose engine is not in the
// automatic list are skipped. *urlCount is the report count of the last
// engine. With onlyEngine set, only that engine's line is taken.
TReport CollectReport(const TSubmitResultView &view, const TEnginesClass &engines, int *urlCount,
                      const QString &onlyEngine = QString());

// ReportDirectory (or the data folder's "Report") + the project name as one
// safe folder name; ends with '/'.
QString ReportFolder(const TBusinessServiceReportSettings &settings, const QString &projectName);

// Writes "report.htm" with its answer pages 0.htm, 1.htm ... (and "logo.gif"
// when no logo is set) into the report folder, which it creates. Returns the
// page's path; empty when the report is empty or cannot be written. Times of
// 0 leave out the statistics.
QString WriteHtmlReport(const QString &projectName, const TReport &report, int urlCount,
                        const TBusinessServiceReportSettings &settings, TDateTime start, TDateTime end);
// The same into the given folder.
QString WriteHtmlReportTo(const QString &folder, const TReport &report, int urlCount,
                          const TBusinessServiceReportSettings &settings, TDateTime start, TDateTime end);

// Lines end with CR LF.
QString BuildTextReport(const TReport &report, int urlCount, const TBusinessServiceReportSettings &settings,
                        TDateTime start, TDateTime end);
// The text report saved to path (UTF-8).
bool WriteTextReport(const QString &path, const TReport &report, int urlCount,
                     const TBusinessServiceReportSettings &settings, TDateTime start, TDateTime end);
// Where a scheduled run's text report goes: the report folder, the project name, ".txt".
QString ScheduledTextReportPath(const TBusinessServiceReportSettings &settings, const QString &projectName);

// The text as a Word document (DOCX, Courier New 10 pt, one paragraph a line).
QByteArray BuildDocx(const QString &text);
bool WriteDocxReport(const QString &path, const QString &text);
// Writes the text as a Word document to path and opens it; error boxes on failure.
bool ExportToWord(const QString &text, const QString &path);

// Opens a file with the program the desktop associates with it; error box
// "Kann ... nicht zur Anzeige öffnen!" when that fails.
bool OpenForViewing(const QString &path);
// The program installs the desktop's opener; tests record. Returns the previous one.
using TViewerOpener = std::function<bool(const QString &path)>;
TViewerOpener setViewerOpener(TViewerOpener opener);

// Deletes the files the report writer makes in folder (report pages, answer
// pages, logo, text and Word reports) and the folder when it is then empty.
// Returns the number of files deleted.
int ClearReportFolder(const QString &folder);
