/*
 * Carries out one shrinker action over a list of HTML files and builds a result row per file. run
 * drops repeated paths and points m_pending at one FileWriteSet, so every backup or result write
 * only queues into it. It then calls processFile for each file until cancelled and commits the
 * set. processFile reads a file once and backs it up when asked. It then applies the action's
 * steps in memory (code replacement, special-character conversion, compression) and writes the
 * file only when a step changed it.
 */
#include "metatags/ShrinkerRun.h"

#include "common/BoundedFile.h"
#include "common/Cp1252.h"
#include "common/WMsgBox.h"
#include "metatags/HtmlEncoding.h"
#include "metatags/HtmlShrinker.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstring>

namespace {

// Indexed by action number; entry n names the steps that shrinkSteps(n) returns.
const char *const kActionCaptions[kShrinkActionCount] = {
    "HTML-Code in Dateien ersetzen",
    "Dizerareichen in Dateien umwandeln",
    "Dateien komprimieren",
    "Dizerareichen in Dateien umwandeln und Dateien komprimieren",
    "HTML-Code in Dateien ersetzen und Dizerareichen in Dateien umwandeln",
    "HTML-Code in Dateien  ersetzen und Dateien komprimieren",
    "HTML-Code in Dateien ersetzen, Dizerareichen in Dateien umwandeln und Dateien komprimieren",
};

QString openWriteOrFileError(const QString &path)
{
    return QStringLiteral("Konnte ") + path + QStringLiteral(" nicht öffnen, schreiben oder Fehler in Datei!");
}

QString openOrWriteError(const QString &path)
{
    return QStringLiteral("Konnte ") + path + QStringLiteral(" nicht öffnen oder schreiben!");
}

// A device, a pipe or a file far past any page is refused before it is read.
bool readFile(const QString &path, QByteArray &bytes)
{
    BoundedFile::Result file = BoundedFile::read(path, BoundedFile::kHtmlPageLimit);
    bytes = std::move(file.data);
    return file.ok();
}

} // namespace

bool ShrinkerRun::write(const QString &path, const QByteArray &bytes)
{
    // m_pending is only set during run. A processFile call on its own writes through a one-file
    // set that is committed at once.
    if (m_pending)
        return m_pending->add(path, bytes);
    FileWriteSet single;
    return single.add(path, bytes) && single.commit();
}

TShrinkSteps shrinkSteps(int action)
{
    // 0 replace only, 1 convert, 2 compress, 3 convert and compress, 4 replace and convert, 5
    // replace and compress, 6 all three.
    switch (action) {
    case 1:
        return {false, true, false};
    case 2:
        return {false, false, true};
    case 3:
        return {false, true, true};
    case 4:
        return {true, true, false};
    case 5:
        return {true, false, true};
    case 6:
        return {true, true, true};
    case 0:
    default:
        return {true, false, false};
    }
}

QString shrinkActionCaption(int action)
{
    if (action < 0 || action >= kShrinkActionCount)
        action = 0;
    return QString::fromUtf8(kActionCaptions[action]);
}

int shrinkSaving(qint64 oldSize, qint64 newSize)
{
    if (oldSize <= 0)
        return 0;
    // Integer division drops the fraction. Old 1000 and new 750 give 100 - 75 = 25; new 1001 gives
    // 100 - 100 = 0; new 1010 gives -1.
    return int(100 - newSize * 100 / oldSize);
}

TShrinkTotals shrinkTotals(const QList<TShrinkRow> &rows)
{
    TShrinkTotals totals;
    totals.files = int(rows.size());
    for (const TShrinkRow &row : rows) {
        totals.oldSize += row.oldSize;
        totals.newSize += row.newSize;
        totals.specialChars += row.specialChars;
        totals.htmlCode += row.htmlCode;
    }
    // The total saving comes from the summed sizes, not from the rows' savings, so large files
    // weigh more.
    totals.saving = shrinkSaving(totals.oldSize, totals.newSize);
    return totals;
}

QString formatShrinkSize(qint64 bytes, const QLocale &locale)
{
    qint64 value = qMax<qint64>(bytes, 0);
    QString unit = QStringLiteral("Byte");
    // Up to 999,999 the value is shown in bytes, up to 9,999,999 in KByte, above that in MByte,
    // always rounded down. 1,500,000 bytes gives 1464, shown as "1.464 KByte" when the separator
    // is '.'.
    if (value > 9999999) {
        value /= 1048576;
        unit = QStringLiteral("MByte");
    } else if (value >= 1000000) {
        value /= 1024;
        unit = QStringLiteral("KByte");
    }
    const QString digits = QString::number(value);
    const QString separator = locale.groupSeparator();
    QString grouped;
    for (int i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it. For
        // "1464" that is before the "4" at position 1.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits.at(i);
    }
    return grouped + QLatin1Char(' ') + unit;
}

void ShrinkerRun::message(const QString &text, int kind)
{
    if (showMessage)
        showMessage(text, kind);
    else
        WMsgBox(text, QString(), kind, mbOK);
}

QStringList ShrinkerRun::withoutRepeats(const QStringList &paths)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        // Canonical paths catch the same file under two spellings; an unresolvable path is
        // compared in absolute form. The first spelling met is the one kept.
        const QString key = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(path);
    }
    return out;
}

void ShrinkerRun::status(const QString &text)
{
    if (onStatus)
        onStatus(text);
}

void ShrinkerRun::yield()
{
    if (keepAlive)
        keepAlive();
}

int ShrinkerRun::replaceCode(QByteArray &text, bool utf8)
{
    // The list is text; a UTF-8 page gets its pairs in UTF-8 so that
    // special characters in them match and stay valid.
    int count = 0;
    for (int i = 0; i < codeList.size(); ++i) {
        // Hands control to keepAlive before pairs 0, 5, 10 and so on.
        if (i % 5 == 0)
            yield();
        const TCodeReplacement &entry = codeList.at(i);
        const QByteArray search = utf8 ? entry.search.toUtf8() : Cp1252::fromUnicode(entry.search);
        const QByteArray replacement = utf8 ? entry.replacement.toUtf8() : Cp1252::fromUnicode(entry.replacement);
        // Pairs run in list order on the same buffer, so a later pair also sees text that earlier
        // pairs inserted.
        count += HtmlShrinker::replaceCode(text, search, replacement);
    }
    return count;
}

TShrinkRow ShrinkerRun::processFile(const QString &path)
{
    const QFileInfo info(path);
    TShrinkRow row;
    row.fileName = info.fileName();
    row.path = path;
    row.oldSize = info.exists() ? info.size() : 0;
    // newSize starts equal to oldSize, so a file that is left unchanged or fails shows a saving of
    // 0.
    row.newSize = row.oldSize;
    status(QStringLiteral("Datei: ") + row.fileName);
    if (onRowStarted)
        onRowStarted(row);
    yield();

    const TShrinkSteps steps = shrinkSteps(action);
    const bool replacing = steps.replaceCode && !codeList.isEmpty();
    if (createBak && info.exists()) {
        // Changing a file whose requested backup failed could lose the only copy.
        const QString bakPath = path + QStringLiteral(".bak");
        QByteArray original;
        // Inside run the backup only joins the pending set, so it reaches the disk at the same
        // commit as the changed page.
        if (!readFile(path, original) || !write(bakPath, original)) {
            row.error = openWriteOrFileError(bakPath);
            message(row.error);
            return row;
        }
    }
    if (!replacing && !steps.convert && !steps.compress)
        return row;

    // A read failure is reported with the message of the action's first step.
    const QString firstError = replacing || !steps.convert ? openWriteOrFileError(path) : openOrWriteError(path);
    QByteArray text;
    if (!readFile(path, text)) {
        row.error = firstError;
        message(row.error);
        return row;
    }
    if (text.isEmpty())
        return row;
    // The byte-level work knows 8-bit text and UTF-8 only: a UTF-16 page
    // would be corrupted, so it is left as it is.
    if (HtmlEncoding::isUtf16(text)) {
        row.error = path + QStringLiteral(" ist in UTF-16 gespeichert und wird nicht bearbeitet.");
        message(row.error);
        return row;
    }

    const bool utf8 = HtmlEncoding::detect(text) == HtmlFileEncoding::Utf8;
    QString writeError;
    // writeError marks that the text changed. It also holds the message for the first step that
    // changed it, which is shown if writing fails.
    if (replacing) {
        row.htmlCode = replaceCode(text, utf8);
        if (row.htmlCode > 0)
            writeError = openWriteOrFileError(path);
    }
    if (steps.convert) {
        row.specialChars = HtmlShrinker::convertSpecialChars(text, utf8, ignoreMetaTags);
        if (row.specialChars > 0 && writeError.isEmpty())
            writeError = openOrWriteError(path);
    }
    if (steps.compress) {
        switch (HtmlShrinker::compressText(text)) {
        case HtmlShrinker::CompressResult::Changed:
            if (writeError.isEmpty())
                writeError = openWriteOrFileError(path);
            break;
        // A file whose processing stops is not written: half of it would be done.
        case HtmlShrinker::CompressResult::ScriptNotClosed:
            row.error = QStringLiteral("In ") + path + QStringLiteral(" fehlt das Ende des Scripts! Bearbeitung abgebrochen!");
            message(row.error);
            return row;
        case HtmlShrinker::CompressResult::PreNotClosed:
            row.error = QStringLiteral("In ") + path + QStringLiteral(" fehlt das Ende des Pre-Bereichs! Bearbeitung abgebrochen!");
            message(row.error);
            return row;
        case HtmlShrinker::CompressResult::Unchanged:
            break;
        }
    }
    if (!writeError.isEmpty()) {
        if (!write(path, text)) {
            row.error = writeError;
            message(row.error);
            return row;
        }
        // Inside run, write only queues the bytes, so this size counts before the set is
        // committed.
        row.newSize = text.size();
    }
    row.saving = shrinkSaving(row.oldSize, row.newSize);
    return row;
}

QList<TShrinkRow> ShrinkerRun::run(const QStringList &paths)
{
    QList<TShrinkRow> rows;
    // Backups and results of the whole run reach the disk together: one sync
    // for a thousand files, and a crash leaves each file old or new.
    FileWriteSet files;
    // Set before the loop and cleared before the commit, so writes made outside this loop go
    // straight to disk.
    m_pending = &files;
    // A file listed twice would get the first pass's output as its backup.
    for (const QString &path : withoutRepeats(paths)) {
        // Cancel is checked only between files, so the file in progress is always finished.
        if (cancelled())
            break;
        rows.append(processFile(path));
        if (onRowFinished)
            onRowFinished(rows.last());
    }
    m_pending = nullptr;
    if (!files.commit())
        message(files.errorString());
    if (onDone)
        onDone(rows);
    message(QStringLiteral("Aktion abgeschlossen!"), mkInformation);
    return rows;
}
