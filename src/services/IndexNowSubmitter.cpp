/*
 * Connects IndexNow runs to the bulk submitter for engine entries. handles picks the IndexNow
 * engines. beforeRun checks the key files from the GUI and offers an upload, and groups makes one
 * job of all engines. run drives a TIndexNowRun for the lead engine and turns its requests into
 * reports. run also stores one summary per endpoint in m_endpointResults under m_mutex, and
 * followerStatus reads them after run finishes.
 */
#include "services/IndexNowSubmitter.h"

#include "common/WMsgBox.h"
#include "engines/EngineEntry.h"
#include "engines/Engines.h"
#include "projects/ProjectSettings.h"
#include "services/IndexNowCheck.h"
#include "services/IndexNowKeyFile.h"
#include "services/IndexNowRun.h"
#include "services/IndexNowSubmit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QUrl>

#include <thread>

namespace {

constexpr int kIndexNowSpecialType = 19;
// Caps how many URLs one answer page lists.
constexpr int kShownUrls = 200;

// Network work off the GUI thread while its windows stay painted.
void runProcessingEvents(const std::function<void()> &fn)
{
    // fn runs on the worker, so it must not touch GUI objects. Meanwhile the GUI thread handles
    // events in 20 ms slices with 10 ms sleeps until done flips, then joins the worker.
    std::atomic<bool> done { false };
    std::thread worker([&] {
        fn();
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    worker.join();
}

QString endpointHost(const TEngineEntry &engine)
{
    return QUrl(IndexNowSubmit::endpointOf(engine.RequestTemplate)).host();
}

QString escaped(const QString &text) { return text.toHtmlEscaped(); }

// The answer page of one request for the HTML report.
QString answerPage(const TIndexNowRequest &r)
{
    // With 250 URLs, 200 are listed, followed by one line for the other 50.
    QString page = QStringLiteral("<html><body><p><b>%1</b></p><p>%2: %3 URLs</p><ul>")
                       .arg(escaped(r.answer.text), escaped(r.batch.host))
                       .arg(r.batch.urls.size());
    for (qsizetype i = 0; i < r.batch.urls.size() && i < kShownUrls; ++i)
        page += QStringLiteral("<li>%1</li>").arg(escaped(r.batch.urls.at(i)));
    if (r.batch.urls.size() > kShownUrls)
        page += QStringLiteral("<li>… und %1 weitere</li>").arg(r.batch.urls.size() - kShownUrls);
    return page + QStringLiteral("</ul></body></html>");
}

// Code 0 and a one-line page: the report for a failure that has no request behind it.
TSubmitReport failedReport(const QString &url, const QString &text)
{
    TSubmitReport report;
    report.Url = url;
    report.Code = 0;
    report.StatusText = text;
    report.Request = QStringLiteral("IndexNow");
    report.Answer = QStringLiteral("<html><body><p>%1</p></body></html>").arg(escaped(text));
    return report;
}

} // namespace

bool TIndexNowSubmitter::handles(const TEngineEntry &engine) const
{
    // All three must hold: the special type, the key placeholder in the template, and an endpoint
    // derivable from it.
    return engine.SpecialType == kIndexNowSpecialType
        && engine.RequestTemplate.contains(QLatin1String("<INDEXNOWKEY>"))
        && !IndexNowSubmit::endpointOf(engine.RequestTemplate).isEmpty();
}

QString TIndexNowSubmitter::uploadQuestionText()
{
    return QStringLiteral("IndexNow-Schlüsseldatei jetzt hochladen?");
}

QString TIndexNowSubmitter::keyFileMissingText(const QString &hosts)
{
    return QStringLiteral("IndexNow-Schlüsseldatei nicht gefunden: %1").arg(hosts);
}

// With no key this returns true, so the run reports that itself. Key files are checked on the
// project URLs' origins, with no cancel flag. Cancel in the dialog returns false; No continues;
// Yes writes the file without overwriting. A Conflict then asks whether to replace the file, and a
// Failed write shows an error. After an upload attempt it always returns true.
bool TIndexNowSubmitter::beforeRun(
    const QList<TEngineEntry *> &engines, const TProjectOptions &project, const TInternetSettings &settings)
{
    Q_UNUSED(engines);
    const QString key = project.indexNowKey();
    if (key.isEmpty())
        return true; // the engines fail with the reason; the others still run
    const QString sitePath = IndexNowKeyFile::sitePath(project);
    const QStringList origins = IndexNowCheck::origins(TIndexNowRun::projectUrls(project));
    QStringList failing;
    runProcessingEvents([&] {
        for (const QString &origin : origins) {
            if (IndexNowCheck::check(origin, sitePath, key, settings).state
                != IndexNowCheck::TKeyFileState::Found)
                failing << origin;
        }
    });
    if (failing.isEmpty())
        return true;
    const int answer = WMsgBox(keyFileMissingText(failing.join(QStringLiteral(", "))) + QStringLiteral("\n\n")
            + uploadQuestionText(),
        QStringLiteral("Velmara"), mkQuestion, mbYesNoCancel);
    if (answer == mrCancel)
        return false;
    if (answer != mrYes)
        return true;
    IndexNowKeyFile::TWriteResult written;
    runProcessingEvents([&] { written = IndexNowKeyFile::write(project, false); });
    if (written.outcome == IndexNowKeyFile::TWriteOutcome::Conflict
        && WMsgBox(IndexNowKeyFile::outcomeText(written)
                   + QStringLiteral("\n\nDurch die Schlüsseldatei ersetzen?"),
               QStringLiteral("Velmara"), mkConfirmation, mbYesNo)
            == mrYes)
        runProcessingEvents([&] { written = IndexNowKeyFile::write(project, true); });
    if (written.outcome == IndexNowKeyFile::TWriteOutcome::Failed)
        WMsgBox(IndexNowKeyFile::outcomeText(written), QStringLiteral("Velmara"), mkError, mbOK);
    return true;
}

QList<TBulkSubmitter::TGroup> TIndexNowSubmitter::groups(
    const QList<TEngineEntry *> &engines, const TProjectOptions &project) const
{
    Q_UNUSED(project);
    // One job in either case: the others are reached through the first
    // (or get its requests one after another), and one ledger is written once.
    QList<TGroup> result;
    // The first engine leads and the rest follow; an empty list gives no group.
    if (!engines.isEmpty())
        result << TGroup { engines.first(), engines.mid(1) };
    return result;
}

int TIndexNowSubmitter::run(TEngineEntry &lead, const QList<TEngineEntry *> &followers,
    const TProjectOptions &project, const TInternetSettings &settings, const std::atomic<bool> &cancelled,
    const StatusFn &status)
{
    const QString endpoint = IndexNowSubmit::endpointOf(lead.RequestTemplate);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared first, so followerStatus never shows an earlier run's answers.
        m_endpointResults.clear();
    }
    if (project.indexNowKey().isEmpty()) {
        lead.Reports
            = { failedReport(endpoint, QStringLiteral("Das Projekt hat keinen IndexNow-Schlüssel.")) };
        return 0;
    }
    TIndexNowRunOptions options;
    options.settings = settings;
    options.endpoints = { endpoint };
    // Followers add their distinct endpoints only with this option; otherwise only the lead's
    // endpoint is used.
    if (project.indexNowEachEndpoint()) {
        for (const TEngineEntry *f : followers) {
            const QString other = IndexNowSubmit::endpointOf(f->RequestTemplate);
            if (!options.endpoints.contains(other))
                options.endpoints << other;
        }
    }
    options.cancel = &cancelled;
    options.progress = status;
    TIndexNowRun run(project, options);
    QString error;
    // A damaged ledger stops the run with one failed report.
    if (!run.loadLedger(&error)) {
        lead.Reports = { failedReport(endpoint, error) };
        return 0;
    }
    run.gather();
    // Unattended or not, nothing goes out while a host lacks the key file:
    // the endpoints would refuse it, and all of them share what they get.
    if (!run.checkKeys()) {
        // checkKeys also returns false on cancel, so a cancel gets its own text instead of a host
        // list.
        QStringList hosts;
        for (const IndexNowCheck::THostCheck &c : run.checks()) {
            if (c.state != IndexNowCheck::TKeyFileState::Found)
                hosts << QStringLiteral("%1 (%2)").arg(c.origin, IndexNowCheck::stateText(c.state));
        }
        lead.Reports = { failedReport(endpoint,
            cancelled ? QStringLiteral("abgebrochen")
                      : keyFileMissingText(hosts.join(QStringLiteral(", ")))) };
        return 0;
    }
    run.send();
    {
        // Per endpoint: its answers in one line, for the followers' status.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Answer texts are kept once per endpoint. Two batches answered 200 and one 429 give "200
        // angenommen, 429 zu viele Anfragen".
        QHash<QString, QStringList> texts;
        for (const TIndexNowRequest &r : run.requests()) {
            if (!texts[r.endpoint].contains(r.answer.text))
                texts[r.endpoint] << r.answer.text;
        }
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            m_endpointResults.insert(it.key(), it.value().join(QStringLiteral(", ")));
    }

    lead.Reports.clear();
    // One report per request; the body shown is cut to its first 2000 bytes.
    for (const TIndexNowRequest &r : run.requests()) {
        TSubmitReport report;
        report.Url = QStringLiteral("%1 (%2 URLs)").arg(r.batch.host).arg(r.batch.urls.size());
        report.Code = int(r.answer.status);
        report.StatusText = r.answer.text;
        report.Request
            = QStringLiteral("POST %1\n%2").arg(r.endpoint, QString::fromUtf8(r.batch.body.left(2000)));
        report.Answer = answerPage(r);
        lead.Reports.append(report);
    }
    for (const QString &e : run.errors())
        lead.Reports.append(failedReport(endpoint, e));
    // Nothing was sent and nothing failed, so this counts as success.
    if (run.requests().isEmpty() && run.errors().isEmpty()) {
        TSubmitReport report;
        report.Url = endpoint;
        report.Code = 200;
        report.StatusText = QStringLiteral("nichts zu melden, alle Seiten unverändert");
        report.Request = QStringLiteral("IndexNow");
        report.Answer = QStringLiteral("<html><body><p>%1</p></body></html>").arg(report.StatusText);
        lead.Reports.append(report);
        return 200;
    }
    // Without full acceptance, the code is the last request's status, or 0 when there was no
    // request.
    return run.allAccepted() ? 200
                             : (run.requests().isEmpty() ? 0 : int(run.requests().last().answer.status));
}

QString TIndexNowSubmitter::followerStatus(
    const TEngineEntry &lead, const TEngineEntry &follower, const QString &leadSummary, bool succeeded) const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A follower with its own endpoint and recorded answers shows them. A follower sharing the
        // lead's endpoint falls back to a line derived from the lead.
        const QString own = m_endpointResults.value(IndexNowSubmit::endpointOf(follower.RequestTemplate));
        if (!own.isEmpty()
            && IndexNowSubmit::endpointOf(follower.RequestTemplate)
                != IndexNowSubmit::endpointOf(lead.RequestTemplate))
            return own;
    }
    if (succeeded)
        return QStringLiteral("über %1 gemeldet").arg(endpointHost(lead));
    return QStringLiteral("nicht gemeldet (%1: %2)").arg(endpointHost(lead), leadSummary);
}

// Returns the distinct endpoints of the selected engines that handles accepts, in list order; with
// no list it returns an empty one. A plain probe is enough because handles reads only the engine.
QStringList TIndexNowSubmitter::selectedEndpoints(const TEnginesClass &engines)
{
    QStringList result;
    if (!engines.AutoEngineList)
        return result;
    TIndexNowSubmitter probe;
    for (const auto &e : *engines.AutoEngineList) {
        if (e->Selected && probe.handles(*e)) {
            const QString endpoint = IndexNowSubmit::endpointOf(e->RequestTemplate);
            if (!result.contains(endpoint))
                result << endpoint;
        }
    }
    return result;
}
