#pragma once

#include "common/RegistrySettingsUnit.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TEnginesClass;
class TSubmitResultView;

// The error report about a run's failed submissions: its text, and the post
// of that text to the product's web server. The dialog that shows and sends
// it belongs to the project window.
namespace SendErrorReport {

// The path on the server; the server itself is the setting "ErrorReportServer".
inline constexpr char kPath[] = "/cgi-bin/velmara/SEErrorReport.cgi";

// One block per submission result other than 200 of every engine in the
// result list, in list order. Empty: there is nothing to report.
QString FailureBlocks(const TSubmitResultView &view, const TEnginesClass &engines);
// The text the dialog shows: header, database date, system line, blocks.
QString ReportText(const QString &databaseDate, const QString &systemText, const QString &failureBlocks);
// The request body, sent as it stands (the server reads it that way).
QByteArray RequestBody(const QString &email, const QString &text);
// server + kPath, with exactly one '/' between them.
QString PostUrl(const QString &server);

// Posts the report (blocking; the dialog runs it off its thread). Status
// texts of the connection go to onStatus on the calling thread. True when
// the server took it (a status below 400); *answer then holds its page.
bool Post(const TInternetSettings &settings, const QString &email, const QString &text, QByteArray *answer,
          const std::function<void(const QString &status)> &onStatus = {});

} // namespace SendErrorReport
