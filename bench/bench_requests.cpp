// Building the requests of a run: 2,000 engines for a project with 10 URLs,
// as a run does before its threads start. Prints requests per second.

#include "engines/EngineEntry.h"
#include "engines/RequestBuilder.h"
#include "projects/ProjectSettings.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The number of engines; with the project's URLs it sets the number of requests in one run.
constexpr int kEngines = 2000;

// Templates in the shapes engines use: long GET queries, POST forms,
// country and language directives, date and random parameters, two steps.
const char *const kTemplates[] = {
    "http://www.engine%1.de/cgi-bin/add.cgi?url=<URL><STARTPAGE>&title=<PAGETITLE>&desc=<DESCRIPTION>"
    "&kw=<KEYWORDS>&email=<EMAIL>&name=<FULLNAME>&cat=<CATEGORY>&lang=<LANGUAGE>"
    "&<LANGUAGESTR=0=de;1=en;2=es;3=fr;>",
    "<POST>http://www.engine%1.com/submit.php?site=<URL>&t=<PAGETITLE>&d=<DESCRIPTIONSHORT>&k=<KEYWORDS>"
    "&firm=<FIRM>&street=<STREET>&zip=<ZIP>&city=<CITY>&country=<COUNTRY>&phone=<PHONEINTCODE> <PHONELOCCODE> "
    "<PHONENUMBER>&fax=<FAXNUM>&<COUNTRYSTR=0=DE;1=AT;2=CH;4=US;7=United_Kingdom;>",
    "http://dir%1.example.org/add?u=<URL>&c=<CATEGORYNUM>&sc=<SEARCHCATEGORY>&mail=<EMAIL>&d=<CURRDATE=dd.mm.yyyy>"
    "&r=<RANDOMNUMBER=6>\xB4`http://dir%1.example.org/confirm?u=<URL>&id=<RANDOMNUMBER=4>",
    "http://search%1.net/addurl?q=<URL>&user=<USERNAME>&pass=<PASSWORD>&title=<PAGETITLE>&key=<INDEXNOWKEY>"
    "&first=<FIRSTNAME>&last=<LASTNAME>&salutation=<NAMETITLE>&prov=<PROVINCE>",
};

// Fills every field the templates refer to, so each placeholder is replaced with real text,
// including non-ASCII letters and '&'.
TProjectOptions benchProject()
{
    TProjectOptions p;
    setFieldText(p.PageTitle, QStringLiteral("Bäckerei Süß – frisches Brot & Brötchen aus Köln"));
    setFieldText(p.Description,
                 QStringLiteral("Wir backen jeden Tag frisches Brot, Brötchen und Kuchen nach alten Rezepten. "
                                "Bestellen Sie online oder besuchen Sie uns in der Altstadt."));
    setFieldText(p.ShortDescription, QStringLiteral("Frisches Brot jeden Tag aus der Altstadt"));
    setFieldText(p.Keywords, QStringLiteral("brot, brötchen, kuchen, bäckerei, köln, altstadt, torten, bio, vollkorn"));
    setFieldText(p.EMail, QStringLiteral("info@baeckerei-suess.de"));
    setFieldText(p.Anrede, QStringLiteral("Frau"));
    setFieldText(p.Vorname, QStringLiteral("Anna"));
    setFieldText(p.Nachname, QStringLiteral("Süß"));
    setFieldText(p.Firma, QStringLiteral("Bäckerei Süß GmbH"));
    setFieldText(p.Strasse, QStringLiteral("Hauptstraße 1"));
    setFieldText(p.PLZ, QStringLiteral("50667"));
    setFieldText(p.Ort, QStringLiteral("Köln"));
    setFieldText(p.Bundesland, QStringLiteral("Nordrhein-Westfalen"));
    setFieldText(p.Land, QStringLiteral("Deutschland"));
    setFieldText(p.Sprache, QStringLiteral("deutsch"));
    setFieldText(p.VorwahlInternational, QStringLiteral("+49"));
    setFieldText(p.VorwahlNational, QStringLiteral("0221"));
    setFieldText(p.Telefonnummer, QStringLiteral("1234567"));
    setFieldText(p.FAXNum, QStringLiteral("1234568"));
    setFieldText(p.UserName, QStringLiteral("anna"));
    setFieldText(p.Password, QStringLiteral("geheim"));
    p.setIndexNowKey(QStringLiteral("0123456789abcdef0123456789abcdef"));
    // The project gets kMaxProjectUrls URLs, each with a start page, and each one yields a request
    // for every engine.
    for (int i = 0; i < kMaxProjectUrls; ++i) {
        TProjectURL u;
        setFieldText(u.URL, QStringLiteral("http://www.baeckerei-suess.de/seite%1/").arg(i));
        setFieldText(u.StartPage, QStringLiteral("index.htm"));
        p.URLs.append(u);
    }
    return p;
}

// The per-engine inputs to BuildRequest: its template, its length and count limits, and its
// category as a number and as text.
struct BenchEngine
{
    QByteArray templ;
    TRequestLimits limits;
    int categoryNumber;
    QByteArray categoryValue;
};

std::vector<BenchEngine> benchEngines()
{
    std::vector<BenchEngine> engines;
    engines.reserve(kEngines);
    for (int i = 0; i < kEngines; ++i) {
        BenchEngine e;
        // Engine i uses template i % 4 with "%1" replaced by i, so engine 6 uses the third
        // template with host "dir6".
        e.templ = QByteArray(kTemplates[i % 4]).replace("%1", QByteArray::number(i));
        // The limits vary with the engine number. Engine 0 gets a 60-character title limit, the
        // ';' separator, a 200-character description limit and a 20-word limit, with keyword limit
        // 0. Engine 1 gets only a keyword limit of 1.
        e.limits.TitleLengthLimit = quint16(i % 3 == 0 ? 60 : 0);
        e.limits.KeywordCountLimit = quint16(i % 5);
        e.limits.KeywordSeparator = i % 7 == 0 ? ';' : 0;
        e.limits.DescriptionLengthLimit = quint16(i % 2 == 0 ? 200 : 0);
        e.limits.DescriptionWordLimit = quint16(i % 4 == 0 ? 20 : 0);
        // Twelve categories in turn, giving the number and the matching text the same index.
        e.categoryNumber = i % 12;
        e.categoryValue = "Essen & Trinken/Bäckereien " + QByteArray::number(i % 12);
        engines.push_back(e);
    }
    return engines;
}

void BM_BuildRun(benchmark::State &state)
{
    const TProjectOptions project = benchProject();
    const std::vector<BenchEngine> engines = benchEngines();
    // Requests built and bytes produced are summed over all iterations, so kIsRate divides the
    // total count by the total time to give requests per second.
    qint64 built = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const BenchEngine &e : engines) {
            for (const TProjectURL &url : project.URLs) {
                const QByteArray request =
                    BuildRequest(e.templ, url, project, e.limits, e.categoryNumber, e.categoryValue);
                bytes += request.size();
                benchmark::DoNotOptimize(request.constData());
                ++built;
            }
        }
    }
    state.counters["requests"] = benchmark::Counter(double(built), benchmark::Counter::kIsRate);
    // The number of requests in one run, the engine count multiplied by the project's URL count.
    state.counters["requests_per_run"] = double(kEngines) * project.URLs.size();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BuildRun)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument the benchmark library does not recognise ends the program with 1 before
    // anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
