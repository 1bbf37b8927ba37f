#pragma once

#include "common/CurlSetup.h"
#include "common/RegistrySettingsUnit.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct TJob;
struct TSubmitReport;

// The worker that submits one engine at a time: every request text of its job
// (one per project URL, each one or more HTTP steps) is sent on the thread's
// own libcurl handle, and each URL's report gets the result code, status text
// and answer. A run keeps a pool of these and hands them jobs one after
// another. Everything the thread reports goes through two callbacks that run
// on the main thread while the worker waits for them.
class TSearchEngineSubmitThread
{
public:
    // Created suspended, idle, without a job. Must be created on the main
    // thread, in a process with a QCoreApplication.
    TSearchEngineSubmitThread();
    // Ends the worker (it stops at its next check; a running request is cut
    // off) and waits for it.
    ~TSearchEngineSubmitThread();
    TSearchEngineSubmitThread(const TSearchEngineSubmitThread &) = delete;
    TSearchEngineSubmitThread &operator=(const TSearchEngineSubmitThread &) = delete;

    // Set on the main thread while the worker is suspended.
    TInternetSettings Settings;
    QList<QByteArray> Requests; // CP1252 request texts, one per URL
    QString Referer;            // the engine's PageUrl
    TJob *Job = nullptr;
    int PoolIndex = 0;
    // Main thread only: a job was handed over and OnDone has not come yet.
    bool Busy = false;

    std::atomic<bool> Cancelled{false};
    std::atomic<bool> Idle{true};
    std::atomic<int> UrlIndex{0};
    std::atomic<int> LastCode{0};

    // Both run on the main thread; the worker waits until they return.
    std::function<void(TSearchEngineSubmitThread *thread, int code)> OnDone;
    std::function<void(TSearchEngineSubmitThread *thread, const QString &text)> OnStatus;

    // Lets the worker go on (with the job that is set now).
    void Resume();
    // Called on the main thread inside OnDone: the worker stops after the
    // callback until it is resumed.
    void Suspend();
    bool Suspended() const;
    // Marks the thread terminated and wakes it; the destructor waits for it.
    void Terminate();
    bool Terminated() const { return m_terminated.load(); }
    // Cancels the job: the running request ends at once as a failure, no
    // further URL is started. Safe to call from the main thread at any time.
    void Cancel();

    // libcurl's global set-up, once per process, before any handle.

    // The status-text table; empty for a code without an entry.
    static QString StatusTextOf(int code);
    // The user agent that the "UserAgent" setting stands for.
    static QByteArray UserAgentOf(int setting);
    // The program's own answer pages for a URL whose answer stayed empty.
    static QString OwnAnswerPage(int code, const QString &pageUrl);

    // Limits that keep a hostile server from holding a worker or its memory:
    // a step ends after this many times "Timeout" whatever comes in, and an
    // answer is kept up to kAnswerLimit bytes (the rest is not read).
    static constexpr int kStepTimeFactor = CurlSetup::kStepTimeFactor;
    static constexpr qsizetype kAnswerLimit = 4 * 1024 * 1024;
    static constexpr int kMaxRedirects = 128;
    // Appended to an answer that was cut at kAnswerLimit.
    static QString truncationNote();

private:
    struct Sync;
    struct Transfer;

    void run();
    void processJob();
    // Sends one step; fills the report. Returns false when the step failed.
    bool runStep(const QByteArray &step, TSubmitReport &report);
    // One HTTP exchange on the easy handle, cancellable and timed.
    void perform(Transfer &t);
    void configureHandle();
    void status(const QString &suffix);
    // Runs fn on the main thread and waits for it (or for the end of the
    // thread; with untilCancelled also for a cancel).
    void callOnMain(std::function<void()> fn, bool untilCancelled = false);

    static size_t writeCallback(char *data, size_t size, size_t count, void *self);
    static size_t headerCallback(char *data, size_t size, size_t count, void *self);
    static int progressCallback(void *self, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow);
    static int prereqCallback(void *self, char *, char *, int, int);
    static int openSocketCallback(void *self, int purpose, struct curl_sockaddr *address);

    std::shared_ptr<Sync> m_sync;
    std::atomic<bool> m_terminated{false};
    void *m_easy = nullptr;  // CURL*
    void *m_multi = nullptr; // CURLM*
    Transfer *m_transfer = nullptr; // the exchange in progress (worker only)
    QString m_prefix;               // engine name and URL index of the progress texts
    std::thread m_thread;
};
