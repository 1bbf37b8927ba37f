/*
 * Implements the formfill command. It parses options, loads the engine database and the project,
 * then sends one compact JSON request to a form-filling entry point resolved from a shared library
 * at run time. That entry point prints its output through printJson. The request carries the
 * project's data, the engine's page address, a categories file and the fill and focus options. It
 * also carries either the page's URL or the page's text plus the http(s) address it is treated as
 * coming from. Every argument or loading problem returns cliBadInput; otherwise the library's own
 * return code is passed through.
 */
#include "cli/CliCommand.h"

#include "browser/BrowserData.h"
#include "browser/VelnavTool.h"
#include "common/BoundedFile.h"
#include "common/Folders.h"
#include "engines/Engines.h"
#include "metatags/HtmlEncoding.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QUrl>

namespace {

// The web engine takes a page given as text up to this size.
constexpr qint64 kMaxPageBytes = 2 * 1024 * 1024 - 64 * 1024;

// Returns cliBadInput, so each caller can return usage(...) directly. An empty reason prints only
// the usage text.
int usage(const QString &why)
{
    if (!why.isEmpty())
        cliErr(QStringLiteral("velmara-cli formfill: ") + why);
    cliErr(QStringLiteral("usage: velmara-cli formfill --project P.vlp --engine NAME [--db FILE.vlr] [--categories FILE]\n"
                          "       [--as URL] [--no-fill] [--focus NAME --insert N [--shift]] [--submit-string]\n"
                          "       [--timeout S] PAGE"));
    return cliBadInput;
}

bool isWeb(const QString &url)
{
    const QUrl u(url);
    return u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
        && !u.host().isEmpty();
}

// Each project field goes under a camelCase key, and urls becomes an array.
QJsonObject dataJson(const TBrowserProjectData &d)
{
    return QJsonObject{ { QStringLiteral("urls"), QJsonArray::fromStringList(d.urls) },
        { QStringLiteral("title"), d.title }, { QStringLiteral("keywords"), d.keywords },
        { QStringLiteral("shortDescription"), d.shortDescription },
        { QStringLiteral("longDescription"), d.longDescription }, { QStringLiteral("email"), d.email },
        { QStringLiteral("company"), d.company }, { QStringLiteral("salutation"), d.salutation },
        { QStringLiteral("lastName"), d.lastName }, { QStringLiteral("firstName"), d.firstName },
        { QStringLiteral("street"), d.street }, { QStringLiteral("postalCode"), d.postalCode },
        { QStringLiteral("city"), d.city }, { QStringLiteral("region"), d.region },
        { QStringLiteral("country"), d.country }, { QStringLiteral("countryCode"), d.countryCode },
        { QStringLiteral("areaCode"), d.areaCode }, { QStringLiteral("phone"), d.phone },
        { QStringLiteral("fax"), d.fax }, { QStringLiteral("userName"), d.userName },
        { QStringLiteral("password"), d.password }, { QStringLiteral("language"), d.language } };
}

// Passed to the library as its output callback. It copies each text to stdout unchanged, and its
// context pointer is ignored (nullptr is passed at the call).
void printJson(const char *json, void *) { cliOutRaw(QByteArray(json)); }

// Runs before any application object exists: the library makes its own.
int runFormfill(int argc, char **argv)
{
    QStringList args;
    // argv[0] and argv[1] are the program and the subcommand word, so options start at index 2.
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // No application object yet: the program folder comes from the executable itself.
    Folders::setProgramFolderOverride(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path());
    QCoreApplication::setOrganizationName(QStringLiteral("Velmara"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmara"));

    QString projectPath, engineName, dbPath, categories, asUrl, focus, page;
    int insert = -1;
    int timeout = 30;
    bool fill = true, shift = false, submitString = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Consumes the next argument by advancing i. It returns false when the option is the last
        // argument.
        const auto value = [&](QString &target) {
            if (i + 1 >= args.size())
                return false;
            target = args.at(++i);
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--project"))
            ok = value(projectPath);
        else if (a == QLatin1String("--engine"))
            ok = value(engineName);
        else if (a == QLatin1String("--db"))
            ok = value(dbPath);
        else if (a == QLatin1String("--categories"))
            ok = value(categories);
        else if (a == QLatin1String("--as"))
            ok = value(asUrl);
        else if (a == QLatin1String("--focus"))
            ok = value(focus);
        else if (a == QLatin1String("--insert") || a == QLatin1String("--timeout")) {
            QString number;
            ok = value(number);
            const int n = number.toInt(&ok);
            (a == QLatin1String("--insert") ? insert : timeout) = n;
        } else if (a == QLatin1String("--no-fill"))
            fill = false;
        else if (a == QLatin1String("--shift"))
            shift = true;
        else if (a == QLatin1String("--submit-string"))
            submitString = true;
        else if (a.startsWith(QLatin1String("--")) || !page.isEmpty())
            return usage(QStringLiteral("unexpected argument '%1'").arg(a));
        else
            page = a;
        if (!ok)
            return usage(QStringLiteral("%1 needs a value").arg(a));
    }
    if (projectPath.isEmpty() || engineName.isEmpty() || page.isEmpty())
        return usage(QString());
    // --focus and --insert must be given together or not at all: "--focus q" alone gives false !=
    // true, so it is refused. insert must stay below 22 and timeout must be at least 1 second.
    if (focus.isEmpty() != (insert < 0) || insert >= 22 || timeout < 1)
        return usage(QStringLiteral("--focus and --insert 0..21 go together"));
    if (!asUrl.isEmpty() && !isWeb(asUrl))
        return usage(QStringLiteral("--as needs an http(s) address"));

    TEnginesClass engines;
    if (dbPath.isEmpty())
        dbPath = TEnginesClass::DatabasePath();
    if (!engines.LoadDatabase(dbPath))
        return usage(QStringLiteral("cannot read the engine database %1").arg(dbPath));
    // The automatic list is searched first and the manual list only on a miss, so a name present
    // in both resolves to the automatic entry.
    const int a = engines.IndexOfAuto(engineName);
    const int m = a < 0 ? engines.IndexOfManual(engineName) : -1;
    const TEngineEntry *engine = a >= 0 ? engines.AutoEntry(a) : m >= 0 ? engines.ManualEntry(m) : nullptr;
    if (!engine)
        return usage(QStringLiteral("no engine \"%1\" in %2").arg(engineName, dbPath));

    TProjectSettings project;
    project.setProjectFilePath(projectPath);
    if (!TProject::readProjectFile(project))
        return usage(projectPath + QStringLiteral(": ") + TProject::loadFailedText());

    // Without --categories, Browser.ini in the program data folder is sent.
    QJsonObject request{ { QStringLiteral("data"), dataJson(TBrowserProjectData::fromProject(project)) },
        { QStringLiteral("engineUrl"), engine->PageUrl },
        { QStringLiteral("categories"),
            categories.isEmpty() ? Folders::programDataFolder() + QStringLiteral("Browser.ini") : categories },
        { QStringLiteral("fill"), fill }, { QStringLiteral("focus"), focus }, { QStringLiteral("insert"), insert },
        { QStringLiteral("shift"), shift }, { QStringLiteral("submitString"), submitString },
        { QStringLiteral("timeout"), timeout } };
    // A web page is sent as its URL alone. A local file is read up to kMaxPageBytes, decoded with
    // its detected encoding, and paired with an http(s) address: --as if given, otherwise the
    // engine's page, which must then be http(s).
    if (isWeb(page)) {
        request.insert(QStringLiteral("url"), page);
    } else {
        const BoundedFile::Result file = BoundedFile::read(page, kMaxPageBytes);
        if (!file.ok())
            return usage(QStringLiteral("cannot read the page %1 (at most 2 MB)").arg(page));
        const QString shownAt = asUrl.isEmpty() ? engine->PageUrl : asUrl;
        if (!isWeb(shownAt))
            return usage(QStringLiteral("the engine's page is no http(s) address: give --as URL"));
        request.insert(QStringLiteral("html"), HtmlEncoding::decode(file.data, HtmlEncoding::detect(file.data)));
        request.insert(QStringLiteral("asUrl"), shownAt);
    }

    QLibrary library(Folders::privateLibraryFolder() + QStringLiteral("libvelnav.so"));
    // If the library fails to load or lacks the symbol, resolve yields null and the loader's
    // message is printed.
    const auto entry = reinterpret_cast<TVelnavFormFill>(library.resolve("VelnavFormFill"));
    if (!entry) {
        cliErr(QStringLiteral("velmara-cli formfill: ") + library.errorString());
        return cliBadInput;
    }
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // The raw argc and argv go to the library unchanged along with the request. A return of 1
    // means the page did not load within the timeout; every code is returned as is.
    const int rc = entry(argc, argv, json.constData(), &printJson, nullptr);
    if (rc == 1)
        cliErr(QStringLiteral("velmara-cli formfill: the page did not load in %1 s").arg(timeout));
    // The web engine's threads end with the process, never by unloading the library.
    return rc;
}

const CliRegistrar registrar({
    QStringLiteral("formfill"),
    QStringLiteral("formfill --project P.vlp --engine NAME [--db FILE.vlr] [--categories FILE] [--as URL] [--no-fill]\n"
                   "       [--focus NAME --insert N [--shift]] [--submit-string] [--timeout S] PAGE\n"
                   "                                  fill a page's forms as the browser window does; print them as JSON"),
    nullptr,
    runFormfill,
});

} // namespace
