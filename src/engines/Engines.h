#pragma once

#include "engines/EngineEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class TBulkSubmitter;
class TSearchEngineSubmitThread;
class TSubmitResultView;
struct TInternetSettings;
struct TJob;
struct TProjectOptions;

// How reading a database file ended. Each failure has its own error box.
enum class TEngineFileStatus {
    Ok,
    CannotOpen, // the file cannot be opened or read
    WrongMagic, // not a database of this program's version
    ReadError,  // the records are damaged or cut
};

// The engine database and the per-project state of every engine. Lives as
// long as the main window; the run of a submission is added by its own unit.
class TEnginesClass
{
public:
    TEnginesClass();
    ~TEnginesClass();
    TEnginesClass(const TEnginesClass &) = delete;
    TEnginesClass &operator=(const TEnginesClass &) = delete;

    std::function<void(TEnginesClass *)> OnAllDone;
    bool Cancelled = false;
    QString DatabaseDate; // DD.MM.YYYY with the locale's date separator
    bool Dispatching = false;
    QStringList TrimNames;
    QStringList NoValuesNames;
    std::unique_ptr<TEngineList> AutoEngineList;   // ManualOnly == 0, sorted by name
    std::unique_ptr<TEngineList> ManualEngineList; // ManualOnly != 0, in name order

    // Loads path into the two lists. A file that cannot be read shows its
    // error box and calls the fatal handler (which ends the program with exit
    // code 1 in the program); returns false in that case.
    bool LoadDatabase(const QString &path);
    void Reload(const QString &path);
    void ReadNameLists(const QString &folder);
    // Reads every record of path into list (cleared first) and sorts it by
    // name. On failure: the error box, the fatal handler, an empty list, false.
    bool ReadEngineFile(TEngineList &list, const QString &path, bool keepTildes);
    bool ReadEngineFileRaw(const QString &path, TEngineList &list);
    // Writes list as a database dated dateText (MMDDYYYY). Refuses (false,
    // *error set) a text over 65535 bytes instead of storing a cut length.
    bool WriteEngineFile(TEngineList &list, const QString &path, const QString &dateText, QString *error = nullptr);
    static void ClearEngineList(TEngineList &list);

    int IndexOfAuto(const QString &name) const;
    int IndexOfManual(const QString &name) const;
    TEngineEntry *AutoEntry(int index) const;
    TEngineEntry *ManualEntry(int index) const;
    void ResetAutoState();
    void ResetManualState();

    static QString StripValues(const QString &text);
    static QString CategoryValue(const QString &text);

    // -- The run of an automatic submission (SubmissionRun.cpp); main thread only.
    std::vector<std::unique_ptr<TJob>> Jobs;
    std::vector<std::unique_ptr<TSearchEngineSubmitThread>> Threads;
    // ThreadStatus shows the threads' progress texts through this.
    std::function<void(const QString &text)> OnProgress;
    // Engines of a bulk protocol (IndexNow) go through this when it is set.
    std::shared_ptr<TBulkSubmitter> BulkSubmitter;

    // Builds a job per selected engine with a category and starts the pool.
    // Refused (false) while a run is still in progress.
    bool StartRun(TSubmitResultView *resultView, const TInternetSettings &internetSettings,
                  const TProjectOptions &project);
    // Gives up the remaining jobs, cuts off the running requests and waits
    // (processing events) until every thread is idle; then OnAllDone.
    void CancelRun();
    void ClearJobs();
    void EnsureThreads(int count);
    void FreeThreads();
    void Dispatch(TSearchEngineSubmitThread *thread = nullptr);
    bool AllIdle() const;
    // From StartRun until OnAllDone.
    bool Running() const { return !m_allDoneSent; }
    static void ClearResultView(TSubmitResultView *view);
    // The status column of an engine; gives reports without a status text "Keine Eintragung".
    static QString Summary(TEngineEntry &entry);
    void ThreadDone(TSearchEngineSubmitThread *thread, int code);
    void ThreadStatus(TSearchEngineSubmitThread *thread, const QString &text);

    // The header date of the last file read, as stored (MMDDYYYY).
    QString DatabaseDateRaw() const { return m_rawDate; }
    // The data folder + "Velmara.vlr".
    static QString DatabasePath();

    // What a fatal reading error does after its box; the program installs
    // one that exits with code 1. Tests and tools leave it empty.
    static void setFatalHandler(std::function<void()> handler);

    // The pieces below serve the command-line tool, the update installer,
    // the tests and the fuzzer; they show no boxes.

    // Parses a whole database image into list (cleared first) in file order,
    // without sorting. Sets DatabaseDate and DatabaseDateRaw from the header.
    // On failure list is left empty.
    TEngineFileStatus readEngineData(const QByteArray &data, TEngineList &list, bool keepTildes);
    // Reads the file at path and parses it as above.
    TEngineFileStatus readEngineFileInOrder(const QString &path, TEngineList &list, bool keepTildes);
    // The error box text of a failed read of path.
    static QString engineFileErrorText(TEngineFileStatus status, const QString &path);
    // Builds the database image that WriteEngineFile writes. Replaces a
    // SpecialType of 20 or more by 18 in the entries. False (and *error) when
    // dateText is not eight digits or a text does not fit its length field.
    static bool buildEngineData(TEngineList &list, const QString &dateText, QByteArray &out, QString *error = nullptr);

private:
    static int indexIn(const TEngineList *list, const QString &name);
    void sortByName(TEngineList &list);

    QString m_rawDate;

    // OnAllDone comes once per run, also when a cancelled run's last thread
    // reports while CancelRun waits.
    void finishRun();
    bool m_allDoneSent = true;
    QEventLoop *m_cancelLoop = nullptr;
};
