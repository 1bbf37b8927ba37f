/*
 * Reads and edits an INI file as a list of raw lines held in memory, so comments, blank lines and
 * layout survive a rewrite. A name and location are set first, and setOpen(true) checks the path.
 * Every read and write then goes through ready(), which rereads the file only when its size or
 * modification time changed. Every write edits the line list and saves the whole file at once.
 * Section and key lookups compare trimmed, lowercased CP1252 bytes, and m_errorCode holds the
 * outcome of the last call.
 */
#include "common/TheIniFile.h"

#include "common/BoundedFile.h"
#include "common/Cp1252.h"
#include "common/Folders.h"
#include "common/WMsgBox.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace {

// A value stored as exactly this text reads as missing: ReadString returns the default and sets
// the error code to -1.
const QByteArray kErrorMarker = "INIERROR";

QByteArray trimmedLower(const QByteArray &b)
{
    return b.trimmed().toLower();
}

// Only one pair of identical outer quotes is stripped; "abc" gives abc, while 'abc" and a lone
// quote stay as they are.
QByteArray unquote(QByteArray v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// Only base 10 is accepted, with whitespace around it ignored, so "0x10" fails; on failure out
// keeps its value.
bool parseDecimal(const QString &text, int &out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        out = v;
    return ok;
}

} // namespace

// Changing the name or the location closes the file, so the next setOpen(true) composes the path
// afresh and rereads.
void TTheIniFile::setIniFileName(const QString &name)
{
    setOpen(false);
    m_fileName = name;
}

void TTheIniFile::setIniLocation(TIniLocation location)
{
    setOpen(false);
    m_location = location;
}

void TTheIniFile::setDefFilePath(const QString &path)
{
    m_defFilePath = Folders::withSlash(path);
}

QString TTheIniFile::composePath() const
{
    switch (m_location) {
    case loProgDir:
        return Folders::programFolder() + m_fileName;
    case loUser:
        // For loUser the file name is the whole path; loWinDir and any unknown location use the
        // user config folder.
        return m_fileName;
    case loDefUser:
        return m_defFilePath + m_fileName;
    case loWinDir:
    default:
        return Folders::userConfigFolder() + m_fileName;
    }
}

void TTheIniFile::setOpen(bool open)
{
    m_lines.clear();
    // A size of -1 never matches a real file, so the next load rereads.
    m_loadedSize = -1;
    m_open = false;
    if (!open)
        return;
    m_errorCode = 0;
    if (m_fileName.isEmpty()) {
        m_errorCode = -1;
        return;
    }
    m_path = composePath();
    QFile file(m_path);
    if (file.exists()) {
        // Opening only reads: a read-only file (one the user does not own,
        // say) is read as it is and keeps its permissions; only a write to
        // it fails (see save).
    } else {
        // The code 2 stays set when the probe below succeeds, so a missing file opens with a
        // nonzero error code.
        m_errorCode = 2;
        // Prove that the file could be created; the first write creates it for real.
        errno = 0;
        if (!file.open(QIODevice::WriteOnly)) {
            m_errorCode = errno != 0 ? errno : int(file.error());
            return;
        }
        file.close();
        // The probe file is removed again, so a missing file stays missing until the first write.
        file.remove();
    }
    m_open = true;
}

bool TTheIniFile::ready()
{
    m_errorCode = 0;
    if (!m_open || m_section.isEmpty() || m_fileName.isEmpty()) {
        m_errorCode = -1;
        return false;
    }
    return load();
}

bool TTheIniFile::load()
{
    const QFileInfo info(m_path);
    if (!info.exists()) {
        m_lines.clear();
        m_loadedSize = -1;
        return true;
    }
    // The cache is used only when both size and time match and lines exist; an empty line list
    // always rereads.
    if (m_loadedSize == info.size() && m_loadedTime == info.lastModified() && !m_lines.isEmpty())
        return true;
    const BoundedFile::Result file = BoundedFile::read(m_path, BoundedFile::kIniLimit);
    if (!file.ok()) {
        // m_loadedSize is left unchanged and the list is empty, so the next call tries the read
        // again.
        m_lines.clear();
        return true; // an unreadable file reads as empty, as the profile functions do
    }
    const QByteArray &all = file.data;
    // Saves reuse this line end: CRLF when any CRLF occurs or the file has no newline at all,
    // otherwise LF.
    m_eol = all.contains("\r\n") || !all.contains('\n') ? QByteArray("\r\n") : QByteArray("\n");
    m_lines.clear();
    const QList<QByteArray> raw = all.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray text = raw.at(i);
        if (text.endsWith('\r'))
            text.chop(1);
        // Splitting "a\nb\n" yields a trailing empty element; dropping it keeps save from adding a
        // blank line.
        if (i == raw.size() - 1 && text.isEmpty())
            break; // the final line end
        Line line;
        line.raw = text;
        const QByteArray t = text.trimmed();
        if (t.startsWith('[')) {
            const int close = t.indexOf(']');
            line.isSection = true;
            // Without a closing ']' the rest of the line is the name; key lines need '=' after at
            // least one character, so ";x=1" and "=1" have no key.
            line.section = trimmedLower(close < 0 ? t.mid(1) : t.mid(1, close - 1));
        } else if (!t.startsWith(';')) {
            const int eq = t.indexOf('=');
            if (eq > 0)
                line.key = trimmedLower(t.left(eq));
        }
        m_lines.append(line);
    }
    m_loadedSize = info.size();
    m_loadedTime = info.lastModified();
    return true;
}

bool TTheIniFile::save()
{
    QByteArray out;
    // Each line, the last one included, gets m_eol after it.
    for (const Line &line : std::as_const(m_lines)) {
        out += line.raw;
        out += m_eol;
    }
    // A write-protected file stays as it is: replacing it whole would
    // silently drop the protection.
    const QFileInfo target(m_path);
    if (target.exists() && !target.isWritable()) {
        m_errorCode = 5;
        m_loadedSize = -1;
        // The message is shown only once per object, however often the save is refused.
        if (!m_readOnlyReported) {
            m_readOnlyReported = true;
            WMsgBox(QStringLiteral("Kann Schreibschutz von ") + m_path
                        + QStringLiteral(" nicht entfernen! / Can't remove R/W flag."),
                    QStringLiteral("Velmara"), mkInformation, mbOK);
        }
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        m_errorCode = file.error() == QFileDevice::NoError ? 5 : int(file.error());
        // The cache is invalidated, so the next ready() rereads the disk and the unsaved edits in
        // memory are dropped.
        m_loadedSize = -1;
        return false;
    }
    const QFileInfo info(m_path);
    // Recording the written size and time keeps the next ready() from rereading the file just
    // saved.
    m_loadedSize = info.size();
    m_loadedTime = info.lastModified();
    return true;
}

void TTheIniFile::findSection(int &header, int &end) const
{
    const QByteArray wanted = trimmedLower(Cp1252::fromUnicode(m_section));
    header = -1;
    end = -1;
    // The first matching header wins, and keys under a later header of the same name are never
    // found; end is the next header or the line count.
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).isSection && m_lines.at(i).section == wanted) {
            header = i;
            break;
        }
    }
    if (header < 0)
        return;
    end = header + 1;
    while (end < m_lines.size() && !m_lines.at(end).isSection)
        ++end;
}

int TTheIniFile::findKey(const QByteArray &key, int header, int end) const
{
    if (header < 0)
        return -1;
    for (int i = header + 1; i < end; ++i) {
        if (m_lines.at(i).key == key)
            return i;
    }
    return -1;
}

QString TTheIniFile::ReadString(const QString &name, const QString &def)
{
    if (!ready())
        return def;
    int header, end;
    findSection(header, end);
    const int at = findKey(trimmedLower(Cp1252::fromUnicode(name)), header, end);
    if (at < 0) {
        m_errorCode = -1;
        return def;
    }
    const QByteArray &raw = m_lines.at(at).raw;
    // The value is everything after the first '=', so "a=b=c" reads as "b=c".
    const QByteArray value = unquote(raw.mid(raw.indexOf('=') + 1));
    if (value == kErrorMarker) {
        m_errorCode = -1;
        return def;
    }
    return Cp1252::toUnicode(value);
}

void TTheIniFile::WriteString(const QString &name, const QString &value)
{
    // Blank names are ignored; the name is trimmed, but the value is written unquoted and
    // untrimmed.
    if (!ready() || name.trimmed().isEmpty())
        return;
    const QByteArray key = Cp1252::fromUnicode(name.trimmed());
    Line line;
    line.raw = key + '=' + Cp1252::fromUnicode(value);
    line.key = key.toLower();
    int header, end;
    findSection(header, end);
    if (header < 0) {
        // A new section goes at the end of the file, after a blank separator line unless the last
        // line is already blank.
        if (!m_lines.isEmpty() && !m_lines.last().raw.trimmed().isEmpty()) {
            Line blank;
            m_lines.append(blank);
        }
        Line sec;
        sec.raw = '[' + Cp1252::fromUnicode(m_section) + ']';
        sec.isSection = true;
        sec.section = trimmedLower(Cp1252::fromUnicode(m_section));
        m_lines.append(sec);
        m_lines.append(line);
    } else {
        const int at = findKey(line.key, header, end);
        if (at >= 0) {
            // The whole line is replaced, so the old spelling, spacing and quotes of that entry
            // are lost.
            m_lines[at] = line;
        } else {
            // Append after the section's last non-blank line.
            int insert = end;
            // With lines "[s]", "a=1", "" and then the next header, the new key is inserted right
            // after "a=1".
            while (insert > header + 1 && m_lines.at(insert - 1).raw.trimmed().isEmpty())
                --insert;
            m_lines.insert(insert, line);
        }
    }
    save();
}

int TTheIniFile::ReadInteger(const QString &name, int def)
{
    // The empty default and the error code together tell a missing key (error code set by
    // ReadString) from an empty value, which fails parsing and sets -2.
    const QString text = ReadString(name, QString());
    if (m_errorCode != 0)
        return def;
    int v = def;
    if (!parseDecimal(text, v)) {
        m_errorCode = -2;
        return def;
    }
    return v;
}

void TTheIniFile::WriteInteger(const QString &name, int value)
{
    WriteString(name, QString::number(value));
}

bool TTheIniFile::ReadBool(const QString &name, bool def)
{
    const QString text = ReadString(name, QString());
    if (m_errorCode != 0)
        return def;
    int v = 0;
    if (!parseDecimal(text, v))
        return def;
    // Only exactly 1 is true; "2" reads as false, and non-numeric text returns def without setting
    // an error code.
    return v == 1;
}

void TTheIniFile::WriteBool(const QString &name, bool value)
{
    WriteString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TTheIniFile::ReadSection(TStringArray &list)
{
    list.clear();
    if (!ready())
        return;
    int header, end;
    findSection(header, end);
    for (int i = header + 1; header >= 0 && i < end; ++i) {
        const Line &line = m_lines.at(i);
        if (!line.key.isEmpty())
            list.append(Cp1252::toUnicode(line.raw.left(line.raw.indexOf('=')).trimmed()));
    }
    if (list.isEmpty())
        m_errorCode = -1;
}

void TTheIniFile::ReadSectionValues(TStringArray &list, bool valuesOnly)
{
    list.clear();
    if (!ready())
        return;
    int header, end;
    findSection(header, end);
    for (int i = header + 1; header >= 0 && i < end; ++i) {
        const Line &line = m_lines.at(i);
        if (line.key.isEmpty())
            continue;
        const int eq = line.raw.indexOf('=');
        const QByteArray name = line.raw.left(eq).trimmed();
        const QByteArray value = unquote(line.raw.mid(eq + 1));
        // Entries are rebuilt as trimmed name, '=' and unquoted value, so spacing and quotes in
        // the file are not kept.
        list.append(Cp1252::toUnicode(valuesOnly ? value : name + '=' + value));
    }
    if (list.isEmpty())
        m_errorCode = -1;
}

void TTheIniFile::EraseSection()
{
    if (!ready())
        return;
    int header, end;
    findSection(header, end);
    if (header < 0)
        return;
    // The header and every line up to the next header go, comments and blank lines included.
    m_lines.remove(header, end - header);
    save();
}

void TTheIniFile::DeleteKey(const QString &name)
{
    if (!ready())
        return;
    int header, end;
    findSection(header, end);
    const int at = findKey(trimmedLower(Cp1252::fromUnicode(name)), header, end);
    if (at < 0) {
        m_errorCode = -1;
        return;
    }
    // Only the first line with that key is removed; any duplicates of the key stay.
    m_lines.remove(at);
    save();
}
