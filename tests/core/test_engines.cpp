/*
 * Tests the engine database reader, writer and loaded lists against a scrambled binary format that
 * is built here byte by byte, without using the writer under test. A file starts with a 19-byte
 * header: the magic plus an eight-digit date. Records follow, each opening with an i32 body
 * length, and each text field is a u16 length followed by bytes scrambled with the header as the
 * key. The Engines fixture gives each test a temporary folder with the database and an ini file,
 * counts fatal-handler calls and sets a German default locale, which TearDown restores. The tests
 * cover round trips, sorting, case-insensitive lookup, damaged input, state resets and the
 * category and kind helpers.
 */
#include "TestSupport.h"

#include "common/ByteStream.h"
#include "common/Cp1252.h"
#include "common/SettingsLocation.h"
#include "engines/Engines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace TestSupport;

namespace {

// Eleven-byte magic that opens every file; together with the eight-digit date it forms the 19-byte
// scramble key.
const QByteArray kMagic = "KDEGCAX4443";

// The key of a file dated 06152008, as the format defines it: the 19 header
// bytes, each plus 9 (= 19 div 2) added to the plain byte.
QByteArray scrambled(const QByteArray &plain, const QByteArray &date = "06152008")
{
    // Byte i is shifted by key byte i mod 19, so a text longer than 19 bytes reuses the key from
    // its start; the sums wrap modulo 256 through quint8.
    const QByteArray key = kMagic + date;
    QByteArray out;
    for (int i = 0; i < plain.size(); ++i)
        out.append(char(quint8(quint8(plain.at(i)) + quint8(key.at(i % 19)) + 9)));
    return out;
}

// The stored length is the unscrambled byte count, so a text field can hold at most 65535 bytes.
void putText(ByteWriter &w, const QByteArray &plain)
{
    w.u16(quint16(plain.size()));
    w.bytes(scrambled(plain));
}

// A record assembled field by field, independent of the writer under test.
// The overrides damage it on purpose.
struct RecordSpec
{
    // The defaults give a valid record with no categories and no reserved data; each optional left
    // empty takes the length that its bytes really have.
    QByteArray name = "Engine";
    QList<QByteArray> categories;
    quint8 specialType = 0;
    quint8 manualOnly = 0;
    std::optional<qint32> bodyLength;     // default: the true length
    std::optional<qint32> categoryLength; // default: the true length
    std::optional<qint32> reservedLength; // the first of the 33 lengths
    QByteArray reservedBytes;             // bytes after that length
};

// Lays the body out in file order: comment, a zero byte, name, page URL, request template, 99 as
// country index, the length-prefixed category block, kind and manual flag, the fixed fields, 60
// zero bytes and the 33 reserved length slots; the body length goes in front.
QByteArray record(const RecordSpec &spec)
{
    ByteWriter body;
    putText(body, "Kommentar");
    body.u8(0);
    putText(body, spec.name);
    putText(body, "https://example.org/add");
    putText(body, "https://example.org/add?u=<URL>");
    body.u8(99);
    ByteWriter block;
    for (const QByteArray &c : spec.categories)
        putText(block, c);
    // An override changes only the stated length; the block bytes stay as they are, so a wrong
    // value puts the reader out of step with the real strings.
    body.i32(spec.categoryLength.value_or(qint32(block.size())));
    body.bytes(block.data());
    body.u8(spec.specialType);
    body.u8(spec.manualOnly);
    body.zeros(4 * 2 + 3 + 2 + 2); // limits, reserved, deselect, separator, title limit, rank, reserved byte
    body.zeros(60);
    // Only the first reserved slot carries bytes; the other 32 lengths are written as zero with
    // nothing after them.
    body.i32(spec.reservedLength.value_or(0));
    body.bytes(spec.reservedBytes);
    body.zeros(32 * 4);
    ByteWriter out;
    out.i32(spec.bodyLength.value_or(qint32(body.size())));
    out.bytes(body.data());
    return out.data();
}

// Magic and date only, 19 bytes: with no records after it this is a valid empty database.
QByteArray header(const QByteArray &date = "06152008")
{
    return kMagic + date;
}

// Sets only the name, manual flag, categories and a page URL derived from the name; every other
// field keeps the type's defaults.
std::unique_ptr<TEngineEntry> entry(const QString &name, quint8 manualOnly = 0, const QStringList &categories = {})
{
    auto e = std::make_unique<TEngineEntry>();
    e->Name = name;
    e->ManualOnly = manualOnly;
    e->Categories = categories;
    e->PageUrl = QStringLiteral("https://example.org/") + name;
    return e;
}

// Keeps list order, so a comparison checks the order as well as the content.
QStringList names(const TEngineList &list)
{
    QStringList out;
    for (const auto &e : list)
        out << e->Name;
    return out;
}

class Engines : public ::testing::Test
{
protected:
    // The fatal handler only counts its calls and does not end the process, so tests can assert
    // that an unreadable database calls it exactly once. Writing an empty ini keeps loads from
    // showing the missing-ini box.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        resetMsgBoxes();
        m_fatalCalls = 0;
        TEnginesClass::setFatalHandler([this] { ++m_fatalCalls; });
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        writeIni({}, {});
    }

    void TearDown() override
    {
        // Clears the handler and resets the locale so that neither carries over into other tests.
        TEnginesClass::setFatalHandler(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    QString path(const QString &name = QStringLiteral("Velmara.vlr")) const { return m_dir.filePath(name); }

    // NOVALUES keys are plain indexes and TRIM keys carry a k prefix; values are encoded in CP1252
    // and lines end in CR LF.
    void writeIni(const QStringList &noValues, const QStringList &trim)
    {
        QByteArray ini = "[NOVALUES]\r\n";
        for (int i = 0; i < noValues.size(); ++i)
            ini += QByteArray::number(i) + '=' + Cp1252::fromUnicode(noValues.at(i)) + "\r\n";
        ini += "[TRIM]\r\n";
        for (int i = 0; i < trim.size(); ++i)
            ini += "k" + QByteArray::number(i) + '=' + Cp1252::fromUnicode(trim.at(i)) + "\r\n";
        ASSERT_TRUE(writeAll(path(QStringLiteral("Velmara.ini")), ini));
    }

    // Writes through the code under test; a failed write stops the test and prints the writer's
    // error text.
    void writeList(TEngineList &list, const QString &file)
    {
        QString error;
        ASSERT_TRUE(TEnginesClass().WriteEngineFile(list, file, QStringLiteral("06152008"), &error))
            << qPrintable(error);
    }

    // Holds the database and the ini for one test and is removed with the fixture.
    QTemporaryDir m_dir;
    int m_fatalCalls = 0;
};

TEST_F(Engines, ReadsAndWritesTheRecordLayout)
{
    // One record with a value in every field, assembled by hand.
    ByteWriter body;
    putText(body, QByteArray("\xFF", 1)); // Comment: 0xFF + 'K' + 9 wraps to 0x53
    body.u8(7);                           // Reserved1
    putText(body, "Ab");
    putText(body, "h");
    putText(body, QByteArray(20, 'a')); // longer than the key: the 20th byte uses key byte 1 again
    body.u8(3);                         // CountryIndex
    // Length of the category block: the one-character string x takes a two-byte length plus one
    // byte, which makes 3.
    body.i32(3);
    putText(body, "x");
    body.u8(25); // SpecialType out of range
    body.u8(1);  // ManualOnly
    // The four u16 limits; 0x0102 has different high and low bytes, so it checks the byte order.
    body.u16(0x0102);
    body.u16(3);
    body.u16(4);
    body.u16(5);
    body.u8(6);   // Reserved2
    body.u8(1);   // DeselectAfterSuccess
    body.u8(';'); // KeywordSeparator
    body.u16(0x0809);
    // TopRank is a signed byte, and -3 must come back negative.
    body.i8(-3);
    body.u8(0);
    // 60 unused bytes, then 33 reserved lengths of four zero bytes each (132 bytes).
    body.zeros(60 + 132);
    ByteWriter file;
    file.bytes(header());
    file.i32(qint32(body.size()));
    file.bytes(body.data());
    const QByteArray image = file.data();

    // The scramble, spot-checked against hand-computed bytes.
    EXPECT_EQ(image.mid(23, 3), QByteArray("\x01\x00\x53", 3));
    // The body starts at offset 23, after the 19 header bytes and the i32 length. The name Ab at
    // 27 gives 0x41+0x4B+9 = 0x95 and 0x62+0x44+9 = 0xAF, using key bytes 0 and 1.
    EXPECT_EQ(image.mid(27, 4), QByteArray("\x02\x00\x95\xAF", 4));
    EXPECT_EQ(image.mid(31, 3), QByteArray("\x01\x00\xBC", 3));
    // The template bytes start at 36: byte 18 uses the last key byte, a date digit, and byte 19
    // wraps back to key byte 0.
    EXPECT_EQ(quint8(image.at(34 + 2 + 18)), 0x61 + '8' + 9);
    EXPECT_EQ(quint8(image.at(34 + 2 + 19)), 0x61 + 'K' + 9);

    ASSERT_TRUE(writeAll(path(), image));
    TEnginesClass engines;
    TEngineList list;
    // The raw read returns this manual-only record too; it does not split the records into lists.
    ASSERT_TRUE(engines.ReadEngineFileRaw(path(), list));
    ASSERT_EQ(list.size(), 1u);
    const TEngineEntry &e = *list.front();
    EXPECT_EQ(e.Comment, QStringLiteral("ÿ"));
    EXPECT_EQ(e.Reserved1, 7);
    EXPECT_EQ(e.Name, QStringLiteral("Ab"));
    EXPECT_EQ(e.PageUrl, QStringLiteral("h"));
    EXPECT_EQ(e.RequestTemplate, QString(20, QLatin1Char('a')));
    EXPECT_EQ(e.CountryIndex, 3);
    EXPECT_EQ(e.Categories, QStringList{QStringLiteral("x")});
    // The reader maps the out-of-range kind byte 25 to 18.
    EXPECT_EQ(e.SpecialType, 18);
    EXPECT_EQ(e.ManualOnly, 1);
    EXPECT_EQ(e.KeywordCountLimit, 0x0102);
    EXPECT_EQ(e.KeywordLengthLimit, 3);
    EXPECT_EQ(e.DescriptionWordLimit, 4);
    EXPECT_EQ(e.DescriptionLengthLimit, 5);
    EXPECT_EQ(e.Reserved2, 6);
    EXPECT_EQ(e.DeselectAfterSuccess, 1);
    EXPECT_EQ(e.KeywordSeparator, ';');
    EXPECT_EQ(e.TitleLengthLimit, 0x0809);
    EXPECT_EQ(e.TopRank, -3);
    // CategoryIndex has no bytes in the record; this entry, which has categories, reads back as
    // -1.
    EXPECT_EQ(e.CategoryIndex, -1);
    EXPECT_EQ(engines.DatabaseDateRaw(), QStringLiteral("06152008"));

    // Written back, the file is the same but for SpecialType, now 18.
    const QString copy = path(QStringLiteral("copy.vlr"));
    writeList(list, copy);
    QByteArray expected = image;
    // Offset 64 = 23 + comment 3 + Reserved1 1 + name 4 + page URL 3 + template 22 + country 1 +
    // block length 4 + category 3. This is the kind byte, the only byte that the writer changes.
    expected[23 + 3 + 1 + 4 + 3 + 22 + 1 + 4 + 3] = 18;
    EXPECT_EQ(readAll(copy), expected);
}

TEST_F(Engines, ReservedBlocksAreSkipped)
{
    RecordSpec spec;
    // The first record carries a five-byte reserved block, which must be skipped exactly;
    // otherwise the second record's length would be read from the wrong offset.
    spec.reservedLength = 5;
    spec.reservedBytes = "12345";
    ASSERT_TRUE(writeAll(path(), header() + record(spec) + record(RecordSpec{})));
    TEngineList list;
    ASSERT_TRUE(TEnginesClass().ReadEngineFileRaw(path(), list));
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(Engines, RoundTripKeepsTextsOrderAndBytes)
{
    // All 256 byte values pass through CP1252, so the comment and a category cover every byte
    // value a text can carry.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every.append(char(b));
    const QString allBytes = Cp1252::toUnicode(every);

    TEngineList list;
    // Tildes, brackets and an empty category must stay as they are in the file. The names are
    // written unsorted, and Gleich and gleich differ only in case.
    list.push_back(entry(QStringLiteral("zeta"), 0, {QStringLiteral("A~B [x~y]"), QString(), allBytes}));
    list.push_back(entry(QStringLiteral("Alpha"), 1));
    list.push_back(entry(QStringLiteral("Gleich")));
    list.push_back(entry(QStringLiteral("gleich"), 0, {QStringLiteral("~")}));
    list.back()->Comment = allBytes;
    list.back()->RequestTemplate = QStringLiteral("<POST>https://e.org/?a=<URL>´`https://e.org/b");
    list.back()->KeywordSeparator = '^';
    // Edge values check signedness and field widths: the lowest TopRank, the largest u16 limit and
    // high Reserved bytes.
    list.back()->TopRank = -128;
    list.back()->KeywordCountLimit = 65535;
    list.back()->Reserved1 = 255;
    list.back()->Reserved2 = 128;
    writeList(list, path());
    const QByteArray written = readAll(path());

    // In file order, every field is back; built again, the bytes are the same.
    TEnginesClass engines;
    TEngineList inOrder;
    // The in-order read keeps records as stored, so entries can be compared pair by pair with the
    // list that was written.
    ASSERT_EQ(engines.readEngineFileInOrder(path(), inOrder, true), TEngineFileStatus::Ok);
    ASSERT_EQ(inOrder.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const TEngineEntry &a = *list[i];
        const TEngineEntry &b = *inOrder[i];
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.Comment, b.Comment);
        EXPECT_EQ(a.PageUrl, b.PageUrl);
        EXPECT_EQ(a.RequestTemplate, b.RequestTemplate);
        EXPECT_EQ(a.Categories, b.Categories);
        EXPECT_EQ(a.ManualOnly, b.ManualOnly);
        EXPECT_EQ(a.KeywordSeparator, b.KeywordSeparator);
        EXPECT_EQ(a.TopRank, b.TopRank);
        EXPECT_EQ(a.KeywordCountLimit, b.KeywordCountLimit);
        EXPECT_EQ(a.Reserved1, b.Reserved1);
        EXPECT_EQ(a.Reserved2, b.Reserved2);
    }
    QByteArray rebuilt;
    // Rebuilding from what was read gives the exact written bytes, so no field was dropped or
    // changed.
    ASSERT_TRUE(TEnginesClass::buildEngineData(inOrder, QStringLiteral("06152008"), rebuilt));
    EXPECT_EQ(rebuilt, written);

    // The raw read sorts by name, case-insensitively, keeping equal names in file order.
    TEngineList sorted;
    ASSERT_TRUE(engines.ReadEngineFileRaw(path(), sorted));
    // Gleich comes before gleich only because it came first in the file.
    EXPECT_EQ(names(sorted), (QStringList{"Alpha", "Gleich", "gleich", "zeta"}));
    EXPECT_EQ(sorted[3]->Categories.at(0), QStringLiteral("A~B [x~y]"));
}

TEST_F(Engines, TrimNamesLoseTildesOnlyWhenLoadedForUse)
{
    // The TRIM name is in a different case from the entry name, so the match has to ignore case.
    writeIni({QStringLiteral("Werte")}, {QStringLiteral("TRIM ME")});
    TEngineList list;
    list.push_back(entry(QStringLiteral("Trim me"), 0, {QStringLiteral("~Kat~ [w~1]")}));
    list.back()->Comment = QStringLiteral("~bleibt~");
    list.push_back(entry(QStringLiteral("Andere"), 0, {QStringLiteral("~Kat~")}));
    writeList(list, path());

    TEnginesClass engines;
    ASSERT_TRUE(engines.LoadDatabase(path()));
    EXPECT_EQ(engines.NoValuesNames, QStringList{QStringLiteral("Werte")});
    EXPECT_EQ(engines.TrimNames, QStringList{QStringLiteral("TRIM ME")});
    const TEngineEntry *trimmed = engines.AutoEntry(engines.IndexOfAuto(QStringLiteral("Trim me")));
    ASSERT_NE(trimmed, nullptr);
    // Loaded for use, the entry matched by TRIM loses every tilde in its categories, bracketed
    // values included; its comment keeps them, and so do the categories of the unmatched entry.
    EXPECT_EQ(trimmed->Categories, QStringList{QStringLiteral("Kat [w1]")});
    EXPECT_EQ(trimmed->Comment, QStringLiteral("~bleibt~"));
    EXPECT_EQ(engines.AutoEntry(engines.IndexOfAuto(QStringLiteral("Andere")))->Categories,
              QStringList{QStringLiteral("~Kat~")});

    // The update installer's raw read keeps them, so a rewrite loses nothing.
    TEngineList raw;
    ASSERT_TRUE(engines.ReadEngineFileRaw(path(), raw));
    // Index 1 because the raw read sorts Andere before Trim me.
    EXPECT_EQ(raw[1]->Categories, QStringList{QStringLiteral("~Kat~ [w~1]")});
    // No box is shown, because the ini exists.
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

TEST_F(Engines, LoadSplitsSortsAndNumbersTheLists)
{
    TEngineList list;
    for (const char *name : {"beta", "Delta", "Ärger", "gamma", "Alpha", "charlie"}) {
        const QString n = QString::fromUtf8(name);
        // Delta and charlie are manual-only, so the load splits the entries into four automatic
        // and two manual.
        list.push_back(entry(n, n == QLatin1String("Delta") || n == QLatin1String("charlie") ? 1 : 0));
    }
    writeList(list, path());

    TEnginesClass engines;
    // Before any load, lookups give -1 and entry access gives nullptr; neither fails.
    EXPECT_EQ(engines.IndexOfAuto(QStringLiteral("beta")), -1); // not loaded yet
    EXPECT_EQ(engines.AutoEntry(0), nullptr);
    ASSERT_TRUE(engines.LoadDatabase(path()));
    // Each list is sorted without regard to case; the expected order puts Ärger between Alpha and
    // beta.
    EXPECT_EQ(names(*engines.AutoEngineList), (QStringList{"Alpha", "Ärger", "beta", "gamma"}));
    EXPECT_EQ(names(*engines.ManualEngineList), (QStringList{"charlie", "Delta"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engines.AutoEntry(i)->ListIndex, i);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(engines.ManualEntry(i)->ListIndex, i);

    EXPECT_EQ(engines.IndexOfAuto(QStringLiteral("ALPHA")), 0);
    EXPECT_EQ(engines.IndexOfAuto(QStringLiteral("ärger")), 1);
    // Umlauts are not folded, so Arger does not find Ärger.
    EXPECT_EQ(engines.IndexOfAuto(QStringLiteral("Arger")), -1);
    EXPECT_EQ(engines.IndexOfAuto(QStringLiteral("GAMMA")), 3);
    // IndexOfAuto searches only the automatic list, so a manual name gives -1 there.
    EXPECT_EQ(engines.IndexOfAuto(QStringLiteral("delta")), -1);
    EXPECT_EQ(engines.IndexOfManual(QStringLiteral("delta")), 1);
    EXPECT_EQ(engines.IndexOfManual(QStringLiteral("zulu")), -1);
    // Indexes out of range, whether negative or equal to the size, give nullptr.
    EXPECT_EQ(engines.AutoEntry(-1), nullptr);
    EXPECT_EQ(engines.AutoEntry(4), nullptr);
    EXPECT_EQ(engines.ManualEntry(2), nullptr);
}

// Sorting and lookups share one order whatever the locale: every name of a
// database is found again, under the C locale too (where the locale's own
// collation orders sort keys and comparisons differently).
TEST_F(Engines, LookupFindsEveryNameUnderEveryLocale)
{
    // The names mix ß, umlauts, accents, digits, punctuation, spaces and case pairs, where a
    // locale collation can order differently from a plain case-insensitive comparison.
    const QStringList stored = {
        QStringLiteral("Straße.de"), QStringLiteral("Strasse-Verzeichnis"), QStringLiteral("Ärzte 24"),
        QStringLiteral("arzte24"), QStringLiteral("Öko-Portal"), QStringLiteral("oeko portal"),
        QStringLiteral("Übersicht!"), QStringLiteral("10 Besten"), QStringLiteral("2te Wahl"), QStringLiteral("Zebra"),
        QStringLiteral("zeta (Beta)"), QStringLiteral("_unter"), QStringLiteral("a.b.c"), QStringLiteral("a-b-c"),
        QStringLiteral("a b c"), QStringLiteral("ABC"), QStringLiteral("éclair"), QStringLiteral("Eclair"),
        QStringLiteral("Groß & Klein"), QStringLiteral("GROSS & KLEIN"), QStringLiteral("€-Suche"),
        QStringLiteral("#1 Links"), QStringLiteral("[Web]"), QStringLiteral("~tilde")};
    // Asked for | expected stored name (empty: not there).
    const QList<QPair<QString, QString>> lookups = {
        {QStringLiteral("STRASSE.DE"), QString()}, // ß is not ss
        {QStringLiteral("straße.de"), QStringLiteral("Straße.de")},
        {QStringLiteral("strasse-verzeichnis"), QStringLiteral("Strasse-Verzeichnis")},
        {QStringLiteral("ärzte 24"), QStringLiteral("Ärzte 24")},
        {QStringLiteral("ARZTE24"), QStringLiteral("arzte24")},
        {QStringLiteral("öko-portal"), QStringLiteral("Öko-Portal")},
        {QStringLiteral("OEKO PORTAL"), QStringLiteral("oeko portal")},
        {QStringLiteral("übersicht!"), QStringLiteral("Übersicht!")},
        {QStringLiteral("Übersicht"), QString()},
        {QStringLiteral("10 besten"), QStringLiteral("10 Besten")},
        {QStringLiteral("2TE WAHL"), QStringLiteral("2te Wahl")},
        {QStringLiteral("zebra"), QStringLiteral("Zebra")},
        {QStringLiteral("ZETA (BETA)"), QStringLiteral("zeta (Beta)")},
        {QStringLiteral("_UNTER"), QStringLiteral("_unter")},
        {QStringLiteral("A.B.C"), QStringLiteral("a.b.c")},
        {QStringLiteral("A-B-C"), QStringLiteral("a-b-c")},
        {QStringLiteral("A B C"), QStringLiteral("a b c")},
        {QStringLiteral("abc"), QStringLiteral("ABC")},
        {QStringLiteral("ÉCLAIR"), QStringLiteral("éclair")},
        {QStringLiteral("eclair"), QStringLiteral("Eclair")},
        {QStringLiteral("groß & klein"), QStringLiteral("Groß & Klein")},
        {QStringLiteral("gross & klein"), QStringLiteral("GROSS & KLEIN")},
        {QStringLiteral("€-SUCHE"), QStringLiteral("€-Suche")},
        {QStringLiteral("#1 links"), QStringLiteral("#1 Links")},
        {QStringLiteral("[web]"), QStringLiteral("[Web]")},
        {QStringLiteral("~TILDE"), QStringLiteral("~tilde")},
        {QStringLiteral("abc "), QString()},
        {QStringLiteral("nicht da"), QString()},
    };
    TEngineList list;
    for (const QString &name : stored)
        list.push_back(entry(name));
    writeList(list, path());

    // The database is written once and loaded again under each locale. Every stored name must be
    // found, and every lookup must give the same answer, so neither sorting nor search may depend
    // on the default locale.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(qPrintable(locale.name()));
        QLocale::setDefault(locale);
        TEnginesClass engines;
        ASSERT_TRUE(engines.LoadDatabase(path()));
        for (const QString &name : stored) {
            const int i = engines.IndexOfAuto(name);
            ASSERT_GE(i, 0) << qPrintable(name);
            EXPECT_EQ(engines.AutoEntry(i)->Name, name);
        }
        for (const auto &[asked, expected] : lookups) {
            const int i = engines.IndexOfAuto(asked);
            // A miss is compared as an empty QString, which matches the empty expected entries.
            EXPECT_EQ(i >= 0 ? engines.AutoEntry(i)->Name : QString(), expected) << qPrintable(asked);
        }
    }
}

TEST_F(Engines, DuplicateNamesAreKept)
{
    TEngineList list;
    // Names that differ only in case are both kept, not merged.
    list.push_back(entry(QStringLiteral("Gleich")));
    list.back()->Comment = QStringLiteral("erste");
    list.push_back(entry(QStringLiteral("Anders")));
    list.push_back(entry(QStringLiteral("GLEICH")));
    list.back()->Comment = QStringLiteral("zweite");
    writeList(list, path());

    TEnginesClass engines;
    ASSERT_TRUE(engines.LoadDatabase(path()));
    ASSERT_EQ(engines.AutoEngineList->size(), 3u);
    // After sorting, Anders is first, and the two Gleich entries keep their file order at
    // positions 1 and 2.
    EXPECT_EQ(engines.AutoEntry(1)->Comment, QStringLiteral("erste"));
    EXPECT_EQ(engines.AutoEntry(2)->Comment, QStringLiteral("zweite"));
    // A lookup of equal names finds the first one.
    EXPECT_EQ(engines.IndexOfAuto(QStringLiteral("gleich")), 1);
}

TEST_F(Engines, EmptyDatabaseAndItsDate)
{
    ASSERT_TRUE(writeAll(path(), header("06152008")));
    TEnginesClass engines;
    ASSERT_TRUE(engines.LoadDatabase(path()));
    EXPECT_TRUE(engines.AutoEngineList->empty());
    EXPECT_TRUE(engines.ManualEngineList->empty());
    // DatabaseDate is the raw date in display form under the default locale; reloading under a US
    // locale changes only the separator expected.
    EXPECT_EQ(engines.DatabaseDate, QStringLiteral("15.06.2008"));
    EXPECT_EQ(engines.DatabaseDateRaw(), QStringLiteral("06152008"));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(engines.LoadDatabase(path()));
    EXPECT_EQ(engines.DatabaseDate, QStringLiteral("15/06/2008"));
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

TEST_F(Engines, UnreadableDatabaseShowsItsErrorAndEnds)
{
    // Each case gives the file content (none for no file) and the exact error text expected.
    struct Case
    {
        const char *what;
        std::optional<QByteArray> content; // none: no file
        QString text;
    };
    const QString file = path();
    const QString native = QDir::toNativeSeparators(file);
    const QString versionText = QStringLiteral("Die Datei ") + native
        + QStringLiteral(" ist keine Datei, die für Velmara in dieser Version angelegt wurde.");
    const QString readText = QStringLiteral("Während des Lesens der Suchmaschinen ist ein Fehler aufgetreten!");
    // A wrong or short magic, or an empty file, gives the version text; a correct magic followed
    // by a cut date or a cut record gives the reading text.
    const Case cases[] = {
        {"missing file", std::nullopt, QStringLiteral("Kann ") + native + QStringLiteral(" nicht öffnen. Installieren Sie Velmara neu!")},
        {"other magic", QByteArray("KDEGCAX4442") + "06152008", versionText},
        {"shorter than the magic", QByteArray("KDEGCA"), versionText},
        {"empty file", QByteArray(), versionText},
        {"date cut", QByteArray("KDEGCAX4443") + "0615", readText},
        {"record cut", header() + record(RecordSpec{}).left(40), readText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first keeps one case's file from reaching the next; the missing-file
        // case writes nothing.
        QFile::remove(file);
        if (c.content)
            ASSERT_TRUE(writeAll(file, *c.content));
        resetMsgBoxes();
        m_fatalCalls = 0;
        TEnginesClass engines;
        EXPECT_FALSE(engines.LoadDatabase(file));
        ASSERT_EQ(msgBoxes().shown.size(), 1);
        EXPECT_EQ(msgBoxes().shown.at(0).text, c.text);
        EXPECT_EQ(msgBoxes().shown.at(0).caption, QStringLiteral("Velmara"));
        EXPECT_EQ(msgBoxes().shown.at(0).kind, int(mkError));
        EXPECT_EQ(msgBoxes().shown.at(0).buttons, int(mbOK));
        // Each case shows exactly one error box with an OK button, calls the fatal handler once
        // and leaves the automatic list empty.
        EXPECT_EQ(m_fatalCalls, 1);
        EXPECT_TRUE(engines.AutoEngineList->empty());
    }
}

TEST_F(Engines, DamagedRecordsGiveTheReadingError)
{
    const QByteArray good = record(RecordSpec{});
    // Builds a record with the categories eins and zwei, each 2+4 bytes, so the true category
    // length is 12; then applies one change.
    const auto with = [](auto change) {
        RecordSpec spec;
        spec.categories = {"eins", "zwei"};
        change(spec);
        return record(spec);
    };
    struct Case
    {
        const char *what;
        QByteArray records;
    };
    // With categoryLength 7 the block holds eins and one byte of zwei, so the second string
    // crosses the block's end. The string case cuts good after the body length (4), comment length
    // (2), comment (9) and Reserved1 (1), then states a 65535-byte name. A single byte after the
    // last record counts as damage too, because it is shorter than a record's length field.
    const Case cases[] = {
        {"negative body length", with([](RecordSpec &s) { s.bodyLength = -1; })},
        {"body length beyond the file", with([](RecordSpec &s) { s.bodyLength = 0x7FFFFFFF; })},
        {"body length short of the record", with([](RecordSpec &s) { s.bodyLength = 10; }) + good},
        {"body length past the record", with([](RecordSpec &s) { s.bodyLength = 300; }) + good},
        {"negative category length", with([](RecordSpec &s) { s.categoryLength = -6; })},
        {"category block beyond the file", with([](RecordSpec &s) { s.categoryLength = 100000; })},
        {"category string across its block", with([](RecordSpec &s) { s.categoryLength = 7; })},
        {"negative reserved length", with([](RecordSpec &s) { s.reservedLength = -1; })},
        {"reserved length beyond the file", with([](RecordSpec &s) { s.reservedLength = 0x40000000; })},
        {"string length beyond the file", good.left(4 + 2 + 9 + 1) + QByteArray("\xFF\xFF", 2)},
        {"a stray byte after the last record", good + QByteArray(1, '\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TEnginesClass engines;
        TEngineList list;
        // Any damage fails the whole read with ReadError and leaves no partial list.
        EXPECT_EQ(engines.readEngineData(header() + c.records, list, false), TEngineFileStatus::ReadError);
        EXPECT_TRUE(list.empty());
    }
    // The unchanged record with categories reads, so each case above fails for its own damage.
    TEngineList list;
    EXPECT_EQ(TEnginesClass().readEngineData(header() + with([](RecordSpec &) {}) + good, list, false),
              TEngineFileStatus::Ok);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Categories, (QStringList{"eins", "zwei"}));
}

TEST_F(Engines, EveryCutOfAFileFailsCleanlyOrLoadsWholeRecords)
{
    TEngineList list;
    list.push_back(entry(QStringLiteral("Eins"), 0, {QStringLiteral("A [a]"), QStringLiteral("B [b]")}));
    list.push_back(entry(QStringLiteral("Zwei"), 1));
    QByteArray image;
    ASSERT_TRUE(TEnginesClass::buildEngineData(list, QStringLiteral("06152008"), image));
    // firstEnd = 19 header bytes + 4 length bytes + the first body length, read little-endian at
    // offset 19; the second record starts here.
    const qsizetype firstEnd = 19 + 4 + qFromLittleEndian<qint32>(image.constData() + 19);

    TEnginesClass engines;
    for (qsizetype n = 0; n <= image.size(); ++n) {
        TEngineList read;
        const TEngineFileStatus status = engines.readEngineData(image.left(n), read, false);
        // Below 11 bytes the magic is incomplete and reported as wrong magic; from 11 to 18 bytes
        // the date is cut, which gives a reading error.
        if (n < 11) {
            EXPECT_EQ(status, TEngineFileStatus::WrongMagic) << n;
        } else if (n == 19 || n == firstEnd || n == image.size()) {
            EXPECT_EQ(status, TEngineFileStatus::Ok) << n;
            EXPECT_EQ(read.size(), n == 19 ? 0u : n == firstEnd ? 1u : 2u) << n;
        } else {
            EXPECT_EQ(status, TEngineFileStatus::ReadError) << n;
            EXPECT_TRUE(read.empty()) << n;
        }
    }
}

TEST_F(Engines, WriterRefusesTextsTooLongForTheirLength)
{
    const QString file = path();
    // Every refused write must leave this content in place, so a failure has to happen before the
    // file is touched.
    ASSERT_TRUE(writeAll(file, "old"));
    const auto refused = [&](TEngineList &list) {
        QString error;
        const bool written = TEnginesClass().WriteEngineFile(list, file, QStringLiteral("06152008"), &error);
        EXPECT_FALSE(error.isEmpty());
        return !written && readAll(file) == "old";
    };

    TEngineList longComment;
    longComment.push_back(entry(QStringLiteral("Lang")));
    // 65536 characters are one more than a u16 length can state.
    longComment.back()->Comment = QString(65536, QLatin1Char('x'));
    EXPECT_TRUE(refused(longComment));

    TEngineList longCategory;
    // 0xE4 is one byte in CP1252, so 65536 of them also go over the limit in bytes.
    longCategory.push_back(entry(QStringLiteral("Lang"), 0, {QStringLiteral("ok"), QString(65536, QChar(0xE4))}));
    EXPECT_TRUE(refused(longCategory));

    TEngineList fine;
    // 65535 bytes, the largest length a u16 can hold, is accepted.
    fine.push_back(entry(QString(65535, QLatin1Char('n'))));
    fine.back()->PageUrl.clear();
    QString error;
    // The date must be exactly eight digits; seven digits, or a letter among eight, are refused.
    EXPECT_FALSE(TEnginesClass().WriteEngineFile(fine, file, QStringLiteral("6152008"), &error)); // not 8 digits
    EXPECT_FALSE(TEnginesClass().WriteEngineFile(fine, file, QStringLiteral("0615200x"), &error));
    ASSERT_TRUE(TEnginesClass().WriteEngineFile(fine, file, QStringLiteral("06152008"), &error)) << qPrintable(error);
    TEngineList back;
    ASSERT_TRUE(TEnginesClass().ReadEngineFileRaw(file, back));
    EXPECT_EQ(back.front()->Name.size(), 65535);
}

TEST_F(Engines, WriterStoresSpecialType18ForUnknownKinds)
{
    TEngineList list;
    list.push_back(entry(QStringLiteral("Art")));
    list.back()->SpecialType = 25;
    writeList(list, path());
    // The writer also changes the kind in the list that was passed in, not only in the file.
    EXPECT_EQ(list.back()->SpecialType, 18);
    TEngineList back;
    ASSERT_TRUE(TEnginesClass().ReadEngineFileRaw(path(), back));
    EXPECT_EQ(back.front()->SpecialType, 18);
}

TEST(EngineCategories, StripValuesAndCategoryValue)
{
    struct Case
    {
        const char *text;
        const char *shown;
        const char *value;
    };
    // StripValues removes each span from a [ to the next ] and leaves unmatched brackets in place:
    // in [[a]] the span [[a] goes and ] stays. CategoryValue returns the text between the last [
    // and the last ] when that ] comes after it, so a [b [c] d] gives c] d. Otherwise, as in a]b[c
    // or a[b]c[d, it returns the whole text; x [] y gives an empty value.
    const Case cases[] = {
        {"Lesezeichen [bm]", "Lesezeichen ", "bm"},
        {"A [x] B [y]", "A  B ", "y"},
        {"Ohne Wert", "Ohne Wert", "Ohne Wert"},
        {"a]b[c", "a]b[c", "a]b[c"},
        {"[nur]", "", "nur"},
        {"x [] y", "x  y", ""},
        {"a[b]c[d", "ac[d", "a[b]c[d"},
        {"[[a]]", "]", "a]"},
        {"a [b [c] d]", "a  d]", "c] d"},
        {"abc]", "abc]", "abc]"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TEnginesClass::StripValues(text), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(TEnginesClass::CategoryValue(text), QString::fromUtf8(c.value)) << c.text;
    }
}

TEST(EngineKinds, ListAndTreeTexts)
{
    // listText gives the long name and treeText the short group name; for kind 20, list text falls
    // back to kind 0's text and tree text is empty.
    EXPECT_EQ(SpecialKinds::listText(0), QStringLiteral("keine"));
    EXPECT_EQ(SpecialKinds::treeText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(SpecialKinds::listText(16), QStringLiteral("für kostenlos Angebote"));
    EXPECT_EQ(SpecialKinds::treeText(16), QStringLiteral("Kostenlos"));
    EXPECT_EQ(SpecialKinds::listText(19), QStringLiteral("Spider-SM"));
    EXPECT_EQ(SpecialKinds::treeText(19), QStringLiteral("Spider"));
    EXPECT_EQ(SpecialKinds::listText(20), QStringLiteral("keine"));
    EXPECT_EQ(SpecialKinds::treeText(20), QString());
}

// The lists name an IndexNow engine by what it is, whatever kind byte it carries.
TEST(EngineKinds, IndexNowEnginesShowAsIndexNow)
{
    TEngineEntry e;
    e.SpecialType = 19;
    // The request template decides: with the IndexNow template this kind-19 entry shows as
    // IndexNow, and with another URL it shows its kind's list text.
    e.RequestTemplate = QStringLiteral("https://api.indexnow.org/indexnow?url=<URL>&key=<INDEXNOWKEY>");
    EXPECT_EQ(SpecialKinds::engineText(e), QStringLiteral("IndexNow"));
    e.RequestTemplate = QStringLiteral("https://spider.example/add?url=<URL>");
    EXPECT_EQ(SpecialKinds::engineText(e), QStringLiteral("Spider-SM"));
}

// The shipped database: every business directory offers its categories.
TEST(ShippedDatabase, DirectoriesHaveCategories)
{
    // Reads the JSON database kept in the source tree, not a file written by the engine code.
    QFile file(QStringLiteral(VELMARA_SOURCE_DIR "/data/engines.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray engines = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("engines")).toArray();
    ASSERT_FALSE(engines.isEmpty());
    int directories = 0;
    for (const QJsonValue &v : engines) {
        const QJsonObject e = v.toObject();
        // Only kind-2 entries count. Each must list at least ten categories, and there must be at
        // least ten such entries.
        if (e.value(QStringLiteral("SpecialType")).toInt() != 2)
            continue;
        ++directories;
        EXPECT_GE(e.value(QStringLiteral("Categories")).toArray().size(), 10)
            << e.value(QStringLiteral("Name")).toString().toStdString();
    }
    EXPECT_GE(directories, 10);
}

TEST_F(Engines, ResetStateLoadsOnDemandAndClearsProjectState)
{
    TEngineList list;
    list.push_back(entry(QStringLiteral("Mit"), 0, {QStringLiteral("K")}));
    list.push_back(entry(QStringLiteral("Ohne")));
    list.push_back(entry(QStringLiteral("Hand"), 1, {QStringLiteral("K")}));
    list.push_back(entry(QStringLiteral("Hand ohne"), 1));
    writeList(list, path());
    {
        // Points the data-folder setting at the temporary folder so the reset can find the
        // database. The QSettings object is scoped so it is destroyed before the load.
        QSettings settings = SettingsLocation::open();
        settings.setValue(QStringLiteral("Options/DataPath"), m_dir.path());
    }

    TEnginesClass engines;
    // The lists are not loaded yet, so this reset loads them from the data folder first.
    engines.ResetManualState(); // loads the database of the data folder
    ASSERT_TRUE(engines.AutoEngineList && engines.ManualEngineList);
    ASSERT_EQ(engines.AutoEngineList->size(), 2u);
    // Sets every per-project field on both lists so the resets have something to clear.
    for (auto *l : {engines.AutoEngineList.get(), engines.ManualEngineList.get()}) {
        for (auto &e : *l) {
            e->Selected = true;
            e->IsNew = true;
            e->LastSubmission = 40000.5;
            e->CategoryIndex = 0;
            e->Reports.append(TSubmitReport{});
        }
    }
    // The resets clear the selection, new flag, last submission and reports. CategoryIndex becomes
    // -1 for automatic entries with categories and for all manual entries, and 0 for automatic
    // entries without categories.
    engines.ResetAutoState();
    engines.ResetManualState();
    const auto cleared = [](const TEngineEntry &e) {
        return !e.Selected && !e.IsNew && e.LastSubmission == 0 && e.Reports.isEmpty();
    };
    EXPECT_TRUE(cleared(*engines.AutoEntry(0)));
    EXPECT_TRUE(cleared(*engines.ManualEntry(1)));
    EXPECT_EQ(engines.AutoEntry(engines.IndexOfAuto(QStringLiteral("Mit")))->CategoryIndex, -1);
    EXPECT_EQ(engines.AutoEntry(engines.IndexOfAuto(QStringLiteral("Ohne")))->CategoryIndex, 0);
    EXPECT_EQ(engines.ManualEntry(engines.IndexOfManual(QStringLiteral("Hand")))->CategoryIndex, -1);
    EXPECT_EQ(engines.ManualEntry(engines.IndexOfManual(QStringLiteral("Hand ohne")))->CategoryIndex, -1);
    // Removes the setting so it cannot affect later tests.
    SettingsLocation::open().remove(QStringLiteral("Options/DataPath"));
}

TEST_F(Engines, ReloadReadsTheNewFileAndDropsTheOldState)
{
    TEngineList first;
    first.push_back(entry(QStringLiteral("Alt")));
    writeList(first, path());
    TEnginesClass engines;
    ASSERT_TRUE(engines.LoadDatabase(path()));
    // State on the old entry must not carry over to the reloaded one.
    engines.AutoEntry(0)->Selected = true;

    TEngineList second;
    second.push_back(entry(QStringLiteral("Neu")));
    second.push_back(entry(QStringLiteral("Alt")));
    writeList(second, path());
    // The ini is rewritten as well; Reload must read it again.
    writeIni({}, {QStringLiteral("Neu")});
    engines.Reload(path());
    EXPECT_EQ(names(*engines.AutoEngineList), (QStringList{"Alt", "Neu"}));
    // Alt is a fresh entry from the new file, not the one that was selected.
    EXPECT_FALSE(engines.AutoEntry(0)->Selected);
    EXPECT_EQ(engines.TrimNames, QStringList{QStringLiteral("Neu")});
}

TEST_F(Engines, MissingIniShowsItsBoxAndLoadingGoesOn)
{
    TEngineList list;
    list.push_back(entry(QStringLiteral("Eins")));
    writeList(list, path());
    QFile::remove(path(QStringLiteral("Velmara.ini")));

    TEnginesClass engines;
    // This stale trim name must go: the load clears the list even when the ini cannot be read.
    engines.TrimNames << QStringLiteral("vorher");
    ASSERT_TRUE(engines.LoadDatabase(path()));
    EXPECT_TRUE(engines.TrimNames.isEmpty());
    EXPECT_EQ(engines.AutoEngineList->size(), 1u);
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_EQ(msgBoxes().shown.at(0).text,
              QStringLiteral("Fehler beim Lesen von Velmara.ini. Die Datei ist nicht vorhanden oder schreibgeschützt!"));
    EXPECT_EQ(msgBoxes().shown.at(0).caption, QStringLiteral("Fehler"));
    // A missing ini shows a box captioned Fehler but does not call the fatal handler, and the
    // database still loads.
    EXPECT_EQ(m_fatalCalls, 0);
}

TEST_F(Engines, LoadingKeepsTheEventLoopAlive)
{
    TEngineList list;
    // Many entries; the queued call must run inside LoadDatabase, so the load has to process
    // events before it returns.
    for (int i = 0; i < 600; ++i)
        list.push_back(entry(QStringLiteral("E%1").arg(i)));
    writeList(list, path());

    bool ran = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    TEnginesClass engines;
    ASSERT_TRUE(engines.LoadDatabase(path()));
    EXPECT_TRUE(ran);
    // Runs any events still pending so they do not run in a later test.
    QCoreApplication::processEvents();
}

} // namespace
