#include "engines/SubmissionRun.h"

#include "common/Cp1252.h"
#include "common/DateTimeUtils.h"
#include "engines/EngineEntry.h"
#include "engines/Engines.h"
#include "engines/RequestBuilder.h"
#include "engines/SearchEngineSubmitThreadUnit.h"
#include "engines/SoundPlayer.h"
#include "projects/ProjectSettings.h"

#include <QEventLoop>
#include <QRandomGenerator>

#include <algorithm>
#include <thread>

namespace {

// Requests are built with this in place of the account password: the real
// request gets the password put in, the copy kept for reports gets stars.
// Letters and digits pass both value encoders unchanged.
QByteArray newPasswordMarker()
{
    const quint64 a = QRandomGenerator::global()->generate64();
    const quint64 b = QRandomGenerator::global()->generate64();
    return QByteArrayLiteral("VlmPw") + QByteArray::number(a, 16) + QByteArrayLiteral("x") + QByteArray::number(b, 16);
}

const QByteArray kMaskedPassword = QByteArrayLiteral("********");

} // namespace

void TSubmitResultList::addResultLine(const TEngineEntry &engine, const QString &status)
{
    m_lines.append({engine.Name, status});
}

// Made and freed with the run, whose jobs and threads only this file knows.
TEnginesClass::TEnginesClass() = default;

// The threads go before the jobs and engines they work on.
TEnginesClass::~TEnginesClass()
{
    FreeThreads();
}

bool TEnginesClass::StartRun(TSubmitResultView *resultView, const TInternetSettings &internetSettings,
                             const TProjectOptions &project)
{
    // Jobs and engines must stay while a thread still works on them.
    for (const auto &t : Threads) {
        if (t->Busy)
            return false;
    }
    Cancelled = false;
    Dispatching = false;
    ClearJobs();
    m_allDoneSent = false;

    const QByteArray password = fieldBytes(project.Password);
    const QByteArray marker = newPasswordMarker();
    TProjectOptions marked = project;
    setFieldBytes(marked.Password, marker);

    if (AutoEngineList) {
        for (const std::unique_ptr<TEngineEntry> &e : *AutoEngineList) {
            TEngineEntry &entry = *e;
            if (!entry.Selected || entry.CategoryIndex == -1)
                continue;
            // A stored index that the engine's categories no longer reach submits no value.
            QString categoryValue;
            if (entry.hasCategories() && entry.CategoryIndex >= 0 && entry.CategoryIndex < entry.Categories.size())
                categoryValue = CategoryValue(entry.Categories.at(entry.CategoryIndex));

            auto job = std::make_unique<TJob>();
            job->Settings = internetSettings;
            job->EngineName = entry.Name;
            job->Referer = entry.PageUrl;
            job->Entry = &entry;
            job->ResultView = resultView;
            entry.Reports.clear();

            const QByteArray templateText = Cp1252::fromUnicode(entry.RequestTemplate);
            const bool post = templateText.startsWith(kPostPrefix);
            const QByteArray realPassword = EncodeValue(password, post);
            const TRequestLimits limits = TRequestLimits::of(entry);
            for (const TProjectURL &url : project.URLs) {
                if (fieldBytes(url.URL).isEmpty())
                    continue;
                const QByteArray built = BuildRequest(templateText, url, marked, limits, entry.CategoryIndex,
                                                      Cp1252::fromUnicode(categoryValue));
                QByteArray real = built;
                real.replace(marker, realPassword);
                QByteArray shown = built;
                shown.replace(marker, password.isEmpty() ? QByteArray() : kMaskedPassword);
                job->Requests.append(real);
                TSubmitReport report;
                report.Url = fieldText(url.URL);
                report.Request = Cp1252::toUnicode(shown);
                report.Code = 0;
                entry.Reports.append(report);
            }
            Jobs.push_back(std::move(job));
        }
    }

    if (!Jobs.empty()) {
        EnsureThreads(std::max(1, internetSettings.Threads));
        for (const auto &t : Threads)
            Dispatch(t.get());
    }
    if (Jobs.empty() || AllIdle())
        finishRun();
    return true;
}

void TEnginesClass::CancelRun()
{
    Cancelled = true;
    for (const auto &job : Jobs)
        job->Done = true;
    for (const auto &t : Threads) {
        if (!t->Suspended())
            t->Cancel();
    }
    // The threads report through queued calls: let them in until the last one is back.
    while (!AllIdle()) {
        QEventLoop loop;
        m_cancelLoop = &loop;
        loop.exec();
        m_cancelLoop = nullptr;
    }
    finishRun();
}

void TEnginesClass::ClearJobs()
{
    Jobs.clear();
}

void TEnginesClass::EnsureThreads(int count)
{
    if (int(Threads.size()) == count)
        return;
    FreeThreads();
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<TSearchEngineSubmitThread>();
        t->PoolIndex = i;
        t->OnDone = [this](TSearchEngineSubmitThread *thread, int code) { ThreadDone(thread, code); };
        t->OnStatus = [this](TSearchEngineSubmitThread *thread, const QString &text) { ThreadStatus(thread, text); };
        Threads.push_back(std::move(t));
    }
}

void TEnginesClass::FreeThreads()
{
    for (const auto &t : Threads) {
        t->Terminate();
        t->Resume();
    }
    Threads.clear(); // each waits for its thread to end
}

void TEnginesClass::Dispatch(TSearchEngineSubmitThread *thread)
{
    if (Cancelled)
        return;
    if (!thread) {
        if (Threads.empty())
            return;
        thread = Threads.front().get();
    }
    auto it = std::find_if(Jobs.begin(), Jobs.end(), [](const std::unique_ptr<TJob> &j) { return !j->Taken; });
    if (it == Jobs.end())
        return;
    Dispatching = true;
    TJob *job = it->get();
    job->Taken = true;
    thread->Settings = job->Settings;
    thread->Requests = job->Requests;
    thread->Referer = job->Referer;
    thread->Job = job;
    thread->Cancelled = false;
    thread->Idle = true;
    thread->Busy = true;
    thread->Resume();
    Dispatching = false;
}

bool TEnginesClass::AllIdle() const
{
    if (Threads.empty())
        return true;
    for (const auto &t : Threads) {
        if (!t->Idle || t->Busy)
            return false;
    }
    for (const auto &job : Jobs) {
        if (!job->Done)
            return false;
    }
    return true;
}

void TEnginesClass::ClearResultView(TSubmitResultView *view)
{
    if (view)
        view->clearResultLines();
}

QString TEnginesClass::Summary(TEngineEntry &entry)
{
    QStringList texts;
    for (TSubmitReport &r : entry.Reports) {
        if (r.Request.isEmpty())
            continue;
        if (r.StatusText.isEmpty())
            r.StatusText = QStringLiteral("Keine Eintragung");
        texts.append(r.StatusText);
    }
    if (texts.isEmpty())
        return QStringLiteral("Unauthorized");
    // Case-insensitive order; texts that differ only in case are kept apart
    // and next to each other, so equal texts form one group.
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QStringList groups;
    for (qsizetype i = 0; i < texts.size();) {
        qsizetype j = i + 1;
        while (j < texts.size() && texts.at(j) == texts.at(i))
            ++j;
        groups.append(QStringLiteral("%1x%2").arg(j - i).arg(texts.at(i)));
        i = j;
    }
    if (groups.size() == 1)
        return texts.first();
    return groups.join(QStringLiteral(", "));
}

void TEnginesClass::ThreadDone(TSearchEngineSubmitThread *thread, int code)
{
    TJob *job = thread->Job;
    if (job) {
        job->Done = true;
        if (job->Entry) {
            TEngineEntry &entry = *job->Entry;
            const QString summary = Summary(entry);
            if (job->ResultView)
                job->ResultView->addResultLine(entry, summary);
            if (summary == QLatin1String("OK")) {
                entry.LastSubmission = DateTimeUtils::now();
                if (entry.DeselectAfterSuccess)
                    entry.Selected = false;
            }
        }
    }
    // The worker waits inside this call; it stays put afterwards unless
    // Dispatch gives it the next job.
    thread->Idle = true;
    thread->Busy = false;
    thread->Suspend();

    if (job)
        SoundPlayer::play(code == 200 ? job->Settings.SndSuccessful : job->Settings.SndFailure);

    // Dispatch never runs the event loop, so no other hand-out can be in
    // progress here.
    std::this_thread::yield();
    Dispatch(thread);

    if (m_cancelLoop)
        m_cancelLoop->quit();
    if (AllIdle())
        finishRun();
}

void TEnginesClass::ThreadStatus(TSearchEngineSubmitThread *thread, const QString &text)
{
    Q_UNUSED(thread);
    if (OnProgress)
        OnProgress(text);
}

void TEnginesClass::finishRun()
{
    if (m_allDoneSent)
        return;
    m_allDoneSent = true;
    if (OnAllDone)
        OnAllDone(this);
}
