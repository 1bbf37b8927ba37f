#pragma once

#include "common/FileWriteSet.h"

#include "metatags/ShrinkerSettings.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// What one action of the shrinker does.
struct TShrinkSteps
{
    bool replaceCode = false;
    bool convert = false;
    bool compress = false;
};

// One row of the result list.
struct TShrinkRow
{
    QString fileName;
    QString path;
    qint64 oldSize = 0;
    qint64 newSize = 0;
    int saving = 0;       // per cent, may be negative
    int specialChars = 0; // "Dizerareichen"
    int htmlCode = 0;     // "HTML-Code"
    QString error;        // the message shown for this file, if any
};

// The totals row below "Summen".
struct TShrinkTotals
{
    int files = 0;
    qint64 oldSize = 0;
    qint64 newSize = 0;
    int saving = 0;
    qint64 specialChars = 0;
    qint64 htmlCode = 0;
};

inline constexpr int kShrinkActionCount = 7;

// The steps of an action 0..6; anything else counts as 0.
TShrinkSteps shrinkSteps(int action);
// The caption of an action in the menu and the drop-down.
QString shrinkActionCaption(int action);

// 100 - new * 100 / old in whole per cent; 0 for an empty old file.
int shrinkSaving(qint64 oldSize, qint64 newSize);
TShrinkTotals shrinkTotals(const QList<TShrinkRow> &rows);
// "999.999 Byte", "1.464 KByte", "10 MByte" with the locale's group separator.
QString formatShrinkSize(qint64 bytes, const QLocale &locale = QLocale());

// Runs one action over files. Each file is read once, goes through the
// steps of the action in memory and is written back whole when a step
// changed it. Errors are shown per file and the run goes on.
class ShrinkerRun
{
public:
    int action = 0;
    bool createBak = false;
    bool ignoreMetaTags = false;
    TCodeReplacementList codeList;

    std::function<void(const QString &)> onStatus;
    std::function<void(const TShrinkRow &)> onRowStarted;
    std::function<void(const TShrinkRow &)> onRowFinished;
    // After the last file, before the closing information.
    std::function<void(const QList<TShrinkRow> &)> onDone;
    // Called between files and between replacement pairs so that a window
    // running this in its own thread can handle pending events.
    std::function<void()> keepAlive;
    // Shows a message (an error box or the closing information); without it
    // the message box helper is called. A run on a worker thread hands it
    // to the GUI thread and waits.
    std::function<void(const QString &text, int kind)> showMessage;
    // Set from another thread: the run stops after the file it is working on.
    const std::atomic_bool *cancel = nullptr;

    TShrinkRow processFile(const QString &path);
    // All files in order, each once, then the information box "Aktion
    // abgeschlossen!" (also after a cancel: the files done stay written).
    QList<TShrinkRow> run(const QStringList &paths);
    bool cancelled() const { return cancel && cancel->load(); }

    // The paths with every file after its first mention left out.
    static QStringList withoutRepeats(const QStringList &paths);

private:
    void message(const QString &text, int kind = 0);
    void status(const QString &text);
    void yield();
    int replaceCode(QByteArray &text, bool utf8);
    // Writes bytes now, or into the run's set that reaches the disk at its end.
    bool write(const QString &path, const QByteArray &bytes);

    // The files of a run go to disk together, with one sync (see run).
    FileWriteSet *m_pending = nullptr;
};
