/*
 * Reads and writes the binary project file, and opens and closes projects in a TProjectTree. The
 * file is a sequence of blocks: raw byte ranges of the fixed TProjectOptionsImage, interleaved
 * with counted lists (URLs, selected engines, manual engines, profiles) and with length-prefixed
 * CP1252 texts for the mailbox and FTP settings. parseProjectData and projectData walk the same
 * order; the blocks after 8 are optional when reading but always written. Passwords are protected
 * on disk and held in plain form in the record. LoadProject, OpenNewProject and ShowProject all
 * end in showRecord, which makes sure a local web folder exists, closes the current project and
 * hands the record to the tree.
 */
#include "projects/ProjectClass.h"

#include "common/BoundedFile.h"
#include "common/ByteStream.h"
#include "common/Cp1252.h"
#include "common/ProtectedText.h"
#include "common/WMsgBox.h"
#include "projects/ProjectUrls.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cstring>

Q_LOGGING_CATEGORY(lcProject, "velmara.project")

namespace {

// No project comes near this; a larger file is not one of ours and is not
// read into memory.
constexpr qint64 kMaxProjectFileSize = 64 * 1024 * 1024;

// Each URL entry is stored as the raw bytes of a TProjectURL, so the struct's layout is part of
// the file format.
constexpr qsizetype kUrlSize = qsizetype(sizeof(TProjectURL));
constexpr int kManualReservedTexts = 13;

// The raw ranges of the fixed part that the blocks carry.
struct Range
{
    qsizetype offset;
    qsizetype size;
};
// Each range copies size bytes starting at its member's offset in the image. In the file they
// appear as 1, the URL list, 3, 4, 5, 6, 7, then 11 after the profiles.
constexpr Range kBlock1{0, 1200};
constexpr Range kBlock3{offsetof(TProjectOptionsImage, EMail), 2353};
constexpr Range kBlock4{offsetof(TProjectOptionsImage, Anrede), 4500};
constexpr Range kBlock5{offsetof(TProjectOptionsImage, EngineDatabaseDate), 10};
constexpr Range kBlock6{offsetof(TProjectOptionsImage, Reserved1), 290};
constexpr Range kBlock7{offsetof(TProjectOptionsImage, Reserved2), 3600};
constexpr Range kBlock11{offsetof(TProjectOptionsImage, Sprache), 300};

// Smallest stored size of one entry of blocks 8, 9 and 10 (empty texts):
// a count can never promise more entries than the bytes left can hold.
constexpr qint64 kMinSelectedEntry = 4 + 1 + 4 + 8;
// This is the name length, the 8-byte submission time, and 13 empty reserved names of 4 bytes
// each: 64 bytes in total.
constexpr qint64 kMinManualEntry = 4 + 8 + kManualReservedTexts * 4;
constexpr qint64 kMinProfile = 4 + 4;
// This is the name length, the selected flag, the category index and the fixed reserved bytes.
constexpr qint64 kMinProfileEngine = 4 + 1 + 4 + kSEInfoReservedBytes;

char *imageBytes(TProjectOptions &options)
{
    // The image is handled as plain bytes so that ranges can be copied straight into and out of
    // it.
    return reinterpret_cast<char *>(&options.image());
}

const char *imageBytes(const TProjectOptions &options)
{
    return reinterpret_cast<const char *>(&options.image());
}

bool readRange(ByteReader &in, char *image, Range r)
{
    // Failing the reader marks the whole stream bad, so later reads also report not ok.
    if (!in.has(r.size)) {
        in.fail();
        return false;
    }
    std::memcpy(image + r.offset, in.current(), size_t(r.size));
    in.skip(r.size);
    return true;
}

// A count that is not negative and whose entries can fit the bytes left.
bool readCount(ByteReader &in, qint64 minEntrySize, qint32 &count)
{
    count = in.i32();
    // Example: 1000 selected engines need at least 17000 bytes left. A smaller remainder fails
    // here, before any reserve() sized by the count.
    if (!in.ok() || count < 0 || qint64(count) * minEntrySize > in.remaining()) {
        in.fail();
        return false;
    }
    return true;
}

// A counted text: 32-bit length, then that many CP1252 bytes.
bool readText(ByteReader &in, QString &text, qint64 maxBytes = -1)
{
    const qint32 n = in.i32();
    // A maxBytes of -1 means no limit. Names pass kMaxProjectNameBytes, so an over-long stored
    // name fails the parse.
    if (!in.ok() || n < 0 || (maxBytes >= 0 && n > maxBytes) || !in.has(n)) {
        in.fail();
        return false;
    }
    text = Cp1252::toUnicode(in.current(), n);
    in.skip(n);
    return true;
}

bool readName(ByteReader &in, QString &text)
{
    return readText(in, text, kMaxProjectNameBytes);
}

void writeText(ByteWriter &out, const QByteArray &bytes)
{
    // The prefix is the byte count, which matches readText reading exactly that many bytes.
    out.i32(qint32(bytes.size()));
    out.bytes(bytes);
}

void writeText(ByteWriter &out, const QString &text)
{
    writeText(out, Cp1252::fromUnicode(text));
}

// Names have room for 299 bytes; a longer one would make the file unreadable.
void writeName(ByteWriter &out, const QString &text)
{
    // The cut is applied to the encoded bytes, so the limit is in bytes, not characters.
    writeText(out, Cp1252::fromUnicode(text).left(kMaxProjectNameBytes));
}

// The plain form of a stored password; a protected one that cannot be opened
// reads as empty and is flagged.
QString plainPassword(const QString &stored, bool &unreadable)
{
    bool ok = true;
    const QString plain = ProtectedText::unprotect(stored, &ok);
    // The flag is only ever set, never cleared, so one variable can collect failures for both
    // passwords.
    if (!ok)
        unreadable = true;
    return plain;
}

// The protected form of a password; false when it cannot be protected.
bool protectedPassword(const QString &plain, QString &stored)
{
    // An empty password stays empty instead of being protected, and this counts as success.
    if (plain.isEmpty()) {
        stored.clear();
        return true;
    }
    stored = ProtectedText::protect(plain);
    // An empty result for a non-empty password counts as failure, which stops the save.
    return !stored.isEmpty();
}

template <std::size_t N>
void cutField(char (&field)[N])
{
    // Writing NUL into the last byte guarantees a terminated text; a longer text is cut to N-1
    // bytes.
    field[N - 1] = 0;
}

void cutUrl(TProjectURL &url)
{
    cutField(url.URL);
    cutField(url.StartPage);
}

// This is applied after raw copies into the image, because bytes taken from a file need not
// contain terminators.
void cutImageTexts(TProjectOptionsImage &o)
{
    cutField(o.ProjectName);
    cutField(o.Comment);
    cutField(o.WebFolder);
    cutField(o.FileName);
    cutField(o.EMail);
    cutField(o.PageTitle);
    cutField(o.ShortDescription);
    cutField(o.Description);
    cutField(o.Keywords);
    cutField(o.Anrede);
    cutField(o.Firma);
    cutField(o.Vorname);
    cutField(o.Nachname);
    cutField(o.Strasse);
    cutField(o.Ort);
    cutField(o.PLZ);
    cutField(o.Bundesland);
    cutField(o.Land);
    cutField(o.VorwahlInternational);
    cutField(o.VorwahlNational);
    cutField(o.Telefonnummer);
    cutField(o.FAXNum);
    cutField(o.UserName);
    cutField(o.Password);
    cutField(o.Sprache);
    cutField(o.EngineDatabaseDate);
}

} // namespace

// ---------------------------------------------------------------------------
// TProjectTree

QString TProjectTree::ProjectFileName() const
{
    // The result is empty when no project is open.
    return m_project ? m_project->projectFilePath() : QString();
}

QString TProjectTree::ProjectName() const
{
    return m_project ? fieldText(m_project->ProjectName) : QString();
}

// ---------------------------------------------------------------------------
// The file format

QString TProject::loadFailedText()
{
    return QStringLiteral("Fehler beim Laden des Projektes!");
}

QString TProject::saveFailedText()
{
    return QStringLiteral("Speicherung fehlgeschlagen!");
}

void TProject::cutTexts(TProjectOptions &o)
{
    cutImageTexts(o.image());
    for (TProjectURL &url : o.URLs)
        cutUrl(url);
}

void TProject::clearRecord(TProjectSettings &record)
{
    // This resets everything, the file path included, so callers that need the path save it first
    // and set it again.
    record = TProjectSettings();
    record.FolderLocation = flLocal;
    // Files that end before the mailbox block keep these empty values.
    record.POP3 = TPOP3Settings{QString(), QString(), QString(), false};
}

bool TProject::parseProjectData(const QByteArray &data, TProjectSettings &record)
{
    // clearRecord wipes the path, so it is saved here and restored.
    const QString path = record.projectFilePath();
    clearRecord(record);
    record.setProjectFilePath(path);

    ByteReader in(data);
    char *image = imageBytes(record);

    // Blocks 1 to 8 are always there.
    if (!readRange(in, image, kBlock1))
        return false;
    qint32 urlCount = 0;
    if (!readCount(in, kUrlSize, urlCount))
        return false;
    // The reserve is capped at kMaxProjectUrls because surplus entries are not kept.
    record.URLs.reserve(qMin(urlCount, kMaxProjectUrls));
    for (qint32 i = 0; i < urlCount; ++i) {
        TProjectURL url;
        // No has() check is needed here: readCount already ensured that count times kUrlSize bytes
        // remain.
        std::memcpy(&url, in.current(), size_t(kUrlSize));
        in.skip(kUrlSize);
        // Surplus entries are still read past, so the blocks that follow stay aligned.
        if (i >= kMaxProjectUrls)
            continue; // the surplus is dropped
        // A blocked address stays in the list with its text replaced, so the list length is
        // unchanged.
        if (ProjectUrls::isBlockedUrl(fieldText(url.URL)))
            setFieldText(url.URL, ProjectUrls::blockedUrlText());
        record.URLs.append(url);
    }
    if (!readRange(in, image, kBlock3) || !readRange(in, image, kBlock4) || !readRange(in, image, kBlock5)
        || !readRange(in, image, kBlock6) || !readRange(in, image, kBlock7))
        return false;

    qint32 count = 0;
    if (!readCount(in, kMinSelectedEntry, count))
        return false;
    record.SelectedEngines.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        TSelectedSearchEngine e;
        if (!readName(in, e.Name))
            return false;
        e.Selected = in.u8() != 0;
        e.CategoryIndex = in.i32();
        e.LastSubmission = in.f64();
        // The three fixed reads are checked together; a failed read leaves the reader not ok.
        if (!in.ok())
            return false;
        record.SelectedEngines.append(e);
    }

    // Blocks 9 to 14 came later: each is read when the file goes on.
    if (!in.atEnd()) {
        // A file that ends exactly after block 8 stops here. It keeps empty manual engines and
        // profiles and the default mailbox, FTP and folder values.
        if (!readCount(in, kMinManualEntry, count))
            return false;
        record.ManualEngines.reserve(count);
        for (qint32 i = 0; i < count; ++i) {
            TManualSearchEngineInfo e;
            if (!readName(in, e.Name))
                return false;
            e.LastSubmission = in.f64();
            // Each reserved text is a counted name, read like the engine's own name.
            for (QString &text : e.Reserved) {
                if (!readName(in, text))
                    return false;
            }
            record.ManualEngines.append(e);
        }
    }
    if (!in.atEnd()) {
        if (!readCount(in, kMinProfile, count))
            return false;
        record.Profiles.reserve(count);
        for (qint32 i = 0; i < count; ++i) {
            TSEProfile profile;
            qint32 engines = 0;
            // Each profile's engine count is checked against the bytes left, just as the outer
            // count was.
            if (!readName(in, profile.Name) || !readCount(in, kMinProfileEngine, engines))
                return false;
            profile.Engines.reserve(engines);
            for (qint32 j = 0; j < engines; ++j) {
                TSEInfo e;
                if (!readName(in, e.Name))
                    return false;
                e.Selected = in.u8() != 0;
                e.CategoryIndex = in.i32();
                // Reserved is kept as raw bytes and written back unchanged apart from padding.
                e.Reserved = in.bytes(kSEInfoReservedBytes);
                if (!in.ok())
                    return false;
                profile.Engines.append(e);
            }
            record.Profiles.append(profile);
        }
    }
    // Block 11 is a raw range again; a file cut off inside it fails.
    if (!in.atEnd() && !readRange(in, image, kBlock11))
        return false;
    if (!in.atEnd()) {
        TPOP3Settings &pop3 = record.POP3;
        if (!readText(in, pop3.HostName) || !readText(in, pop3.Port) || !readText(in, pop3.Username))
            return false;
        pop3.DeleteMails = in.u8() != 0;
        if (!in.ok())
            return false;
    }
    if (!in.atEnd()) {
        TFTPSettings &ftp = record.FTP;
        // The passive flag comes before the texts here, whereas in the mailbox block the flag
        // comes last.
        ftp.Passive = in.u8() != 0;
        if (!readText(in, ftp.Server) || !readText(in, ftp.UserName) || !readText(in, ftp.Password))
            return false;
    }
    if (!in.atEnd()) {
        // This is stored as one byte. When the file has no such byte, flLocal from clearRecord
        // applies.
        record.FolderLocation = in.u8();
        if (!in.ok())
            return false;
    }

    // The record holds both passwords in plain form.
    bool unreadable = false;
    // Unprotecting happens only after every block has parsed. A failure empties that password and
    // sets PasswordsUnreadable, but does not fail the load.
    setFieldText(record.Password, plainPassword(fieldText(record.Password), unreadable));
    record.FTP.Password = plainPassword(record.FTP.Password, unreadable);
    record.PasswordsUnreadable = unreadable;
    // The raw copies may lack terminators, so every text field is cut before the record is used.
    cutTexts(record);
    return true;
}

bool TProject::projectData(const TProjectSettings &record, QByteArray &data)
{
    // The fixed part as it goes to the file: texts cut, the password protected.
    TProjectOptionsImage image = record.image();
    cutImageTexts(image);

    QString accountPassword;
    QString ftpPassword;
    // A protection failure aborts the save before anything is written.
    if (!protectedPassword(fieldText(image.Password), accountPassword)
        || !protectedPassword(record.FTP.Password, ftpPassword))
        return false;
    const QByteArray storedPassword = Cp1252::fromUnicode(accountPassword);
    // The protected text must leave room for the terminating NUL: a field of N bytes holds at most
    // N-1.
    if (storedPassword.size() >= qsizetype(sizeof image.Password))
        return false;
    setFieldBytes(image.Password, storedPassword);
    const char *raw = reinterpret_cast<const char *>(&image);

    ByteWriter out;
    out.bytes(raw + kBlock1.offset, kBlock1.size);

    // At most kMaxProjectUrls entries are written, which matches what the reader keeps.
    const qsizetype urls = qMin<qsizetype>(record.URLs.size(), kMaxProjectUrls);
    out.i32(qint32(urls));
    for (qsizetype i = 0; i < urls; ++i) {
        TProjectURL url = record.URLs.at(i);
        // Cutting a copy leaves record.URLs unchanged.
        cutUrl(url);
        out.bytes(reinterpret_cast<const char *>(&url), kUrlSize);
    }

    // These ranges go out in the same order that parseProjectData reads them.
    for (const Range &r : {kBlock3, kBlock4, kBlock5, kBlock6, kBlock7})
        out.bytes(raw + r.offset, r.size);

    // The list blocks are written even when empty, so a saved file always carries every later
    // block.
    out.i32(qint32(record.SelectedEngines.size()));
    for (const TSelectedSearchEngine &e : record.SelectedEngines) {
        writeName(out, e.Name);
        out.u8(e.Selected ? 1 : 0);
        out.i32(e.CategoryIndex);
        out.f64(e.LastSubmission);
    }

    out.i32(qint32(record.ManualEngines.size()));
    for (const TManualSearchEngineInfo &e : record.ManualEngines) {
        writeName(out, e.Name);
        out.f64(e.LastSubmission);
        for (const QString &text : e.Reserved)
            writeName(out, text);
    }

    out.i32(qint32(record.Profiles.size()));
    for (const TSEProfile &profile : record.Profiles) {
        writeName(out, profile.Name);
        out.i32(qint32(profile.Engines.size()));
        for (const TSEInfo &e : profile.Engines) {
            writeName(out, e.Name);
            out.u8(e.Selected ? 1 : 0);
            out.i32(e.CategoryIndex);
            // Reserved is padded or cut to exactly kSEInfoReservedBytes, because the reader takes
            // that fixed length. A 3-byte value gains zero bytes up to the full size.
            QByteArray reserved = e.Reserved.left(kSEInfoReservedBytes);
            reserved.append(kSEInfoReservedBytes - reserved.size(), '\0');
            out.bytes(reserved);
        }
    }

    out.bytes(raw + kBlock11.offset, kBlock11.size);

    writeText(out, record.POP3.HostName);
    writeText(out, record.POP3.Port);
    writeText(out, record.POP3.Username);
    out.u8(record.POP3.DeleteMails ? 1 : 0);

    out.u8(record.FTP.Passive ? 1 : 0);
    writeText(out, record.FTP.Server);
    writeText(out, record.FTP.UserName);
    // The protected FTP password is written, not record.FTP.Password.
    writeText(out, ftpPassword);

    out.u8(record.FolderLocation);

    // data is assigned only on success, so a failed call leaves the caller's buffer as it was.
    data = out.data();
    return true;
}

bool TProject::readProjectFile(TProjectSettings &record)
{
    const QString path = record.projectFilePath();
    // A device, a pipe or a huge file is refused before it is read.
    const BoundedFile::Result file = BoundedFile::read(path, kMaxProjectFileSize);
    // An empty path, or a file that BoundedFile refuses, skips parsing and returns false.
    bool ok = !path.isEmpty() && file.ok();
    if (ok)
        ok = parseProjectData(file.data, record);
    // A moved file is saved back where it was opened from, whatever block 1 says.
    record.setProjectFilePath(path);
    // This also runs on failure, so a partly filled record still has terminated texts.
    cutTexts(record);
    return ok;
}

// ---------------------------------------------------------------------------
// Operations

void TProject::setBusy(bool busy)
{
    // OnBusy is optional; without it, busy changes are not reported anywhere.
    if (OnBusy)
        OnBusy(busy);
}

bool TProject::LoadProject(std::unique_ptr<TProjectSettings> record, TProjectTree &tree, TFolderPrompt *prompt)
{
    if (!record)
        return false;
    setBusy(true);
    // Busy is cleared before showRecord runs, so any folder prompt appears outside the busy state.
    const bool ok = readProjectFile(*record);
    setBusy(false);
    if (!ok) {
        qCInfo(lcProject) << "project not loaded:" << record->projectFilePath();
        // On failure the record is destroyed here and the open project stays as it was.
        return false;
    }
    return showRecord(std::move(record), tree, prompt);
}

bool TProject::SaveProject(TProjectSettings &record)
{
    // Texts are cut first so that the saved bytes and the in-memory record agree.
    cutTexts(record);
    // Cut the account password to what its protected form can hold, as an
    // over-long text is cut to its field.
    const QByteArray password = fieldBytes(record.Password);
    if (password.size() > kMaxAccountPasswordBytes)
        setFieldBytes(record.Password, password.left(kMaxAccountPasswordBytes));
    const QString path = record.projectFilePath();
    if (path.isEmpty())
        return false;
    record.setProjectFilePath(path);

    setBusy(true);
    QByteArray data;
    bool ok = projectData(record, data);
    if (ok) {
        const QFileInfo info(path);
        // An existing read-only file gets owner write permission before it is saved.
        if (info.exists() && !info.isWritable())
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        // The old file stays in place until the new one is complete.
        QSaveFile file(path);
        // A short write counts as failure, and without commit() the temporary file is discarded.
        ok = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    }
    setBusy(false);
    if (!ok)
        qCWarning(lcProject) << "project not saved:" << path;
    return ok;
}

bool TProject::ReadProjectHeader(TProjectSettings &record)
{
    const QString path = record.projectFilePath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // Only block 1 is read. The rest of the file is not checked, and fields outside block 1 keep
    // their previous values.
    const QByteArray head = file.read(kBlock1.size);
    if (head.size() != kBlock1.size)
        return false;
    std::memcpy(imageBytes(record) + kBlock1.offset, head.constData(), size_t(kBlock1.size));
    record.setProjectFilePath(path);
    cutTexts(record);
    return true;
}

bool TProject::OpenNewProject(std::unique_ptr<TProjectSettings> record, TProjectTree &tree, TFolderPrompt *prompt)
{
    if (!record)
        return false;
    // A record that did not come from a file still has its texts cut before it is shown.
    cutTexts(*record);
    return showRecord(std::move(record), tree, prompt);
}

bool TProject::ShowProject(std::unique_ptr<TProjectSettings> record, TProjectTree &tree, TFolderPrompt *prompt)
{
    if (!record)
        return false;
    // The record is shown as given, without cutting its texts.
    return showRecord(std::move(record), tree, prompt);
}

bool TProject::showRecord(std::unique_ptr<TProjectSettings> record, TProjectTree &tree, TFolderPrompt *prompt)
{
    TProjectSettings &r = *record;
    // FTP folders are not checked on disk.
    const bool local = !r.isFtpFolder();
    if (local && !QFileInfo(fieldText(r.WebFolder)).isDir()) {
        // Unattended opens never wait on a dialog: the folder stays missing.
        if (!prompt) {
            // Returning here leaves the current project open, because CloseProject has not run
            // yet.
            qCWarning(lcProject) << "web folder missing, project not opened:" << fieldText(r.WebFolder);
            return false;
        }
        // The site's folder is needed before anything else; ask until one is picked.
        const QString invalid = QStringLiteral("Der Ordner mit den Dateien Ihrer Webseite ist ungültig!");
        WMsgBox(invalid, QString(), mkError, mbOK);
        for (;;) {
            // An empty choice asks again, so the loop ends only when an existing folder has been
            // picked.
            const QString chosen = prompt->chooseFolder(QStringLiteral("Ordner mit Webseite wählen"),
                                                        fieldText(r.WebFolder));
            if (chosen.isEmpty())
                continue;
            setFieldText(r.WebFolder, chosen);
            if (QFileInfo(fieldText(r.WebFolder)).isDir())
                break;
            // A folder whose name the project file cannot hold.
            WMsgBox(invalid, QString(), mkError, mbOK);
        }
        // The chosen folder is written to the project file before the project is shown.
        SaveProject(r);
    }

    // The old project is closed only once the new one's folder is settled, so onCleared fires
    // before onShown.
    CloseProject(tree);

    QString folder = fieldText(r.WebFolder);
    if (local) {
        // An empty local folder becomes the root, /.
        if (folder.isEmpty())
            folder = QStringLiteral("/");
        // Example: /srv/site is stored back as /srv/site/. FTP folders keep their text unchanged.
        if (!folder.endsWith(QLatin1Char('/'))) {
            folder += QLatin1Char('/');
            setFieldText(r.WebFolder, folder);
        }
    }
    QString nodeText = folder;
    while (nodeText.endsWith(QLatin1Char('/')) || nodeText.endsWith(QLatin1Char('\\')))
        nodeText.chop(1);
    nodeText += QLatin1Char('/');

    // The tree takes ownership of the record, and its root text is the project name.
    tree.m_project = std::move(record);
    tree.m_rootText = fieldText(tree.m_project->ProjectName);
    tree.m_folderText = nodeText;
    if (tree.onShown)
        tree.onShown(tree.m_rootText, tree.m_folderText);
    return true;
}

void TProject::CloseProject(TProjectTree &tree)
{
    tree.m_project.reset();
    tree.m_rootText.clear();
    tree.m_folderText.clear();
    // onCleared is optional and runs after the tree state is already empty.
    if (tree.onCleared)
        tree.onCleared();
}

// ---------------------------------------------------------------------------
// The engine lists

QString TProject::databaseDateDigits(const QString &databaseDate)
{
    QString digits;
    for (const QChar c : databaseDate) {
        // Only digits are kept: a1b2 gives 12.
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

QString TProject::ensureIndexNowKey(TProjectOptions &options, bool *generated)
{
    if (generated)
        *generated = false;
    QString key = options.indexNowKey();
    // An existing key is kept as it is, whatever its form.
    if (!key.isEmpty())
        return key;
    // 32 hexadecimal digits: 128 bits, well inside IndexNow's 8 to 128 characters.
    const char hex[] = "0123456789abcdef";
    // The characters are drawn from the operating system's random source, not from a seeded
    // generator.
    QRandomGenerator *rng = QRandomGenerator::system();
    for (int i = 0; i < 32; ++i)
        key += QLatin1Char(hex[rng->bounded(16)]);
    // The new key is stored in options only; it reaches the file with the next save of those
    // options.
    options.setIndexNowKey(key);
    if (generated)
        *generated = true;
    return key;
}
