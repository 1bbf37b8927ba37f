#pragma once

#include "common/RegistrySettingsUnit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Bulk submissions: one POST <endpoint>/indexnow per host and at most
// 10,000 URLs, each answer named in German.
namespace IndexNowSubmit {

inline constexpr int kMaxUrlsPerRequest = 10000;
inline constexpr int kMaxTries = 3; // for 429 answers
inline constexpr int kMaxRetryWaitSeconds = 600;

struct TBatch
{
    QString host; // as in the body: the host name
    QStringList urls;
    QByteArray body; // the JSON body
};

// The keyLocation of a host, or empty when the key lies in the root.
using KeyLocationFn = std::function<QString(const QString &origin)>;

// Groups urls by host (in order of first appearance) and cuts each group into
// requests of at most maxUrls.
QList<TBatch> batches(const QStringList &urls, const QString &key, const KeyLocationFn &keyLocation,
    int maxUrls = kMaxUrlsPerRequest);

// "https://api.indexnow.org/indexnow" for a template or address on api.indexnow.org.
QString endpointOf(const QString &templateOrUrl);

enum class TAnswerKind
{
    Accepted,
    AcceptedPending,
    BadRequest,
    KeyInvalid,
    Unprocessable,
    TooMany,
    Error
};

struct TAnswer
{
    TAnswerKind kind = TAnswerKind::Error;
    long status = 0; // 0 for network errors
    int tries = 0;
    QString text; // German
    bool accepted() const { return kind == TAnswerKind::Accepted || kind == TAnswerKind::AcceptedPending; }
};

TAnswerKind kindOf(long status);
QString answerText(long status, const QString &networkError = {});

// Waits the given seconds unless cancelled; false when cancelled. Tests
// replace it to keep 429 waits short.
using WaitFn = std::function<bool(int seconds)>;

struct TSendOptions
{
    TInternetSettings settings;
    const std::atomic_bool *cancel = nullptr;
    WaitFn wait; // empty: sleep in steps, watching cancel
};

// One request with the 429 handling: waits Retry-After (capped) and tries
// again, at most kMaxTries times in all.
TAnswer send(const QString &endpoint, const TBatch &batch, const TSendOptions &options);

} // namespace IndexNowSubmit
