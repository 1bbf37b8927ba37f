/*
 * Builds and sends IndexNow bulk requests. batches groups URLs by origin into JSON bodies. send
 * posts one body, classifies the status with kindOf and names it with answerText, and retries only
 * on 429. endpointOf turns an engine's request template into an endpoint URL.
 */
#include "services/IndexNowSubmit.h"

#include "services/IndexNowCheck.h"
#include "services/IndexNowHttp.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

namespace IndexNowSubmit {

namespace {

// Compact JSON with host, key, urlList and, only when it is non-empty, keyLocation.
QByteArray jsonBody(
    const QString &host, const QString &key, const QString &keyLocation, const QStringList &urls)
{
    QJsonObject o;
    o.insert(QStringLiteral("host"), host);
    o.insert(QStringLiteral("key"), key);
    if (!keyLocation.isEmpty())
        o.insert(QStringLiteral("keyLocation"), keyLocation);
    o.insert(QStringLiteral("urlList"), QJsonArray::fromStringList(urls));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Sleeps in 100 ms steps, so a cancel is seen within a tenth of a second; 60 seconds means 600
// steps. It returns false when cancelled, even if that happens after the last step.
bool sleepWatching(int seconds, const std::atomic_bool *cancel)
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (cancel && cancel->load())
            return false;
        QThread::msleep(100);
    }
    return !(cancel && cancel->load());
}

} // namespace

// URLs with an empty origin are dropped. Origins keep their order of first appearance, and each is
// cut into pieces of maxUrls: 25,000 URLs with 10,000 give 10,000, 10,000 and 5,000. keyLocation
// is called once per origin, and host is the origin's bare host name.
QList<TBatch> batches(
    const QStringList &urls, const QString &key, const KeyLocationFn &keyLocation, int maxUrls)
{
    QStringList order;
    QHash<QString, QStringList> byOrigin;
    for (const QString &u : urls) {
        const QString origin = IndexNowCheck::originOf(u);
        if (origin.isEmpty())
            continue;
        auto it = byOrigin.find(origin);
        if (it == byOrigin.end()) {
            order << origin;
            it = byOrigin.insert(origin, {});
        }
        it->append(u);
    }
    QList<TBatch> result;
    for (const QString &origin : order) {
        const QStringList &list = byOrigin[origin];
        const QString host = QUrl(origin).host();
        const QString location = keyLocation ? keyLocation(origin) : QString();
        for (qsizetype from = 0; from < list.size(); from += maxUrls) {
            TBatch b;
            b.host = host;
            b.urls = list.mid(from, maxUrls);
            b.body = jsonBody(host, key, location, b.urls);
            result.append(std::move(b));
        }
    }
    return result;
}

QString endpointOf(const QString &templateOrUrl)
{
    // The query is cut first. Then path, fragment and user info are removed (port kept) and
    // "/indexnow" is appended. An invalid or hostless address gives an empty result.
    const QUrl u(templateOrUrl.section(QLatin1Char('?'), 0, 0));
    if (!u.isValid() || u.host().isEmpty())
        return {};
    return u.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
               .toString(QUrl::FullyEncoded)
        + QStringLiteral("/indexnow");
}

TAnswerKind kindOf(long status)
{
    switch (status) {
    case 200:
        return TAnswerKind::Accepted;
    case 202:
        return TAnswerKind::AcceptedPending;
    case 400:
        return TAnswerKind::BadRequest;
    case 403:
        return TAnswerKind::KeyInvalid;
    case 422:
        return TAnswerKind::Unprocessable;
    case 429:
        return TAnswerKind::TooMany;
    default:
        // Every other status, including 0, 3xx and 5xx, counts as Error.
        return TAnswerKind::Error;
    }
}

QString answerText(long status, const QString &networkError)
{
    if (status == 0)
        return QStringLiteral("Netzwerkfehler: %1").arg(networkError);
    switch (kindOf(status)) {
    case TAnswerKind::Accepted:
        return QStringLiteral("200 angenommen");
    case TAnswerKind::AcceptedPending:
        return QStringLiteral("202 angenommen, Schlüsselprüfung ausstehend");
    case TAnswerKind::BadRequest:
        return QStringLiteral("400 ungültige Anfrage");
    case TAnswerKind::KeyInvalid:
        return QStringLiteral("403 Schlüssel ungültig");
    case TAnswerKind::Unprocessable:
        return QStringLiteral("422 URLs gehören nicht zu diesem Host oder Schlüssel passt nicht");
    case TAnswerKind::TooMany:
        return QStringLiteral("429 zu viele Anfragen");
    case TAnswerKind::Error:
        break;
    }
    return QStringLiteral("%1 Fehler").arg(status);
}

// Caps the answer at 256 KiB. A network failure ends at once with status 0. Any status other than
// 429, or a third try, ends the loop. A missing Retry-After (negative) waits 60 seconds, and 0
// becomes 1. For example, a 429 with Retry-After 30 waits 30 seconds and tries again. A wait that
// returns false hands back the last 429 answer.
TAnswer send(const QString &endpoint, const TBatch &batch, const TSendOptions &options)
{
    TAnswer answer;
    IndexNowHttp::TOptions http;
    http.maxBytes = 256 * 1024;
    http.cancel = options.cancel;
    for (;;) {
        ++answer.tries;
        const IndexNowHttp::TExchange x
            = IndexNowHttp::postJson(endpoint, batch.body, options.settings, http);
        if (x.failure != IndexNowHttp::TExchange::Failure::None) {
            answer.kind = TAnswerKind::Error;
            answer.status = 0;
            answer.text = answerText(0, x.error);
            return answer;
        }
        answer.status = x.status;
        answer.kind = kindOf(x.status);
        answer.text = answerText(x.status);
        if (answer.kind != TAnswerKind::TooMany || answer.tries >= kMaxTries)
            return answer;
        // A server that wants more than the longest wait gets left alone
        // until the next run rather than asked again too early.
        if (x.retryAfterSeconds > kMaxRetryWaitSeconds)
            return answer;
        const int wait = qMax(1, x.retryAfterSeconds < 0 ? 60 : x.retryAfterSeconds);
        const bool waited = options.wait ? options.wait(wait) : sleepWatching(wait, options.cancel);
        if (!waited)
            return answer;
    }
}

} // namespace IndexNowSubmit
