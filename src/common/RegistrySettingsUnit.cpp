/*
 * Loads the program, internet, report and dial-up settings from the user's registry area into four
 * public structs on construction, and writes each group back on request. Every read and write goes
 * to the section last chosen by target, so each method calls target before it touches m_reg. Saves
 * are bracketed by beginUpdate and endUpdate, and each returns the result of endUpdate. Readers
 * fall back to a default when m_reg reports an error, then repair values that are out of range.
 * Lists are stored as numbered values that readNumbered puts back in number order; passwords pass
 * through ProtectedText, and one that cannot be read sets m_unreadablePasswords.
 */
#include "common/RegistrySettingsUnit.h"

#include "common/Cp1252.h"
#include "common/Folders.h"
#include "common/ProtectedText.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace {

// kPersonalsArea and kOptionsArea are built from kArea. Because they are defined after it in this
// file, they are initialised after it.
const QString kArea = QString::fromLatin1(TRegistrySettings::kRegistryPath);
const QString kPersonalsArea = kArea + QStringLiteral("\\Address");
const QString kOptionsArea = kArea + QStringLiteral("\\Options");

// The value names follow the same order as the fields in personalField. The static_assert there
// checks only that the counts match, so the order must be kept in step by hand.
const char *const kPersonalNames[] = {
    "Anrede", "Firma", "Vorname", "Nachname", "Strasse", "Ort", "PLZ", "Bundesland", "Land", "Sprache",
    "VorwahlInternational", "VorwahlNational", "Telefonnummer", "FAXNum", "UserName",
};

QString *personalField(TProgramSettings &s, int index)
{
    QString *fields[] = {
        &s.Anrede, &s.Firma, &s.Vorname, &s.Nachname, &s.Strasse, &s.Ort, &s.PLZ, &s.Bundesland, &s.Land,
        &s.Sprache, &s.VorwahlInternational, &s.VorwahlNational, &s.Telefonnummer, &s.FAXNum, &s.UserName,
    };
    static_assert(sizeof(fields) / sizeof(fields[0]) == sizeof(kPersonalNames) / sizeof(kPersonalNames[0]));
    // index is not checked; both callers loop only over 0..14, the count of kPersonalNames.
    return fields[index];
}

// Older versions kept the dial-up password with its first four characters as
// running byte sums; undo them from the fourth down to the second.
QString decodeRunningSum(const QString &stored)
{
    QByteArray bytes = Cp1252::fromUnicode(stored);
    // Working downward subtracts each earlier byte while it is still encoded. Stored 10, 30, 60,
    // 100 gives 100-60=40, 60-30=30 and 30-10=20, so 10, 20, 30, 40; the arithmetic wraps modulo
    // 256. Texts of one byte or none come back unchanged.
    for (qsizetype i = std::min<qsizetype>(3, bytes.size() - 1); i >= 1; --i)
        bytes[i] = char(quint8(bytes.at(i)) - quint8(bytes.at(i - 1)));
    return Cp1252::toUnicode(bytes);
}

// The index of a numbered value name (prefix followed by a plain decimal
// number), or -1.
int indexOfName(const QString &name, const QString &prefix)
{
    if (!name.startsWith(prefix))
        return -1;
    const QString digits = name.mid(prefix.size());
    // Leading zeros are refused, so each number has exactly one name. With prefix "F", "F12" gives
    // 12 and "F0" gives 0, while "F012", "F" and "F1a" give -1.
    if (digits.isEmpty() || (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))))
        return -1;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    // toInt fails on digits beyond int's range, and those names also give -1.
    const int index = digits.toInt(&ok);
    return ok ? index : -1;
}

// A recent file is stored as caption, this separator, file name; loading splits at the first
// occurrence.
const QString kRecentSeparator = QStringLiteral("//");

} // namespace

TRegistrySettings::TRegistrySettings()
{
    // Each loader sets its own section first, so the order of these calls does not matter.
    loadProgramSettings();
    loadInternetSettings();
    loadReportSettings();
    loadRASOptions();
}

int TRegistrySettings::defaultProgramStyle()
{
    // Only the desktop's blue theme selects the blue style; no such theme exists here.
    return 1;
}

void TRegistrySettings::target(const QString &area, const QString &section)
{
    // All settings live under RegRoot::CurrentUser; area and section pick the place below it.
    m_reg.setRegKey(RegRoot::CurrentUser);
    m_reg.setArea(area);
    m_reg.setSection(section);
}

QString TRegistrySettings::readText(const QString &name, const QString &def)
{
    // The read's own default is ignored; the caller's def is used only when m_reg reports an
    // error. A stored empty string therefore comes back empty, which is why several loaders test
    // isEmpty afterwards.
    const QString v = m_reg.ReadString(name, QString());
    return m_reg.ErrorCode() != 0 ? def : v;
}

int TRegistrySettings::readInt(const QString &name, int def)
{
    const int v = m_reg.ReadInteger(name, 0);
    return m_reg.ErrorCode() != 0 ? def : v;
}

bool TRegistrySettings::readBool(const QString &name, bool def)
{
    const bool v = m_reg.ReadBool(name, false);
    return m_reg.ErrorCode() != 0 ? def : v;
}

QString TRegistrySettings::readPassword(const QString &name, bool runningSumForm)
{
    const QString stored = readText(name, QString());
    // A protected value that cannot be opened reads as empty and sets m_unreadablePasswords. The
    // stored value stays untouched until the next save writes over it.
    if (ProtectedText::isProtected(stored)) {
        bool ok = true;
        const QString plain = ProtectedText::unprotect(stored, &ok);
        if (!ok)
            m_unreadablePasswords = true;
        return plain;
    }
    // Values without the prefix are the older forms; only the dial-up password is read in the
    // running-sum form.
    return runningSumForm ? decodeRunningSum(stored) : stored;
}

// An empty password is written as an empty value, because protect returns empty for empty text.
void TRegistrySettings::writePassword(const QString &name, const QString &plain)
{
    // Without a key the password is dropped rather than stored in clear.
    m_reg.WriteString(name, ProtectedText::protect(plain));
}

TStringArray TRegistrySettings::readNumbered(const QString &prefix)
{
    TStringArray names;
    // Names that do not match the prefix give -1 and are skipped, so other values in the same
    // section are left out.
    m_reg.ReadValueNames(names);
    QVector<std::pair<int, QString>> numbered;
    for (const QString &name : std::as_const(names)) {
        const int index = indexOfName(name, prefix);
        if (index >= 0)
            numbered.append({index, name});
    }
    // Sorted by number, not by name: as text, "S10" would come before "S2". Gaps are closed up, so
    // stored S0 and S2 load as a list of two.
    std::sort(numbered.begin(), numbered.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    TStringArray values;
    for (const auto &entry : std::as_const(numbered)) {
        const QString value = m_reg.ReadString(entry.second, QString());
        // A value that fails to read is dropped rather than kept as an empty entry.
        if (m_reg.ErrorCode() == 0)
            values.append(value);
    }
    return values;
}

void TRegistrySettings::loadProgramSettings()
{
    TProgramSettings &s = ProgramSettings;

    target(kPersonalsArea, QStringLiteral("Personals"));
    for (int i = 0; i < int(sizeof(kPersonalNames) / sizeof(kPersonalNames[0])); ++i)
        *personalField(s, i) = readText(QLatin1String(kPersonalNames[i]), QString());
    s.Password = readPassword(QStringLiteral("Password"), false);

    target(kOptionsArea, QStringLiteral("FileExtensions"));
    // The prefix is empty because the extensions are stored under bare numbers "0", "1" and so on,
    // as SaveProgramSettings writes them.
    s.FileExtensions = readNumbered(QString());
    // An empty list falls back to the four HTML extensions, whether it was never saved or was
    // saved empty.
    if (s.FileExtensions.isEmpty()) {
        s.FileExtensions = {QStringLiteral(".htm"), QStringLiteral(".html"), QStringLiteral(".shtm"),
                            QStringLiteral(".shtml")};
    }

    target(kArea, QStringLiteral("Options"));
    s.LastUpdate = m_reg.ReadFloat(QStringLiteral("LastUpdate"), 0.0);
    // A missing LastUpdate becomes the present moment.
    if (m_reg.ErrorCode() != 0)
        s.LastUpdate = DateTimeUtils::now();
    s.ProgramStyle = readInt(QStringLiteral("ProgramStyle"), defaultProgramStyle());
    s.MenuFont = readText(QStringLiteral("MenuFont"), QStringLiteral("Tahoma"));
    s.BackupType = readInt(QStringLiteral("BackupType"), 2);
    // Only 0, 1 and 2 are kept; any other stored value becomes 2, the default.
    if (s.BackupType < 0 || s.BackupType > 2)
        s.BackupType = 2;
    s.BackupFileExt = readText(QStringLiteral("BackupFileExt"), QStringLiteral(".bak"));
    // An empty stored extension also becomes ".bak", because readText falls back only on a read
    // error.
    if (s.BackupFileExt.isEmpty())
        s.BackupFileExt = QStringLiteral(".bak");
    s.ShowToolbar = readBool(QStringLiteral("ShowToolbar"), true);
    s.ShowFolderList = readBool(QStringLiteral("ShowFolderList"), true);
    s.FirstHelp = readBool(QStringLiteral("FirstHelp"), true);
    s.FirstAssistentVisible = readBool(QStringLiteral("FirstAssistentVisible"), true);
    s.DataPath = readText(QStringLiteral("DataPath"), QString());
    s.SchedulerEnabled = readBool(QStringLiteral("SchedulerEnabled"), false);
    // Negative stored widths are raised to 0.
    s.AutoCatWidth = std::max(0, readInt(QStringLiteral("AutoCatWidth"), 0));
    s.ManCatWidth = std::max(0, readInt(QStringLiteral("ManCatWidth"), 0));
    s.VelmaraBrowserWarn = readBool(QStringLiteral("VelmaraBrowserWarn"), true);
    s.UpdateServer = readText(QStringLiteral("UpdateServer"), QString::fromLatin1(kDefaultUpdateServer));
    // Empty stored values fall back to the built-in server here, and to the built-in key in the
    // same way below.
    if (s.UpdateServer.isEmpty())
        s.UpdateServer = QString::fromLatin1(kDefaultUpdateServer);
    s.UpdatePublicKey = readText(QStringLiteral("UpdatePublicKey"), QString::fromLatin1(kDefaultUpdatePublicKey));
    if (s.UpdatePublicKey.isEmpty())
        s.UpdatePublicKey = QString::fromLatin1(kDefaultUpdatePublicKey);
}

void TRegistrySettings::loadInternetSettings()
{
    TInternetSettings &s = InternetSettings;
    target(kArea, QStringLiteral("Internet Settings"));
    s.UserProxy = readBool(QStringLiteral("UserProxy"), false);
    s.ProxyServer = readText(QStringLiteral("ProxyServer"), QString());
    // A proxy without a server is switched off when the settings are loaded.
    if (s.ProxyServer.isEmpty())
        s.UserProxy = false;
    s.ProxyPort = readInt(QStringLiteral("ProxyPort"), 80);
    s.ProxyUserName = readText(QStringLiteral("ProxyUserName"), QString());
    s.ProxyPassword = readPassword(QStringLiteral("ProxyPassword"), false);
    s.Timeout = readInt(QStringLiteral("Timeout"), 90);
    // Only 0 is replaced by 90; other values are kept as stored, unlike Threads, which is clamped
    // to 5..30.
    if (s.Timeout == 0)
        s.Timeout = 90;
    s.Threads = std::clamp(readInt(QStringLiteral("Threads"), 30), 5, 30);
    s.UserAgent = readInt(QStringLiteral("UserAgent"), 1);
    // Values below 0 become 1 and values above 2 become 2, so a stored 5 loads as 2.
    if (s.UserAgent < 0)
        s.UserAgent = 1;
    else if (s.UserAgent > 2)
        s.UserAgent = 2;
    s.SndSuccessful = readText(QStringLiteral("SndSuccessful"), QString());
    s.SndFailure = readText(QStringLiteral("SndFailure"), QString());
    s.SndAllDone = readText(QStringLiteral("SndAllDone"), QString());

    s.POP3.HostName = readText(QStringLiteral("HostName"), QString());
    s.POP3.Port = readText(QStringLiteral("Port"), QStringLiteral("110"));
    bool portOk = false;
    // The port is kept as text but must parse as a base-10 int: "995" stays as it is, while "abc"
    // or an empty value becomes "110".
    s.POP3.Port.toInt(&portOk, 10);
    if (!portOk)
        s.POP3.Port = QStringLiteral("110");
    s.POP3.Username = readText(QStringLiteral("Username"), QString());
    s.POP3.DeleteMails = readBool(QStringLiteral("DeleteMails"), false); // deleting mail on a server is never the default
    s.ErrorReportServer = readText(QStringLiteral("ErrorReportServer"), QString::fromLatin1(kDefaultErrorReportServer));
    if (s.ErrorReportServer.isEmpty())
        s.ErrorReportServer = QString::fromLatin1(kDefaultErrorReportServer);
}

void TRegistrySettings::loadReportSettings()
{
    TBusinessServiceReportSettings &s = ReportSettings;
    target(kArea, QStringLiteral("Report Settings"));
    s.LogoGif = readText(QStringLiteral("LogoGif"), QString());
    s.FirmText = readText(QStringLiteral("FirmText"), QString());
    s.IsHTML = readBool(QStringLiteral("IsHTML"), false);
    // URL gets its default only on a read error; an empty stored URL stays empty.
    s.URL = readText(QStringLiteral("URL"), QString::fromLatin1(kDefaultReportUrl));
    s.ReportDirectory = readText(QStringLiteral("ReportDirectory"), QString());
}

void TRegistrySettings::loadRASOptions()
{
    TRASOptions &s = RASOptions;
    target(kArea, QStringLiteral("Connection"));
    s.UseDialupNetwork = readBool(QStringLiteral("UseDialupNetwork"), false);
    s.RASConnection = readText(QStringLiteral("RASConnection"), QString());
    s.Redial = readInt(QStringLiteral("Redial"), 0);
    s.UserName = readText(QStringLiteral("UserName"), QString());
    // true: the dial-up password may still be stored in the older running-sum form.
    s.Password = readPassword(QStringLiteral("Password"), true);
    s.ShutDown = readBool(QStringLiteral("ShutDown"), false);
}

bool TRegistrySettings::SaveProgramSettings()
{
    // All writes up to endUpdate form one update, and the result of endUpdate is the result of the
    // save.
    m_reg.beginUpdate();
    TProgramSettings &s = ProgramSettings;

    target(kPersonalsArea, QStringLiteral("Personals"));
    for (int i = 0; i < int(sizeof(kPersonalNames) / sizeof(kPersonalNames[0])); ++i)
        m_reg.WriteString(QLatin1String(kPersonalNames[i]), *personalField(s, i));
    writePassword(QStringLiteral("Password"), s.Password);

    // Replaced whole, so that a removed extension stays removed.
    target(kOptionsArea, QStringLiteral("FileExtensions"));
    // Erasing first drops numbers beyond the new count; without it, a list shortened from five to
    // three would reload with five.
    m_reg.EraseSection(true);
    for (int i = 0; i < s.FileExtensions.size(); ++i)
        m_reg.WriteString(QString::number(i), s.FileExtensions.at(i));

    // "DataPath" belongs to the installer and is left as it is.
    target(kArea, QStringLiteral("Options"));
    // Only the values below are written; UpdateServer and UpdatePublicKey, like DataPath, keep
    // whatever is stored.
    m_reg.WriteFloat(QStringLiteral("LastUpdate"), s.LastUpdate);
    m_reg.WriteInteger(QStringLiteral("ProgramStyle"), s.ProgramStyle);
    m_reg.WriteString(QStringLiteral("MenuFont"), s.MenuFont);
    m_reg.WriteInteger(QStringLiteral("BackupType"), s.BackupType);
    m_reg.WriteString(QStringLiteral("BackupFileExt"), s.BackupFileExt);
    m_reg.WriteBool(QStringLiteral("ShowToolbar"), s.ShowToolbar);
    m_reg.WriteBool(QStringLiteral("ShowFolderList"), s.ShowFolderList);
    m_reg.WriteBool(QStringLiteral("FirstHelp"), s.FirstHelp);
    m_reg.WriteBool(QStringLiteral("FirstAssistentVisible"), s.FirstAssistentVisible);
    m_reg.WriteBool(QStringLiteral("SchedulerEnabled"), s.SchedulerEnabled);
    m_reg.WriteInteger(QStringLiteral("AutoCatWidth"), s.AutoCatWidth);
    m_reg.WriteInteger(QStringLiteral("ManCatWidth"), s.ManCatWidth);
    m_reg.WriteBool(QStringLiteral("VelmaraBrowserWarn"), s.VelmaraBrowserWarn);
    return m_reg.endUpdate();
}

bool TRegistrySettings::SaveSchedulerEnabled()
{
    m_reg.beginUpdate();
    // Writes only this one value, so other options stay as stored even when ProgramSettings holds
    // unsaved changes.
    target(kArea, QStringLiteral("Options"));
    m_reg.WriteBool(QStringLiteral("SchedulerEnabled"), ProgramSettings.SchedulerEnabled);
    return m_reg.endUpdate();
}

bool TRegistrySettings::SaveInternetSettings()
{
    m_reg.beginUpdate();
    const TInternetSettings &s = InternetSettings;
    target(kArea, QStringLiteral("Internet Settings"));
    m_reg.WriteBool(QStringLiteral("UserProxy"), s.UserProxy);
    m_reg.WriteString(QStringLiteral("ProxyServer"), s.ProxyServer);
    m_reg.WriteInteger(QStringLiteral("ProxyPort"), s.ProxyPort);
    m_reg.WriteString(QStringLiteral("ProxyUserName"), s.ProxyUserName);
    writePassword(QStringLiteral("ProxyPassword"), s.ProxyPassword);
    m_reg.WriteInteger(QStringLiteral("Timeout"), s.Timeout);
    m_reg.WriteInteger(QStringLiteral("Threads"), s.Threads);
    m_reg.WriteInteger(QStringLiteral("UserAgent"), s.UserAgent);
    m_reg.WriteString(QStringLiteral("SndSuccessful"), s.SndSuccessful);
    m_reg.WriteString(QStringLiteral("SndFailure"), s.SndFailure);
    m_reg.WriteString(QStringLiteral("SndAllDone"), s.SndAllDone);
    m_reg.WriteString(QStringLiteral("HostName"), s.POP3.HostName);
    m_reg.WriteString(QStringLiteral("Port"), s.POP3.Port);
    m_reg.WriteString(QStringLiteral("Username"), s.POP3.Username);
    m_reg.WriteBool(QStringLiteral("DeleteMails"), s.POP3.DeleteMails);
    m_reg.WriteString(QStringLiteral("ErrorReportServer"), s.ErrorReportServer);
    return m_reg.endUpdate();
}

bool TRegistrySettings::SaveReportSettings()
{
    m_reg.beginUpdate();
    const TBusinessServiceReportSettings &s = ReportSettings;
    target(kArea, QStringLiteral("Report Settings"));
    m_reg.WriteString(QStringLiteral("LogoGif"), s.LogoGif);
    m_reg.WriteString(QStringLiteral("FirmText"), s.FirmText);
    m_reg.WriteBool(QStringLiteral("IsHTML"), s.IsHTML);
    m_reg.WriteString(QStringLiteral("URL"), s.URL);
    m_reg.WriteString(QStringLiteral("ReportDirectory"), s.ReportDirectory);
    return m_reg.endUpdate();
}

bool TRegistrySettings::SaveRASOptions()
{
    m_reg.beginUpdate();
    const TRASOptions &s = RASOptions;
    target(kArea, QStringLiteral("Connection"));
    m_reg.WriteBool(QStringLiteral("UseDialupNetwork"), s.UseDialupNetwork);
    m_reg.WriteString(QStringLiteral("RASConnection"), s.RASConnection);
    m_reg.WriteInteger(QStringLiteral("Redial"), s.Redial);
    m_reg.WriteString(QStringLiteral("UserName"), s.UserName);
    writePassword(QStringLiteral("Password"), s.Password);
    m_reg.WriteBool(QStringLiteral("ShutDown"), s.ShutDown);
    return m_reg.endUpdate();
}

void TRegistrySettings::LoadSchedulerEntries(TStringArray &list)
{
    target(kArea, QStringLiteral("Scheduler"));
    // Names are "S" plus the index, matching what SaveSchedulerEntries writes.
    list = readNumbered(QStringLiteral("S"));
}

bool TRegistrySettings::SaveSchedulerEntries(const TStringArray &list)
{
    m_reg.beginUpdate();
    target(kArea, QStringLiteral("Scheduler"));
    // Erased first so that entries removed from the list do not survive in the registry.
    m_reg.EraseSection(true);
    for (int i = 0; i < list.size(); ++i)
        m_reg.WriteString(QStringLiteral("S") + QString::number(i), list.at(i));
    return m_reg.endUpdate();
}

void TRegistrySettings::ClearSchedulerEntries(TStringArray &list)
{
    // Empties both the caller's list and the stored section.
    list.clear();
    target(kArea, QStringLiteral("Scheduler"));
    m_reg.EraseSection(true);
}

QVector<TRecentFileEntry> TRegistrySettings::LoadRecentFiles()
{
    target(kArea, QStringLiteral("RecentFiles"));
    QVector<TRecentFileEntry> entries;
    const TStringArray values = readNumbered(QStringLiteral("F"));
    for (const QString &value : values) {
        const qsizetype sep = value.indexOf(kRecentSeparator);
        // Values without the separator are skipped. A caption containing "//" would split early,
        // and the rest of it would become part of the file name.
        if (sep < 0)
            continue;
        entries.append({value.left(sep), value.mid(sep + kRecentSeparator.size())});
    }
    return entries;
}

bool TRegistrySettings::SaveRecentFiles(const QVector<TRecentFileEntry> &entries)
{
    m_reg.beginUpdate();
    target(kArea, QStringLiteral("RecentFiles"));
    m_reg.EraseSection(true);
    // Each name carries its list index, so LoadRecentFiles returns the original order whatever
    // order the writes take.
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        const TRecentFileEntry &e = entries.at(i);
        m_reg.WriteString(QStringLiteral("F") + QString::number(i), e.Caption + kRecentSeparator + e.FileName);
    }
    return m_reg.endUpdate();
}

QString TRegistrySettings::DataPath() const
{
    // Native separators are turned into '/' before Folders::withSlash is applied, so the result
    // has forward slashes whichever form was stored.
    return Folders::withSlash(QDir::fromNativeSeparators(ProgramSettings.DataPath));
}
