// The rules behind the project dialog, the profiles dialog and the option
// dialogs: field checks, imports, printing, editing, profiles, clamps.
#include "TestSupport.h"

#include "PageServer.h"
#include "engines/Engines.h"
#include "common/WebPageFetch.h"
#include "projects/NewProjectRules.h"
#include "engines/ProfileRules.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectUrls.h"
#include "common/OptionsRules.h"

#include <gtest/gtest.h>

using namespace NewProjectRules;

namespace {

// Collects the plain text of each project URL, in list order, for comparison.
QStringList urlTexts(const QList<TProjectURL> &urls)
{
    QStringList list;
    for (const TProjectURL &u : urls)
        list.append(fieldText(u.URL));
    return list;
}

} // namespace

// ---- Field checks ----

TEST(NewProjectRules, EmailRule)
{
    // Each address is checked on its own; the note after each one says why it passes or fails.
    const struct
    {
        const char *address;
        bool valid;
    } cases[] = {
        {"info@example.de", true},
        {"a@b.c", true},     // the shortest valid form
        {"a@bc", false},     // no "." after the "@"
        {"@example.de", false},
        {"a@.de", false},    // the "." right after the "@"
        {"", false},
        {"a.b@c", false},    // a "." only before the "@"
        {"x@y.z@w", true},   // only the first "@" counts
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isValidEmail(QString::fromUtf8(c.address)), c.valid) << c.address;
    }
}

TEST(NewProjectRules, KeywordsAndProjectName)
{
    // Words must be separated by commas; spaces alone are not enough.
    EXPECT_TRUE(keywordsSeparated(QStringLiteral("a, b")));
    EXPECT_FALSE(keywordsSeparated(QStringLiteral("a b c")));
    // Each of these characters is refused in a project name, while letters, umlauts, digits,
    // space, "-", "_" and "." are accepted.
    for (QChar c : QStringLiteral("*/:<>?\\|"))
        EXPECT_FALSE(isProjectNameChar(c)) << c.unicode();
    for (QChar c : QStringLiteral("aZ 0-_.äß"))
        EXPECT_TRUE(isProjectNameChar(c)) << c.unicode();
}

TEST(NewProjectRules, MissingFieldMessageAndOrder)
{
    EXPECT_EQ(missingFieldText(QStringLiteral("Titel der Webseite (ca. 80 Zeichen):")),
              QStringLiteral("Bitte füllen Sie die Angabe im Feld \"Titel der Webseite (ca. 80 Zeichen)\" noch aus!"));
    // Only the first colon goes.
    EXPECT_EQ(missingFieldText(QStringLiteral("A:b:")), QStringLiteral("Bitte füllen Sie die Angabe im Feld \"Ab:\" noch aus!"));
    EXPECT_EQ(missingFieldText(QStringLiteral("Anrede")),
              QStringLiteral("Bitte füllen Sie die Angabe im Feld \"Anrede\" noch aus!"));
    // With no field label the message does not name a field.
    EXPECT_EQ(missingFieldText(QString()), QStringLiteral("Bitte füllen Sie diese Angabe noch aus!"));

    // Each entry's last flag seems to mark a filled field: the first entry with false decides the
    // result, and a list with none gives -1.
    const QList<TRequiredField> fields = {
        {QStringLiteral("a"), 0, true}, {QStringLiteral("b"), 1, false}, {QStringLiteral("c"), 0, false}};
    EXPECT_EQ(firstMissing(fields), 1);
    EXPECT_EQ(firstMissing({{QStringLiteral("a"), 0, true}}), -1);
}

TEST(NewProjectRules, Pop3PortShown)
{
    EXPECT_EQ(pop3PortForDisplay(QStringLiteral("995")), 995);
    // A port that is zero, negative, not a number or empty is shown as 110.
    EXPECT_EQ(pop3PortForDisplay(QStringLiteral("0")), 110);
    EXPECT_EQ(pop3PortForDisplay(QStringLiteral("-5")), 110);
    EXPECT_EQ(pop3PortForDisplay(QStringLiteral("abc")), 110);
    EXPECT_EQ(pop3PortForDisplay(QString()), 110);
}

// ---- Customer data file ----

TEST(NewProjectRules, CustomerDataLines)
{
    // One line at a time: when a key is set, it comes back in lowercase and its value is trimmed
    // at both ends.
    const struct
    {
        const char *line;
        const char *key;   // nullptr: the line sets nothing
        const char *value;
    } cases[] = {
        {"Titel: Meine Seite", "titel", "Meine Seite"},
        {"E-MAIL:info@example.de", "e-mail", "info@example.de"},
        {"schluesselworte:  a, b , c  ", "schluesselworte", "a, b , c"},
        {"kurzbeschreibung: Zeit: 10:30 Uhr", "kurzbeschreibung", "Zeit: 10:30 Uhr"},
        {"name: Muster", "name", "Muster"},
        {"fax-nummer: 123", "fax-nummer", "123"},
        {"passwort: geheim", "passwort", "geheim"},
        {"land: Schweiz", "land", "Schweiz"},
        {"land: Atlantis", nullptr, nullptr},     // not in the country table
        {"sprache: englisch", "sprache", "englisch"},
        {"sprache: klingonisch", nullptr, nullptr},
        {"titel:   ", nullptr, nullptr},          // blank value
        {"titel::x", nullptr, nullptr},           // the second part is blank
        {"ohne Doppelpunkt", nullptr, nullptr},
        {"unbekannt: x", nullptr, nullptr},
        {"Titel : x", nullptr, nullptr},          // the key is taken as it stands
    };
    for (const auto &c : cases) {
        const TCustomerData data = parseCustomerData(QString::fromUtf8(c.line));
        if (!c.key) {
            EXPECT_TRUE(data.values.isEmpty()) << c.line;
        } else {
            ASSERT_EQ(data.values.size(), 1) << c.line;
            EXPECT_EQ(data.values.firstKey(), QString::fromUtf8(c.key)) << c.line;
            EXPECT_EQ(data.values.first(), QString::fromUtf8(c.value)) << c.line;
        }
        // None of these lines is a URL key, so no URL list is ever built from them.
        EXPECT_TRUE(data.urls.isEmpty()) << c.line;
    }
}

TEST(NewProjectRules, CustomerDataUrlsAndOverwrites)
{
    // URL keys count only from 1 to 10 without a leading zero, so url11, url0 and url01 are
    // dropped; the key's case does not matter.
    const TCustomerData data = parseCustomerData(QStringLiteral(
        "url1: http://www.example.de/seite.htm\r\n"
        "URL10: https://example.org\r\n"
        "url11: http://elf.de\r\n"
        "url0: http://null.de\r\n"
        "url01: http://eins.de\r\n"
        "ort: Alt\r\n"
        "ort: Neu\r\n"));
    EXPECT_EQ(data.urls, (QStringList{QStringLiteral("http://www.example.de/seite.htm"),
                                      QStringLiteral("https://example.org")}));
    // A repeated key keeps its last value.
    EXPECT_EQ(data.values.value(QStringLiteral("ort")), QStringLiteral("Neu"));
}

TEST(NewProjectRules, CustomerDataFileDecoding)
{
    // CP1252 bytes and UTF-8 bytes read the same.
    const QByteArray cp1252 = "strasse: Hauptstra\xDF" "e 1\r\n";
    const QByteArray utf8 = "strasse: Hauptstra\xC3\x9F" "e 1\n";
    // Each byte sequence is decoded on its own, so the test checks that both give the same text.
    for (const QByteArray &bytes : {cp1252, utf8}) {
        const TCustomerData data = parseCustomerData(decodeTextFile(bytes));
        EXPECT_EQ(data.values.value(QStringLiteral("strasse")), QStringLiteral("Hauptstraße 1"));
    }
}

// ---- URL text file and the ten-URL limit ----

TEST(NewProjectRules, UrlTextFileLines)
{
    // One trailing "/" is dropped; non-web schemes, lines without a scheme and blank lines are
    // skipped, surrounding space is trimmed, and the case is kept.
    const QStringList urls = parseUrlTextFile(QStringLiteral(
        "http://www.example.de/\r\n"
        "HTTP://GROSS.DE\r\n"
        "https://sicher.de//\n"
        "ftp://nicht.de\n"
        "www.ohne-schema.de\n"
        "\n"
        "  http://eingerueckt.de/x  \n"));
    EXPECT_EQ(urls, (QStringList{QStringLiteral("http://www.example.de"), QStringLiteral("HTTP://GROSS.DE"),
                                 QStringLiteral("https://sicher.de/"), QStringLiteral("http://eingerueckt.de/x")}));
}

TEST(NewProjectRules, ImportedUrlsStopAtTen)
{
    QList<TProjectURL> urls;
    // The URL added first becomes the start page, as StartPageInURL 1 below shows.
    EXPECT_TRUE(addImportedUrl(urls, QStringLiteral("http://a.de")));
    // A URL already listed is refused even when the case differs.
    EXPECT_FALSE(addImportedUrl(urls, QStringLiteral("HTTP://A.DE")));        // listed already
    EXPECT_FALSE(addImportedUrl(urls, QStringLiteral("http://bit.ly/abc")));  // blocked
    EXPECT_FALSE(addImportedUrl(urls, QString()));
    EXPECT_FALSE(addImportedUrl(urls, QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(urls.first().StartPageInURL, 1);

    // Fifteen lines: the first ten new ones are taken.
    QString file;
    for (int i = 0; i < 15; ++i)
        file += QStringLiteral("http://site%1.de/\n").arg(i);
    // The list holds one URL, so nine of the fifteen, site0 to site8, fill it to the limit, and
    // the rest are refused.
    for (const QString &url : parseUrlTextFile(file))
        addImportedUrl(urls, url);
    ASSERT_EQ(urls.size(), kMaxProjectUrls);
    EXPECT_EQ(urlTexts(urls).first(), QStringLiteral("http://a.de"));
    // The trailing "/" was removed on parsing.
    EXPECT_EQ(urlTexts(urls).last(), QStringLiteral("http://site8.de"));
}

// ---- HTML head ----

TEST(NewProjectRules, PageInfoFromHead)
{
    // A commented-out meta tag, uppercase tag and attribute names, an entity in the title and a
    // meta tag in the body, which is ignored.
    const QByteArray page = "<html><head><title>Caf&eacute; Muster</title>\r\n"
                            "<!-- <meta name=\"keywords\" content=\"alt\"> -->\r\n"
                            "<META NAME=\"Keywords\" CONTENT=\"kaffee, kuchen\">\r\n"
                            "<meta name=\"DC.Description\" content=\"Dublin\">\r\n"
                            "</head><body><meta name=\"description\" content=\"im Rumpf\"></body></html>";
    const TPageInfo info = readPageInfo(page);
    EXPECT_EQ(info.title, QStringLiteral("Café Muster"));
    EXPECT_EQ(info.keywords, QStringLiteral("kaffee, kuchen"));
    // "description" is empty in the head, so "DC.Description" is taken.
    EXPECT_EQ(info.description, QStringLiteral("Dublin"));

    const TPageInfo both = readPageInfo("<head><meta name=\"description\" content=\"Erste\">"
                                        "<meta name=\"DC.Description\" content=\"Zweite\"></head>");
    // When both are in the head, "description" wins over "DC.Description".
    EXPECT_EQ(both.description, QStringLiteral("Erste"));
    EXPECT_TRUE(readPageInfo(QByteArray()).title.isEmpty());
}

// ---- Printing ----

TEST(NewProjectRules, PrintTextHoldsEverySectionAndMasksThePassword)
{
    // A cleared record with a few fields set, so each section of the printout has something to
    // show.
    TProjectSettings p;
    TProject::clearRecord(p);
    setFieldText(p.ProjectName, QStringLiteral("Bäckerei <Muster>"));
    setFieldText(p.Password, QStringLiteral("geheim"));
    setFieldText(p.Vorname, QStringLiteral("Eva"));
    setFieldText(p.EMail, QStringLiteral("eva@example.de"));
    setFieldText(p.PageTitle, QStringLiteral("Brot & Brötchen"));
    p.SiteType = stCommercial;
    p.URLs.append(ProjectUrls::makeProjectUrl(QStringLiteral("http://www.example.de"), ProjectUrls::startPageInUrlText()));
    p.POP3.HostName = QStringLiteral("pop.example.de");
    p.POP3.DeleteMails = true;
    const QString html = projectPrintHtml(p);
    // The project name is HTML-escaped in the heading.
    EXPECT_TRUE(html.contains(QStringLiteral("Angaben zur Suchmaschineneintragung Bäckerei &lt;Muster&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Bel. Passwort:</b> ******<br>")));
    // The password must not appear anywhere in the text, only its mask.
    EXPECT_FALSE(html.contains(QStringLiteral("geheim")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Vorname:</b> Eva")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>E-Mail:</b> eva@example.de")));
    EXPECT_TRUE(html.contains(QStringLiteral("Kommerzielle Webseite")));
    EXPECT_TRUE(html.contains(QStringLiteral("Brot &amp; Brötchen")));
    EXPECT_TRUE(html.contains(QStringLiteral("http://www.example.de")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Nachrichten werden vom Server gelöscht:</b> ja")));
    for (const char *section : {"Persönliche Angaben", "Angaben zum Webangebot", "Angaben zur E-Mail Abholung"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(section))) << section;
}

// ---- Editing the open project ----

TEST(NewProjectRules, EditKeepsFileNameReservedAndEngineState)
{
    // The open project: file path, engine date, IndexNow key, bytes at both ends of the reserved
    // range, FTP, folder, a profile and a selected engine.
    TProjectSettings record;
    TProject::clearRecord(record);
    record.setProjectFilePath(QStringLiteral("/projekte/alt.vlp"));
    setFieldText(record.ProjectName, QStringLiteral("Alt"));
    setFieldText(record.EngineDatabaseDate, QStringLiteral("15062008"));
    ASSERT_TRUE(record.setIndexNowKey(QStringLiteral("abcdef0123456789")));
    record.Reserved2[0] = 'R';
    record.Reserved2[3599] = 'Z';
    record.FTP = TFTPSettings{QStringLiteral("ftp.example.de"), QStringLiteral("u"), QStringLiteral("p"), true};
    record.FolderLocation = flFtp;
    setFieldText(record.WebFolder, QStringLiteral("/htdocs"));
    record.Profiles.append(TSEProfile{QStringLiteral("P"), {}});
    record.SelectedEngines.append(TSelectedSearchEngine{QStringLiteral("E"), true, 2, 1.0});

    // The dialog's values: only the comment differs, the key stays.
    TProjectSettings edited;
    TProject::clearRecord(edited);
    // The dialog starts from a copy of the record's image, then loses the reserved bytes and the
    // file name, so the edit must take them from the record.
    edited.image() = record.image();
    std::memset(edited.Reserved2, 0, sizeof edited.Reserved2);
    setFieldText(edited.FileName, QString());
    setFieldText(edited.Comment, QStringLiteral("neu"));
    edited.FTP = record.FTP;
    edited.FolderLocation = flFtp;
    edited.setIndexNowKey(QStringLiteral("abcdef0123456789"));

    // The FTP settings and folder place match, so neither flag is set.
    TProjectEditChanges changes = applyProjectEdit(record, edited);
    EXPECT_FALSE(changes.ftpChanged);
    EXPECT_FALSE(changes.folderChanged);
    EXPECT_EQ(fieldText(record.Comment), QStringLiteral("neu"));
    EXPECT_EQ(record.projectFilePath(), QStringLiteral("/projekte/alt.vlp"));
    // The file name field is filled again from the project's path, not from the empty one in the
    // dialog.
    EXPECT_EQ(fieldText(record.FileName), QStringLiteral("/projekte/alt.vlp"));
    EXPECT_EQ(fieldText(record.EngineDatabaseDate), QStringLiteral("15062008"));
    EXPECT_EQ(record.indexNowKey(), QStringLiteral("abcdef0123456789"));
    EXPECT_EQ(record.Reserved2[0], 'R');
    EXPECT_EQ(record.Reserved2[3599], 'Z');
    EXPECT_EQ(record.Profiles.size(), 1);
    EXPECT_EQ(record.SelectedEngines.size(), 1);

    // A new key replaces the old one; the rest of the reserved range stays.
    edited.setIndexNowKey(QStringLiteral("neuer-schluessel-1"));
    // Only the key changes, and the reserved byte at index 0 is still 'R'.
    applyProjectEdit(record, edited);
    EXPECT_EQ(record.indexNowKey(), QStringLiteral("neuer-schluessel-1"));
    EXPECT_EQ(record.Reserved2[0], 'R');

    // A changed password is an FTP change; another folder or place a folder change.
    edited.FTP.Password = QStringLiteral("q");
    // The password alone differs, so only ftpChanged is set.
    changes = applyProjectEdit(record, edited);
    EXPECT_TRUE(changes.ftpChanged);
    EXPECT_FALSE(changes.folderChanged);
    edited.FolderLocation = flLocal;
    // The record already took the new password in the last call, so this time only the folder
    // place differs.
    changes = applyProjectEdit(record, edited);
    EXPECT_FALSE(changes.ftpChanged);
    EXPECT_TRUE(changes.folderChanged);
    EXPECT_EQ(record.FolderLocation, flLocal);
}

// ---- Option dialogs ----

TEST(OptionsRules, NewExtension)
{
    const QStringList list = {QStringLiteral(".htm"), QStringLiteral(".html")};
    using OptionsRules::ExtensionCheck;
    // A new extension must start with "." and have more after it; an existing entry matches
    // regardless of case.
    const struct
    {
        const char *text;
        ExtensionCheck result;
    } cases[] = {
        {".php", ExtensionCheck::Ok},   {".HTM", ExtensionCheck::Exists}, {".Html", ExtensionCheck::Exists},
        {"htm", ExtensionCheck::Invalid}, {".", ExtensionCheck::Invalid},  {" .php", ExtensionCheck::Invalid},
        {".php ", ExtensionCheck::Ok},  // taken as typed
    };
    for (const auto &c : cases)
        EXPECT_EQ(OptionsRules::checkNewExtension(list, QString::fromUtf8(c.text)), c.result) << c.text;
}

TEST(OptionsRules, TypedNumbersComeIntoRange)
{
    using namespace OptionsRules;
    // Ranges read off the cases: timeout 20 to 999, threads 5 to 30, and POP3 ports up to 9999.
    const struct
    {
        const char *typed;
        TRange range;
        int result;
    } cases[] = {
        {"5", kTimeoutRange, 20},      {"1000", kTimeoutRange, 999}, {"90", kTimeoutRange, 90},
        {"2", kThreadsRange, 5},       {"50", kThreadsRange, 30},    {"10000", kPop3PortRange, 9999},
        {"99999999999999999999", kThreadsRange, 30}, {"", kThreadsRange, 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clampTyped(QString::fromUtf8(c.typed), c.range), c.result) << c.typed;
}

TEST(OptionsRules, ChoicesAndLists)
{
    using namespace OptionsRules;
    EXPECT_EQ(userAgentButton(0), 0);
    EXPECT_EQ(userAgentButton(2), 2);
    // A choice outside 0 to 2 falls back to button 1.
    EXPECT_EQ(userAgentButton(7), 1);
    EXPECT_EQ(userAgentButton(-1), 1);
    // A configured proxy counts only when it is switched on and a server name is given.
    EXPECT_FALSE(effectiveUserProxy(true, QString()));
    EXPECT_TRUE(effectiveUserProxy(true, QStringLiteral("proxy")));
    EXPECT_FALSE(effectiveUserProxy(false, QStringLiteral("proxy")));

    const QStringList &countries = optionCountries();
    EXPECT_EQ(countries.size(), 84);
    EXPECT_EQ(countries.first(), QStringLiteral("Ägypten"));
    EXPECT_EQ(countries.last(), QStringLiteral("Zypern"));
    EXPECT_TRUE(countries.contains(QStringLiteral("Fiji Inseln")));
    // Österreich files under O, between Norwegen and Pakistan, as Ägypten comes first under A.
    EXPECT_LT(countries.indexOf(QStringLiteral("Norwegen")), countries.indexOf(QStringLiteral("Österreich")));
    EXPECT_LT(countries.indexOf(QStringLiteral("Österreich")), countries.indexOf(QStringLiteral("Pakistan")));
}

// ---- Profiles ----

namespace {

// Moves the new entry into the automatic list and returns a raw pointer to it, valid for as long
// as the list keeps the entry.
TEngineEntry *addEngine(TEnginesClass &engines, const QString &name, int categories, bool selected,
                        int category, TDateTime last)
{
    auto e = std::make_unique<TEngineEntry>();
    e->Name = name;
    for (int i = 0; i < categories; ++i)
        e->Categories.append(QStringLiteral("Kat %1").arg(i));
    e->Selected = selected;
    e->CategoryIndex = category;
    e->LastSubmission = last;
    TEngineEntry *raw = e.get();
    engines.AutoEngineList->push_back(std::move(e));
    return raw;
}

// Four engines in name order: Alpha (3 categories), Beta, Gamma (submitted), Delta-less.
struct EngineFixture
{
    TEnginesClass engines;
    TEngineEntry *alpha;
    TEngineEntry *beta;
    TEngineEntry *gamma;
    EngineFixture()
    {
        // The manual list is created, though empty, so code that walks both lists finds a list
        // there.
        engines.AutoEngineList = std::make_unique<TEngineList>();
        engines.ManualEngineList = std::make_unique<TEngineList>();
        alpha = addEngine(engines, QStringLiteral("Alpha"), 3, true, 1, 0);
        beta = addEngine(engines, QStringLiteral("Beta"), 0, false, 0, 0);
        // Only Gamma gets a nonzero last submission; the other two count as never submitted.
        gamma = addEngine(engines, QStringLiteral("Gamma"), 0, true, 0, 39000.5);
    }
};

// Writes each entry as its name, "+" or "-" for ticked or not, and its category index, so lists
// compare as text.
QStringList infoNames(const TSEInfoArray &entries)
{
    QStringList names;
    for (const TSEInfo &i : entries)
        names.append(i.Name + (i.Selected ? QStringLiteral("+") : QStringLiteral("-"))
                     + QString::number(i.CategoryIndex));
    return names;
}

} // namespace

TEST(ProfileRules, ProfilesFromSelectionNeverSubmittedAndFailures)
{
    EngineFixture f;
    // The selection keeps each engine's tick and category.
    EXPECT_EQ(infoNames(ProfileRules::selectionEntries(*f.engines.AutoEngineList)),
              (QStringList{QStringLiteral("Alpha+1"), QStringLiteral("Beta-0"), QStringLiteral("Gamma+0")}));
    // Gamma was submitted and is left out; every engine listed comes ticked, Beta included.
    EXPECT_EQ(infoNames(ProfileRules::neverSubmittedEntries(*f.engines.AutoEngineList)),
              (QStringList{QStringLiteral("Alpha+1"), QStringLiteral("Beta+0")}));

    // Alpha has one report with status 500, Gamma one with status 0, and Beta only a 200.
    f.alpha->Reports = {TSubmitReport{QStringLiteral("u1"), 200, {}, {}, {}},
                        TSubmitReport{QStringLiteral("u2"), 500, {}, {}, {}}};
    f.beta->Reports = {TSubmitReport{QStringLiteral("u1"), 200, {}, {}, {}}};
    f.gamma->Reports = {TSubmitReport{QStringLiteral("u1"), 0, {}, {}, {}}};
    // Unknown engines are skipped, each engine is taken once.
    const QStringList results = {QStringLiteral("Gamma"), QStringLiteral("Entfernt"), QStringLiteral("Beta"),
                                 QStringLiteral("alpha"), QStringLiteral("Gamma")};
    // Beta is left out though it is named, since its report is 200; "alpha" finds Alpha regardless
    // of case, the second Gamma adds nothing, and the order follows the results.
    EXPECT_EQ(infoNames(ProfileRules::failedEntries(results, f.engines)),
              (QStringList{QStringLiteral("Gamma+0"), QStringLiteral("Alpha+1")}));
}

TEST(ProfileRules, ApplyProfile)
{
    EngineFixture f;
    TSEProfile profile{QStringLiteral("P"),
                       {TSEInfo{QStringLiteral("beta"), true, 0, {}},
                        TSEInfo{QStringLiteral("Entfernt"), true, 0, {}},   // gone with an update
                        TSEInfo{QStringLiteral("Alpha"), true, 7, {}}}};    // index beyond its 3 categories
    // Every tick is cleared first; "beta" matches Beta regardless of case, the missing engine is
    // skipped, and index 7 is beyond Alpha's 3 categories, so its category stays 1.
    ProfileRules::applyProfile(profile, f.engines);
    EXPECT_TRUE(f.alpha->Selected);
    EXPECT_EQ(f.alpha->CategoryIndex, 1); // unchanged
    EXPECT_TRUE(f.beta->Selected);
    EXPECT_FALSE(f.gamma->Selected);      // unticked first

    profile.Engines = {TSEInfo{QStringLiteral("Alpha"), false, 2, {}}};
    // Index 2 is within Alpha's 3 categories, so it is taken, and the entry's false unticks Alpha.
    ProfileRules::applyProfile(profile, f.engines);
    EXPECT_FALSE(f.beta->Selected);
    EXPECT_FALSE(f.alpha->Selected);
    EXPECT_EQ(f.alpha->CategoryIndex, 2);

    // An empty profile leaves the ticks as they are.
    f.gamma->Selected = true;
    // An empty profile skips even the clearing step.
    ProfileRules::applyProfile(TSEProfile{QStringLiteral("leer"), {}}, f.engines);
    EXPECT_TRUE(f.gamma->Selected);
    EXPECT_FALSE(f.beta->Selected);
}

TEST(ProfileRules, Names)
{
    const TSEProfileArray profiles = {TSEProfile{QStringLiteral("Deutsch"), {}}};
    // Existing names are compared without regard to case.
    EXPECT_TRUE(ProfileRules::nameExists(profiles, QStringLiteral("DEUTSCH")));
    EXPECT_FALSE(ProfileRules::nameExists(profiles, QStringLiteral("Deutsch2")));
    // 350 characters are cut to 299, which leaves room for a terminator in a 300-byte field.
    EXPECT_EQ(ProfileRules::storedName(QString(350, QLatin1Char('x'))).size(), 299);
    EXPECT_EQ(ProfileRules::deleteQuestion(QStringLiteral("A")),
              QStringLiteral("Möchten Sie das Profil \r\"A\"\rwirklich löschen?"));
}

// ---- Page import over HTTP ----

namespace {

// A timeout of 20 and no proxy switched on.
TInternetSettings directSettings()
{
    TInternetSettings s;
    s.Timeout = 20;
    return s;
}

} // namespace

TEST(WebPageFetch, PageWithAgentAcceptAndCookies)
{
    PageServer server;
    // Stops here if the test server could not start, so later checks do not fail for that reason.
    ASSERT_TRUE(server.running());
    // The cookie set on the redirect goes with the next request.
    const WebPageFetch::TFetchResult r = WebPageFetch::fetch(server.url(QStringLiteral("/cookie")), directSettings());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    const TPageInfo info = readPageInfo(r.body);
    EXPECT_EQ(info.title, QStringLiteral("Testseite (sitzung=1)"));
    // The test expects the server to put the request's user agent into the keywords and its Accept
    // header into the description.
    EXPECT_EQ(info.keywords, QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    EXPECT_EQ(info.description, QStringLiteral("text/html, */*"));
}

TEST(WebPageFetch, FailuresAndLimits)
{
    PageServer server;
    ASSERT_TRUE(server.running());
    const struct
    {
        const char *path;
        bool ok;
    } cases[] = {
        {"/redirect/3", true},
        {"/redirect/9", false}, // more redirects than allowed
        {"/loop", false},
        {"/status/404", false},
        {"/status/500", false},
        {"/huge", false},       // larger than a page may be
    };
    for (const auto &c : cases) {
        const WebPageFetch::TFetchResult r =
            WebPageFetch::fetch(server.url(QString::fromLatin1(c.path)), directSettings());
        EXPECT_EQ(r.ok, c.ok) << c.path << " " << r.error.toStdString();
        // A failed fetch never hands back a partial body.
        if (!c.ok)
            EXPECT_TRUE(r.body.isEmpty()) << c.path;
    }
    // Other schemes are never fetched, nor is a closed port reached.
    for (const char *url : {"file:///etc/passwd", "ftp://127.0.0.1/", "http://127.0.0.1:1/page"}) {
        const WebPageFetch::TFetchResult r = WebPageFetch::fetch(QString::fromLatin1(url), directSettings());
        EXPECT_FALSE(r.ok) << url;
    }
}

TEST(WebPageFetch, ThroughTheConfiguredProxy)
{
    PageServer proxy({QStringLiteral("--proxy")});
    ASSERT_TRUE(proxy.running());
    TInternetSettings s = directSettings();
    s.UserProxy = true;
    s.ProxyServer = QStringLiteral("127.0.0.1");
    // The proxy's own port, taken from the running server.
    s.ProxyPort = proxy.port();
    // Nothing listens on the target's port: only the proxy can answer.
    const QString url = QStringLiteral("http://127.0.0.1:1/page");
    WebPageFetch::TFetchResult r = WebPageFetch::fetch(url, s);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readPageInfo(r.body).title, QStringLiteral("Proxy "));

    // Basic authentication only with both user name and password.
    s.ProxyUserName = QStringLiteral("nutzer");
    // With a user name but no password, no Authorization header is sent, so the title stays "Proxy
    // ".
    r = WebPageFetch::fetch(url, s);
    EXPECT_EQ(readPageInfo(r.body).title, QStringLiteral("Proxy "));
    s.ProxyPassword = QStringLiteral("geheim");
    r = WebPageFetch::fetch(url, s);
    // Both given: "Basic" followed by the Base64 of "user:password".
    EXPECT_EQ(readPageInfo(r.body).title,
              QStringLiteral("Proxy Basic ") + QString::fromLatin1(QByteArray("nutzer:geheim").toBase64()));

    // Without "UserProxy" the proxy is not used (and the port is closed).
    s.UserProxy = false;
    // Without the proxy the fetch goes straight to port 1, where nothing listens, so it fails.
    EXPECT_FALSE(WebPageFetch::fetch(url, s).ok);
}

// The environment's proxy variables never decide where a request goes: the
// configured proxy takes every host, NO_PROXY included, and without one
// http_proxy is not used either.
TEST(WebPageFetch, EnvironmentProxyVariablesChangeNothing)
{
    PageServer proxy({QStringLiteral("--proxy")});
    ASSERT_TRUE(proxy.running());
    const QByteArray proxyUrl = "http://127.0.0.1:" + QByteArray::number(proxy.port());
    const QString url = QStringLiteral("http://127.0.0.1:1/page");
    struct Case
    {
        const char *name;
        bool userProxy;
        QList<QPair<const char *, QByteArray>> env;
        bool throughProxy;
    };
    // The first three cases set the configured proxy while the variables point elsewhere or exempt
    // the host; the last sets the variables to the real proxy with none configured.
    const QList<Case> cases = {
        {"NO_PROXY names the host", true, {{"NO_PROXY", "127.0.0.1"}, {"no_proxy", "127.0.0.1"}}, true},
        {"NO_PROXY is *", true, {{"NO_PROXY", "*"}}, true},
        {"http_proxy elsewhere", true, {{"http_proxy", "http://127.0.0.1:9"}}, true},
        {"no proxy configured, http_proxy set", false, {{"http_proxy", proxyUrl}, {"HTTP_PROXY", proxyUrl}}, false},
    };
    for (const Case &c : cases) {
        // Set just for this fetch and unset right after, so each case starts with a clean
        // environment.
        for (const auto &[name, value] : c.env)
            qputenv(name, value);
        TInternetSettings s = directSettings();
        s.UserProxy = c.userProxy;
        s.ProxyServer = QStringLiteral("127.0.0.1");
        s.ProxyPort = proxy.port();
        const WebPageFetch::TFetchResult r = WebPageFetch::fetch(url, s);
        for (const auto &[name, value] : c.env)
            qunsetenv(name);
        EXPECT_EQ(r.ok, c.throughProxy) << c.name << ": " << r.error.toStdString();
        // A success is checked for the proxy's title too, to show the answer came through the
        // proxy.
        if (c.throughProxy)
            EXPECT_EQ(readPageInfo(r.body).title, QStringLiteral("Proxy ")) << c.name;
    }
}
