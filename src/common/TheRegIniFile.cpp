/*
 * Reads and writes string values in the native QSettings store named by Area and Section. store()
 * turns the joined registry path into an organisation, an application and a group, and keeps one
 * QSettings open until the root, organisation or application changes. Each public operation resets
 * ErrorCode and checks the names through checkNames, which shows a message box when they are
 * missing. It then fetches the store and sets its own error number on any failure. Writes and
 * removals go through commit(), which flushes at once outside an update and only marks the change
 * pending between beginUpdate() and endUpdate(). The typed reads and writes are all built on
 * ReadString and WriteString.
 */
#include "common/TheRegIniFile.h"

#include "common/SettingsLocation.h"
#include "common/WMsgBox.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cmath>

TTheRegIniFile::TTheRegIniFile() = default;

TTheRegIniFile::~TTheRegIniFile() = default;

// Joins with '/', the QSettings key separator; an empty group gives the bare name, so "Options"
// and "Width" give "Options/Width".
QString TTheRegIniFile::keyOf(const QString &group, const QString &name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

// Returns false after showing the box when Area is empty, or when Section is empty and need asks
// for both; each caller turns false into its own error number.
bool TTheRegIniFile::checkNames(Need need)
{
    if (m_area.isEmpty() || (need == Need::AreaAndSection && m_section.isEmpty())) {
        WMsgBox(QStringLiteral("Bitte Area und Section angeben."), QStringLiteral("Velmara"), mkInformation, mbOK);
        return false;
    }
    return true;
}

QSettings *TTheRegIniFile::store(QString &group)
{
    // Every leading backslash is stripped, and one backslash is added between Area and Section
    // unless Area is empty or already ends with one: "\Software\Org\App" with "Options" becomes
    // "Software\Org\App\Options".
    QString path = m_area;
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    path += m_section;

    const SettingsLocation::Target target = SettingsLocation::fromRegistryPath(path);
    group = target.group;
    // A path that names no organisation has no store; group is already set, and the caller gets
    // nullptr.
    if (target.organization.isEmpty())
        return nullptr;
    // The open store is reused while root, organisation and application stay the same; before it
    // is replaced, its pending changes are flushed, and a failure there counts against the running
    // update.
    if (!m_settings || m_openRoot != m_root || m_openOrganization != target.organization
        || m_openApplication != target.application) {
        if (m_settings && m_pending && !flush())
            m_updateFailed = true;
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 target.organization, target.application);
        m_openRoot = m_root;
        m_openOrganization = target.organization;
        m_openApplication = target.application;
    }
    return m_settings.get();
}

bool TTheRegIniFile::commit()
{
    if (m_updateDepth == 0)
        return flush();
    // Inside an update the change is only marked pending; the result just tests for an existing
    // read-only file, so a refused file shows at once while the disk write waits for endUpdate.
    m_pending = true;
    const QFileInfo file(m_settings->fileName());
    return !(file.exists() && !file.isWritable());
}

bool TTheRegIniFile::flush()
{
    // Pending is cleared whether the flush succeeds or not.
    m_pending = false;
    const QFileInfo file(m_settings->fileName());
    // An existing file that is not writable fails without sync(); a file not yet created passes
    // this test and is judged by sync() and its status.
    bool ok = !(file.exists() && !file.isWritable());
    if (ok) {
        m_settings->sync();
        ok = m_settings->status() == QSettings::NoError;
    }
    // A failed store keeps its error for good: open it afresh next time.
    if (!ok)
        m_settings.reset();
    return ok;
}

void TTheRegIniFile::beginUpdate()
{
    // Only the outermost beginUpdate clears the failure flag, so nested updates share one result.
    if (m_updateDepth++ == 0)
        m_updateFailed = false;
}

bool TTheRegIniFile::endUpdate()
{
    // An unmatched endUpdate returns true without effect; inner ones only lower the depth.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return true;
    if (m_settings && m_pending && !flush())
        m_updateFailed = true;
    // ErrorCode is set only at the outermost end: 5 when any flush during the update or this last
    // one failed, otherwise 0.
    m_errorCode = m_updateFailed ? 5 : 0;
    return !m_updateFailed;
}

QString TTheRegIniFile::ReadString(const QString &name, const QString &def)
{
    m_errorCode = 0;
    // Missing names, no store and an absent value all give def with ErrorCode 1.
    if (!checkNames(Need::AreaAndSection)) {
        m_errorCode = 1;
        return def;
    }
    QString group;
    QSettings *settings = store(group);
    const QVariant value = settings ? settings->value(keyOf(group, name)) : QVariant();
    if (!value.isValid()) {
        m_errorCode = 1;
        return def;
    }
    // A hand-edited file may hold an unquoted list; take it back as the text it was.
    QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                              : value.toString();
    // The text ends at its first NUL character, so a stored "ab", NUL, "cd" reads as "ab".
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

void TTheRegIniFile::WriteString(const QString &name, const QString &value)
{
    m_errorCode = 0;
    if (!checkNames(Need::AreaAndSection)) {
        m_errorCode = 5;
        return;
    }
    QString group;
    QSettings *settings = store(group);
    if (!settings) {
        m_errorCode = 5;
        return;
    }
    settings->setValue(keyOf(group, name), value);
    if (!commit())
        m_errorCode = 5;
}

int TTheRegIniFile::ReadInteger(const QString &name, int def)
{
    const QString text = ReadString(name, QString());
    // ReadString's ErrorCode 1 passes through, and an empty value gives def with ErrorCode 0; text
    // such as "12abc" gives def with ErrorCode 2.
    if (m_errorCode != 0 || text.isEmpty())
        return def;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok) {
        m_errorCode = 2;
        return def;
    }
    return v;
}

void TTheRegIniFile::WriteInteger(const QString &name, int value)
{
    WriteString(name, QString::number(value));
}

double TTheRegIniFile::ReadFloat(const QString &name, double def)
{
    const QString text = ReadString(name, QString());
    if (m_errorCode != 0 || text.isEmpty())
        return def;
    bool ok = false;
    // Always '.', and no group separators: "39615,43750" is not a number.
    const double v = text.toDouble(&ok);
    // Values that are not finite are refused like unparsable text, with ErrorCode 6.
    if (!ok || !std::isfinite(v)) {
        m_errorCode = 6;
        return def;
    }
    return v;
}

void TTheRegIniFile::WriteFloat(const QString &name, double value)
{
    // Fixed-point, so 0.1 is stored as "0.10000" and anything below 0.00001 is lost.
    WriteString(name, QString::number(value, 'f', 5));
}

bool TTheRegIniFile::ReadBool(const QString &name, bool def)
{
    const QString text = ReadString(name, QString());
    if (m_errorCode != 0 || text.isEmpty())
        return def;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok) {
        m_errorCode = 2;
        return def;
    }
    // Only the integer 1 is true: "2" or "-1" read as false with ErrorCode 0.
    return v == 1;
}

void TTheRegIniFile::WriteBool(const QString &name, bool value)
{
    WriteString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TTheRegIniFile::ReadValueNames(TStringArray &list)
{
    m_errorCode = 0;
    list.clear();
    if (!checkNames(Need::AreaOnly)) {
        m_errorCode = 1;
        return;
    }
    QString group;
    QSettings *settings = store(group);
    if (settings) {
        // childKeys inside the group lists only the value names of this key, not those of its
        // subkeys.
        settings->beginGroup(group);
        list = settings->childKeys();
        settings->endGroup();
    }
    // An empty key and a path with no store both end with ErrorCode 1.
    if (list.isEmpty())
        m_errorCode = 1;
}

void TTheRegIniFile::EraseSection(bool deleteKey)
{
    m_errorCode = 0;
    if (!checkNames(Need::AreaAndSection)) {
        m_errorCode = 4;
        return;
    }
    QString group;
    QSettings *settings = store(group);
    if (!settings) {
        m_errorCode = 4;
        return;
    }
    if (deleteKey) {
        settings->beginGroup(group);
        // An empty key inside the group removes everything in it, values and subgroups alike.
        settings->remove(QString());
        settings->endGroup();
    } else {
        // Without deleteKey, only the child groups go; the key's own values stay.
        settings->beginGroup(group);
        const QStringList children = settings->childGroups();
        for (const QString &child : children)
            settings->remove(child);
        settings->endGroup();
    }
    if (!commit())
        m_errorCode = 4;
}

void TTheRegIniFile::DeleteValue(const QString &name)
{
    m_errorCode = 0;
    if (!checkNames(Need::AreaAndSection)) {
        m_errorCode = 4;
        return;
    }
    QString group;
    QSettings *settings = store(group);
    if (!settings) {
        m_errorCode = 4;
        return;
    }
    // Removing an absent value is no failure: only the names, the store or commit set ErrorCode 4.
    settings->remove(keyOf(group, name));
    if (!commit())
        m_errorCode = 4;
}
