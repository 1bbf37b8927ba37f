/*
 * Checks how BuildRequest turns an engine's request template into a request. Placeholders in angle
 * brackets take project and URL values, encoded by EncodeValue unless the template starts with
 * <POST>, and directives map countries and languages or insert random numbers and dates. The table
 * suite runs one BuildCase per row against sampleProject and sampleUrl, and each row may adjust
 * them or TRequestLimits through setup. ShortenText, ShortenKeywords, RandomNumber and the
 * IndexNow key kept in the project's reserved bytes are checked directly. TIdPostFormDataStream
 * turns a raw POST query into a form body, and the last test runs that from build to body.
 */
#include "TestSupport.h"

#include "engines/PostFormDataStream.h"
#include "engines/RequestBuilder.h"
#include "projects/ProjectClass.h"

#include <QDate>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A project with a value in every field the builder reads.
TProjectOptions sampleProject()
{
    // Umlauts in Firma and Ort come out as Latin-1 bytes %FC and %F6, '&' in Firma and PageTitle
    // stays raw, and blanks in FAXNum and Password become '+'; four words and four keywords leave
    // room for the limit cases.
    TProjectOptions p;
    setFieldText(p.Anrede, QStringLiteral("Frau"));
    setFieldText(p.Description, QStringLiteral("eins zwei drei vier"));
    setFieldText(p.ShortDescription, QStringLiteral("kurz"));
    setFieldText(p.Bundesland, QStringLiteral("Bayern"));
    setFieldText(p.EMail, QStringLiteral("a@b.de"));
    setFieldText(p.FAXNum, QStringLiteral("12 34"));
    setFieldText(p.Firma, QStringLiteral("Müller & Söhne"));
    setFieldText(p.Vorname, QStringLiteral("Eva"));
    setFieldText(p.Nachname, QStringLiteral("Muster"));
    setFieldText(p.Land, QStringLiteral("Deutschland"));
    setFieldText(p.Ort, QStringLiteral("Köln"));
    setFieldText(p.PLZ, QStringLiteral("50667"));
    setFieldText(p.Keywords, QStringLiteral("a, b, c, d"));
    setFieldText(p.Strasse, QStringLiteral("Weg 1"));
    setFieldText(p.VorwahlInternational, QStringLiteral("+49"));
    setFieldText(p.VorwahlNational, QStringLiteral("0221"));
    setFieldText(p.Telefonnummer, QStringLiteral("123"));
    setFieldText(p.PageTitle, QStringLiteral("Foo & Bar"));
    setFieldText(p.UserName, QStringLiteral("evam"));
    setFieldText(p.Password, QStringLiteral("geh eim"));
    setFieldText(p.Sprache, QStringLiteral("deutsch"));
    return p;
}

TProjectURL sampleUrl()
{
    TProjectURL u;
    setFieldText(u.URL, QStringLiteral("http://a/b"));
    setFieldText(u.StartPage, QStringLiteral("index.htm"));
    // 0 lets <STARTPAGE> append the start page; the StartPageInUrl case sets 1 and gets nothing.
    u.StartPageInURL = 0;
    return u;
}

struct BuildCase
{
    // name is both the gtest case name and what a failure prints; setup may adjust project, URL or
    // limits before the build; category and categoryNumber are passed as the build's category
    // arguments.
    const char *name;
    QByteArray templ;
    QByteArray expected;
    std::function<void(TProjectOptions &, TProjectURL &, TRequestLimits &)> setup = nullptr;
    QByteArray category = "Sport";
    int categoryNumber = 4;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const BuildCase &c, std::ostream *os)
{
    *os << c.name;
}

class BuildRequestTable : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(BuildRequestTable, Builds)
{
    const BuildCase &c = GetParam();
    TProjectOptions project = sampleProject();
    TProjectURL url = sampleUrl();
    TRequestLimits limits;
    if (c.setup)
        c.setup(project, url, limits);
    EXPECT_EQ(BuildRequest(c.templ, url, project, limits, c.categoryNumber, c.category), c.expected);
}

// GET values encode ':' and '/' as %3A and %2F and a blank as '+', while '&' stays, so "Foo & Bar"
// splits the query. <POST> counts only as the first character, and then every value goes in raw.
// COUNTRYSTR maps a country's index to text: "Schweiz" has index 2 and gives "ch", while a country
// with no item, or only an empty one, keeps its name. CATEGORYNUM writes the number given, -1
// included, and <STRING> becomes "[STRING]".
const BuildCase kBuildCases[] = {
    {"GetEncodesButKeepsAmpersand", "http://e/add?u=<URL>&t=<PAGETITLE>",
     "http://e/add?u=http%3A%2F%2Fa%2Fb&t=Foo+&+Bar"},
    {"PostInsertsRaw", "<POST>http://e/add?u=<URL>&t=<PAGETITLE>", "<POST>http://e/add?u=http://a/b&t=Foo & Bar"},
    {"PostOnlyAtFirstCharacter", " <POST>x?u=<URL>", " <POST>x?u=http%3A%2F%2Fa%2Fb"},
    {"CountryMapped", "x?c=<COUNTRY>&<COUNTRYSTR=0=de;2=ch;>", "x?c=ch",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) { setFieldText(p.Land, QStringLiteral("Schweiz")); }},
    {"CountryNotInMapping", "x?c=<COUNTRY>&<COUNTRYSTR=0=de;2=ch;>", "x?c=Japan",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) { setFieldText(p.Land, QStringLiteral("Japan")); }},
    {"CountryNotInTable", "x?c=<COUNTRY>&<COUNTRYSTR=0=de;2=ch;>", "x?c=Atlantis",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) { setFieldText(p.Land, QStringLiteral("Atlantis")); }},
    {"CountryUnderscoreIsBlank", "x?c=<COUNTRY>&<COUNTRYSTR=7=United_Kingdom>", "x?c=United+Kingdom",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) {
         // Underscores in a mapped item become blanks, which are sent as '+'.
         setFieldText(p.Land, QStringLiteral("Grossbritanien"));
     }},
    {"CountryFirstMatchingItemEvenWhenEmpty", "x?c=<COUNTRY>&<COUNTRYSTR=0=;0=de>", "x?c=Deutschland"},
    {"CountryDirectiveMidTemplate", "x?a=1&<COUNTRYSTR=0=de>&c=<COUNTRY>", "x?a=1&c=de"},
    {"CountryDirectiveWithoutCloseDropsRest", "x?c=<COUNTRY>&<COUNTRYSTR=0=de;u=1", "x?c=Deutschland"},
    // The directive ends at the first '>' after it, even one of a placeholder.
    {"CountryDirectiveEndsAtNextClose", "x?c=<COUNTRY>&<COUNTRYSTR=0=de;u=<URL>", "x?c=de"},
    {"LanguageMapped", "x?l=<LANGUAGE>&<LANGUAGESTR=0=ger;1=eng>", "x?l=ger"},
    {"LanguageProjectUnderscore", "x?l=<LANGUAGE>", "x?l=platt+deutsch",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) { setFieldText(p.Sprache, QStringLiteral("platt_deutsch")); }},
    {"KeywordsLimitedAndSeparated", "x?k=<KEYWORDS>", "x?k=a%3B+b%3B+c",
     [](TProjectOptions &, TProjectURL &, TRequestLimits &l) {
         // A count limit of 2 keeps three keywords, as ShortenKeywords does with the same limit.
         l.KeywordCountLimit = 2;
         // The separator replaces each comma and is encoded with the value, ';' as %3B.
         l.KeywordSeparator = ';';
     }},
    {"DescriptionBlankLimit", "x?d=<DESCRIPTION>", "x?d=eins+zwei+drei",
     [](TProjectOptions &, TProjectURL &, TRequestLimits &l) { l.DescriptionWordLimit = 2; }},
    {"ShortDescriptionLengthLimit", "x?d=<DESCRIPTIONSHORT>&e=<DESCRIPTION>", "x?d=ku&e=ei",
     [](TProjectOptions &, TProjectURL &, TRequestLimits &l) { l.DescriptionLengthLimit = 2; }},
    {"TitleCut", "x?t=<PAGETITLE>", "x?t=Foo",
     [](TProjectOptions &, TProjectURL &, TRequestLimits &l) { l.TitleLengthLimit = 3; }},
    {"Person", "<FULLNAME>|<FIRSTNAME>|<LASTNAME>|<NAMETITLE>|<FIRM>", "Eva+Muster|Eva|Muster|Frau|M%FCller+&+S%F6hne"},
    {"Address", "<STREET>|<ZIP>|<CITY>|<PROVINCE>|<EMAIL>", "Weg+1|50667|K%F6ln|Bayern|a@b.de"},
    {"Phone", "<PHONEINTCODE>|<PHONELOCCODE>|<PHONENUMBER>|<FAXNUM>", "+49|0221|123|12+34"},
    {"CategoryValueAndNumber", "<CATEGORY>|<SEARCHCATEGORY>|<CATEGORYNUM>|<STRING>", "A%2FB|A%2FB|-1|[STRING]",
     nullptr, "A/B", -1},
    {"StartPage", "<URL><STARTPAGE>", "http%3A%2F%2Fa%2Fbindex.htm"},
    {"StartPageInUrl", "<URL><STARTPAGE>", "http%3A%2F%2Fa%2Fb",
     [](TProjectOptions &, TProjectURL &u, TRequestLimits &) { u.StartPageInURL = 1; }},
    {"TemplateNamesAccount", "x?u=<USERNAME>&p=<PASSWORD>", "x?u=evam&p=geh+eim"},
    {"PlaceholdersMatchCase", "x?u=<url>", "x?u=<url>"},
    {"ValueNotExpandedAgainBySamePlaceholder", "<DESCRIPTION>", "a<DESCRIPTION>b",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) {
         // A value is not searched again for the placeholder that inserted it, so this text
         // arrives literally.
         setFieldText(p.Description, QStringLiteral("a<DESCRIPTION>b"));
     }},
    {"ValueExpandedByLaterPlaceholder", "<DESCRIPTION>", "see+http%3A%2F%2Fa%2Fb",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) {
         // A placeholder handled later does expand inside an earlier value: <URL> in the
         // description becomes the encoded URL.
         setFieldText(p.Description, QStringLiteral("see <URL>"));
     }},
    // Project texts never carry the account's password or name to other fields.
    {"ProjectTextNeverGetsPassword", "x?d=<DESCRIPTION>&t=<PAGETITLE>&p=<PASSWORD>",
     "x?d=<PASSWORD>&t=<USERNAME>&p=geh+eim",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) {
         // Project texts holding account placeholders stay literal, so neither the password nor
         // the user name can leak into them; '<' and '>' pass EncodeValue unchanged.
         setFieldText(p.Description, QStringLiteral("<PASSWORD>"));
         setFieldText(p.PageTitle, QStringLiteral("<USERNAME>"));
     }},
    {"UserNameNeverGetsPassword", "x?u=<USERNAME>", "x?u=a<PASSWORD>",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) {
         // The user name's own text is not expanded with the password either.
         setFieldText(p.UserName, QStringLiteral("a<PASSWORD>"));
     }},
    {"PasswordNextToInsertedText", "<FIRM><PASSWORD>", "M%FCller+&+S%F6hnegeh+eim"},
    {"TrailingWhiteSpaceRemoved", "x?u=<ZIP> \t\r\n", "x?u=50667"},
    {"StepSeparatorKept", "a?u=<ZIP>\xB4`<POST>b?v=<ZIP>", "a?u=50667\xB4`<POST>b?v=50667"},
    {"RandomNumberNotANumber", "x?r=<RANDOMNUMBER=x>&y=1", "x?r=&y=1"},
    {"RandomNumberEmptyParameter", "x?r=<RANDOMNUMBER=>&y=1", "x?r=&y=1"},
    {"DirectiveAtEnd", "x?r=<CURRDATE=", "x?r="},
    {"DirectiveWithoutCloseTakesRest", "x?r=<CURRTIME=hh&y=1", "x?r="},
    {"IndexNowKeyWithoutKey", "x?k=<INDEXNOWKEY>", "x?k="},
    {"IndexNowKey", "x?k=<INDEXNOWKEY>&l=<LANGUAGE>", "x?k=abc-DEF-123&l=deutsch",
     [](TProjectOptions &p, TProjectURL &, TRequestLimits &) { p.setIndexNowKey(QStringLiteral("abc-DEF-123")); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, BuildRequestTable, ::testing::ValuesIn(kBuildCases),
                         [](const ::testing::TestParamInfo<BuildCase> &info) { return std::string(info.param.name); });

TEST(RequestBuilder, EncodeValueTable)
{
    struct Case
    {
        QByteArray in, out;
    };
    // Most punctuation stays unencoded; ':', ';', '=', '?' and '/' are encoded, control bytes,
    // DEL, bytes above 127 and NUL become uppercase %XX, and a blank becomes '+'. Explicit lengths
    // keep the NUL and high bytes inside the arrays.
    const Case cases[] = {
        {"a b/\xFC", "a+b%2F%FC"},
        {"&#%+<>!~\"'()*,-._[]{}|\\^`@$", "&#%+<>!~\"'()*,-._[]{}|\\^`@$"},
        {":;=?/", "%3A%3B%3D%3F%2F"},
        {QByteArray("\t\n\x1F\x7F\x80\xFF", 6), "%09%0A%1F%7F%80%FF"},
        {QByteArray("a\0b", 3), "a%00b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeValue(c.in, false), c.out) << c.in.toHex().constData();
        // With the raw flag every byte passes unchanged.
        EXPECT_EQ(EncodeValue(c.in, true), c.in);
    }
}

TEST(RequestBuilder, ShortenRules)
{
    // The second argument is a length limit and the third a blank limit, 0 meaning none; a blank
    // limit of 2 keeps the text up to the third blank, three words.
    EXPECT_EQ(ShortenText("eins zwei drei vier", 0, 2), "eins zwei drei");
    EXPECT_EQ(ShortenText("eins zwei drei vier", 7, 0), "eins zw");
    // Under the blank limit the text is left as it is, blanks and all.
    EXPECT_EQ(ShortenText(" eins zwei ", 0, 3), " eins zwei ");
    // Cut first, then counted: the cut leaves only two blanks.
    EXPECT_EQ(ShortenText("a b c d", 5, 1), "a b");
    // Both adjacent blanks count, so the cut falls at the second one and the blank left before it
    // goes too, leaving "a".
    EXPECT_EQ(ShortenText("a  b", 0, 1), "a");

    // Keywords are split at commas; the count limit works like the blank limit, and the separator
    // replaces each comma while the blank after it stays.
    EXPECT_EQ(ShortenKeywords("a, b, c, d", 0, 2, ';'), "a; b; c");
    // '^' as separator stands for CRLF.
    EXPECT_EQ(ShortenKeywords("a, b, c, d", 0, 0, '^'), "a\r\n b\r\n c\r\n d");
    // 0 or ',' as separator leaves the commas as they are.
    EXPECT_EQ(ShortenKeywords("a, b, c, d", 0, 0, 0), "a, b, c, d");
    EXPECT_EQ(ShortenKeywords("a, b, c, d", 0, 0, ','), "a, b, c, d");
    // The length cut comes first: 5 characters give "a, b ", then ' ' replaces the comma.
    EXPECT_EQ(ShortenKeywords("a, b, c, d", 5, 5, ' '), "a  b ");
    // The leading blank is dropped, while the blank before a comma stays.
    EXPECT_EQ(ShortenKeywords(" a ,b,c", 0, 1, 0), "a ,b");
}

TEST(RequestBuilder, RandomNumberRanges)
{
    // For d digits low is 10 to the power d-1; d = 3 allows 100 to 1001, and d = 1 allows 2 to 11
    // since the lower bound is never below 2.
    for (int d = 1; d <= 9; ++d) {
        quint64 low = 1;
        for (int i = 1; i < d; ++i)
            low *= 10;
        const quint64 high = low * 10 + 1;
        for (int i = 0; i < 2000; ++i) {
            const quint32 v = RandomNumber(d);
            ASSERT_GE(v, qMax<quint64>(2, low)) << "digits " << d;
            ASSERT_LE(v, high) << "digits " << d;
        }
    }
    // Out-of-range digit counts, negatives included, still yield at least 2.
    for (int d : {0, 10, 255, -1}) {
        for (int i = 0; i < 200; ++i)
            ASSERT_GE(RandomNumber(d), 2u);
    }
    // Some draws of the wide range land beyond any nine-digit number.
    bool wide = false;
    // With a range that wide, 200 draws all staying at or below 1000000001 would be very unlikely.
    for (int i = 0; i < 200 && !wide; ++i)
        wide = RandomNumber(0) > 1000000001u;
    EXPECT_TRUE(wide);
}

TEST(RequestBuilder, RandomNumberDirective)
{
    const TProjectOptions project = sampleProject();
    const TProjectURL url = sampleUrl();
    // "=3" and "==3" both mean three digits, 259 gives the same range as 3, and 0 allows any value
    // up to 4294967295.
    const struct
    {
        QByteArray templ;
        quint64 low, high;
    } cases[] = {
        {"<RANDOMNUMBER=3>", 100, 1001},
        {"<RANDOMNUMBER==3>", 100, 1001},
        {"<RANDOMNUMBER=259>", 100, 1001},
        {"<RANDOMNUMBER=1>", 2, 11},
        {"<RANDOMNUMBER=0>", 2, 4294967295ULL},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < 300; ++i) {
            // A template of just the directive returns the bare number, so it must parse as an
            // integer.
            const QByteArray r = BuildRequest(c.templ, url, project, TRequestLimits(), 0, QByteArray());
            bool ok = false;
            const quint64 v = r.toULongLong(&ok);
            ASSERT_TRUE(ok) << c.templ.constData() << " gave " << r.constData();
            ASSERT_GE(v, c.low) << c.templ.constData();
            ASSERT_LE(v, c.high) << c.templ.constData();
        }
    }
}

TEST(RequestBuilder, DateAndTimeDirectives)
{
    const TProjectOptions project = sampleProject();
    const TProjectURL url = sampleUrl();
    // Today's date is read before and after the build so a run across midnight still matches one
    // of them.
    const QByteArray before = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    // "mm" in CURRDATE is the month, as the comparison with QDate's "MM" shows; "hhnn" gives four
    // digits checked as an hour and a minute; an empty format gives an empty value.
    const QByteArray r = BuildRequest(QByteArrayLiteral("x?d=<CURRDATE=yyyymmdd>&t=<CURRTIME=hhnn>&e=<CURRDATE=>"),
                                      url, project, TRequestLimits(), 0, QByteArray());
    const QByteArray after = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QRegularExpression shape(QStringLiteral("^x\\?d=(\\d{8})&t=(\\d{4})&e=$"));
    const auto m = shape.match(QString::fromLatin1(r));
    ASSERT_TRUE(m.hasMatch()) << r.constData();
    EXPECT_TRUE(m.captured(1).toLatin1() == before || m.captured(1).toLatin1() == after);
    const int hour = m.captured(2).left(2).toInt();
    const int minute = m.captured(2).mid(2).toInt();
    EXPECT_LT(hour, 24);
    EXPECT_LT(minute, 60);
    // Values of the directives are encoded like the others.
    const QByteArray slash = BuildRequest(QByteArrayLiteral("<CURRDATE=yyyy'/'mm>"), url, project,
                                          TRequestLimits(), 0, QByteArray());
    EXPECT_TRUE(slash.contains("%2F")) << slash.constData();
}

TEST(RequestBuilder, IndexNowKeyIsMadeOnce)
{
    TProjectOptions project = sampleProject();
    bool generated = false;
    // The first call creates and stores a key and sets generated; a second call returns the stored
    // key with generated false.
    const QString key = TProject::ensureIndexNowKey(project, &generated);
    EXPECT_TRUE(generated);
    EXPECT_TRUE(TProjectOptions::isValidIndexNowKey(key)) << key.toStdString();
    EXPECT_EQ(project.indexNowKey(), key);
    EXPECT_EQ(TProject::ensureIndexNowKey(project, &generated), key);
    EXPECT_FALSE(generated);
    // <INDEXNOWKEY> inserts the stored key unencoded, and nothing when there is none.
    EXPECT_EQ(BuildRequest(QByteArrayLiteral("<INDEXNOWKEY>"), sampleUrl(), project, TRequestLimits(), 0,
                           QByteArray()),
              key.toLatin1());

    // Rejected keys leave the stored key unchanged: too short, with blanks, or with non-ASCII
    // letters.
    for (const char *bad : {"short", "has space in it", "umlaut\xE4\xE4\xE4"}) {
        EXPECT_FALSE(project.setIndexNowKey(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(project.indexNowKey(), key);
    }
    // 128 characters is the longest key accepted.
    EXPECT_FALSE(project.setIndexNowKey(QString(129, QLatin1Char('a'))));
    EXPECT_TRUE(project.setIndexNowKey(QString(128, QLatin1Char('a'))));
    EXPECT_TRUE(project.setIndexNowKey(QStringLiteral("abcdefgh")));
    // Replacing a long key leaves no trace of it in the reserved range.
    EXPECT_EQ(QByteArray(project.Reserved1 + 9, 281), QByteArray(281, '\0'));
    // An empty key is accepted and zeroes all 290 bytes.
    EXPECT_TRUE(project.setIndexNowKey(QString()));
    EXPECT_EQ(QByteArray(project.Reserved1, 290), QByteArray(290, '\0'));
}

TEST(FormBody, FieldsAndEncoding)
{
    struct Case
    {
        QByteArray query, body;
    };
    // AddQuery splits at every '&': a repeated name, matched regardless of case, replaces the
    // earlier value in its place, an empty value removes the field, and a part without '=' gets an
    // empty name, so " Bar" becomes "=+Bar". Percent escapes are decoded, %00 and malformed ones
    // like %zz vanish, and a cut-off "%4" survives as it is. Only the first '=' splits name from
    // value.
    const Case cases[] = {
        {"a=1&b=&a=2&c", "a=2&=c"},
        {"u=http://a/b&t=Foo & Bar", "u=http%3A%2F%2Fa%2Fb&t=Foo+&=+Bar"},
        {"v=%41%00%zz%4", "v=A%4"},
        {"v=1+1%2B1", "v=1+1%2B1"},
        {"A=1&a=2", "A=2"},
        {"x=a&y=b&x=", "y=b"},
        {"", ""},
        {"k=a=b", "k=a%3Db"},
        {"v=<\\>;:?\x01\xE4", "v=%3C%5C%3E%3B%3A%3F%01%E4"},
        {"v=!\"#$'()*,-.@[]^_`{|}~", "v=!\"#$'()*,-.@[]^_`{|}~"},
    };
    for (const Case &c : cases) {
        // A fresh client per case, since the stream sets the client's content type.
        TFormPostClient client;
        TIdPostFormDataStream stream(&client);
        stream.AddQuery(c.query);
        EXPECT_EQ(stream.Body(), c.body) << c.query.constData();
        // Size is the body length in bytes.
        EXPECT_EQ(stream.Size(), c.body.size());
        EXPECT_EQ(client.RequestContentType, QByteArray("application/x-www-form-urlencoded"));
    }
}

TEST(FormBody, StreamOperations)
{
    TFormPostClient client;
    TIdPostFormDataStream stream(&client);
    stream.AddQuery("a=1&b=2");
    char buf[4] = {};
    // Read copies up to the count and moves the position: the 7 bytes come as 4, then 3, then 0 at
    // the end.
    EXPECT_EQ(stream.Read(buf, 4), 4);
    EXPECT_EQ(QByteArray(buf, 4), "a=1&");
    EXPECT_EQ(stream.Read(buf, 4), 3);
    EXPECT_EQ(QByteArray(buf, 3), "b=2");
    EXPECT_EQ(stream.Read(buf, 4), 0);
    // soEnd counts from the end, so 7 - 3 = 4 is the returned position.
    EXPECT_EQ(stream.Seek(-3, TIdPostFormDataStream::soEnd), 4);
    EXPECT_EQ(stream.Read(buf, 1), 1);
    EXPECT_EQ(buf[0], 'b');
    // A change rebuilds the body and reads it from its start.
    stream.SetField("c", "x y", false);
    EXPECT_EQ(stream.Read(buf, 4), 4);
    EXPECT_EQ(QByteArray(buf, 4), "a=1&");
    EXPECT_EQ(stream.Body(), "a=1&b=2&c=x+y");

    try {
        // The stream is read-only; Write throws EStreamError.
        stream.Write("x", 1);
        ADD_FAILURE() << "write succeeded";
    } catch (const EStreamError &e) {
        EXPECT_STREQ(e.what(), "Unsupported operation.");
    }

    // AddQuery is accepted without a client, but Size throws.
    TIdPostFormDataStream orphan(nullptr);
    orphan.AddQuery("a=1");
    try {
        orphan.Size();
        ADD_FAILURE() << "built without a client";
    } catch (const EStreamError &e) {
        EXPECT_STREQ(e.what(), "Assign IdHTTP Component first!");
    }
}

// The POST edge case end to end: the raw request's query split into fields.
TEST(FormBody, PostRequestSplitsAtValues)
{
    // The raw POST request keeps "Foo & Bar", so the body gains a nameless field for " Bar", as in
    // FieldsAndEncoding.
    const QByteArray request = BuildRequest(QByteArrayLiteral("<POST>http://e/add?u=<URL>&t=<PAGETITLE>"),
                                            sampleUrl(), sampleProject(), TRequestLimits(), 0, QByteArray());
    // Everything after the last '?' is the query; the inserted URL value holds no '?'.
    const QByteArray query = request.mid(request.lastIndexOf('?') + 1);
    TFormPostClient client;
    TIdPostFormDataStream stream(&client);
    stream.AddQuery(query);
    EXPECT_EQ(stream.Body(), "u=http%3A%2F%2Fa%2Fb&t=Foo+&=+Bar");
}

} // namespace
