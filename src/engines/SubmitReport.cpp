/*
 * Turns a run's per-URL results into report files. CollectReport builds TReportInfo rows in the
 * result list's current order from each engine's Reports. WriteHtmlReportTo queues an HTML page,
 * one numbered answer page per row and possibly the built-in logo in a FileWriteSet, and commits
 * them together. BuildTextReport makes a CRLF text version, which BuildDocx can wrap into a
 * minimal in-memory WordprocessingML package. ReportFolder decides where the files go,
 * ClearReportFolder deletes only the names written here, and OpenForViewing shows a file through a
 * replaceable opener or the desktop.
 */
#include "engines/SubmitReport.h"

#include "common/Cp1252.h"
#include "common/Diagnostics.h"
#include "common/FileWriteSet.h"
#include "common/Folders.h"
#include "common/Tools.h"
#include "common/TypeDef.h"
#include "common/WMsgBox.h"
#include "engines/Engines.h"
#include "engines/SubmissionRun.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <zip.h>

#include <algorithm>

// The core's resources live in a static library: registered before first use.
static void registerCoreResources()
{
    // Q_INIT_RESOURCE declares the resource initialiser, which must live at global scope, so it is
    // kept outside the anonymous namespace.
    Q_INIT_RESOURCE(core);
}

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kNeverSubmitted = QStringLiteral("niemals eingetragen");
// Apart from the numbered answer pages, these names are the only files that ClearReportFolder
// deletes.
const QString kReportPage = QStringLiteral("report.htm");
const QString kLogoFile = QStringLiteral("logo.gif");
const QString kTextReport = QStringLiteral("report.txt");
const QString kWordReport = QStringLiteral("report.docx");

// The report's page templates. "%s" and "%d" take the next argument, "%%" is '%'.
const char *const kT700 = "<html><head><title>%s - Report der Suchmaschineneintragung</title><meta http-equiv=\"Content-Type\" "
                          "content=\"text/html;\" charset=\"ISO-8859-1\"></head><body link=#FFFFFF><p align=\"center\"><a "
                          "href=%s><img src=\"%s\"";
// Continues kT700, which ends inside an open img tag.
const char *const kT701 = " alt=Homepage border=0></a></p><p align=center><font face=\"Verdana,Helvetica\" size=4 "
                          "color=#000080><strong>Report der Suchmaschineneintragung</strong></font></p><br><div "
                          "align=center><center>";
// The link colours itself: viewers that ignore <body link=> would show it dark on navy.
const char *const kT710 = "<table border=0 cellpadding=0 cellspacing=0 width=99%%><tr><td colspan=3 bgcolor=#000080 "
                          "valign=top><font face=Verdana,Helvetica color=#FFFFFF size=2><a style=\"color:#FFFFFF\" "
                          "href=%s><strong>%s</strong></a></font></td></tr>";
// Each doubled percent sign comes out single through fill.
const char *const kT711 = "<tr><td width=30%% colspan=2 bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 "
                          "color=#FFFFFF><strong>Datum der Eintragung:</strong></font></td><td width=70%% "
                          "bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 color=#FFFFFF>%s</font></td></tr>";
const char *const kT712 = "<tr><td width=30%% colspan=2 bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 "
                          "color=#FFFFFF><strong>Uhrzeit der Eintragung:</strong></font></td><td width=70%% "
                          "bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 color=#FFFFFF>%s Uhr</font></td></tr>";
const char *const kT720 = "<tr><td width=30%% colspan=2 bgcolor=#2FA2DF>&nbsp;</td><td width=70%% "
                          "bgcolor=#2FA2DF>&nbsp;</td></tr>";
const char *const kT721 = "<tr><td width=100%% colspan=3 bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 "
                          "color=#FFFFFF><strong>Eintragung f&uuml;r: </strong>%s</font></td></tr>";
const char *const kT722 = "<tr><td width=20%% bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 "
                          "color=#FFFFFF><strong>Statuscode: </strong>%s</font></td><td width=30%% bgcolor=#2FA2DF><font "
                          "face=Verdana,Helvetica size=2 color=#FFFFFF>%s</font></td>";
const char *const kT723 = "<td width=50%% bgcolor=#2FA2DF><a href=%s><font face=Verdana,Helvetica size=2 "
                          "color=#FFFFFF>R&uuml;ckgabeseite der Suchmaschine</font></a></td></tr>";
const char *const kT724 = "<tr><td width=100%% colspan=3 bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 "
                          "color=#FFFFFF>%s</font></td></tr>";
const char *const kT725 = "<tr><td width=100%% colspan=3 bgcolor=#2FA2DF><hr width=80%% color=#000080 "
                          "noshade></td></tr>";
const char *const kT730 = "</table>";
const char *const kT740 = "</center></div><p>&nbsp;</p>";
const char *const kT750 = "<div align=center><center><table border=0 width=80%% cellspacing=0 cellpadding=2>";
const char *const kT751 = "<tr><td width=60%% colspan=2 valign=top bgcolor=#000080><font face=Verdana,Helvetica size=2 "
                          "color=#FFFFFF><strong>Statistik der Eintragung</strong></font></td></tr>";
// statRow fills %1 and %2 with QString::arg first, so only %s is left for fill.
const char *const kStatRow = "<tr><td width=20%% valign=top bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 "
                             "color=#FFFFFF><strong>%1</strong></font></td><td width=80%% valign=%2 "
                             "bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 color=#FFFFFF>%s</font></td></tr>";
const char *const kT756 = "<tr><td width=100%% colspan=2 valign=top bgcolor=#2FA2DF><font face=Verdana,Helvetica size=2 "
                          "color=#FFFFFF><b>Suchmaschinen:</b></font></td></tr>";
const char *const kT760 = "</table></center></div>";
const char *const kT770 = "<p>&nbsp;</p><hr width=99%% noshade color=#000080><p align=center><strong><font "
                          "face=Verdana,Helvetica size=2 color=#000080>%s &ndash; Suchmaschineneintragung, &copy; "
                          "~year~</font></strong></p></body></html>";
const char *const kT780 = "<div align=left><table border=0 cellpadding=0 cellspacing=0><tr><td><font "
                          "face=Verdana,Helvetica size=2 color=#000080>%s</font></td></tr></table></div>";
// Serves as the answer page of a row whose answer is empty; the two %s take the program name and
// version.
const char *const kCancelledPage = "<html><body><font size=\"5\"><b>%s %s</b></font><br><br><p>Übermittlung durch "
                                   "Nutzer abgebrochen!</p></body></html>";

// The label is inserted raw, so it may carry entities such as &Uuml;.
QString statRow(const char *label, bool bottom = false)
{
    return QString::fromUtf8(kStatRow).arg(QString::fromUtf8(label), bottom ? QStringLiteral("bottom")
                                                                               : QStringLiteral("top"));
}

// Fills the template's "%s"/"%d" in order with the arguments; an argument is
// inserted as it is, never read as a template itself.
QString fill(const QString &tmpl, const QStringList &args = {})
{
    // Worked example: fill("a%sb%%c%d", {"X"}) gives "aXb%c", because the second placeholder has
    // no argument left and yields nothing. A trailing '%' or one before any other letter is copied
    // unchanged.
    QString out;
    out.reserve(tmpl.size() + 64);
    qsizetype next = 0;
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl.at(i);
        if (c == QLatin1Char('%') && i + 1 < tmpl.size()) {
            const QChar d = tmpl.at(i + 1);
            if (d == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (d == QLatin1Char('s') || d == QLatin1Char('d')) {
                if (next < args.size())
                    out += args.at(next);
                ++next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString fill(const char *tmpl, const QStringList &args = {})
{
    return fill(QString::fromUtf8(tmpl), args);
}

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// The templates put link targets into unquoted attributes: no blank may end them early.
QString attr(const QString &url)
{
    // Escaping comes first, so "a&b c" becomes "a&amp;b%20c".
    QString out = esc(url);
    static const QRegularExpression space(QStringLiteral("\\s"));
    out.replace(space, QStringLiteral("%20"));
    return out;
}

// Engine pages come from the database: only web addresses become links.
QString engineLink(const QString &pageUrl)
{
    // Any other value becomes "#", a link that leads nowhere.
    return Tools::isWebUrl(pageUrl) ? attr(pageUrl) : QStringLiteral("#");
}

// A number other than 0 and below 400 succeeded; 0 and 400 or more failed;
// a text that is no number counts nowhere.
enum class Outcome { Success, Failure, Uncounted };

Outcome outcomeOf(const QString &codeText)
{
    bool ok = false;
    // Examples: " 302 " gives Success, "0" and "404" give Failure, and "abc" gives Uncounted.
    const qlonglong code = codeText.trimmed().toLongLong(&ok);
    if (!ok)
        return Outcome::Uncounted;
    return code != 0 && code < 400 ? Outcome::Success : Outcome::Failure;
}

void countOutcome(const QString &codeText, int &succeeded, int &failed)
{
    switch (outcomeOf(codeText)) {
    case Outcome::Success:
        ++succeeded;
        break;
    case Outcome::Failure:
        ++failed;
        break;
    case Outcome::Uncounted:
        break;
    }
}

QString clock(TDateTime value)
{
    return DateTimeUtils::formatDateTime(QStringLiteral("hh:nn:ss"), value);
}

TDateTime duration(TDateTime start, TDateTime end)
{
    // An end before the start gives zero instead of a negative duration.
    return std::max<TDateTime>(0, end - start);
}

bool saveWhole(const QString &path, const QByteArray &data)
{
    // QSaveFile replaces the target only on commit, so a short write cancels and leaves any old
    // file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool isAnswerPageName(const QString &name)
{
    // Matches "0.htm" or "17.htm", but not "a1.htm" or "1.html".
    static const QRegularExpression re(QStringLiteral("^\\d+\\.htm$"));
    return re.match(name).hasMatch();
}

// Answer pages of an earlier, longer report would otherwise look like part of this one.
void removeAnswerPagesFrom(const QString &folder, int first)
{
    // Example: a new three-row report writes 0.htm to 2.htm, so first is 3 and a leftover 3.htm
    // and 4.htm from a five-row report are removed.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.htm")}, QDir::Files);
    for (const QString &name : names) {
        if (isAnswerPageName(name) && name.chopped(4).toLongLong() >= first)
            QFile::remove(folder + name);
    }
}

TViewerOpener &viewerOpener()
{
    // Empty until setViewerOpener installs one.
    static TViewerOpener opener;
    return opener;
}

QString xmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Example: "a<b" becomes "a&lt;b". An apostrophe is kept, because the text only goes into
    // element content.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            // XML 1.0 allows no other control characters than tab.
            if (c.unicode() >= 0x20 || c == QLatin1Char('\t'))
                out += c;
        }
    }
    return out;
}

} // namespace

// Rows follow the view's line order, and one engine's URLs stay together. That is the grouping
// WriteHtmlReportTo and BuildTextReport rely on when they count engines by name changes.
TReport CollectReport(const TSubmitResultView &view, const TEnginesClass &engines, int *urlCount,
                      const QString &onlyEngine)
{
    TReport report;
    int count = 0;
    for (int line = 0; line < view.resultLineCount(); ++line) {
        const QString name = view.resultLineEngine(line);
        // A non-empty onlyEngine keeps just that engine, compared without regard to case.
        if (!onlyEngine.isEmpty() && name.compare(onlyEngine, Qt::CaseInsensitive) != 0)
            continue;
        const TEngineEntry *entry = engines.AutoEntry(engines.IndexOfAuto(name));
        if (!entry)
            continue;
        for (const TSubmitReport &r : entry->Reports) {
            TReportInfo info;
            info.Url = r.Url;
            info.EngineName = entry->Name;
            info.PageUrl = entry->PageUrl;
            info.LastSubmission = entry->LastSubmission;
            info.CodeText = QString::number(r.Code);
            // Code 0 marks a URL that was never answered, so its own status text is replaced.
            info.StatusText = r.Code == 0 ? QStringLiteral("Keine Eintragung/Abgebrochen") : r.StatusText;
            // A 200 answer carries no reason into the report.
            info.Reason = r.Code == 200 ? QString() : r.Reason;
            info.Answer = r.Answer;
            info.Request = r.Request;
            report.append(info);
        }
        // urlCount receives the report count of the last engine taken, or 0 when none matched.
        count = int(entry->Reports.size());
    }
    if (urlCount)
        *urlCount = count;
    return report;
}

QString ReportFolder(const TBusinessServiceReportSettings &settings, const QString &projectName)
{
    // A project name that leaves nothing usable for a path falls back to "Projekt".
    QString name = Tools::safePathComponent(projectName);
    if (name.isEmpty())
        name = QStringLiteral("Projekt");
    // Reports are the user's files: never in the program folder.
    const QString base = settings.ReportDirectory.isEmpty() ? Folders::userDataFolder() + QStringLiteral("Report/")
                                                            : Folders::withSlash(settings.ReportDirectory);
    return base + name + QLatin1Char('/');
}

QString WriteHtmlReport(const QString &projectName, const TReport &report, int urlCount,
                        const TBusinessServiceReportSettings &settings, TDateTime start, TDateTime end)
{
    // An empty report writes nothing and returns an empty path, the same as a failed write.
    if (report.isEmpty())
        return QString();
    return WriteHtmlReportTo(ReportFolder(settings, projectName), report, urlCount, settings, start, end);
}

QString WriteHtmlReportTo(const QString &folderName, const TReport &report, int urlCount,
                          const TBusinessServiceReportSettings &settings, TDateTime start, TDateTime end)
{
    if (report.isEmpty())
        return QString();
    const QString folder = Folders::withSlash(folderName);
    if (!QDir().mkpath(folder))
        return QString();

    // An unset URL falls back to the default report link for the logo's target.
    const QString home = settings.URL.isEmpty() ? QString::fromLatin1(TRegistrySettings::kDefaultReportUrl)
                                                : settings.URL;
    // The pages, the logo and report.htm go to disk together with one sync.
    FileWriteSet files;
    QString logo;
    if (!settings.LogoGif.isEmpty()) {
        // A custom logo is linked where it lies, as a file URL; only the built-in one is copied
        // next to the page.
        logo = QUrl::fromLocalFile(settings.LogoGif).toString(QUrl::FullyEncoded);
    } else {
        // A function-local static makes the registration run once per process.
        static const bool registered = (registerCoreResources(), true);
        Q_UNUSED(registered);
        QFile resource(QStringLiteral(":/core/logo.gif"));
        // If the resource cannot be read, the page still refers to logo.gif, which then shows no
        // image.
        if (resource.open(QIODevice::ReadOnly))
            files.add(folder + kLogoFile, resource.readAll());
        logo = kLogoFile;
    }
    QString firm;
    // With IsHTML the firm text goes in as markup. Otherwise it is escaped and its CRLFs become
    // line breaks.
    if (settings.IsHTML) {
        firm = settings.FirmText;
    } else {
        QString text = esc(settings.FirmText);
        text.replace(kCrLf, QStringLiteral("<br>"));
        firm = fill(kT780, {text});
    }

    QString page = fill(kT700, {QStringLiteral("Velmara"), attr(home), esc(logo)}) + fill(kT701) + firm;

    int engines = 0;
    int succeeded = 0;
    int failed = 0;
    QString previous;
    bool first = true;
    for (qsizetype n = 0; n < report.size(); ++n) {
        const TReportInfo &info = report.at(n);
        // The answer file name is the row's position, so the page links and removeAnswerPagesFrom
        // agree on numbering.
        const QString answerFile = QString::number(n) + QStringLiteral(".htm");
        const QByteArray answer = info.Answer.isEmpty()
                                      ? Cp1252::fromUnicode(fill(kCancelledPage, {QStringLiteral("Velmara"),
                                                                                   QLatin1String(kProgramVersion)}))
                                      : Cp1252::fromUnicode(info.Answer);
        // A row whose page cannot be queued is left out of the page and of the counts.
        if (!files.add(folder + answerFile, answer))
            continue;

        // A change of engine name closes the previous engine's table and starts a new header
        // block, which is counted as one engine.
        if (first || info.EngineName != previous) {
            if (!first)
                page += fill(kT730) + QStringLiteral("<p>&nbsp;</p>");
            // LastSubmission 0 stands for never submitted.
            const QString date = info.LastSubmission == 0
                                     ? kNeverSubmitted
                                     : DateTimeUtils::formatDateTime(QStringLiteral("dddddd"), info.LastSubmission);
            // Never submitted has no time of day either (not "00:00:00").
            const QString time = info.LastSubmission == 0
                                     ? QStringLiteral("-")
                                     : DateTimeUtils::formatDateTime(QStringLiteral("tt"), info.LastSubmission);
            page += fill(kT710, {engineLink(info.PageUrl), esc(info.EngineName)});
            page += fill(kT711, {esc(date)});
            page += fill(kT712, {esc(time)});
            ++engines;
        } else if (urlCount > 1) {
            page += fill(kT725);
        }
        first = false;
        previous = info.EngineName;

        // The request text of each row is shown only with diagnostics enabled; otherwise the cell
        // stays blank.
        const QString lastCell = Diagnostics::enabled() ? esc(info.Request) : QStringLiteral("&nbsp;");
        page += fill(kT720);
        page += fill(kT721, {esc(info.Url)});
        page += fill(kT722, {esc(info.CodeText), esc(info.statusWithReason())});
        // The file name is digits and ".htm", so it needs no escaping in the unquoted href.
        page += fill(kT723, {answerFile});
        page += fill(kT724, {lastCell});

        countOutcome(info.CodeText, succeeded, failed);
    }
    page += fill(kT730) + fill(kT740);

    // The statistics table appears only when both times are known.
    if (start > 0 && end > 0) {
        page += fill(kT750) + fill(kT751);
        page += fill(statRow("Beginn:"), {clock(start)});
        page += fill(statRow("Ende:"), {clock(end)});
        page += fill(statRow("Dauer:"), {clock(duration(start, end))});
        // Example: 3 URLs and 4 engine blocks give 12 submitted URLs.
        page += fill(statRow("&Uuml;bermittelte URLs:", true), {QString::number(qlonglong(urlCount) * engines)});
        page += fill(kT756);
        page += fill(statRow("Anzahl:"), {QString::number(engines)});
        page += fill(statRow("Erfolgreich:"), {QString::number(succeeded)});
        page += fill(statRow("Erfolglos:"), {QString::number(failed)});
        page += fill(kT760);
    }
    page += fill(kT770, {QStringLiteral("Velmara ") + QLatin1String(kProgramVersion)});
    // Only the first marker is replaced, after all filling, so no argument can be mistaken for it.
    const qsizetype year = page.indexOf(QLatin1String("~year~"));
    if (year >= 0)
        page.replace(year, 6, QStringLiteral("2008"));

    const QString path = folder + kReportPage;
    if (!files.add(path, Cp1252::fromUnicode(page)) || !files.commit())
        return QString();
    // Runs only after a successful commit, so a failed write keeps the older report whole.
    removeAnswerPagesFrom(folder, int(report.size()));
    return path;
}

QString BuildTextReport(const TReport &report, int urlCount, const TBusinessServiceReportSettings &settings,
                        TDateTime start, TDateTime end)
{
    QStringList lines;
    if (!settings.IsHTML && !settings.FirmText.isEmpty())
        lines << settings.FirmText;
    // The date line shows the time of building, not the run's start.
    lines << QStringLiteral("Eintragungsreport") << QString()
          << QStringLiteral("Datum: ") + DateTimeUtils::formatDateTime(QStringLiteral("ddddd tt"), DateTimeUtils::now())
          << QString();

    int engines = 0;
    int succeeded = 0;
    int failed = 0;
    QString previous;
    for (qsizetype i = 0; i < report.size(); ++i) {
        const TReportInfo &info = report.at(i);
        if (i > 0)
            lines << QString();
        // As in the HTML page, an engine counts once per run of adjacent rows with its name.
        if (i == 0 || info.EngineName != previous)
            ++engines;
        previous = info.EngineName;
        lines << QStringLiteral("Suchmaschine     : ") + info.EngineName
              << QStringLiteral("Übermittelte URL : ") + info.Url
              << QStringLiteral("Fehlercode       : ") + info.CodeText
              << QStringLiteral("Fehlertext       : ") + info.statusWithReason();
        countOutcome(info.CodeText, succeeded, failed);
    }
    lines << QString();
    // Only the begin line depends on both times; the end, duration and counts are always written.
    if (start > 0 && end > 0)
        lines << QStringLiteral("Beginn der Eintragung     : ") + clock(start);
    lines << QStringLiteral("Ende der Eintragung       : ") + clock(end)
          << QStringLiteral("Benötigte Zeit            : ") + clock(duration(start, end))
          << QStringLiteral("Anzahl übertragender URLs : ") + QString::number(qlonglong(urlCount) * engines)
          << QStringLiteral("Anzahl Suchmaschinen      : ") + QString::number(engines)
          << QStringLiteral(" davon erfolgreich        : ") + QString::number(succeeded)
          << QStringLiteral(" davon nicht erfolgreich  : ") + QString::number(failed);
    // Lines are joined with CRLF and end with one, as in the text files BuildDocx expects.
    return lines.join(kCrLf) + kCrLf;
}

bool WriteTextReport(const QString &path, const TReport &report, int urlCount,
                     const TBusinessServiceReportSettings &settings, TDateTime start, TDateTime end)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    return saveWhole(path, BuildTextReport(report, urlCount, settings, start, end).toUtf8());
}

QString ScheduledTextReportPath(const TBusinessServiceReportSettings &settings, const QString &projectName)
{
    const QString folder = ReportFolder(settings, projectName);
    // Example: for folder ".../Report/Shop/" the path is ".../Report/Shop/Shop.txt", the same name
    // ClearReportFolder treats as its own.
    return folder + QDir(folder).dirName() + QStringLiteral(".txt");
}

QByteArray BuildDocx(const QString &text)
{
    // Only these three parts make up the package: the content types, the package relationship, and
    // the document itself.
    static const char contentTypes[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    static const char rels[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/>"
        "</Relationships>";

    // Example: "a\r\nb\r\n" becomes two paragraphs, "a" and "b"; dropping the final newline avoids
    // an empty last paragraph.
    QString lines = text;
    lines.replace(kCrLf, QStringLiteral("\n"));
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    QString doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>");
    // Each line becomes one unspaced paragraph in a fixed-width font; sz counts half-points, so 20
    // means 10 points.
    const QString paragraph = QStringLiteral(
        "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr><w:r><w:rPr>"
        "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" w:cs=\"Courier New\"/>"
        "<w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>");
    for (const QString &line : lines.split(QLatin1Char('\n')))
        doc += paragraph.arg(xmlEscaped(line));
    // Page size and margins are given in twentieths of a point.
    doc += QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                          "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1134\" w:left=\"1417\" "
                          "w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>");
    const QByteArray document = doc.toUtf8();

    // The archive is made in memory and written whole by the caller.
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into this growable memory source.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return QByteArray();
    // The extra reference keeps the buffer alive after zip_close, so the finished archive can be
    // read back from it.
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        // Opening failed, so the buffer is still ours to release.
        zip_source_free(buffer);
        return QByteArray();
    }
    const struct
    {
        const char *name;
        const char *data;
        zip_uint64_t size;
    } parts[] = {
        {"[Content_Types].xml", contentTypes, sizeof(contentTypes) - 1},
        {"_rels/.rels", rels, sizeof(rels) - 1},
        {"word/document.xml", document.constData(), zip_uint64_t(document.size())},
    };
    bool ok = true;
    for (const auto &part : parts) {
        // With freep 0 libzip does not copy or free the data, which must live until zip_close. The
        // static strings and the local document both do.
        zip_source_t *source = zip_source_buffer(archive, part.data, part.size, 0);
        if (!source || zip_file_add(archive, part.name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // libzip takes a source only on a successful add; zip_source_free accepts the null
            // left by a failed zip_source_buffer.
            zip_source_free(source);
            ok = false;
            break;
        }
    }
    if (!ok) {
        zip_discard(archive);
        zip_source_free(buffer);
        return QByteArray();
    }
    // zip_close writes the archive into the buffer; on failure the archive stays open and is
    // discarded instead.
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        return QByteArray();
    }
    QByteArray out;
    if (zip_source_open(buffer) == 0) {
        // The written size is found by seeking to the end, because the buffer grew during
        // zip_close.
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            out.resize(qsizetype(size));
            // A short read leaves out empty, which callers treat as a failed build.
            if (zip_source_read(buffer, out.data(), zip_uint64_t(size)) != size)
                out.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

bool WriteDocxReport(const QString &path, const QString &text)
{
    const QByteArray data = BuildDocx(text);
    // An empty result means the package could not be built; no file is created then.
    if (data.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    return QDir().mkpath(folder) && saveWhole(path, data);
}

bool ExportToWord(const QString &text, const QString &path)
{
    // Any failure to build or save gives the same error box; only a written file is opened.
    if (!WriteDocxReport(path, text)) {
        WMsgBox(QStringLiteral("Kann Verbindung zu Microsoft Word nicht herstellen!"), QStringLiteral("Velmara"),
                mkError, mbOK);
        return false;
    }
    return OpenForViewing(path);
}

TViewerOpener setViewerOpener(TViewerOpener opener)
{
    // Returns the previous opener; setting an empty one restores the desktop default.
    TViewerOpener previous = std::move(viewerOpener());
    viewerOpener() = std::move(opener);
    return previous;
}

bool OpenForViewing(const QString &path)
{
    bool opened = false;
    // An installed opener is used first. Without one, only a GUI application asks the desktop, so
    // a headless run shows the error and returns false.
    if (viewerOpener())
        opened = viewerOpener()(path);
    else if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        opened = QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened) {
        WMsgBox(QStringLiteral("Kann ") + path + QStringLiteral(" nicht zur Anzeige öffnen!"),
                QStringLiteral("Velmara"), mkError, mbOK);
    }
    return opened;
}

int ClearReportFolder(const QString &folderName)
{
    const QString folder = Folders::withSlash(folderName);
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return 0;
    // The text report named after the folder itself, as ScheduledTextReportPath builds it.
    const QString ownText = dir.dirName() + QStringLiteral(".txt");
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool ours = name == kReportPage || name == kLogoFile || name == kTextReport || name == kWordReport
                          || name == ownText || isAnswerPageName(name);
        if (!ours)
            continue;
        QFile file(folder + name);
        // Write permission is added first, so a read-only file written earlier can still be
        // removed.
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        if (file.remove())
            ++removed;
    }
    // rmdir succeeds only on an empty folder, so foreign files keep the folder in place.
    dir.rmdir(folder);
    return removed;
}
