/*
 * Loads and replaces HTML files on local disk or over FTP, and drives a folder's read or save run
 * over a TMetaFileAccess, collecting one outcome per file instead of showing messages. save loads
 * each changed file, has the catalogue rewrite its text and hands the result to replace. It then
 * calls finish, so deferred local writes are committed, and any late failure turns a Written
 * outcome into Failed. read fills each file's tags and encoding from its bytes. The report
 * functions turn outcome lists into the message texts.
 */
#include "metatags/MetaSaveRun.h"

#include "common/BoundedFile.h"
#include "metatags/MetaTagsClassUnit.h"
#include "common/FtpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

QString readError(const QString &path)
{
    return QStringLiteral("Kann Datei ") + path + QStringLiteral(" nicht zum Lesen öffnen!");
}

QString writeError(const QString &path)
{
    return QStringLiteral("Kann Datei ") + path + QStringLiteral(" nicht ändern!");
}

QString withDetail(const QString &text, const QString &detail)
{
    // ("Kann Datei x nicht ändern!", "voll") gives "Kann Datei x nicht ändern! (voll)"; an empty
    // detail leaves the text alone.
    return detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')');
}

// Undoes a move to the trash: the file goes back, its trash record goes.
void restoreFromTrash(const QString &inTrash, const QString &path)
{
    // If the file cannot be moved back, its trash record stays, since the file is still in the
    // trash.
    if (!QFile::rename(inTrash, path))
        return;
    const QFileInfo info(inTrash);
    // The record lies beside the trash's file folder: ".../files/a.html" has
    // ".../info/a.html.trashinfo".
    QFile::remove(QFileInfo(info.absolutePath()).absolutePath() + QStringLiteral("/info/") + info.fileName()
        + QStringLiteral(".trashinfo"));
}

// At most this many names per list of a report; the rest are counted.
constexpr int kReportNames = 15;

QString nameList(const QStringList &names)
{
    // With 20 names, the first 15 are listed, followed by "... und 5 weitere".
    QStringList shown = names.mid(0, kReportNames);
    QString text = shown.join(QStringLiteral("\n"));
    if (names.size() > kReportNames)
        text += QStringLiteral("\n... und %1 weitere").arg(names.size() - kReportNames);
    return text;
}

} // namespace

// ---------------------------------------------------------------- local files

TLocalMetaFiles::TLocalMetaFiles(int backupType, const QString &backupExt)
    : m_backupType(backupType >= 0 && backupType <= 2 ? backupType : 2)
    , m_backupExt(backupExt)
{
}

bool TLocalMetaFiles::load(const QString &path, QByteArray *bytes, QString *error)
{
    // The read is capped at the HTML page limit; the error text comes from BoundedFile.
    BoundedFile::Result file = BoundedFile::read(path, BoundedFile::kHtmlPageLimit);
    if (!file.ok()) {
        *error = file.error;
        return false;
    }
    *bytes = std::move(file.data);
    return true;
}

bool TLocalMetaFiles::replace(
    const QString &path, const QByteArray &newText, QString *error, QString *warning)
{
    // Recycle-bin mode works file by file and does not use the write set.
    if (m_backupType == 1)
        return replaceToTrash(path, newText, error, warning);
    // The new text is only staged here; it takes the file's place in finish.
    if (!m_set.add(path, newText)) {
        *error = m_set.errorString();
        return false;
    }
    if (m_backupType == 2) {
        // Without the copy that was asked for, the old text would be lost:
        // the new one is then not put in place.
        const QString failed = TMetaTagsClass::CopyToBackup(path, m_backupExt);
        // The copy is made while the original still holds the old text, because the commit comes
        // later. Dropping the staged file keeps the old text in place.
        if (!failed.isEmpty()) {
            *error = QStringLiteral("Sicherungskopie %1 nicht anzulegen").arg(failed);
            m_set.drop(path);
            return false;
        }
    }
    return true;
}

QHash<QString, QString> TLocalMetaFiles::finish()
{
    QHash<QString, QString> failed;
    const QStringList pending = m_set.targets();
    if (pending.isEmpty())
        return failed;
    // On a failed commit, only the staged paths that did not make it get the error; those already
    // committed count as written.
    if (!m_set.commit()) {
        const QSet<QString> done(m_set.committed().cbegin(), m_set.committed().cend());
        for (const QString &path : pending) {
            if (!done.contains(path))
                failed.insert(path, m_set.errorString());
        }
    }
    return failed;
}

bool TLocalMetaFiles::replaceToTrash(
    const QString &path, const QByteArray &newText, QString *error, QString *warning)
{
    // No direct-write fallback: a file half written would be neither old nor new.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file; cancelWriting discards it, so the original is
    // untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(newText) != newText.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    QString inTrash;
    // The original is moved to the trash before the commit takes its path. If the move fails, only
    // a warning is set, and the commit replaces the file where it stands.
    if (!TMetaTagsClass::MoveToTrash(path, &inTrash))
        *warning = QStringLiteral("Konnte ") + path + QStringLiteral(" nicht in den Papierkorb werfen!");
    if (!file.commit()) {
        *error = file.errorString();
        // When the commit fails after the old file left, it is brought back so the path does not
        // end empty.
        if (!inTrash.isEmpty())
            restoreFromTrash(inTrash, path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- FTP

TFtpMetaFiles::TFtpMetaFiles(FtpClient &ftp)
    : m_ftp(ftp)
{
}

bool TFtpMetaFiles::load(const QString &path, QByteArray *bytes, QString *error)
{
    if (m_ftp.download(path, bytes))
        return true;
    *error = m_ftp.errorString();
    return false;
}

bool TFtpMetaFiles::replace(const QString &path, const QByteArray &newText, QString *error, QString *warning)
{
    // Without a slash, slash is -1, so the folder is empty and the name is the whole path.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const QString fresh = folder + QStringLiteral(".velmara-neu-") + name;
    const QString aside = folder + QStringLiteral(".velmara-alt-") + name;
    if (!m_ftp.upload(fresh, newText)) {
        *error = m_ftp.errorString();
        m_ftp.removeFile(fresh);
        return false;
    }
    // The direct rename is tried first; the step-aside path below is taken only when it is
    // refused.
    if (m_ftp.rename(fresh, path))
        return true;
    // Some servers refuse to rename onto an existing file: the old one steps aside first.
    const QString refused = m_ftp.errorString();
    if (!m_ftp.rename(path, aside)) {
        *error = refused;
        m_ftp.removeFile(fresh);
        return false;
    }
    if (!m_ftp.rename(fresh, path)) {
        *error = m_ftp.errorString();
        // If the old file cannot be moved back, the error tells where it now lies.
        if (!m_ftp.rename(aside, path))
            *error += QStringLiteral("; die alte Fassung liegt unter %1").arg(aside);
        m_ftp.removeFile(fresh);
        return false;
    }
    // The old file is removed only after the new one is in place; a failure here is a warning, not
    // a failed write.
    if (!m_ftp.removeFile(aside))
        *warning = QStringLiteral("Die alte Fassung %1 konnte nicht gelöscht werden.").arg(aside);
    return true;
}

// ---------------------------------------------------------------- runs

namespace MetaFileRun {

QList<TMetaFileOutcome> save(const TMetaTagsClass &catalogue, const QList<TMetaSaveItem> &items,
    TMetaFileAccess &access, const std::atomic_bool *cancel, const TMetaRunProgress &progress)
{
    QList<TMetaFileOutcome> out;
    out.reserve(items.size());
    int n = 0;
    // n counts only changed files, so the progress reads k of n over the files that are worked on.
    for (const TMetaSaveItem &item : items)
        n += item.changed ? 1 : 0;
    int k = 0;
    bool stopped = false;
    for (const TMetaSaveItem &item : items) {
        TMetaFileOutcome o;
        o.file = item.path;
        if (!item.changed) {
            o.result = TMetaFileResult::Unchanged;
            out.append(o);
            continue;
        }
        // Once stopped, each remaining changed file keeps the default NotAttempted result.
        if (stopped || (cancel && cancel->load())) {
            stopped = true;
            out.append(o);
            continue;
        }
        if (progress)
            progress(++k, n, item.path);
        QByteArray bytes;
        QString detail;
        if (!access.load(item.path, &bytes, &detail)) {
            // As a file that cannot be loaded ends the run, nothing after it is touched.
            o.result = TMetaFileResult::Failed;
            o.reason = withDetail(readError(item.path), detail);
            stopped = true;
            out.append(o);
            continue;
        }
        QString refusal;
        // A non-empty refusal from the catalogue means this file is not written, but the run goes
        // on.
        const QByteArray text = catalogue.RewriteText(bytes, item.tags, &refusal);
        if (!refusal.isEmpty()) {
            o.result = TMetaFileResult::Failed;
            o.reason = withDetail(writeError(item.path), refusal);
        } else if (text == bytes) {
            o.result = TMetaFileResult::Unchanged;
        } else if (access.replace(item.path, text, &detail, &o.reason)) {
            o.result = TMetaFileResult::Written;
        } else {
            o.result = TMetaFileResult::Failed;
            o.reason = withDetail(writeError(item.path), detail);
        }
        out.append(o);
    }
    // finish runs even after a stop or cancel, so files already staged are still put in place.
    const QHash<QString, QString> late = access.finish();
    for (TMetaFileOutcome &o : out) {
        const auto it = late.constFind(o.file);
        // Only outcomes first marked Written can turn into failures here.
        if (o.result == TMetaFileResult::Written && it != late.constEnd()) {
            o.result = TMetaFileResult::Failed;
            o.reason = withDetail(writeError(o.file), it.value());
        }
    }
    return out;
}

QList<TMetaFileOutcome> read(const TMetaTagsClass &catalogue, TMetaFileList &files, TMetaFileAccess &access,
    const std::atomic_bool *cancel, const TMetaRunProgress &progress)
{
    QList<TMetaFileOutcome> out;
    const int n = int(files.size());
    // Unlike save, a failed load does not stop the run; each file is read on its own.
    for (int i = 0; i < n; ++i) {
        TMetaFile &f = files[i];
        TMetaFileOutcome o;
        o.file = f.Name;
        // A cancelled file gets empty values and ReadFailed, keeps its encoding and stays
        // NotAttempted.
        if (cancel && cancel->load()) {
            f.Tags = catalogue.EmptyTagList();
            f.ReadFailed = true;
            out.append(o);
            continue;
        }
        if (progress)
            progress(i + 1, n, f.Name);
        QByteArray bytes;
        QString detail;
        if (!access.load(f.Name, &bytes, &detail)) {
            f.Tags = catalogue.EmptyTagList();
            // An unreadable file is given the CP1252 encoding along with its empty values.
            f.Encoding = HtmlFileEncoding::Cp1252;
            f.ReadFailed = true;
            o.result = TMetaFileResult::Failed;
            o.reason = withDetail(readError(f.Name), detail);
        } else {
            f.Tags = catalogue.ReadTags(bytes, nullptr, &f.Encoding);
            f.ReadFailed = false;
            o.result = TMetaFileResult::Unchanged;
        }
        out.append(o);
    }
    return out;
}

QString saveReport(const QList<TMetaFileOutcome> &outcomes)
{
    QStringList written, failed, left, warnings;
    for (const TMetaFileOutcome &o : outcomes) {
        switch (o.result) {
        case TMetaFileResult::Written:
            written << o.file;
            if (!o.reason.isEmpty())
                warnings << o.reason;
            break;
        case TMetaFileResult::Failed:
            // The reason already names the file, so the failed list holds reasons rather than
            // names.
            failed << o.reason;
            break;
        case TMetaFileResult::NotAttempted:
            left << o.file;
            break;
        case TMetaFileResult::Unchanged:
            break;
        }
    }
    // When nothing failed or was left out, only the warnings are returned, and no warnings gives
    // an empty text.
    if (failed.isEmpty() && left.isEmpty())
        return warnings.join(QLatin1Char('\n'));
    QString text = QStringLiteral("Fehler beim Schreiben der META-Tag Informationen!");
    if (!written.isEmpty())
        text += QStringLiteral("\n\nGeschrieben:\n") + nameList(written);
    if (!failed.isEmpty())
        text += QStringLiteral("\n\nFehlgeschlagen:\n") + nameList(failed);
    if (!left.isEmpty())
        text += QStringLiteral("\n\nNicht versucht:\n") + nameList(left);
    if (!warnings.isEmpty())
        text += QStringLiteral("\n\n") + nameList(warnings);
    return text;
}

QString readReport(const QList<TMetaFileOutcome> &outcomes)
{
    QStringList failed;
    for (const TMetaFileOutcome &o : outcomes) {
        if (o.result == TMetaFileResult::Failed)
            failed << o.reason;
    }
    // nameList of an empty list is empty, so no failures gives an empty report.
    return nameList(failed);
}

QString resultName(TMetaFileResult result)
{
    // Unchanged, Failed and Written each return here; NotAttempted and any value outside the enum
    // fall through to the text below.
    switch (result) {
    case TMetaFileResult::Written:
        return QStringLiteral("written");
    case TMetaFileResult::Unchanged:
        return QStringLiteral("unchanged");
    case TMetaFileResult::Failed:
        return QStringLiteral("failed");
    case TMetaFileResult::NotAttempted:
        break;
    }
    return QStringLiteral("not-attempted");
}

} // namespace MetaFileRun
