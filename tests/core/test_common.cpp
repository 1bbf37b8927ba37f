/*
 * Tests the shared helpers: the single-byte code page, date values counted in days, sealed
 * passwords, the INI file reader and writer, the bounds-checked byte reader, German name order and
 * checks on names and links from outside. Each test builds its own input. The INI tests share a
 * fixture that clears the recorded message boxes and gives every test a fresh file path inside its
 * own temporary folder.
 */
#include "TestSupport.h"

#include "common/ByteStream.h"
#include "common/Cp1252.h"
#include "common/DateTimeUtils.h"
#include "common/NameOrder.h"
#include "common/ProtectedText.h"
#include "common/TheIniFile.h"
#include "common/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace TestSupport;

TEST(Cp1252, EveryByteRoundTrips)
{
    // All 256 byte values in order, so text.at(n) is the character decoded from byte n and the
    // round trip covers every byte.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Cp1252::toUnicode(all);
    EXPECT_EQ(Cp1252::fromUnicode(text), all);
    // 0x81 and 0x9D come back as the same code points, which is what lets the round trip above
    // restore every byte, including those two.
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x81), QChar(0x81));
    EXPECT_EQ(text.at(0x9D), QChar(0x9D));
    EXPECT_EQ(Cp1252::fromUnicode(QStringLiteral("Grüße ´`")), QByteArray("Gr\xFC\xDF" "e \xB4`"));
    // Characters outside the code page each become one "?", the BMP one and the surrogate pair
    // alike, so the pair does not give two question marks.
    EXPECT_EQ(Cp1252::fromUnicode(QStringLiteral("a\u4E2Db\U0001F600c")), QByteArray("a?b?c"));
    EXPECT_FALSE(Cp1252::canEncode(QStringLiteral("\u4E2D")));
}

TEST(DateTime, EpochAndFractions)
{
    // Day 0.0 is the epoch named here, and a value's fraction is the time of day.
    EXPECT_EQ(DateTimeUtils::toQDateTime(0.0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    const QDateTime dt(QDate(2008, 6, 15), QTime(10, 30));
    const TDateTime v = DateTimeUtils::fromQDateTime(dt);
    // 39614 whole days plus 10:30 as a fraction of a day: 10.5 / 24 = 0.4375.
    EXPECT_DOUBLE_EQ(v, 39614.4375);
    EXPECT_EQ(DateTimeUtils::toQDateTime(v), dt);
    // 100.9 - 70.0 is 30.9 days, yet the fraction does not add a day: the result is 30.
    EXPECT_EQ(DateTimeUtils::daysBetween(100.9, 70.0), 30);
}

TEST(DateTime, FormatLetters)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    const QDateTime dt(QDate(2008, 6, 5), QTime(9, 7, 3, 45));
    struct Case { const char *format; const char *expected; };
    // Letters in the same style as the rest of the table: "mm" right after "hh" is minutes, "n" is
    // always minutes, "/" and ":" become the German locale's separators, quoted text is copied,
    // "dddddd" and "tt" are the locale's long date and long time, and "am/pm" is lowercase.
    const Case cases[] = {
        {"dd/mm/yyyy", "05.06.2008"},
        {"d.m.yy", "5.6.08"},
        {"hh:mm:ss", "09:07:03"},
        {"h:n:s.zzz", "9:7:3.045"},
        {"dddd", "Donnerstag"},
        {"mmmm", "Juni"},
        {"dddddd", "Donnerstag, 5. Juni 2008"},
        {"tt", "09:07:03"},
        {"'Heute:' yyyymmdd", "Heute: 20080605"},
        {"hh:nn am/pm", "09:07 am"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateTimeUtils::formatDateTime(QString::fromUtf8(c.format), dt, de), QString::fromUtf8(c.expected))
            << c.format;
}

TEST(ProtectedText, SealsOpensAndAcceptsOldValues)
{
    QTemporaryDir dir;
    // Points the key at a file in this test's temporary folder, so sealing makes a key there.
    ProtectedText::setKeyFileOverride(dir.filePath(QStringLiteral("key")));
    const QString sealed = ProtectedText::protect(QStringLiteral("geheim€"));
    ASSERT_TRUE(ProtectedText::isProtected(sealed));
    EXPECT_FALSE(sealed.contains(QStringLiteral("geheim")));
    bool ok = false;
    EXPECT_EQ(ProtectedText::unprotect(sealed, &ok), QStringLiteral("geheim€"));
    EXPECT_TRUE(ok);
    // The key file must not be readable by the group or by others.
    EXPECT_EQ(QFile(dir.filePath(QStringLiteral("key"))).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // A 180-byte password fits a 300-byte field with its terminator.
    EXPECT_LE(ProtectedText::protect(QString(180, QLatin1Char('x'))).size(), 299);

    // A value without the sealed form comes back unchanged and counts as a success.
    EXPECT_EQ(ProtectedText::unprotect(QStringLiteral("plain"), &ok), QStringLiteral("plain"));
    EXPECT_TRUE(ok);

    // Another user's key: empty and flagged, never a crash.
    ProtectedText::setKeyFileOverride(dir.filePath(QStringLiteral("other")));
    // The key file is switched to one that did not seal the text, so opening fails with an empty
    // result.
    EXPECT_EQ(ProtectedText::unprotect(sealed, &ok), QString());
    EXPECT_FALSE(ok);
    // A value that looks sealed but cannot be decoded also gives an empty result with ok false.
    EXPECT_EQ(ProtectedText::unprotect(QStringLiteral("VP1:!!"), &ok), QString());
    EXPECT_FALSE(ok);
    ProtectedText::setKeyFileOverride(QString());
}

class IniFileTest : public ::testing::Test
{
protected:
    // Resets the recorded message boxes so that no test sees another's, and sets a path whose file
    // does not exist yet.
    void SetUp() override
    {
        resetMsgBoxes();
        path = dir.filePath(QStringLiteral("t.ini"));
    }
    // Returns an INI object opened in the user location on the test path with the given section.
    TTheIniFile openOn(const QString &section)
    {
        TTheIniFile ini;
        ini.setIniLocation(loUser);
        ini.setIniFileName(path);
        ini.setSection(section);
        ini.setOpen(true);
        return ini;
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(IniFileTest, ErrorCodesAndConventions)
{
    // Never opened: a read gives the default and sets code -1.
    TTheIniFile closed;
    closed.setSection(QStringLiteral("S"));
    EXPECT_EQ(closed.ReadString(QStringLiteral("a"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(closed.ErrorCode(), -1);

    TTheIniFile ini = openOn(QStringLiteral("Main"));
    EXPECT_TRUE(ini.Open());
    EXPECT_EQ(ini.ErrorCode(), 2); // did not exist yet
    // Opening a missing file does not create it; the first write below does.
    EXPECT_FALSE(QFile::exists(path));

    ini.WriteString(QStringLiteral("Name"), QStringLiteral("Wert äöü"));
    EXPECT_EQ(ini.ErrorCode(), 0);
    ini.WriteString(QString(), QStringLiteral("x")); // an empty name writes nothing
    ini.WriteInteger(QStringLiteral("Count"), -12);
    ini.WriteBool(QStringLiteral("Flag"), true);
    ini.WriteString(QStringLiteral("Bad"), QStringLiteral("12x"));
    ini.WriteString(QStringLiteral("Marker"), QStringLiteral("INIERROR"));

    // Key names match without regard to case, "name" for "Name" and "COUNT" for "Count".
    EXPECT_EQ(ini.ReadString(QStringLiteral("name"), QString()), QStringLiteral("Wert äöü"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("COUNT"), 0), -12);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Flag"), false));
    // "12x" is not an integer, so the default comes back and the code becomes -2.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Bad"), 7), 7);
    EXPECT_EQ(ini.ErrorCode(), -2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Missing"), 3), 3);
    EXPECT_EQ(ini.ErrorCode(), -1);
    // A stored value of "INIERROR" reads as if the key were missing: default and code -1.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Marker"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ErrorCode(), -1);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Bad"), true)); // not an integer: the default
    // The new file has CRLF line ends, umlauts as single bytes, true written as 1, and no line for
    // the empty name.
    EXPECT_EQ(readAll(path), QByteArray("[Main]\r\nName=Wert \xE4\xF6\xFC\r\nCount=-12\r\nFlag=1\r\nBad=12x\r\nMarker=INIERROR\r\n"));
}

TEST_F(IniFileTest, KeepsOrderAndEditsInPlace)
{
    // LF line ends, a leading comment, spaces around "=" and a quoted value, so the test can see
    // what is kept.
    writeAll(path, "; comment\n[A]\nx = \"1\"\ny=2\n\n[B]\nz=3\n");
    // The section name "a" finds "[A]" regardless of case.
    TTheIniFile ini = openOn(QStringLiteral("a"));
    EXPECT_EQ(ini.ErrorCode(), 0);
    // The quotes around the stored value are dropped when it is read.
    EXPECT_EQ(ini.ReadString(QStringLiteral("x"), QString()), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("y"), QStringLiteral("20"));
    ini.WriteString(QStringLiteral("w"), QStringLiteral("new"));
    TStringArray keys;
    ini.ReadSection(keys);
    EXPECT_EQ(keys, (TStringArray{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("w")}));
    // With true only the values come back; with false each line is "name=value", without the
    // spaces or quotes of the file.
    ini.ReadSectionValues(keys, true);
    EXPECT_EQ(keys, (TStringArray{QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("new")}));
    ini.ReadSectionValues(keys, false);
    EXPECT_EQ(keys.first(), QStringLiteral("x=1"));
    // Only the changed line is rewritten and the new key goes at the end of its section, before
    // the blank line; the comment, the quotes, the LF ends and section B stay as they were.
    EXPECT_EQ(readAll(path), QByteArray("; comment\n[A]\nx = \"1\"\ny=20\nw=new\n\n[B]\nz=3\n"));

    // After erasing, the section reads as empty with code -1, while the other section is still
    // readable.
    ini.EraseSection();
    ini.ReadSection(keys);
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(ini.ErrorCode(), -1);
    ini.setSection(QStringLiteral("B"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("z"), 0), 3);
}

// Reading never changes a file: a write-protected list keeps its mode, and
// something that is not a file reads as empty instead of hanging or eating
// memory.
TEST_F(IniFileTest, ReadingKeepsPermissionsAndRefusesNonFiles)
{
    writeAll(path, "[A]\nx=1\n");
    // Read-only for everyone, so any rewrite or mode change on reading would show in the
    // comparison below.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QFileDevice::Permissions before = QFileInfo(path).permissions();
    TTheIniFile ini = openOn(QStringLiteral("A"));
    EXPECT_TRUE(ini.Open());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("x"), 0), 1);
    EXPECT_EQ(QFileInfo(path).permissions(), before);

    // A device that never ends and a folder: both must read as the default.
    for (const QString &notAFile : {QStringLiteral("/dev/zero"), dir.path()}) {
        TTheIniFile other;
        other.setIniLocation(loUser);
        other.setIniFileName(notAFile);
        other.setSection(QStringLiteral("A"));
        other.setOpen(true);
        EXPECT_EQ(other.ReadString(QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d")) << qPrintable(notAFile);
    }
}

TEST(ByteReader, RefusesToReadPastTheEnd)
{
    // A length of 5 in the first four bytes, little-endian, followed by only 3 bytes of data.
    const QByteArray data("\x05\x00\x00\x00" "abc", 7);
    ByteReader r(data);
    const qint32 n = r.i32();
    EXPECT_EQ(n, 5);
    // After the 4-byte length only 3 of the 5 bytes remain.
    EXPECT_FALSE(r.has(n));
    // The short read returns nothing and puts the reader into a failed state.
    EXPECT_TRUE(r.bytes(n).isEmpty());
    EXPECT_FALSE(r.ok());
    // Once failed, later reads return 0 even though 3 bytes are still there.
    EXPECT_EQ(r.u16(), 0); // stays failed
    // A fresh reader, so the negative sizes are refused on their own, not because of an earlier
    // failure.
    ByteReader neg(data);
    EXPECT_FALSE(neg.has(-1));
    EXPECT_FALSE(neg.skip(-1));
}

// German dictionary order without the locale: punctuation, digits, letters;
// umlauts file under their vowel, the plain letter first; case does not count.
TEST(NameOrder, SortsAsAGermanDictionary)
{
    const QStringList expected = {
        QStringLiteral("#1 Links"), QStringLiteral("[Web]"), QStringLiteral("_unter"), QStringLiteral("~tilde"),
        QStringLiteral("10 Besten"), QStringLiteral("2te Wahl"), QStringLiteral("a b c"), QStringLiteral("a-b-c"),
        QStringLiteral("a.b.c"), QStringLiteral("ABC"), QStringLiteral("Alpha"), QStringLiteral("Ärger"),
        QStringLiteral("Arzt"), QStringLiteral("Mueller"), QStringLiteral("Muller"), QStringLiteral("Müller"),
        QStringLiteral("Zebra"), QStringLiteral("zeta"), QStringLiteral("Ωmega")};
    // Reversed and then two entries swapped, so the sort has real work to do; stable_sort keeps
    // the order of names that compare equal.
    QStringList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[3], shuffled[11]);
    std::stable_sort(shuffled.begin(), shuffled.end(), NameOrder::lessThan);
    EXPECT_EQ(shuffled, expected);

    const struct
    {
        const char *a, *b;
        int sign;
    } pairs[] = {
        {"Straße", "STRASSE", 0}, {"Äpfel", "äPFEL", 0}, {"abc", "ABC", 0}, {"é", "e", 1},
        {"Öl", "Ol", 1},          {"Öl", "Olm", -1},     {"", "a", -1},     {"Z", "ä", 1},
    };
    for (const auto &p : pairs) {
        const int c = NameOrder::compare(QString::fromUtf8(p.a), QString::fromUtf8(p.b));
        EXPECT_EQ((c > 0) - (c < 0), p.sign) << p.a << " / " << p.b;
        const int back = NameOrder::compare(QString::fromUtf8(p.b), QString::fromUtf8(p.a));
        EXPECT_EQ((back > 0) - (back < 0), -p.sign) << p.b << " / " << p.a;
    }
}

TEST(Tools, NamesFromOutside)
{
    // The ".." is dropped and each "/", "\" and ":" becomes "_": "../a/b\c:d" gives "_a_b_c_d".
    EXPECT_EQ(Tools::safePathComponent(QStringLiteral("../a/b\\c:d")), QStringLiteral("_a_b_c_d"));
    EXPECT_EQ(Tools::safePathComponent(QStringLiteral("..")), QString());
    EXPECT_EQ(Tools::safePathComponent(QStringLiteral("Meine Seite")), QStringLiteral("Meine Seite"));
    EXPECT_FALSE(Tools::isAcceptableRemoteName(QStringLiteral("..")));
    EXPECT_FALSE(Tools::isAcceptableRemoteName(QStringLiteral("a/b")));
    EXPECT_FALSE(Tools::isAcceptableRemoteName(QStringLiteral("a\nb")));
    EXPECT_TRUE(Tools::isAcceptableRemoteName(QStringLiteral("index.html")));
    // Only http and https count as web links; file and javascript links do not.
    EXPECT_TRUE(Tools::isWebUrl(QStringLiteral("https://example.org/x")));
    EXPECT_FALSE(Tools::isWebUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(Tools::isWebUrl(QStringLiteral("javascript:alert(1)")));
}
