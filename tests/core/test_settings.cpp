/*
 * Checks with GoogleTest how the settings layer reads, checks and writes stored values, and where
 * the folder helpers place program, user and temporary data. Each fixture test starts from an
 * empty store, because SetUp clears the settings file and the recorded message boxes. putRaw and
 * getRaw reach the store directly through SettingsLocation::open, so a test can plant a value the
 * way another program would and then see exactly what was written. TRegistrySettings loads when it
 * is constructed and writes each group through its own Save method. TTheRegIniFile needs setArea
 * and setSection before it reads or writes, and each call leaves a code in ErrorCode. The Folders
 * tests do not use the fixture, so they clear the store themselves and reset the program-folder
 * override when they finish.
 */
#include "TestSupport.h"

#include "common/Cp1252.h"
#include "common/Folders.h"
#include "common/SettingsLocation.h"
#include "common/TheIniFile.h"
#include "common/TheRegIniFile.h"
#include "common/RegistrySettingsUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// The area in backslash form, as the wrapper takes it. Tests write through the wrapper under this
// area and then read the result back with plain group/name keys, so this area and the store from
// SettingsLocation::open are expected to be the same place.
const QString kArea = QStringLiteral("Software\\Velmara\\1.0");

// SetUp deletes this file, and tests check whether it exists to see whether anything was written
// at all.
QString storeFile()
{
    return SettingsLocation::open().fileName();
}

// Stores a raw value as another program (or an older version) would have left it.
void putRaw(const QString &group, const QString &name, const QString &value)
{
    // Each call opens its own settings object, and sync puts the value on disk before the code
    // under test opens a separate object.
    QSettings s = SettingsLocation::open();
    s.setValue(group + QLatin1Char('/') + name, value);
    s.sync();
}

QVariant getRaw(const QString &group, const QString &name)
{
    // Gives an invalid QVariant when the key is absent, which tests use to show that a value was
    // removed or never written.
    QSettings s = SettingsLocation::open();
    return s.value(group + QLatin1Char('/') + name);
}

// The older dial-up password form: the second to fourth characters are
// running byte sums of the plain character and the stored one before it.
QString runningSumForm(const QString &plain)
{
    // Works on Cp1252 bytes, so each character becomes one byte, and the sums are taken as
    // unsigned 8-bit values.
    QByteArray b = Cp1252::fromUnicode(plain);
    // Only bytes 1 to 3 change, and each adds the byte before it as already changed. For "zzz"
    // (122 each), byte 1 becomes 244 and byte 2 becomes 122 + 244 = 366, which wraps to 110. A
    // one-character text comes back unchanged.
    for (qsizetype i = 1; i < std::min<qsizetype>(4, b.size()); ++i)
        b[i] = char(quint8(b.at(i)) + quint8(b.at(i - 1)));
    return Cp1252::toUnicode(b);
}

class SettingsTest : public ::testing::Test
{
protected:
    // Runs before every fixture test: it empties the store, deletes its file and clears the
    // recorded message boxes, so counts and existence checks start from nothing.
    void SetUp() override
    {
        {
            // The inner block destroys this settings object before its file is deleted below.
            QSettings s = SettingsLocation::open();
            s.clear();
            s.sync();
        }
        QFile::remove(storeFile());
        resetMsgBoxes();
    }
};

} // namespace

TEST_F(SettingsTest, FirstStartGivesEveryDefault)
{
    // Two clock readings bracket the load, because on an empty store LastUpdate is expected to be
    // the time of loading. The 1e-6 slack covers floating rounding.
    const double before = DateTimeUtils::now();
    TRegistrySettings settings;
    const double after = DateTimeUtils::now();

    const TProgramSettings &p = settings.ProgramSettings;
    EXPECT_TRUE(p.Anrede.isEmpty() && p.Firma.isEmpty() && p.Nachname.isEmpty() && p.UserName.isEmpty()
                && p.Password.isEmpty());
    EXPECT_EQ(p.FileExtensions, QStringList({".htm", ".html", ".shtm", ".shtml"}));
    EXPECT_GE(p.LastUpdate, before - 1e-6);
    EXPECT_LE(p.LastUpdate, after + 1e-6);
    EXPECT_EQ(p.ProgramStyle, 1);
    EXPECT_EQ(p.MenuFont, "Tahoma");
    EXPECT_EQ(p.BackupType, 2);
    EXPECT_EQ(p.BackupFileExt, ".bak");
    EXPECT_TRUE(p.ShowToolbar);
    EXPECT_TRUE(p.ShowFolderList);
    EXPECT_TRUE(p.FirstHelp);
    EXPECT_TRUE(p.FirstAssistentVisible);
    EXPECT_TRUE(p.DataPath.isEmpty());
    EXPECT_FALSE(p.SchedulerEnabled);
    EXPECT_EQ(p.AutoCatWidth, 0);
    EXPECT_EQ(p.ManCatWidth, 0);
    EXPECT_TRUE(p.VelmaraBrowserWarn);
    // With no stored folder, the derived data path is empty as well; a stored path comes back with
    // a slash appended, as a later test shows.
    EXPECT_TRUE(settings.DataPath().isEmpty());

    const TInternetSettings &i = settings.InternetSettings;
    EXPECT_FALSE(i.UserProxy);
    EXPECT_EQ(i.ProxyPort, 80);
    EXPECT_EQ(i.Timeout, 90);
    EXPECT_EQ(i.Threads, 30);
    EXPECT_EQ(i.UserAgent, 1);
    EXPECT_TRUE(i.ProxyServer.isEmpty() && i.ProxyPassword.isEmpty() && i.SndAllDone.isEmpty());
    EXPECT_TRUE(i.POP3.HostName.isEmpty());
    EXPECT_EQ(i.POP3.Port, "110");
    EXPECT_FALSE(i.POP3.DeleteMails); // deleting mail on the server is chosen, never the default

    EXPECT_EQ(settings.ReportSettings.URL, "https://www.velmara.de/");
    EXPECT_FALSE(settings.ReportSettings.IsHTML);
    EXPECT_TRUE(settings.ReportSettings.ReportDirectory.isEmpty());

    EXPECT_FALSE(settings.RASOptions.UseDialupNetwork);
    EXPECT_EQ(settings.RASOptions.Redial, 0);
    EXPECT_FALSE(settings.RASOptions.ShutDown);
    // No protected password was stored, so none can be flagged as unreadable.
    EXPECT_FALSE(settings.hasUnreadablePasswords());

    // Loading alone writes nothing.
    EXPECT_FALSE(QFileInfo::exists(storeFile()));
}

// One stored value and what the loaded settings make of it.
struct StoredCase
{
    // Becomes the name of the generated test, so it must be unique and usable as a test name.
    const char *label;
    const char *group;
    const char *name;
    const char *stored;
    // Picks one loaded field and turns it into text, so numbers, flags and strings all compare
    // against the same expected column.
    std::function<QString(const TRegistrySettings &)> field;
    const char *expected;
};

// Inherits SettingsTest, so each table row runs against an empty store.
class StoredValueTest : public SettingsTest, public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P(StoredValueTest, ReadsAsTheTableSays)
{
    const StoredCase &c = GetParam();
    // Only this one value is planted, so every other field keeps its default and a row tests only
    // its own key.
    putRaw(QString::fromLatin1(c.group), QString::fromLatin1(c.name), QString::fromLatin1(c.stored));
    TRegistrySettings settings;
    // On failure, prints the key and the exact stored text.
    EXPECT_EQ(c.field(settings), QString::fromLatin1(c.expected)) << c.name << "=\"" << c.stored << '"';
}

namespace {

QString num(int v)
{
    return QString::number(v);
}

QString flag(bool v)
{
    // Gives the text the table expects for a bool, not the 1 or 0 form in which the store keeps
    // it.
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

const auto threads = [](const TRegistrySettings &s) { return num(s.InternetSettings.Threads); };
const auto timeout = [](const TRegistrySettings &s) { return num(s.InternetSettings.Timeout); };
const auto userAgent = [](const TRegistrySettings &s) { return num(s.InternetSettings.UserAgent); };
const auto proxyPort = [](const TRegistrySettings &s) { return num(s.InternetSettings.ProxyPort); };
const auto pop3Port = [](const TRegistrySettings &s) { return s.InternetSettings.POP3.Port; };
const auto deleteMails = [](const TRegistrySettings &s) { return flag(s.InternetSettings.POP3.DeleteMails); };
const auto backupType = [](const TRegistrySettings &s) { return num(s.ProgramSettings.BackupType); };
const auto backupExt = [](const TRegistrySettings &s) { return s.ProgramSettings.BackupFileExt; };
const auto autoCat = [](const TRegistrySettings &s) { return num(s.ProgramSettings.AutoCatWidth); };
const auto manCat = [](const TRegistrySettings &s) { return num(s.ProgramSettings.ManCatWidth); };
const auto style = [](const TRegistrySettings &s) { return num(s.ProgramSettings.ProgramStyle); };
const auto menuFont = [](const TRegistrySettings &s) { return s.ProgramSettings.MenuFont; };
const auto showToolbar = [](const TRegistrySettings &s) { return flag(s.ProgramSettings.ShowToolbar); };
const auto scheduler = [](const TRegistrySettings &s) { return flag(s.ProgramSettings.SchedulerEnabled); };
const auto redial = [](const TRegistrySettings &s) { return num(s.RASOptions.Redial); };
// Uses five decimals, the fixed format in which floats are stored, so 39615.4375 renders as
// 39615.43750.
const auto lastUpdate = [](const TRegistrySettings &s) { return QString::number(s.ProgramSettings.LastUpdate, 'f', 5); };

// For Threads, a value below the range and an empty text both give 5, while a value above the
// range or a non-number gives the default 30. Timeout 0 or empty gives 90. An empty ProxyPort
// reads as 0, but a non-number gives 80. UserAgent is clamped to 0..2, and out-of-range BackupType
// gives 2. An empty BackupFileExt falls back while an empty MenuFont stays empty. A bool reads 1
// as true, any other number or an empty text as false, and a word as its default.
const StoredCase kStoredCases[] = {
    {"ThreadsBelowRange", "Internet Settings", "Threads", "2", threads, "5"},
    {"ThreadsAboveRange", "Internet Settings", "Threads", "64", threads, "30"},
    {"ThreadsInRange", "Internet Settings", "Threads", "12", threads, "12"},
    {"ThreadsEmpty", "Internet Settings", "Threads", "", threads, "5"},
    {"ThreadsNotANumber", "Internet Settings", "Threads", "viele", threads, "30"},
    {"TimeoutZero", "Internet Settings", "Timeout", "0", timeout, "90"},
    {"TimeoutEmpty", "Internet Settings", "Timeout", "", timeout, "90"},
    {"TimeoutSet", "Internet Settings", "Timeout", "45", timeout, "45"},
    {"UserAgentNegative", "Internet Settings", "UserAgent", "-3", userAgent, "1"},
    {"UserAgentTooHigh", "Internet Settings", "UserAgent", "7", userAgent, "2"},
    {"UserAgentOwn", "Internet Settings", "UserAgent", "0", userAgent, "0"},
    {"ProxyPortNotANumber", "Internet Settings", "ProxyPort", "abc", proxyPort, "80"},
    {"ProxyPortEmpty", "Internet Settings", "ProxyPort", "", proxyPort, "0"},
    {"ProxyPortSet", "Internet Settings", "ProxyPort", "8080", proxyPort, "8080"},
    {"Pop3PortNotANumber", "Internet Settings", "Port", "abc", pop3Port, "110"},
    {"Pop3PortEmpty", "Internet Settings", "Port", "", pop3Port, "110"},
    {"Pop3PortSet", "Internet Settings", "Port", "995", pop3Port, "995"},
    {"DeleteMailsYes", "Internet Settings", "DeleteMails", "yes", deleteMails, "false"}, // not a flag: the default
    {"DeleteMailsZero", "Internet Settings", "DeleteMails", "0", deleteMails, "false"},
    {"BackupTypeTooHigh", "Options", "BackupType", "5", backupType, "2"},
    {"BackupTypeNegative", "Options", "BackupType", "-1", backupType, "2"},
    {"BackupTypeRecycle", "Options", "BackupType", "1", backupType, "1"},
    {"BackupExtEmpty", "Options", "BackupFileExt", "", backupExt, ".bak"},
    {"BackupExtSet", "Options", "BackupFileExt", ".old", backupExt, ".old"},
    {"AutoCatNegative", "Options", "AutoCatWidth", "-5", autoCat, "0"},
    {"AutoCatSet", "Options", "AutoCatWidth", "120", autoCat, "120"},
    {"ManCatNegative", "Options", "ManCatWidth", "-1", manCat, "0"},
    {"StyleNotANumber", "Options", "ProgramStyle", "blau", style, "1"},
    {"StyleSet", "Options", "ProgramStyle", "3", style, "3"},
    {"MenuFontEmptyStaysEmpty", "Options", "MenuFont", "", menuFont, ""},
    {"BoolYesGivesDefault", "Options", "ShowToolbar", "yes", showToolbar, "true"},
    {"BoolTwoIsFalse", "Options", "ShowToolbar", "2", showToolbar, "false"},
    {"BoolEmptyIsFalse", "Options", "ShowToolbar", "", showToolbar, "false"},
    {"BoolOne", "Options", "SchedulerEnabled", "1", scheduler, "true"},
    {"BoolYesGivesFalseDefault", "Options", "SchedulerEnabled", "yes", scheduler, "false"},
    {"LastUpdatePoint", "Options", "LastUpdate", "39615.43750", lastUpdate, "39615.43750"},
    {"LastUpdateEmpty", "Options", "LastUpdate", "", lastUpdate, "0.00000"},
    {"RedialKept", "Connection", "Redial", "3", redial, "3"},
};

} // namespace

// Each row becomes its own test named by its label, so a broken rule shows up by name.
INSTANTIATE_TEST_SUITE_P(Table, StoredValueTest, ::testing::ValuesIn(kStoredCases),
                         [](const ::testing::TestParamInfo<StoredCase> &info) { return info.param.label; });

TEST_F(SettingsTest, ProxyNeedsAServer)
{
    // A stored UserProxy of 1 alone still loads as false. The second load also sees the server,
    // because putRaw adds to the store without clearing it.
    putRaw("Internet Settings", "UserProxy", "1");
    EXPECT_FALSE(TRegistrySettings().InternetSettings.UserProxy);
    putRaw("Internet Settings", "ProxyServer", "proxy.example");
    EXPECT_TRUE(TRegistrySettings().InternetSettings.UserProxy);
}

TEST_F(SettingsTest, LastUpdateWithACommaReadsAsNow)
{
    // A comma decimal is not accepted as a float, so LastUpdate falls back to its default, the
    // time of loading, which is bounded by readings before and after.
    putRaw("Options", "LastUpdate", "39615,43750");
    const double before = DateTimeUtils::now();
    const TRegistrySettings settings;
    EXPECT_GE(settings.ProgramSettings.LastUpdate, before - 1e-6);
    EXPECT_LE(settings.ProgramSettings.LastUpdate, DateTimeUtils::now() + 1e-6);
}

TEST_F(SettingsTest, FloatsUseFiveDecimalsAndAPointInAnyLocale)
{
    // The previous default locale is kept and restored, so later tests do not run under German.
    // Writing under German shows that the stored text never takes its decimal comma.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TTheRegIniFile reg;
    reg.setArea(kArea);
    reg.setSection("Floats");
    reg.WriteFloat("half", 0.5);
    reg.WriteFloat("date", 39615.4375);
    reg.WriteFloat("negative", -2.25);
    QLocale::setDefault(previous);

    EXPECT_EQ(getRaw("Floats", "half").toString(), "0.50000");
    EXPECT_EQ(getRaw("Floats", "date").toString(), "39615.43750");
    EXPECT_EQ(getRaw("Floats", "negative").toString(), "-2.25000");
    // Exact equality holds because 0.5 and 39615.4375 (39615 plus 7/16) are exact binary
    // fractions.
    EXPECT_EQ(reg.ReadFloat("half", 9.0), 0.5);
    EXPECT_EQ(reg.ErrorCode(), 0);
    EXPECT_EQ(reg.ReadFloat("date", 9.0), 39615.4375);

    putRaw("Floats", "comma", "39615,43750");
    // Code 6 marks stored text that is not a float; a comma form and a word are both rejected, and
    // the default comes back.
    EXPECT_EQ(reg.ReadFloat("comma", 9.0), 9.0);
    EXPECT_EQ(reg.ErrorCode(), 6);
    putRaw("Floats", "word", "nan");
    EXPECT_EQ(reg.ReadFloat("word", 9.0), 9.0);
    EXPECT_EQ(reg.ErrorCode(), 6);
    putRaw("Floats", "empty", "");
    // An empty value gives the default with code 0, while an absent one, checked next, sets code
    // 1.
    EXPECT_EQ(reg.ReadFloat("empty", 9.0), 9.0);
    EXPECT_EQ(reg.ErrorCode(), 0);
    EXPECT_EQ(reg.ReadFloat("absent", 9.0), 9.0);
    EXPECT_EQ(reg.ErrorCode(), 1);
}

TEST_F(SettingsTest, RegistryWrapperErrorCodes)
{
    TTheRegIniFile reg;
    // The area is given with a leading and a trailing backslash here; the check below shows the
    // value still lands under the same group.
    reg.setArea("\\" + kArea + "\\");
    reg.setSection("Codes");
    reg.WriteString("text", "Wert");
    EXPECT_EQ(reg.ErrorCode(), 0);
    EXPECT_EQ(getRaw("Codes", "text").toString(), "Wert"); // leading and trailing backslashes are harmless
    reg.setArea(kArea);

    EXPECT_EQ(reg.ReadString("absent", "def"), "def");
    EXPECT_EQ(reg.ErrorCode(), 1);
    EXPECT_EQ(reg.ReadString("text", "def"), "Wert");
    EXPECT_EQ(reg.ErrorCode(), 0);

    reg.WriteString("word", "abc");
    // Code 2 means the value exists but is not an integer. ReadBool reads that text the same way
    // and keeps its default true.
    EXPECT_EQ(reg.ReadInteger("word", 7), 7);
    EXPECT_EQ(reg.ErrorCode(), 2);
    EXPECT_EQ(reg.ReadBool("word", true), true);
    EXPECT_EQ(reg.ErrorCode(), 2);
    reg.WriteString("empty", "");
    // An empty integer value gives the default with no error, matching the float rule above.
    EXPECT_EQ(reg.ReadInteger("empty", 7), 7);
    EXPECT_EQ(reg.ErrorCode(), 0);
    EXPECT_EQ(reg.ReadInteger("absent", 7), 7);
    EXPECT_EQ(reg.ErrorCode(), 1);
    reg.WriteInteger("number", -42);
    // Integers are stored as decimal text, and bools as 1 or 0.
    EXPECT_EQ(getRaw("Codes", "number").toString(), "-42");
    EXPECT_EQ(reg.ReadInteger("number", 7), -42);
    reg.WriteBool("yes", true);
    reg.WriteBool("no", false);
    EXPECT_EQ(getRaw("Codes", "yes").toString(), "1");
    EXPECT_EQ(getRaw("Codes", "no").toString(), "0");
    EXPECT_TRUE(reg.ReadBool("yes", false));
    EXPECT_FALSE(reg.ReadBool("no", true));

    // The text ends at its first NUL.
    reg.WriteString("nul", QString::fromUtf8("abc\0def", 7));
    // Only the part before the NUL is expected back.
    EXPECT_EQ(reg.ReadString("nul", "def"), "abc");

    TStringArray names;
    // Lists the value names of the current section; a section that does not exist gives an empty
    // list and code 1.
    reg.ReadValueNames(names);
    EXPECT_EQ(reg.ErrorCode(), 0);
    EXPECT_TRUE(names.contains("text") && names.contains("number") && names.contains("nul"));
    reg.setSection("Nothing");
    reg.ReadValueNames(names);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(reg.ErrorCode(), 1);

    reg.setSection("Codes");
    // After a successful delete, the key is gone from the store, not just emptied.
    reg.DeleteValue("text");
    EXPECT_EQ(reg.ErrorCode(), 0);
    EXPECT_FALSE(getRaw("Codes", "text").isValid());
    // None of the calls above raised a message box, even the failing reads.
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

TEST_F(SettingsTest, MissingAreaOrSectionIsReportedAndChangesNothing)
{
    TTheRegIniFile reg;
    reg.setArea(kArea);
    // With an area but no section, both the read and the write are refused: the read returns its
    // default and nothing is written.
    EXPECT_EQ(reg.ReadString("x", "def"), "def");
    reg.WriteString("x", "y");
    // Two boxes: one for the read and one for the write.
    ASSERT_EQ(msgBoxes().shown.size(), 2);
    EXPECT_EQ(msgBoxes().shown.at(0).text, "Bitte Area und Section angeben.");
    EXPECT_NE(reg.ErrorCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(storeFile()));

    // Value names need the area only: those of the program's own key.
    putRaw("", "Top", "1");
    // Finds only the top-level value planted under an empty group.
    TStringArray names;
    reg.ReadValueNames(names);
    EXPECT_EQ(names, QStringList({"Top"}));
    // Listing names with an area but no section raises no new box.
    EXPECT_EQ(msgBoxes().shown.size(), 2);
    // Without an area, even name listing is refused and shows a third box.
    reg.setArea(QString());
    reg.ReadValueNames(names);
    EXPECT_EQ(msgBoxes().shown.size(), 3);
}

TEST_F(SettingsTest, WritesAndErasesThatFailSetTheirCodes)
{
    // The test environment is expected to set XDG_CONFIG_HOME. The store for the Blocked area
    // lives in a Blocked folder below it, so any leftover folder or file of that name is removed
    // first.
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    QDir(config + "/Blocked").removeRecursively();
    QFile::remove(config + "/Blocked");

    TTheRegIniFile reg;
    reg.setArea("Software\\Blocked\\1.0");
    reg.setSection("Group");
    reg.WriteString("a", "1");
    ASSERT_EQ(reg.ErrorCode(), 0);
    // Confirms that writing works before the folder is blocked.
    ASSERT_EQ(reg.ReadString("a", QString()), "1");

    // The store's folder turns into a file: nothing can be written any more.
    ASSERT_TRUE(QDir(config).rename("Blocked", "Blocked-away"));
    ASSERT_TRUE(writeAll(config + "/Blocked", "not a folder"));
    // A failed erase sets code 4, and the failed writes that follow set code 5.
    reg.EraseSection(true);
    EXPECT_EQ(reg.ErrorCode(), 4);
    reg.WriteString("c", "3");
    EXPECT_EQ(reg.ErrorCode(), 5);
    reg.WriteInteger("d", 4);
    EXPECT_EQ(reg.ErrorCode(), 5);
    // A batch reports the failure when it is stored.
    reg.beginUpdate();
    reg.WriteString("f", "6");
    reg.WriteString("g", "7");
    // The writes in the batch report nothing one by one; endUpdate returns false and sets code 5.
    EXPECT_FALSE(reg.endUpdate());
    EXPECT_EQ(reg.ErrorCode(), 5);

    // Once the folder is back, writing works again.
    QFile::remove(config + "/Blocked");
    ASSERT_TRUE(QDir(config).rename("Blocked-away", "Blocked"));
    reg.WriteString("e", "5");
    EXPECT_EQ(reg.ErrorCode(), 0);
    EXPECT_EQ(reg.ReadString("e", QString()), "5");
    // A batch may span sections: the write made after switching to Other is stored too, which a
    // fresh wrapper confirms.
    reg.beginUpdate();
    reg.WriteString("h", "8");
    reg.setSection("Other");
    reg.WriteString("i", "9");
    EXPECT_TRUE(reg.endUpdate());
    TTheRegIniFile fresh;
    fresh.setArea("Software\\Blocked\\1.0");
    fresh.setSection("Other");
    EXPECT_EQ(fresh.ReadString("i", QString()), "9");
}

TEST_F(SettingsTest, LongValuesReadWhole)
{
    // 5000 letters followed by umlauts and the euro sign, read back through a second wrapper so
    // the value comes from the store.
    QString longText;
    for (int i = 0; i < 5000; ++i)
        longText += QChar(u'a' + i % 26);
    longText += QStringLiteral("Äöü€");
    TTheRegIniFile reg;
    reg.setArea(kArea);
    reg.setSection("Long");
    reg.WriteString("text", longText);
    TTheRegIniFile other;
    other.setArea(kArea);
    other.setSection("Long");
    EXPECT_EQ(other.ReadString("text", QString()), longText);
}

TEST_F(SettingsTest, EraseSectionRemovesSubkeysAndOptionallyTheKey)
{
    // Values in the section itself, in nested subgroups, and in a neighbouring section that must
    // survive.
    putRaw("Erase", "own", "1");
    putRaw("Erase/Sub", "a", "2");
    putRaw("Erase/Sub/Deeper", "b", "3");
    putRaw("Erase/Other", "c", "4");
    putRaw("Neighbour", "n", "5");

    TTheRegIniFile reg;
    reg.setArea(kArea);
    reg.setSection("Erase");
    // false removes every subgroup but keeps the section's own values.
    reg.EraseSection(false);
    EXPECT_EQ(reg.ErrorCode(), 0);
    EXPECT_EQ(getRaw("Erase", "own").toString(), "1");
    EXPECT_FALSE(getRaw("Erase/Sub", "a").isValid());
    EXPECT_FALSE(getRaw("Erase/Sub/Deeper", "b").isValid());
    EXPECT_FALSE(getRaw("Erase/Other", "c").isValid());

    // true also removes the section itself, while the neighbour is untouched.
    reg.EraseSection(true);
    EXPECT_EQ(reg.ErrorCode(), 0);
    EXPECT_FALSE(getRaw("Erase", "own").isValid());
    EXPECT_EQ(getRaw("Neighbour", "n").toString(), "5");
}

TEST_F(SettingsTest, PasswordsAreNeverStoredInClear)
{
    {
        // The block ends the settings object before the file is read as raw bytes.
        TRegistrySettings settings;
        settings.ProgramSettings.Password = "Kennwort-Personal-1";
        settings.InternetSettings.ProxyPassword = "Kennwort-Proxy-2";
        settings.RASOptions.Password = "Kennwort-Einwahl-3";
        settings.SaveProgramSettings();
        settings.SaveInternetSettings();
        settings.SaveRASOptions();
    }
    const QByteArray bytes = readAll(storeFile());
    ASSERT_FALSE(bytes.isEmpty());
    // No clear text may appear in the file, and each of the three passwords is expected to carry
    // the VP1: prefix once.
    EXPECT_FALSE(bytes.contains("Kennwort"));
    EXPECT_EQ(bytes.count("VP1:"), 3);

    // A fresh load turns all three protected values back into the original text.
    const TRegistrySettings loaded;
    EXPECT_EQ(loaded.ProgramSettings.Password, "Kennwort-Personal-1");
    EXPECT_EQ(loaded.InternetSettings.ProxyPassword, "Kennwort-Proxy-2");
    EXPECT_EQ(loaded.RASOptions.Password, "Kennwort-Einwahl-3");
    EXPECT_FALSE(loaded.hasUnreadablePasswords());
}

TEST_F(SettingsTest, UnreadableProtectedPasswordReadsEmptyAndIsFlagged)
{
    // A value with the protected prefix that the loader cannot turn back into text.
    putRaw("Internet Settings", "ProxyPassword", "VP1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    const TRegistrySettings settings;
    // The password reads as empty rather than as the raw stored text, and the settings report that
    // a password was unreadable.
    EXPECT_TRUE(settings.InternetSettings.ProxyPassword.isEmpty());
    EXPECT_TRUE(settings.hasUnreadablePasswords());
}

TEST_F(SettingsTest, ShortDialupPasswordsSurviveSaveAndLoad)
{
    // One to three characters, the last with non-ASCII ones, all shorter than the four positions
    // the older dial-up form touched.
    for (const QString &plain : {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("äz€")}) {
        {
            TRegistrySettings settings;
            settings.RASOptions.Password = plain;
            settings.SaveRASOptions();
        }
        EXPECT_EQ(TRegistrySettings().RASOptions.Password, plain);
    }
}

TEST_F(SettingsTest, OlderPasswordFormsAreReadAndProtectedOnSave)
{
    // Byte sums past 255 wrap around ('z' + 'z' + 'z' ...).
    const QStringList plains = {"g", "zz", "zzz", "zzzz", "geheim99", "Ü€x"};
    for (const QString &plain : plains) {
        const QString stored = runningSumForm(plain);
        // A one-character text is the same in the older form, so only longer ones must differ.
        if (plain.size() > 1) {
            ASSERT_NE(stored, plain);
        }
        putRaw("Connection", "Password", stored);
        // The loader undoes the running sums of an older dial-up value and gives back the plain
        // text.
        EXPECT_EQ(TRegistrySettings().RASOptions.Password, plain) << plain.toStdString();
    }

    // The other two passwords were plain before and are taken as they stand.
    putRaw("Address/Personals", "Password", "zzzz");
    putRaw("Internet Settings", "ProxyPassword", "zzzz");
    TRegistrySettings settings;
    EXPECT_EQ(settings.ProgramSettings.Password, "zzzz");
    EXPECT_EQ(settings.InternetSettings.ProxyPassword, "zzzz");
    // Saving rewrites all three passwords in protected form, whichever form they were read from.
    settings.SaveProgramSettings();
    settings.SaveInternetSettings();
    settings.SaveRASOptions();
    EXPECT_TRUE(getRaw("Address/Personals", "Password").toString().startsWith("VP1:"));
    EXPECT_TRUE(getRaw("Internet Settings", "ProxyPassword").toString().startsWith("VP1:"));
    EXPECT_TRUE(getRaw("Connection", "Password").toString().startsWith("VP1:"));
    const TRegistrySettings again;
    // The dial-up value left in the store is the older form of the last loop text, so the
    // protected rewrite must keep it as is.
    EXPECT_EQ(again.RASOptions.Password, "Ü€x");
    EXPECT_EQ(again.ProgramSettings.Password, "zzzz");
}

// Sets fields in all four groups, saves each group, then reloads in a fresh object. Texts with a
// comma, an ampersand, umlauts and a newline must come back unchanged.
TEST_F(SettingsTest, GroupsRoundTrip)
{
    {
        TRegistrySettings s;
        s.ProgramSettings.Anrede = "Frau";
        s.ProgramSettings.Firma = "Müller & Söhne, GmbH";
        s.ProgramSettings.FAXNum = "0221 12345";
        s.ProgramSettings.LastUpdate = 39615.5;
        s.ProgramSettings.ProgramStyle = 3;
        s.ProgramSettings.ShowToolbar = false;
        s.ProgramSettings.ManCatWidth = 150;
        s.InternetSettings.UserProxy = true;
        s.InternetSettings.ProxyServer = "proxy.local";
        s.InternetSettings.ProxyPort = 3128;
        s.InternetSettings.Threads = 7;
        // Fields in order: host name, port, user name, delete flag, as the checks below read them.
        s.InternetSettings.POP3 = {"pop.example", "995", "ich", false};
        s.ReportSettings.FirmText = "Zeile 1\nZeile 2";
        s.ReportSettings.IsHTML = true;
        s.ReportSettings.URL = "https://example.org/";
        s.RASOptions.UseDialupNetwork = true;
        s.RASOptions.RASConnection = "Modem";
        s.RASOptions.Redial = 2;
        s.SaveProgramSettings();
        s.SaveInternetSettings();
        s.SaveReportSettings();
        s.SaveRASOptions();
    }
    const TRegistrySettings s;
    EXPECT_EQ(s.ProgramSettings.Anrede, "Frau");
    EXPECT_EQ(s.ProgramSettings.Firma, "Müller & Söhne, GmbH");
    EXPECT_EQ(s.ProgramSettings.FAXNum, "0221 12345");
    EXPECT_EQ(s.ProgramSettings.LastUpdate, 39615.5);
    EXPECT_EQ(s.ProgramSettings.ProgramStyle, 3);
    EXPECT_FALSE(s.ProgramSettings.ShowToolbar);
    EXPECT_EQ(s.ProgramSettings.ManCatWidth, 150);
    EXPECT_TRUE(s.InternetSettings.UserProxy);
    EXPECT_EQ(s.InternetSettings.ProxyPort, 3128);
    EXPECT_EQ(s.InternetSettings.Threads, 7);
    EXPECT_EQ(s.InternetSettings.POP3.HostName, "pop.example");
    EXPECT_EQ(s.InternetSettings.POP3.Port, "995");
    EXPECT_EQ(s.InternetSettings.POP3.Username, "ich");
    EXPECT_FALSE(s.InternetSettings.POP3.DeleteMails);
    EXPECT_EQ(s.ReportSettings.FirmText, "Zeile 1\nZeile 2");
    EXPECT_TRUE(s.ReportSettings.IsHTML);
    EXPECT_EQ(s.ReportSettings.URL, "https://example.org/");
    EXPECT_TRUE(s.RASOptions.UseDialupNetwork);
    EXPECT_EQ(s.RASOptions.RASConnection, "Modem");
    EXPECT_EQ(s.RASOptions.Redial, 2);

    // Stored as the documented texts.
    EXPECT_EQ(getRaw("Options", "LastUpdate").toString(), "39615.50000");
    EXPECT_EQ(getRaw("Options", "ShowToolbar").toString(), "0");
    EXPECT_EQ(getRaw("Internet Settings", "DeleteMails").toString(), "0");
}

TEST_F(SettingsTest, DataPathIsReadButNeverWritten)
{
    // A stored data path is read back with a trailing slash, and saving the program settings
    // leaves the stored text untouched.
    putRaw("Options", "DataPath", "/srv/velmara");
    TRegistrySettings s;
    EXPECT_EQ(s.DataPath(), "/srv/velmara/");
    s.ProgramSettings.DataPath = "/elsewhere";
    s.SaveProgramSettings();
    EXPECT_EQ(getRaw("Options", "DataPath").toString(), "/srv/velmara");
}

TEST_F(SettingsTest, SchedulerEnabledAloneIsSaved)
{
    TRegistrySettings s;
    s.ProgramSettings.SchedulerEnabled = true;
    s.ProgramSettings.MenuFont = "Arial";
    // Writes only the scheduler flag: the MenuFont changed just before must not reach the store.
    s.SaveSchedulerEnabled();
    EXPECT_EQ(getRaw("Options", "SchedulerEnabled").toString(), "1");
    EXPECT_FALSE(getRaw("Options", "MenuFont").isValid());
    EXPECT_TRUE(TRegistrySettings().ProgramSettings.SchedulerEnabled);
}

TEST_F(SettingsTest, FileExtensionsKeepTheirOrderAndRemovalsStay)
{
    TStringArray many;
    // Twelve entries, so the indexes reach two digits; each is stored under its decimal index as
    // the value name.
    for (int i = 0; i < 12; ++i)
        many.append(QStringLiteral(".e%1").arg(i));
    {
        TRegistrySettings s;
        s.ProgramSettings.FileExtensions = many;
        s.SaveProgramSettings();
    }
    // Index 11 shows that value names are plain decimal indexes.
    EXPECT_EQ(getRaw("Options/FileExtensions", "11").toString(), ".e11");
    EXPECT_EQ(TRegistrySettings().ProgramSettings.FileExtensions, many);

    {
        TRegistrySettings s;
        s.ProgramSettings.FileExtensions = {".htm", ".php"};
        s.SaveProgramSettings();
    }
    EXPECT_EQ(TRegistrySettings().ProgramSettings.FileExtensions, QStringList({".htm", ".php"}));
    // Saving a shorter list removes the higher indexes left by the longer one.
    EXPECT_FALSE(getRaw("Options/FileExtensions", "2").isValid());

    // Values an older version left with gaps and stray names are read by index.
    SetUp();
    putRaw("Options/FileExtensions", "10", ".ten");
    putRaw("Options/FileExtensions", "2", ".two");
    putRaw("Options/FileExtensions", "0", ".zero");
    putRaw("Options/FileExtensions", "x", ".stray");
    putRaw("Options/FileExtensions", "01", ".padded");
    // Indexes are ordered as numbers, so 10 comes after 2 and not before it as text would sort.
    // The non-numeric name and the zero-padded one are both left out.
    EXPECT_EQ(TRegistrySettings().ProgramSettings.FileExtensions, QStringList({".zero", ".two", ".ten"}));
}

TEST_F(SettingsTest, RecentFilesRoundTripMostRecentFirst)
{
    QVector<TRecentFileEntry> entries;
    // Thirteen entries, more than in a one-digit index range.
    for (int i = 0; i < 12; ++i)
        entries.append(TRecentFileEntry{QStringLiteral("Projekt %1").arg(i), QStringLiteral("/home/u/p%1.vlp").arg(i)});
    entries.append(TRecentFileEntry{"Fern", "ftp://server/site/fern.vlp"});
    TRegistrySettings s;
    s.SaveRecentFiles(entries);
    // Each entry is stored as caption, then //, then file name, under F plus its index. A path
    // that starts with a slash therefore gives three slashes in a row.
    EXPECT_EQ(getRaw("RecentFiles", "F0").toString(), "Projekt 0///home/u/p0.vlp");
    EXPECT_EQ(getRaw("RecentFiles", "F12").toString(), "Fern//ftp://server/site/fern.vlp");

    const QVector<TRecentFileEntry> loaded = TRegistrySettings().LoadRecentFiles();
    ASSERT_EQ(loaded.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(loaded.at(i).Caption, entries.at(i).Caption) << i;
        EXPECT_EQ(loaded.at(i).FileName, entries.at(i).FileName) << i;
    }

    // A shorter list leaves nothing stale behind; a value without the separator is no entry.
    s.SaveRecentFiles({{"Neu", "/tmp/neu.vlp"}, {"Alt", "/tmp/alt.vlp"}});
    putRaw("RecentFiles", "F2", "kein Trenner");
    const QVector<TRecentFileEntry> shorter = s.LoadRecentFiles();
    ASSERT_EQ(shorter.size(), 2);
    EXPECT_EQ(shorter.at(0).FileName, "/tmp/neu.vlp");
    EXPECT_EQ(shorter.at(1).Caption, "Alt");
    EXPECT_FALSE(getRaw("RecentFiles", "F3").isValid());
}

TEST_F(SettingsTest, SchedulerEntriesRoundTripInIndexOrder)
{
    TStringArray entries;
    // Each entry holds a bar, commas, a semicolon and equals signs, so the text must be stored and
    // returned without interpretation.
    for (int i = 0; i < 12; ++i)
        entries.append(QStringLiteral("entry %1|opaque, text; with=signs").arg(i));
    TRegistrySettings s;
    s.SaveSchedulerEntries(entries);
    TStringArray loaded;
    TRegistrySettings().LoadSchedulerEntries(loaded);
    EXPECT_EQ(loaded, entries);

    // A one-entry save removes every index from S1 up.
    s.SaveSchedulerEntries({"only"});
    s.LoadSchedulerEntries(loaded);
    EXPECT_EQ(loaded, QStringList({"only"}));
    EXPECT_FALSE(getRaw("Scheduler", "S1").isValid());

    // Clearing empties both the passed list and the stored entries.
    s.ClearSchedulerEntries(loaded);
    EXPECT_TRUE(loaded.isEmpty());
    s.LoadSchedulerEntries(loaded);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_FALSE(getRaw("Scheduler", "S0").isValid());
}

TEST(Folders, FoldersEndWithASlash)
{
    // Every folder ends with a slash, so callers can append file names directly; the user config
    // folder is also expected to exist.
    EXPECT_EQ(Folders::programFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(Folders::tempFolder(), QDir::tempPath() + "/");
    EXPECT_TRUE(Folders::userConfigFolder().endsWith("/Velmara/"));
    EXPECT_TRUE(QFileInfo(Folders::userConfigFolder()).isDir());
}

TEST(Folders, DataFolderFollowsDataPathThenProgramFolder)
{
    // Without the fixture, this test clears the store itself so that no DataPath is stored.
    QSettings store = SettingsLocation::open();
    store.clear();
    store.sync();
    QTemporaryDir program;
    // A writable program folder is used as the data folder, and the probe file written to test it
    // must be gone afterwards.
    Folders::setProgramFolderOverride(program.path());
    EXPECT_EQ(Folders::dataFolder(), program.path() + "/");
    EXPECT_TRUE(QDir(program.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // the probe is gone

    // A stored DataPath takes precedence over the program folder and gains a trailing slash.
    store.setValue("Options/DataPath", "/srv/velmara-daten");
    store.sync();
    EXPECT_EQ(Folders::dataFolder(), "/srv/velmara-daten/");
    store.clear();
    store.sync();

    // A program folder that cannot be written sends the data to the user's folder.
    const QString blocked = program.filePath("not-a-folder");
    ASSERT_TRUE(writeAll(blocked, "x"));
    Folders::setProgramFolderOverride(blocked);
    const QString data = Folders::dataFolder();
    EXPECT_EQ(data, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Velmara/");
    EXPECT_TRUE(QFileInfo(data).isDir());
    // Resets the override so later tests see the real program folder.
    Folders::setProgramFolderOverride(QString());
}

namespace {

// Marks a folder immutable, so that not even root can create files in it;
// false where the file system or the process cannot do that.
bool setImmutable(const QString &folder, bool on)
{
    // Opens the folder itself, read-only, to get a descriptor on which the flag calls can act.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // Reads the current inode flags first, so that setting or clearing the immutable bit leaves
    // the others as they were.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

TEST(Folders, ReadOnlyProgramFolderSeedsAWritableUserCopy)
{
    QTemporaryDir root;
    const QString program = root.filePath("program");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(writeAll(program + "/Velmara.vlr", "database"));
    ASSERT_TRUE(writeAll(program + "/Velmara.ini", "[TRIM]\r\n"));
    // Both seed files are read-only, so the copies made for the user are checked to be writable by
    // their owner.
    for (const char *name : {"/Velmara.vlr", "/Velmara.ini"})
        QFile::setPermissions(program + name, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!setImmutable(program, true))
        GTEST_SKIP() << "cannot make a folder unwritable here";
    // Runs on every exit, including an early return from a failed assertion. It is declared after
    // root, so it is destroyed first: the flag is cleared before the temporary folder is deleted.
    struct Undo
    {
        QString folder;
        ~Undo()
        {
            setImmutable(folder, false);
            Folders::setProgramFolderOverride(QString());
        }
    } undo{program};

    {
        QSettings store = SettingsLocation::open();
        store.clear();
        store.sync();
    }
    Folders::setProgramFolderOverride(program);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Velmara/";
    // Old copies are removed so the seeding step is really exercised.
    QFile::remove(user + "Velmara.vlr");
    QFile::remove(user + "Velmara.ini");

    // The immutable program folder sends data to the user folder, and both files are copied into
    // it.
    EXPECT_EQ(Folders::dataFolder(), user);
    EXPECT_EQ(readAll(user + "Velmara.vlr"), "database");
    EXPECT_EQ(readAll(user + "Velmara.ini"), "[TRIM]\r\n");
    EXPECT_TRUE(QFile::permissions(user + "Velmara.vlr") & QFileDevice::WriteOwner);
    EXPECT_TRUE(QFile::permissions(user + "Velmara.ini") & QFileDevice::WriteOwner);

    // A copy the user already has is kept.
    ASSERT_TRUE(writeAll(user + "Velmara.vlr", "updated"));
    EXPECT_EQ(Folders::dataFolder(), user);
    EXPECT_EQ(readAll(user + "Velmara.vlr"), "updated");
}

// An installed program finds its data in ../share/velmara, keeps the user's
// data in the user's folder even where it could write beside itself, and
// leaves its own folder untouched.
TEST(Folders, InstalledLayoutReadsShareAndNeverWritesTheProgramFolder)
{
    QTemporaryDir root;
    const QString bin = root.filePath("usr/bin");
    const QString share = root.filePath("usr/share/velmara");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(share));
    ASSERT_TRUE(writeAll(share + "/Velmara.vlr", "installed database"));
    ASSERT_TRUE(writeAll(share + "/Velmara.ini", "[NOVALUES]\r\n"));
    {
        QSettings store = SettingsLocation::open();
        store.clear();
        store.sync();
    }
    // Resets the override even when an assertion ends the test early.
    struct Undo
    {
        ~Undo() { Folders::setProgramFolderOverride(QString()); }
    } undo;
    Folders::setProgramFolderOverride(bin);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Velmara/";
    QFile::remove(user + "Velmara.vlr");
    QFile::remove(user + "Velmara.ini");

    // With no data beside the binaries, but data in the share folder next to them, the layout
    // counts as installed.
    EXPECT_TRUE(Folders::isInstalledLayout());
    EXPECT_EQ(Folders::programFolder(), bin + "/");
    EXPECT_EQ(Folders::programDataFolder(), share + "/");
    // Its own folder below lib (below the multiarch folder where there is one).
    EXPECT_TRUE(Folders::privateLibraryFolder().startsWith(root.filePath("usr/lib/")));
    EXPECT_TRUE(Folders::privateLibraryFolder().endsWith(QStringLiteral("/velmara/")));
    EXPECT_EQ(Folders::dataFolder(), user);
    EXPECT_EQ(readAll(user + "Velmara.vlr"), "installed database");
    EXPECT_EQ(readAll(user + "Velmara.ini"), "[NOVALUES]\r\n");
    // Neither a probe file nor a copy may appear in the program folder.
    EXPECT_TRUE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // Files shipped with the program are read from the data beside it.
    ASSERT_TRUE(writeAll(share + "/Browser.ini", "[Firma]\r\n1=firma\r\n"));
    TTheIniFile ini;
    // loProgDir resolves to the program data folder, here the share folder, where the file was
    // just written.
    ini.setIniLocation(loProgDir);
    ini.setIniFileName("Browser.ini");
    ini.setSection("Firma");
    ini.setOpen(true);
    EXPECT_EQ(ini.ReadString("1", "none"), "firma");

    // The data beside the program wins: a build folder runs as it always did.
    ASSERT_TRUE(writeAll(bin + "/Velmara.vlr", "database beside"));
    EXPECT_FALSE(Folders::isInstalledLayout());
    EXPECT_EQ(Folders::programDataFolder(), bin + "/");
    EXPECT_EQ(Folders::privateLibraryFolder(), bin + "/");
    EXPECT_EQ(Folders::dataFolder(), bin + "/");
}

TEST(Folders, TemporaryHtmlNames)
{
    // Expects a file that already exists in the temp folder, with a name starting with htm; a
    // second call must give a different name.
    const QString kept = Folders::newTempHtmlFileName();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(QFileInfo(kept).absolutePath() + "/", Folders::tempFolder());
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("htm"));
    EXPECT_NE(Folders::newTempHtmlFileName(), kept);
    QFile::remove(kept);

    // This variant gives a .htm name that does not exist yet, in the same folder and with the same
    // prefix.
    const QString htm = Folders::newTempHtmlFileNameHtm();
    ASSERT_FALSE(htm.isEmpty());
    EXPECT_TRUE(htm.endsWith(".htm"));
    EXPECT_TRUE(QFileInfo(htm).fileName().startsWith("htm"));
    EXPECT_FALSE(QFileInfo::exists(htm));
    EXPECT_EQ(QFileInfo(htm).absolutePath() + "/", Folders::tempFolder());
    // Nothing of the reserved name is left behind.
    const QString stem = QFileInfo(htm).completeBaseName();
    // No file starting with the stem may remain, so any placeholder used to reserve the name has
    // been removed.
    EXPECT_TRUE(QDir(Folders::tempFolder()).entryList({stem + "*"}, QDir::Files).isEmpty());
}
