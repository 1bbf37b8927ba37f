/*
 * Tests the browser-side helpers. It covers reading category keywords from Browser.ini and
 * matching field names to them, filling a page's forms from project data, and inserting text into
 * the focused field. It also covers search and replace, the keyword and URL menus, submit strings
 * built from forms, and the check whether a page belongs to the engine's site. Pages are built in
 * memory as TPageForms with frames and a top document. Each holds forms whose fields are sorted
 * into inputs, text areas and lists. values() reads them back as name=value strings, so each test
 * compares one flat list.
 */
#include "browser/BrowserCategories.h"
#include "browser/BrowserData.h"
#include "browser/BrowserSite.h"
#include "browser/FieldEdit.h"
#include "browser/FormFill.h"
#include "browser/SubmitString.h"
#include "projects/ProjectSettings.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

// The engine's address, used by the fill and the password button to decide which pages and form
// actions belong to the engine's site.
const QString kEngine = QStringLiteral("http://www.engine.de/eintragen.html");
// Default page address, on the engine's host, so fills on it count as on the engine's site.
const QString kPage = QStringLiteral("http://www.engine.de/add/form.html");

// Categories as a small "Browser.ini" would give them.
TBrowserCategories categories(const QList<QStringList> &keywords)
{
    // Each keyword list becomes one category in index order, with an empty second member.
    QList<TManInfos> infos;
    for (const QStringList &k : keywords)
        infos << TManInfos{ k, QString() };
    TBrowserCategories c;
    c.setInfos(infos);
    return c;
}

// 24 categories; the ones the tests use carry a keyword or two.
TBrowserCategories standardCategories()
{
    // Indexes without a keyword keep empty lists, so they match no field name.
    QList<QStringList> k(24);
    k[bcCompany] = { QStringLiteral("firma"), QStringLiteral("company") };
    k[bcSalutation] = { QStringLiteral("anrede") };
    k[bcLastName] = { QStringLiteral("nachname") };
    k[bcFirstName] = { QStringLiteral("vorname") };
    k[bcCity] = { QStringLiteral("city") };
    k[bcCountry] = { QStringLiteral("land") };
    k[bcFax] = { QStringLiteral("fax") };
    k[bcUserName] = { QStringLiteral("user") };
    k[bcPassword] = { QStringLiteral("kennwort"), QStringLiteral("passw") };
    k[bcLanguage] = { QStringLiteral("sprache") };
    k[bcUrl] = { QStringLiteral("url"), QStringLiteral("homepage") };
    // A field named vorname_titel contains both vorname and this keyword; the fill test expects
    // the first name, from the earlier category.
    k[bcTitle] = { QStringLiteral("titel"), QStringLiteral("vorname_titel") };
    k[bcKeywords] = { QStringLiteral("stichw") };
    k[bcLongDescription] = { QStringLiteral("beschreibung") };
    k[bcEmail] = { QStringLiteral("mail") };
    // name is also contained in nachname and vorname, but those categories have lower indexes and
    // win first.
    k[bcFullName] = { QStringLiteral("name") };
    k[bcFullPhone] = { QStringLiteral("tel") };
    return categories(k);
}

// The project values the fill hands out; the two URLs show that only the first is used.
TBrowserProjectData standardData()
{
    TBrowserProjectData d;
    d.urls = { QStringLiteral("http://www.site.de/"), QStringLiteral("http://www.site.de/en/") };
    d.title = QStringLiteral("Seitentitel");
    d.keywords = QStringLiteral("a, b");
    d.longDescription = QStringLiteral("Lange Beschreibung");
    d.email = QStringLiteral("info@site.de");
    d.company = QStringLiteral("Müller & Söhne GmbH");
    d.salutation = QStringLiteral("Herr");
    d.lastName = QStringLiteral("Müller");
    d.firstName = QStringLiteral("Hans");
    d.city = QStringLiteral("Köln");
    d.country = QStringLiteral("Deutschland");
    d.areaCode = QStringLiteral("0221");
    d.phone = QStringLiteral("12345");
    d.userName = QStringLiteral("hmueller");
    d.password = QStringLiteral("geheim");
    d.language = QStringLiteral("Deutsch");
    return d;
}

// Gives every test field a distinct id, so each reported change can be traced back to one field.
int g_nextId = 0;

// maxLength -1 means no limit; the fill tests show 0 also leaves a value uncut.
TPageField input(const QString &name, const QString &type = QStringLiteral("text"), int maxLength = -1,
    const QString &value = QString())
{
    TPageField f;
    f.id = g_nextId++;
    f.tag = QStringLiteral("INPUT");
    f.type = type;
    f.name = name;
    f.maxLength = maxLength;
    f.value = value;
    return f;
}

TPageField textArea(const QString &name, int maxLength = -1, const QString &value = QString())
{
    // Built as an input with type textarea, then retagged, so form() sorts it into textareas.
    TPageField f = input(name, QStringLiteral("textarea"), maxLength, value);
    f.tag = QStringLiteral("TEXTAREA");
    return f;
}

TPageField select(const QString &name, const QStringList &texts)
{
    TPageField f = input(name, QStringLiteral("select-one"));
    f.tag = QStringLiteral("SELECT");
    for (const QString &t : texts)
        f.options << TPageOption{ t, QStringLiteral("v-") + t, false };
    return f;
}

// Sorts fields by tag into inputs, text areas and lists; within each group the given order is
// kept, which values() and the submit string follow.
TPageForm form(const QList<TPageField> &fields, const QString &action = QString(),
    const QString &method = QStringLiteral("post"))
{
    TPageForm f;
    f.action = action;
    f.method = method;
    for (const TPageField &field : fields) {
        if (field.tag == QLatin1String("TEXTAREA"))
            f.textareas << field;
        else if (field.tag == QLatin1String("SELECT"))
            f.selects << field;
        else
            f.inputs << field;
    }
    return f;
}

TPageForms page(const QList<TPageForm> &forms, const QString &url = kPage)
{
    // A complete page whose top document uses the page URL as its base, with no frames.
    TPageForms p;
    p.url = url;
    p.complete = true;
    p.top.url = url;
    p.top.baseUrl = url;
    p.top.forms = forms;
    return p;
}

// name=value of every field of the page, in the order of the description;
// a list shows its selected option's text.
QStringList values(const TPageForms &p)
{
    QStringList out;
    auto add = [&out](const TPageDocument &d) {
        for (const TPageForm &f : d.forms) {
            // Inputs first, then text areas, then lists, regardless of the order they were passed
            // to form().
            for (const QList<TPageField> *list : { &f.inputs, &f.textareas, &f.selects }) {
                for (const TPageField &field : *list)
                    out << field.name + QLatin1Char('=')
                            + (field.tag == QLatin1String("SELECT") ? field.selectedText() : field.value);
            }
        }
    };
    // Frames are read before the top page, the order in which fill changes are reported too.
    for (const TPageDocument &d : p.frames)
        add(d);
    add(p.top);
    return out;
}

} // namespace

TEST(BrowserCategories, ReadsTheFileInIndexOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Browser.ini"));
    // INDEX names the sections in another order than the file holds them;
    // more than 24 sections are read too and keep an empty value.
    QByteArray ini = "[Zweite]\r\n1=ZWEI\r\n2=\r\n3=Straße\r\n[INDEX]\r\nx=Erste\r\na=Zweite\r\n";
    // Keys k2 to k25 name sections S2 to S25, of which only S25 is in the file.
    for (int i = 2; i < 26; ++i)
        ini += "k" + QByteArray::number(i) + "=S" + QByteArray::number(i) + "\r\n";
    ini += "[Erste]\r\nb=Eins\r\na=FirmenName\r\n[S25]\r\n1=extra\r\n";
    // ß is written as the single byte 0xDF, so load must read the file in that single-byte
    // encoding to get straße.
    ASSERT_TRUE(TestSupport::writeAll(path, QByteArray(ini).replace("Straße", "Stra\xDF" "e")));

    TBrowserCategories c;
    ASSERT_TRUE(c.load(path));
    ASSERT_EQ(c.count(), 26);
    EXPECT_EQ(c.at(0).Keywords, (QStringList{ "eins", "firmenname" }));
    EXPECT_EQ(c.at(1).Keywords, (QStringList{ "zwei", "", "straße" }));
    EXPECT_TRUE(c.at(2).Keywords.isEmpty()); // a section the file lacks
    EXPECT_EQ(c.at(25).Keywords, QStringList{ "extra" });

    const struct
    {
        const char *name;
        int category;
    } rows[] = {
        { "FIRMENNAME_x", 0 }, { "eins", 0 }, { "ZWEI", 1 }, { "STRASSE", -1 }, { "straße", 1 },
        { "", -1 },            // the empty keyword matches nothing, not even an empty name
        { "sonstwas", -1 }, { "extra", 25 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A name matches a category when it contains one of its keywords apart from case. STRASSE
        // finds nothing, since ß is not folded to SS.
        EXPECT_EQ(c.match(QString::fromUtf8(row.name)), row.category);
    }

    // setValues fills each category by its index: category 0 takes the company. bcUrl stays empty,
    // since the fill takes URLs from the data list. Indexes 24 and 25 lie past the known
    // categories.
    c.setValues(standardData());
    EXPECT_EQ(c.value(0), QStringLiteral("Müller & Söhne GmbH"));
    EXPECT_EQ(c.value(bcUrl), QString());
    // The full name is first and last name joined by a blank. The full phone is area code and
    // number with nothing between, 0221 and 12345 giving 022112345.
    EXPECT_EQ(c.value(bcFullName), QStringLiteral("Hans Müller"));
    EXPECT_EQ(c.value(bcFullPhone), QStringLiteral("022112345"));
    EXPECT_EQ(c.value(24), QString());
    EXPECT_EQ(c.value(25), QString());
}

TEST(BrowserCategories, MissingFileGivesNoCategories)
{
    QTemporaryDir dir;
    TBrowserCategories c;
    // A missing file makes load return false and leaves zero categories.
    EXPECT_FALSE(c.load(dir.filePath(QStringLiteral("Browser.ini"))));
    EXPECT_EQ(c.count(), 0);
    c.setValues(standardData());
    EXPECT_EQ(c.value(0), QString());

    // The fill then matches nothing but still hands out the password.
    TPageForms p = page({ form({ input("firma"), input("pw", "password") }) });
    // The password goes to a password-type field by its type alone, without any category match.
    const TFillOutcome out = FormFill::fillPage(p, c, standardData(), kEngine, false);
    EXPECT_EQ(values(p), (QStringList{ "firma=", "pw=geheim" }));
    EXPECT_EQ(out.caption, FormFill::filledText());
}

// The shipped file: 24 categories in the table's order, and what common
// field names get from it. The first category with a matching keyword wins,
// so a bare keyword is a trap: see FirstCategoryWinsBySubstring.
TEST(BrowserCategories, ShippedFileMatchesCommonFieldNames)
{
    const QString path = QStringLiteral(VELMARA_SOURCE_DIR "/data/Browser.ini");
    const QByteArray bytes = TestSupport::readAll(path);
    ASSERT_FALSE(bytes.isEmpty());
    // The shipped file must stay in the single-byte encoding: ß as the one byte 0xDF, never its
    // two-byte UTF-8 form.
    EXPECT_TRUE(bytes.contains("stra\xDF" "e")) << "CP1252, not UTF-8";
    EXPECT_FALSE(bytes.contains("\xC3\x9F"));

    TBrowserCategories c;
    ASSERT_TRUE(c.load(path));
    ASSERT_EQ(c.count(), 24);
    // Each of the 24 shipped categories needs at least one keyword.
    for (int i = 0; i < c.count(); ++i)
        EXPECT_FALSE(c.at(i).Keywords.isEmpty()) << "category " << i;

    const struct
    {
        const char *name;
        int category;
    } rows[] = {
        { "firma", bcCompany }, { "company", bcCompany }, { "vorname", bcFirstName },
        { "first_name", bcFirstName }, { "nachname", bcLastName }, { "name", bcFullName },
        { "plz", bcPostalCode }, { "zip", bcPostalCode },
        // No bare "ort" in the file: it would take "stichworte" and "passwort";
        // a field named just "ort" is filled with the "Ort" button.
        { "ort", -1 }, { "wohnort", bcCity }, { "city", bcCity }, { "email", bcEmail },
        { "homepage", bcUrl }, { "titel", bcTitle }, { "stichworte", bcKeywords },
        { "beschreibung", bcLongDescription }, { "username", bcUserName }, { "telefon", bcPhone },
        { "Straße", bcStreet }, { "tel", bcFullPhone }, { "kurzbeschreibung", bcShortDescription },
        { "e-mail", bcEmail }, { "sprache", bcLanguage },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each common field name must land in the expected category, or in none for -1.
        EXPECT_EQ(c.match(QString::fromUtf8(row.name)), row.category);
    }
}

TEST(BrowserCategories, FirstCategoryWinsBySubstring)
{
    QList<QStringList> k(24);
    k[bcLastName] = { QStringLiteral("name") };
    k[bcFirstName] = { QStringLiteral("vorname") };
    k[bcCity] = { QStringLiteral("ort") };
    k[bcKeywords] = { QStringLiteral("stichworte") };
    const TBrowserCategories c = categories(k);
    // With name listed under last name, vorname is taken there before first name is reached.
    EXPECT_EQ(c.match(QStringLiteral("vorname")), bcLastName);
    EXPECT_EQ(c.match(QStringLiteral("stichworte")), bcCity);
    // The second argument starts the search at a later category: skipping past bcCity passes over
    // ort, so stichworte reaches its own category.
    EXPECT_EQ(c.match(QStringLiteral("stichworte"), bcCity + 1), bcKeywords);
}

TEST(BrowserCategories, ValuesOfTheProject)
{
    TProjectSettings p;
    for (const char *url : { "http://a.de/", "", "http://b.de/" }) {
        TProjectURL u;
        // The middle URL is empty; fromProject drops it.
        setFieldText(u.URL, QString::fromUtf8(url));
        p.URLs << u;
    }
    setFieldText(p.Nachname, QStringLiteral("Müller"));
    setFieldText(p.Password, QStringLiteral("pw"));
    setFieldText(p.VorwahlNational, QStringLiteral("030"));
    TBrowserProjectData d = TBrowserProjectData::fromProject(p);
    EXPECT_EQ(d.urls, (QStringList{ "http://a.de/", "http://b.de/" }));
    TBrowserCategories c = standardCategories();
    c.setValues(d);
    // Without a first name the full name is the last name alone, with no leading blank.
    EXPECT_EQ(c.value(bcFullName), QStringLiteral("Müller")); // no blank for the missing first name
    // Only the national area code is set, so the full phone is that code alone.
    EXPECT_EQ(c.value(bcFullPhone), QStringLiteral("030"));
    EXPECT_EQ(c.value(bcPassword), QStringLiteral("pw"));
    d.firstName = QStringLiteral("Hans");
    d.lastName.clear();
    c.setValues(d);
    EXPECT_EQ(c.value(bcFullName), QStringLiteral("Hans"));

    // An empty entry first in the list the library was handed: the fill takes the first URL there is.
    d.urls = { QString(), QStringLiteral("http://b.de/") };
    // Built by hand with a single url field. The data's first URL is empty.
    TPageForms page1;
    page1.url = page1.top.url = page1.top.baseUrl = kPage;
    page1.complete = true;
    TPageForm f;
    TPageField url;
    url.tag = QStringLiteral("INPUT");
    url.type = QStringLiteral("text");
    url.name = QStringLiteral("url");
    f.inputs << url;
    page1.top.forms << f;
    FormFill::fillPage(page1, c, d, kEngine, false);
    // The fill passes over the empty entry and uses the first non-empty URL.
    EXPECT_EQ(page1.top.forms.first().inputs.first().value, QStringLiteral("http://b.de/"));
}

TEST(FormFill, FillsFieldsByCategory)
{
    // Each row fills one form and compares name=value of every field. The rows cover values cut
    // only when maxlength is above 0, password fields filled even without a name, and button,
    // file, hidden and choice inputs left alone. They also cover HTML5 text types treated as text,
    // URLs never cut, and empty data leaving old values.
    const struct
    {
        const char *what;
        QList<TPageField> fields;
        QStringList expected;
    } rows[] = {
        { "a keyword anywhere in the name, any case, cut to maxlength",
            { input("Ihre_FIRMA"), input("firma2", "text", 5), input("firma3", "text", 0),
                input("firma4", "text", -1) },
            { "Ihre_FIRMA=Müller & Söhne GmbH", "firma2=Mülle", "firma3=Müller & Söhne GmbH",
                "firma4=Müller & Söhne GmbH" } },
        { "a password field without a name still gets the password",
            { input("", "password"), input("x", "password", 2) }, { "=geheim", "x=geheim" } },
        { "inputs that are never filled",
            { input("firma", "submit", -1, "Go"), input("firma", "reset"), input("firma", "file"),
                input("firma", "hidden", -1, "h"), input("firma", "button"), input("firma", "image"),
                input("firma", "radio"), input("firma", "checkbox"), input("", "text") },
            { "firma=Go", "firma=", "firma=", "firma=h", "firma=", "firma=", "firma=", "firma=", "=" } },
        { "the types today's pages use for text count as text",
            { input("email", "email"), input("homepage", "url"), input("tel", "tel"), input("city", "search"),
                input("user", "number") },
            { "email=info@site.de", "homepage=http://www.site.de/", "tel=022112345", "city=Köln",
                "user=hmueller" } },
        { "categories 3 and 17 both match: 3 wins", { input("vorname_titel") }, { "vorname_titel=Hans" } },
        { "the first URL, never cut", { input("url", "text", 4) }, { "url=http://www.site.de/" } },
        { "an empty datum writes nothing", { input("fax", "text", -1, "alt"), input("stichw") },
            { "fax=alt", "stichw=a, b" } },
        { "text fields, text areas and lists matching the password get nothing",
            { input("kennwort"), textArea("passwort_hint"), select("kennwort", { "geheim" }) },
            { "kennwort=", "passwort_hint=", "kennwort=" } },
        { "a text area takes the URL, then a later category",
            { textArea("url_beschreibung"), textArea("homepage_x"), textArea("beschreibung", 4) },
            { "url_beschreibung=Lange Beschreibung", "homepage_x=http://www.site.de/", "beschreibung=Lang" } },
        { "a list: the first option equal apart from case, else the next category",
            { select("land", { "Österreich", "DEUTSCHLAND", "Deutschland" }), select("sprache", { "Englisch" }),
                select("city_land", { "Köln x", "deutschland" }), select("", { "Deutschland" }) },
            { "land=DEUTSCHLAND", "sprache=", "city_land=deutschland", "=" } },
        { "the full name", { input("name") }, { "name=Hans Müller" } },
    };
    // Categories and values are set once; every row fills a fresh page.
    TBrowserCategories c = standardCategories();
    c.setValues(standardData());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TPageForms p = page({ form(row.fields, QStringLiteral("/cgi-bin/add.pl")) });
        // The urls of standardData are passed too, since URLs come from that list rather than from
        // a category value.
        const TFillOutcome out = FormFill::fillPage(p, c, standardData(), kEngine, false);
        EXPECT_EQ(values(p), row.expected);
        EXPECT_EQ(out.caption, FormFill::filledText());
        EXPECT_TRUE(out.message.isEmpty());
        // Every change names a field that the fill marked.
        for (const TFieldChange &change : out.changes) {
            bool marked = false;
            for (const TPageForm &f : p.top.forms)
                for (const QList<TPageField> *list : { &f.inputs, &f.textareas, &f.selects })
                    for (const TPageField &field : *list)
                        marked = marked || (field.id == change.id && field.filled);
            EXPECT_TRUE(marked);
        }
    }
}

TEST(FormFill, EmptyUrlListAndEmptyData)
{
    // With empty data no change is reported. The password field, the text area and the list keep
    // their empty values.
    TBrowserCategories c = standardCategories();
    TBrowserProjectData d;
    c.setValues(d);
    TPageForms p = page({ form({ input("url"), textArea("url"), input("pw", "password"), select("land", { "" }) }) });
    const TFillOutcome out = FormFill::fillPage(p, c, d, kEngine, false);
    EXPECT_TRUE(out.changes.isEmpty());
    // The order is inputs, then text area, then list, as values() reads them.
    EXPECT_EQ(values(p), (QStringList{ "url=", "pw=", "url=", "land=" }));
}

TEST(FormFill, OnlyTheEnginesSiteAndItsForms)
{
    TBrowserCategories c = standardCategories();
    c.setValues(standardData());
    const auto fill = [&](TPageForms &p, bool button) {
        return FormFill::fillPage(p, c, standardData(), kEngine, button);
    };

    // A page elsewhere (a redirect) gets nothing, and says so.
    for (bool button : { false, true }) {
        // A page on another host gets nothing. Both kinds of call set the caption; only a button
        // press also sets the message.
        TPageForms p = page({ form({ input("firma"), input("pw", "password") }) }, "http://www.other.de/form");
        const TFillOutcome out = fill(p, button);
        EXPECT_TRUE(out.changes.isEmpty());
        EXPECT_EQ(out.caption, FormFill::notEngineSiteText());
        EXPECT_EQ(out.message, button ? FormFill::notEngineSiteText() : QString());
    }

    // The password only to forms that send to the engine's site.
    TPageForms p = page({ form({ input("pw", "password") }, "https://submit.engine.de/add"),
        form({ input("pw", "password"), input("firma") }, "http://evil.example/steal"),
        form({ input("pw", "password") }, "javascript:void(0)") });
    // Only the first form's action is on the engine's site, so only it gets the password. The
    // second form's firma field is still filled, and a javascript action does not count as the
    // engine's site.
    fill(p, false);
    EXPECT_EQ(values(p), (QStringList{ "pw=geheim", "pw=", "firma=Müller & Söhne GmbH", "pw=" }));
}

TEST(FormFill, PageStatesAndFrames)
{
    TBrowserCategories c = standardCategories();
    c.setValues(standardData());

    TPageForms loading = page({ form({ input("firma") }) });
    loading.complete = false;
    // A page still loading gives an automatic fill nothing, not even a caption; a button press
    // gets notLoadedText.
    TFillOutcome out = FormFill::fillPage(loading, c, standardData(), kEngine, false);
    EXPECT_TRUE(out.changes.isEmpty());
    EXPECT_TRUE(out.caption.isEmpty());
    EXPECT_TRUE(out.message.isEmpty());
    out = FormFill::fillPage(loading, c, standardData(), kEngine, true);
    EXPECT_EQ(out.message, FormFill::notLoadedText());
    EXPECT_TRUE(out.changes.isEmpty());

    TPageForms empty = page({});
    empty.empty = true;
    // empty marks a page without content; a complete page without forms gets noFormText instead.
    EXPECT_EQ(FormFill::fillPage(empty, c, standardData(), kEngine, true).caption, FormFill::noContentText());
    TPageForms none = page({});
    EXPECT_EQ(FormFill::fillPage(none, c, standardData(), kEngine, true).caption, FormFill::noFormText());

    // Frames: every reachable frame, then the top page; a frame of another
    // origin is reported after the rest was filled.
    TPageForms framed = page({ form({ input("firma") }) });
    TPageDocument same;
    same.frame = 0;
    same.url = same.baseUrl = QStringLiteral("http://www.engine.de/frame.html");
    same.forms = { form({ input("city"), input("pw", "password") }) };
    TPageDocument foreign;
    foreign.frame = 1;
    foreign.denied = true;
    TPageDocument broken;
    broken.frame = 2;
    broken.error = QStringLiteral("kaputt");
    TPageDocument noForm;
    noForm.frame = 3;
    // noForm is a frame with no forms and no error: it adds nothing and does not stop the fill.
    framed.frames = { same, noForm };
    out = FormFill::fillPage(framed, c, standardData(), kEngine, true);
    EXPECT_EQ(values(framed), (QStringList{ "city=Köln", "pw=geheim", "firma=Müller & Söhne GmbH" }));
    ASSERT_EQ(out.changes.size(), 3);
    // The first change comes from the frame, since frames are filled before the top page.
    EXPECT_EQ(out.changes.first().value, QStringLiteral("Köln"));
    EXPECT_EQ(out.caption, FormFill::filledText());

    framed.frames = { same, foreign };
    for (bool button : { false, true }) {
        out = FormFill::fillPage(framed, c, standardData(), kEngine, button);
        // The denied frame does not stop the three other fields from being filled; only caption
        // and, on a button press, message report it.
        EXPECT_EQ(out.changes.size(), 3);
        EXPECT_EQ(out.caption, QStringLiteral("Automatisches Ausfüllen des Formulars nicht möglich, Zugriff wurde "
                                              "verweigert."));
        EXPECT_EQ(out.message, button ? FormFill::framesDeniedText() : QString());
    }

    TPageForms onlyBroken = page({});
    onlyBroken.frames = { broken };
    // A frame error is reported in the caption with its frame number and error text.
    EXPECT_EQ(FormFill::fillPage(onlyBroken, c, standardData(), kEngine, true).caption,
        QStringLiteral("Automatisches Ausfüllen des Formulars nicht möglich, Fehler bei Zugriff auf Framebereich 2, "
                       "kaputt."));
}

TEST(FieldEdit, InsertIntoTheFocusedField)
{
    // A found field inside a form on kPage, with no formAction set.
    const auto focus = [](const TPageField &f) {
        TFocusedField focus;
        focus.found = true;
        focus.field = f;
        focus.inForm = true;
        focus.pageUrl = focus.baseUrl = kPage;
        return focus;
    };
    TPageField body;
    body.tag = QStringLiteral("BODY");
    using FieldEdit::TInsertResult;
    // Replacing the text of an input is not cut, as neuer Text into maxlength 3 shows. Appending
    // with Shift, and any text area, is cut. A maxlength of 0 counts as no limit.
    const struct
    {
        const char *what;
        TFocusedField focus;
        QString text;
        bool shift;
        TInsertResult result;
        TFieldChange::Kind kind;
        QString value;
        int option;
    } rows[] = {
        { "replace", focus(input("a", "text", 3, "alt")), "neuer Text", false, TInsertResult::Changed,
            TFieldChange::SetValue, "neuer Text", -1 },
        { "Shift appends after a blank", focus(input("a", "text", -1, "alt")), "neu", true, TInsertResult::Changed,
            TFieldChange::SetValue, "alt neu", -1 },
        { "Shift cuts to maxlength", focus(input("a", "email", 6, "alt")), "neu", true, TInsertResult::Changed,
            TFieldChange::SetValue, "alt ne", -1 },
        { "Shift into an empty field: the text alone, cut", focus(input("a", "text", 2)), "neu", true,
            TInsertResult::Changed, TFieldChange::SetValue, "ne", -1 },
        { "a password field", focus(input("a", "password")), "x", false, TInsertResult::Changed,
            TFieldChange::SetValue, "x", -1 },
        { "an empty text changes nothing", focus(input("a", "text", -1, "alt")), "", false,
            TInsertResult::Unchanged, TFieldChange::SetValue, "", -1 },
        { "a checkbox toggles", focus(input("a", "checkbox")), "egal", false, TInsertResult::Changed,
            TFieldChange::Toggle, "", -1 },
        { "a radio button toggles", focus(input("a", "radio")), "", true, TInsertResult::Changed,
            TFieldChange::Toggle, "", -1 },
        { "a text area is always cut", focus(textArea("t", 3)), "abcdef", false, TInsertResult::Changed,
            TFieldChange::SetValue, "abc", -1 },
        { "a text area, Shift", focus(textArea("t", 0, "alt")), "neu", true, TInsertResult::Changed,
            TFieldChange::SetValue, "alt neu", -1 },
        { "a list: the option apart from case", focus(select("s", { "Eins", "Zwei", "zwei" })), "ZWEI", false,
            TInsertResult::Changed, TFieldChange::SelectOption, "", 1 },
        { "a list without such an option", focus(select("s", { "Eins" })), "Drei", false,
            TInsertResult::Unchanged, TFieldChange::SetValue, "", -1 },
        { "a submit button", focus(input("go", "submit")), "x", false, TInsertResult::Refused,
            TFieldChange::SetValue, "", -1 },
        { "the page body", focus(body), "x", false, TInsertResult::Refused, TFieldChange::SetValue, "", -1 },
        { "nothing focused", TFocusedField(), "x", false, TInsertResult::Refused, TFieldChange::SetValue, "", -1 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const FieldEdit::TInsert r = FieldEdit::insertText(row.focus, row.text, row.shift);
        EXPECT_EQ(r.result, row.result);
        // Only a Changed result carries a change worth comparing; Unchanged and Refused rows stop
        // after the result.
        if (r.result != TInsertResult::Changed)
            continue;
        EXPECT_EQ(r.change.id, row.focus.field.id);
        EXPECT_EQ(r.change.kind, row.kind);
        EXPECT_EQ(r.change.value, row.value);
        EXPECT_EQ(r.change.option, row.option);
    }

    // The password button: a password field of the engine's site whose form sends there.
    TFocusedField pw = focus(input("p", "password"));
    // The password needs a password-type field inside a form, on the engine's site, whose action
    // does not lead elsewhere; each case below breaks one of these.
    EXPECT_EQ(FieldEdit::insertPassword(pw, "geheim", kEngine, false).change.value, QStringLiteral("geheim"));
    TFocusedField text = focus(input("kennwort"));
    EXPECT_EQ(FieldEdit::insertPassword(text, "geheim", kEngine, false).result, TInsertResult::Refused);
    TFocusedField elsewhere = pw;
    elsewhere.formAction = QStringLiteral("http://evil.example/");
    EXPECT_EQ(FieldEdit::insertPassword(elsewhere, "geheim", kEngine, false).result, TInsertResult::Refused);
    TFocusedField otherPage = pw;
    otherPage.pageUrl = otherPage.baseUrl = QStringLiteral("http://other.de/");
    EXPECT_EQ(FieldEdit::insertPassword(otherPage, "geheim", kEngine, false).result, TInsertResult::Refused);
    TFocusedField outsideForm = pw;
    outsideForm.inForm = false;
    EXPECT_EQ(FieldEdit::insertPassword(outsideForm, "geheim", kEngine, false).result, TInsertResult::Refused);
}

TEST(FieldEdit, SearchAndReplace)
{
    // Each occurrence in the old value is replaced once, left to right without overlap: aaaa with
    // aa replaced by a gives aa, and inserted text is not searched again. An empty search text
    // changes nothing.
    const struct
    {
        const char *value;
        const char *search;
        const char *replacement;
        const char *expected;
    } rows[] = {
        { "eins,zwei,drei", ",", " ", "eins zwei drei" },
        { "a,b,", ",", ",,", "a,,b,," }, // once per occurrence in the old value
        { "aaaa", "aa", "a", "aa" },
        { "Abc abc", "abc", "x", "Abc x" }, // case-sensitive
        { "abc", "", "x", "abc" },
        { "", ",", " ", "" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(FieldEdit::replaceAll(QString::fromUtf8(row.value), QString::fromUtf8(row.search),
                      QString::fromUtf8(row.replacement)),
            QString::fromUtf8(row.expected));
    }

    TFocusedField f;
    // A default TFocusedField is not found, which gives NoField.
    EXPECT_EQ(FieldEdit::canSearchAndReplace(f), FieldEdit::TReplaceCheck::NoField);
    f.found = true;
    // Text inputs, search inputs and text areas can be edited; password, checkbox and list fields
    // cannot.
    for (const auto &[field, check] : { std::pair{ input("a"), FieldEdit::TReplaceCheck::Ok },
             std::pair{ input("a", "search"), FieldEdit::TReplaceCheck::Ok },
             std::pair{ textArea("t"), FieldEdit::TReplaceCheck::Ok },
             std::pair{ input("a", "password"), FieldEdit::TReplaceCheck::NotEditable },
             std::pair{ input("a", "checkbox"), FieldEdit::TReplaceCheck::NotEditable },
             std::pair{ select("s", {}), FieldEdit::TReplaceCheck::NotEditable } }) {
        f.field = field;
        EXPECT_EQ(FieldEdit::canSearchAndReplace(f), check) << field.type.toStdString();
    }
}

TEST(FieldEdit, Menus)
{
    // Items are split at commas and trimmed, empty ones dropped, and later duplicates apart from
    // case removed, keeping the first spelling: suche and WEB go.
    EXPECT_EQ(FieldEdit::keywordMenuItems(QStringLiteral(" Suche , Web,,suche, WEB ,Katalog ")),
        (QStringList{ "Suche", "Web", "Katalog" }));
    EXPECT_TRUE(FieldEdit::keywordMenuItems(QString()).isEmpty());
    const QStringList urls = { QStringLiteral("http://a/"), QStringLiteral("http://b/") };
    // -1 and indexes past the list fall back to the first URL; an empty list gives an empty
    // string.
    EXPECT_EQ(FieldEdit::urlForButton(urls, -1), QStringLiteral("http://a/"));
    EXPECT_EQ(FieldEdit::urlForButton(urls, 1), QStringLiteral("http://b/"));
    EXPECT_EQ(FieldEdit::urlForButton(urls, 2), QStringLiteral("http://a/")); // beyond a shorter list
    EXPECT_EQ(FieldEdit::urlForButton({}, 0), QString());
}

TEST(SubmitString, FormsAsRequestAddresses)
{
    // Each form's text starts with this header.
    const QString head = QStringLiteral("\r\nNeues Formular\r\n\r\n");
    // Each form gives its action resolved against the page like a link, with [POST] before it for
    // a POST method in any case. The named fields follow as a query in the order inputs, text
    // areas, lists. Passwords and lists show a placeholder. Each named list with options appends
    // its text[value] lines after empty lines.
    const struct
    {
        const char *what;
        const char *pageUrl;
        TPageForm form;
        QString expected;
    } rows[] = {
        { "a relative action on a page in the root", "http://www.example.com/index.html",
            form({ input("a"), input("b", "text", -1, "x") }, "cgi/add.cgi", "PoSt"),
            head + "[POST]http://www.example.com/cgi/add.cgi?a=[PLATZHALTER]&b=x\r\n" },
        { "a page in a sub-folder", "http://example.com/dir/page.html",
            form({ input("a", "text", -1, "1") }, "cgi/add.cgi", "get"),
            head + "http://example.com/dir/cgi/add.cgi?a=1\r\n" },
        { "./x", "https://example.com/dir/page.html", form({}, "./x", "get"), head + "https://example.com/dir/x\r\n" },
        { "an absolute path", "http://example.com/dir/page.html", form({}, "/add", "post"),
            head + "[POST]http://example.com/add\r\n" },
        { "an empty action sends to the page", "http://example.com/dir/page.html?x=1", form({}, "", "get"),
            head + "http://example.com/dir/page.html?x=1\r\n" },
        { "inputs, then text areas, then lists; unnamed ones left out; passwords hidden",
            "http://example.com/",
            form({ select("land", { "A", "B" }), textArea("text", -1, "t"), input("", "text", -1, "n"),
                     input("pw", "password", -1, "geheim"), input("action", "hidden", -1, "steal"),
                     select("", { "Z" }) },
                "http://other.example/add", "get"),
            head + "http://other.example/add?pw=[PLATZHALTER]&action=steal&text=t&land=[PLATZHALTER]\r\n"
                + "\r\n\r\nA[v-A]\r\nB[v-B]\r\n" },
        { "a named list without options adds no option list", "http://example.com/",
            form({ select("leer", {}) }, "/a", "get"), head + "http://example.com/a?leer=[PLATZHALTER]\r\n" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // page() also makes the page URL the base against which relative actions resolve.
        TPageForms p = page({ row.form }, QString::fromUtf8(row.pageUrl));
        const TSubmitStringOutcome out = SubmitString::pageText(p);
        EXPECT_EQ(out.text, row.expected);
        EXPECT_EQ(out.caption, QStringLiteral("Submit-String wurde erstellt."));
        EXPECT_TRUE(out.message.isEmpty());
    }

    // Two forms, a frame before the top page, and no form at all.
    TPageForms two = page({ form({}, "/1", "get"), form({}, "/2", "get") }, "http://e.de/");
    TPageDocument frame;
    frame.frame = 0;
    frame.url = frame.baseUrl = QStringLiteral("http://e.de/f/");
    frame.forms = { form({}, "x", "get") };
    two.frames = { frame };
    EXPECT_EQ(SubmitString::pageText(two).text,
        head + "http://e.de/f/x\r\n" + head + "http://e.de/1\r\n" + head + "http://e.de/2\r\n");
    // Without any form the text is empty, and both caption and message are set.
    const TSubmitStringOutcome none = SubmitString::pageText(page({}));
    EXPECT_TRUE(none.text.isEmpty());
    EXPECT_EQ(none.caption, FormFill::noFormText());
    EXPECT_EQ(none.message, SubmitString::noStringText());
    TPageForms denied = page({ form({}, "/1", "get") }, "http://e.de/");
    TPageDocument foreign;
    foreign.denied = true;
    denied.frames = { foreign };
    const TSubmitStringOutcome d = SubmitString::pageText(denied);
    // The denied frame is skipped; the top form still gives its string, and the message reports
    // the frame.
    EXPECT_EQ(d.text, head + "http://e.de/1\r\n");
    EXPECT_EQ(d.message, FormFill::framesDeniedText());
    EXPECT_EQ(d.caption, QStringLiteral("Bestimmung des Submit-String nicht möglich, Zugriff wurde verweigert."));
}

TEST(BrowserSite, EngineSite)
{
    // Hosts match when equal apart from case or when one is a subdomain of the other. Scheme and
    // port do not matter between http and https. IP addresses must be equal, a bare top-level name
    // does not count, and other schemes or empty addresses never match.
    const struct
    {
        const char *engine;
        const char *page;
        bool same;
    } rows[] = {
        { "http://www.engine.de/add.html", "http://engine.de/form", true },
        { "http://engine.de/", "http://www.ENGINE.de/", true },
        { "http://engine.de/", "http://submit.engine.de/x", true },
        { "http://www.submit.engine.de/", "http://engine.de/x", true },
        { "http://engine.de/", "https://engine.de/x", true },
        { "https://engine.de/", "http://engine.de:8080/x", true },
        { "http://engine.de/", "http://engine.de.evil.com/", false },
        { "http://engine.de/", "http://evilengine.de/", false },
        { "http://engine.de/", "http://de/", false },
        { "http://127.0.0.1:8000/", "http://127.0.0.1:9000/x", true },
        { "http://127.0.0.1/", "http://127.0.0.2/", false },
        { "http://1.0.0.127/", "http://0.127/", false },
        { "http://engine.de/", "ftp://engine.de/", false },
        { "http://engine.de/", "about:blank", false },
        { "", "http://engine.de/", false },
        { "http://engine.de/", "", false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.engine) + " " + row.page);
        EXPECT_EQ(BrowserSite::isEngineSite(QString::fromUtf8(row.engine), QString::fromUtf8(row.page)), row.same);
    }
}
