// The head reader and writer of TMetaTagsClass.
#include "metatags/MetaTagsClassUnit.h"

#include "common/BoundedFile.h"
#include "common/WMsgBox.h"
#include "metatags/HtmlHead.h"
#include "common/FtpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

void showReadError(const QString &name)
{
    WMsgBox(QStringLiteral("Kann Datei ") + name + QStringLiteral(" nicht zum Lesen öffnen!"), QStringLiteral("Velmara"),
            mkError, mbOK);
}

void showWriteError(const QString &name, const QString &why = QString())
{
    QString text = QStringLiteral("Kann Datei ") + name + QStringLiteral(" nicht ändern!");
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    WMsgBox(text, QStringLiteral("Velmara"), mkError, mbOK);
}

// bytes receives whatever was read even when reading fails; callers go by the returned flag alone,
// and no message is shown here.
bool loadLocal(const QString &path, QByteArray *bytes)
{
    BoundedFile::Result file = BoundedFile::read(path, BoundedFile::kHtmlPageLimit);
    *bytes = std::move(file.data);
    return file.ok();
}

// QFile::moveToTrash of Qt 6.4 reports success when it cannot set up the
// user's trash and then moves the file into "files/" below the working
// folder. The trash folder is made first, and such a move is undone.
bool moveToTrash(const QString &path, QString *inTrash)
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    QDir().mkpath(trash + QStringLiteral("/files"));
    QDir().mkpath(trash + QStringLiteral("/info"));
    QString where;
    if (!QFile::moveToTrash(path, &where))
        return false;
    // An absolute place means the file really went into the trash.
    if (QDir::isAbsolutePath(where)) {
        if (inTrash)
            *inTrash = where;
        return true;
    }
    // A relative place is resolved against the working folder, the file is renamed back to path
    // and its .trashinfo record is deleted: for "files/a.html" that is "<working
    // folder>/info/a.html.trashinfo". False tells callers the move failed.
    const QString stray = QDir::current().absoluteFilePath(where);
    QFile::rename(stray, path);
    const QString info = QFileInfo(QFileInfo(stray).absolutePath()).absolutePath() + QStringLiteral("/info/")
        + QFileInfo(stray).fileName() + QStringLiteral(".trashinfo");
    QFile::remove(info);
    // Only folders it left empty go.
    QDir().rmdir(QFileInfo(stray).absolutePath());
    QDir().rmdir(QFileInfo(info).absolutePath());
    return false;
}

// A value as it may stand between the double quotes of an attribute: a
// quote would end it, and the reader ends a tag at its first '>'.
QString attributeValue(const QString &content)
{
    // For example a "big" > b becomes a &quot;big&quot; &gt; b, and DecodeEntities turns both back
    // on reading.
    QString v = content;
    v.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    v.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return v;
}

QByteArray upperName(const QString &name, HtmlFileEncoding encoding)
{
    // The name is encoded first and then uppercased by HtmlHead in that same encoding, so it
    // matches the head's bytes.
    return HtmlHead::upper(HtmlEncoding::encode(name, encoding), encoding);
}

} // namespace

QByteArray TMetaTagsClass::ExtractTagContent(const QByteArray &text, const QString &name, bool httpEquiv,
                                             HtmlFileEncoding encoding) const
{
    // Unlike readTags, this builds the search name on every call instead of using the cached
    // lists.
    const HtmlHead::HeadText head(text, encoding);
    return HtmlHead::extractTagContent(head, upperName(name, encoding), httpEquiv);
}

QString TMetaTagsClass::DecodeEntities(const QString &text) const
{
    qsizetype pos = text.indexOf(QLatin1Char('&'));
    if (pos < 0)
        return text;
    QString result = text.left(pos);
    const qsizetype size = text.size();
    while (pos < size) {
        // Each pass copies the text up to the next '&' and looks up the name with its ';': "a
        // &auml;b" gives "a " + U+00E4 + "b", an unknown "&foo;" stays as written, and "&amp;lt;"
        // gives "&lt;" because output is not decoded again. An '&' without its own ';' runs to the
        // next one: "&x &auml;" has key "x &auml;", which is not found and is copied unchanged.
        const qsizetype amp = text.indexOf(QLatin1Char('&'), pos);
        if (amp < 0)
            break;
        const qsizetype semi = text.indexOf(QLatin1Char(';'), amp);
        if (semi < 0) {
            // Without a ';' nothing after this point can decode.
            break;
        }
        result += QStringView(text).mid(pos, amp - pos);
        const QString key = text.mid(amp + 1, semi - amp);
        const auto it = m_entities.constFind(key);
        if (it != m_entities.constEnd())
            result += *it;
        else if (key == QLatin1String("quot;"))
            result += QLatin1Char('"'); // what the writer makes of a quote
        else
            result += QStringView(text).mid(amp, semi - amp + 1);
        pos = semi + 1;
    }
    result += QStringView(text).mid(pos);
    return result;
}

const TMetaTagsClass::UpperNames &TMetaTagsClass::upperNames() const
{
    // Built on first use; both lists run parallel to m_entries, so index i holds the search name
    // of entry i.
    if (!m_upperNames) {
        UpperNames names;
        for (const TMetaTagEntry &e : m_entries) {
            names.cp1252.append(upperName(e.Name, HtmlFileEncoding::Cp1252));
            names.utf8.append(upperName(e.Name, HtmlFileEncoding::Utf8));
        }
        m_upperNames = names;
    }
    return *m_upperNames;
}

TMetaTagList TMetaTagsClass::ReadTags(const QByteArray &file, QString *title, HtmlFileEncoding *encoding) const
{
    return readTags(file, title, encoding, upperNames());
}

TMetaTagList TMetaTagsClass::readTags(const QByteArray &file, QString *title, HtmlFileEncoding *encoding,
                                      const UpperNames &names) const
{
    // *encoding reports the file's own encoding, while enc is the encoding of the working text in
    // which title and contents are searched and decoded.
    const HtmlFileEncoding fileEncoding = HtmlEncoding::detect(file);
    if (encoding)
        *encoding = fileEncoding;
    // A damaged UTF-16 page still reads; only writing it is refused.
    QByteArray working;
    HtmlFileEncoding enc;
    HtmlEncoding::toWorkingText(file, fileEncoding, &working, &enc);
    const HtmlHead::HeadText head(HtmlHead::readableHead(working), enc);
    if (title)
        *title = DecodeEntities(HtmlEncoding::decode(HtmlHead::title(head), enc));
    // Any working encoding other than Utf8 is searched with the cp1252 names.
    const QList<QByteArray> &upper = enc == HtmlFileEncoding::Utf8 ? names.utf8 : names.cp1252;
    TMetaTagList list;
    list.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const TMetaTagEntry &e = m_entries.at(i);
        const QByteArray raw = HtmlHead::extractTagContent(head, upper.at(i), e.HttpEquiv);
        // An empty raw content, whether the tag is missing or empty, gives an empty Content
        // without decoding.
        list.append(TMetaTagInHTMLFile{e.Name, raw.isEmpty() ? QString() : DecodeEntities(HtmlEncoding::decode(raw, enc)),
                                       e.HttpEquiv});
    }
    return list;
}

QString TMetaTagsClass::readFileTitle(TMetaFileList &files, const TMetaProgress &progress,
                                      const std::function<bool(const QString &, QByteArray *)> &load) const
{
    const UpperNames &names = upperNames();
    QString title;
    const bool single = files.size() == 1;
    for (int i = 0; i < files.size(); ++i) {
        // When progress returns false the loop stops, and the files from i on keep their earlier
        // Tags and ReadFailed.
        if (progress && !progress(i, int(files.size())))
            break;
        TMetaFile &item = files[i];
        QByteArray bytes;
        if (!load(item.Name, &bytes)) {
            showReadError(item.Name);
            // A file that cannot be loaded gets empty records in catalogue order and ReadFailed,
            // which makes WriteFiles and WriteFilesFtp skip it.
            item.Tags = EmptyTagList();
            item.Encoding = HtmlFileEncoding::Cp1252;
            item.ReadFailed = true;
            continue;
        }
        item.ReadFailed = false;
        item.Tags = readTags(bytes, single ? &title : nullptr, &item.Encoding, names);
    }
    return title;
}

QString TMetaTagsClass::ReadFiles(TMetaFileList &files, const TMetaProgress &progress) const
{
    return readFileTitle(files, progress, loadLocal);
}

QString TMetaTagsClass::ReadFilesFtp(TMetaFileList &files, FtpClient &ftp, const TMetaProgress &progress) const
{
    return readFileTitle(files, progress,
                         [&ftp](const QString &path, QByteArray *bytes) { return ftp.download(path, bytes); });
}

QString TMetaTagsClass::Utf16Refusal()
{
    return QStringLiteral("Die Datei ist in UTF-16 gespeichert, aber beschädigt, und wird nicht geändert.");
}

QByteArray TMetaTagsClass::RewriteText(
    const QByteArray &file, const TMetaTagList &tags, QString *refusal) const
{
    const HtmlFileEncoding fileEncoding = HtmlEncoding::detect(file);
    QByteArray working;
    HtmlFileEncoding enc;
    // A failed conversion gives an empty result plus the refusal text, and WriteFile and
    // WriteFileFtp test the refusal, not the result.
    if (!HtmlEncoding::toWorkingText(file, fileEncoding, &working, &enc)) {
        if (refusal)
            *refusal = Utf16Refusal();
        return QByteArray();
    }
    QList<HtmlHead::NewTag> newTags;
    newTags.reserve(tags.size());
    // Names and escaped contents are encoded in the working encoding; HtmlHead::rewrite works on
    // that text and the result is converted back to the file's own encoding.
    for (const TMetaTagInHTMLFile &t : tags)
        newTags.append(HtmlHead::NewTag{HtmlEncoding::encode(t.Name, enc), HtmlEncoding::encode(attributeValue(t.Content), enc),
                                        t.HttpEquiv});
    return HtmlEncoding::fromWorkingText(HtmlHead::rewrite(working, newTags, enc), fileEncoding);
}

int TMetaTagsClass::effectiveBackupType() const
{
    // Any value outside 0 to 2 acts as 2, a copy next to the file.
    return (BackupType >= 0 && BackupType <= 2) ? BackupType : 2;
}

bool TMetaTagsClass::MoveToTrash(const QString &path, QString *where)
{
    return moveToTrash(path, where);
}

QString TMetaTagsClass::BackupFileName(const QString &path) const
{
    return BackupFileNameFor(path, BackupFileExt);
}

QString TMetaTagsClass::BackupFileNameFor(const QString &path, const QString &backupExt)
{
    // With ".bak": "/w/index.html" gives "/w/index.bak", "/w/v.1/notes" gives "/w/v.1/notes.bak"
    // because only a dot after the last '/' starts an extension, and "/w/a.bak" gives
    // "/w/a.bak.bak". The extension is appended as given, so "bak" makes "/w/indexbak".
    const QString ext = backupExt.isEmpty() ? QStringLiteral(".bak") : backupExt;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? path.left(dot) : path;
    const QString target = base + ext;
    // A file that already carries the backup extension keeps its own name.
    return target == path ? path + ext : target;
}

bool TMetaTagsClass::BackupFile(const QString &path)
{
    switch (effectiveBackupType()) {
    case 0:
        return true;
    // With type 1 the page itself is moved away, and WriteFile then creates a new file at path.
    case 1:
        if (moveToTrash(path, nullptr))
            return true;
        WMsgBox(QStringLiteral("Konnte ") + path + QStringLiteral(" nicht in den Papierkorb werfen!"),
                QStringLiteral("Fehler"), mkError, mbOK);
        return false;
    default:
        return CopyToBackup(path, BackupFileExt).isEmpty();
    }
}

QString TMetaTagsClass::CopyToBackup(const QString &path, const QString &backupExt)
{
    const QString target = BackupFileNameFor(path, backupExt);
    // QFile::copy never overwrites: the copy of an earlier save makes way.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        QFile::remove(target);
    return QFile::copy(path, target) ? QString() : target;
}

TWriteOutcome TMetaTagsClass::WriteFile(const QString &path, const TMetaTagList &tags)
{
    QByteArray bytes;
    // A page that cannot be loaded returns LoadFailed without a message here, and WriteFiles ends
    // the run on it.
    if (!loadLocal(path, &bytes))
        return TWriteOutcome::LoadFailed;
    QString refusal;
    const QByteArray text = RewriteText(bytes, tags, &refusal);
    if (!refusal.isEmpty()) {
        showWriteError(path, refusal);
        return TWriteOutcome::WriteFailed;
    }
    // Without the copy that was asked for, the old text would be lost.
    if (!BackupFile(path) && effectiveBackupType() == 2) {
        showWriteError(path);
        return TWriteOutcome::WriteFailed;
    }
    QSaveFile file(path);
    // When no temporary file can be made next to the page, the page is written in place instead.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        showWriteError(path);
        return TWriteOutcome::WriteFailed;
    }
    return TWriteOutcome::Written;
}

TWriteOutcome TMetaTagsClass::WriteFileFtp(const QString &remotePath, const TMetaTagList &tags, FtpClient &ftp)
{
    QByteArray bytes;
    // Remote pages get no backup step; the uploaded text replaces the page directly.
    if (!ftp.download(remotePath, &bytes))
        return TWriteOutcome::LoadFailed;
    QString refusal;
    const QByteArray text = RewriteText(bytes, tags, &refusal);
    if (!refusal.isEmpty()) {
        showWriteError(remotePath, refusal);
        return TWriteOutcome::WriteFailed;
    }
    if (!ftp.upload(remotePath, text)) {
        showWriteError(remotePath);
        return TWriteOutcome::WriteFailed;
    }
    return TWriteOutcome::Written;
}

bool TMetaTagsClass::WriteFiles(const TMetaFileList &files, const TMetaProgress &progress)
{
    // Pages without records or that failed to read are skipped; a WriteFailed page has shown its
    // error and the run goes on, while LoadFailed or a cancel returns false and leaves the later
    // pages untouched.
    for (int i = 0; i < files.size(); ++i) {
        if (progress && !progress(i, int(files.size())))
            return false;
        const TMetaFile &item = files.at(i);
        if (item.Tags.isEmpty() || item.ReadFailed)
            continue;
        if (WriteFile(item.Name, item.Tags) == TWriteOutcome::LoadFailed)
            return false;
    }
    return true;
}

bool TMetaTagsClass::WriteFilesFtp(const TMetaFileList &files, FtpClient &ftp, const TMetaProgress &progress)
{
    // The same order of checks as WriteFiles, with download and upload in place of the local file.
    for (int i = 0; i < files.size(); ++i) {
        if (progress && !progress(i, int(files.size())))
            return false;
        const TMetaFile &item = files.at(i);
        if (item.Tags.isEmpty() || item.ReadFailed)
            continue;
        if (WriteFileFtp(item.Name, item.Tags, ftp) == TWriteOutcome::LoadFailed)
            return false;
    }
    return true;
}
