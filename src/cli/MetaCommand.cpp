// velmara-cli meta: reads and rewrites the META tags of HTML files, local or over FTP.
#include "cli/CliCommand.h"
#include "cli/CliFtpUrl.h"

#include "metatags/MetaSaveRun.h"
#include "metatags/MetaTagsClassUnit.h"
#include "metatags/MetaValueRules.h"
#include "common/FtpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QLocale>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <map>
#include <memory>

namespace {

// Shared usage text for all three subcommands, printed after any parse error and registered as the
// command's help.
const char *const kUsage =
    "meta read [--catalogue FILE.vlg] [--active] PATH...\n"
    "  meta write [--catalogue FILE.vlg] [--backup 0|1|2] [--backup-ext .bak] [--active] --set NAME=VALUE... PATH...\n"
    "  meta date MASK [--at ISO-TIME]\n"
    "  PATH is a local file or ftp://user@host:port/path; the password comes from VELMARA_FTP_PASSWORD";

// backupType defaults to 2 and backupExt to ".bak". parseOptions keeps backupType within 0 to 2.
struct Options
{
    QString catalogue;
    bool catalogueGiven = false;
    int backupType = 2;
    QString backupExt = QStringLiteral(".bak");
    bool active = false;
    QList<QPair<QString, QString>> sets;
    QStringList paths;
};

bool isFtp(const QString &arg)
{
    return arg.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive);
}

// One client per server and user, as the program keeps one connection per folder window.
class FtpPool
{
public:
    explicit FtpPool(bool active)
        : m_active(active)
    {
    }

    // The key is "user@host:port", so the same host under another user or port gets its own
    // client. The first call creates and configures the client with the pool's active flag. Later
    // calls return the same object, whose address stays stable because the map owns it through a
    // unique_ptr.
    FtpClient &clientFor(const FtpTarget &t)
    {
        const QString key = t.user + QLatin1Char('@') + t.host + QLatin1Char(':') + QString::number(t.port);
        std::unique_ptr<FtpClient> &c = m_clients[key];
        if (!c) {
            c = std::make_unique<FtpClient>();
            configureFtpClient(*c, t, m_active);
        }
        return *c;
    }

private:
    bool m_active;
    std::map<QString, std::unique_ptr<FtpClient>> m_clients;
};

// Only for writing are --backup, --backup-ext and --set recognised. When reading they count as
// unknown flags and fail the parse. Every bare argument is a path. Success needs at least one path
// and, for writing, at least one --set.
bool parseOptions(const QStringList &args, bool writing, Options *o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--catalogue") && hasValue) {
            o->catalogue = args.at(++i);
            o->catalogueGiven = true;
        } else if (a == QLatin1String("--active")) {
            o->active = true;
        } else if (writing && a == QLatin1String("--backup") && hasValue) {
            bool ok = false;
            o->backupType = args.at(++i).toInt(&ok);
            if (!ok || o->backupType < 0 || o->backupType > 2)
                return false;
        } else if (writing && a == QLatin1String("--backup-ext") && hasValue) {
            o->backupExt = args.at(++i);
        } else if (writing && a == QLatin1String("--set") && hasValue) {
            const QString pair = args.at(++i);
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            // No '=' or an empty name is rejected. The split is at the first '=', so "a=b=c" sets
            // a to "b=c", and "a=" sets an empty value.
            if (eq <= 0)
                return false;
            o->sets.append({pair.left(eq), pair.mid(eq + 1)});
        } else if (a.startsWith(QLatin1String("--"))) {
            return false;
        } else {
            o->paths.append(a);
        }
    }
    return !o->paths.isEmpty() && (!writing || !o->sets.isEmpty());
}

// Bad addresses are bad usage: checked before any file is touched.
bool checkAddresses(const Options &o)
{
    for (const QString &path : o.paths) {
        FtpTarget t;
        QString error;
        if (isFtp(path) && !parseFtpUrl(path, &t, &error)) {
            cliErr(QStringLiteral("meta: ") + error);
            return false;
        }
    }
    return true;
}

// Uses the given catalogue file or the default one. An empty catalogue gives nullptr, and the
// callers then exit 2 without printing anything.
std::unique_ptr<TMetaTagsClass> openCatalogue(const Options &o)
{
    auto catalogue = o.catalogueGiven ? std::make_unique<TMetaTagsClass>(o.catalogue) : std::make_unique<TMetaTagsClass>();
    if (catalogue->Count() == 0)
        return nullptr;
    return catalogue;
}

int readCommand(const QStringList &args)
{
    Options o;
    if (!parseOptions(args, false, &o)) {
        cliErr(QStringLiteral("usage: velmara-cli ") + QString::fromLatin1(kUsage));
        return cliBadInput;
    }
    if (!checkAddresses(o))
        return cliBadInput;
    const std::unique_ptr<TMetaTagsClass> catalogue = openCatalogue(o);
    if (!catalogue)
        return cliBadInput;
    FtpPool pool(o.active);
    int rc = cliOk;
    // The title appears only when exactly one path was given.
    const bool single = o.paths.size() == 1;
    for (const QString &path : o.paths) {
        TMetaFileList files;
        QString title;
        if (isFtp(path)) {
            FtpTarget t;
            QString error;
            parseFtpUrl(path, &t, &error);
            // Each path is read as its own one-file list, so one failure does not affect the
            // others.
            files.append(TMetaFile{t.path, {}, HtmlFileEncoding::Cp1252, false});
            FtpClient &ftp = pool.clientFor(t);
            title = catalogue->ReadFilesFtp(files, ftp);
            if (files.first().ReadFailed)
                cliErr(QStringLiteral("meta: %1: %2").arg(path, ftp.errorString()));
        } else {
            files.append(TMetaFile{path, {}, HtmlFileEncoding::Cp1252, false});
            title = catalogue->ReadFiles(files);
        }
        const TMetaFile &f = files.first();
        // An unreadable file sets exit 1 and prints no JSON line, and the remaining paths are
        // still read.
        if (f.ReadFailed) {
            rc = cliFailed;
            continue;
        }
        QJsonObject tags;
        // Empty contents are skipped, and for a repeated name the first non-empty content is kept.
        for (const TMetaTagInHTMLFile &t : f.Tags) {
            if (!t.Content.isEmpty() && !tags.contains(t.Name))
                tags.insert(t.Name, t.Content);
        }
        QJsonObject out;
        out.insert(QStringLiteral("file"), path);
        out.insert(QStringLiteral("encoding"), HtmlEncoding::name(f.Encoding));
        if (single)
            out.insert(QStringLiteral("title"), title);
        out.insert(QStringLiteral("tags"), tags);
        cliOutRaw(QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n');
    }
    return rc;
}

// Stops a write run after the file being written.
std::atomic_bool g_stop{false};

// Only sets the atomic flag. The read and save runs receive its address and stop after the file in
// progress.
extern "C" void stopWriting(int)
{
    g_stop.store(true);
}

// Local paths and ftp:// addresses in one run; each server keeps one connection.
class CliFileAccess : public TMetaFileAccess
{
public:
    CliFileAccess(FtpPool &pool, int backupType, const QString &backupExt)
        : m_pool(pool)
        , m_local(backupType, backupExt)
    {
    }
    bool load(const QString &path, QByteArray *bytes, QString *error) override
    {
        FtpTarget t;
        if (!isFtp(path))
            return m_local.load(path, bytes, error);
        parseFtpUrl(path, &t, error);
        TFtpMetaFiles ftp(m_pool.clientFor(t));
        return ftp.load(t.path, bytes, error);
    }
    bool replace(const QString &path, const QByteArray &text, QString *error, QString *warning) override
    {
        FtpTarget t;
        if (!isFtp(path))
            return m_local.replace(path, text, error, warning);
        parseFtpUrl(path, &t, error);
        TFtpMetaFiles ftp(m_pool.clientFor(t));
        return ftp.replace(t.path, text, error, warning);
    }
    // Only the local side is asked for a result here.
    QHash<QString, QString> finish() override { return m_local.finish(); }

private:
    FtpPool &m_pool;
    TLocalMetaFiles m_local;
};

void printOutcome(const TMetaFileOutcome &o)
{
    QJsonObject out;
    out.insert(QStringLiteral("file"), o.file);
    out.insert(QStringLiteral("result"), MetaFileRun::resultName(o.result));
    out.insert(QStringLiteral("reason"), o.reason);
    cliOutRaw(QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n');
}

int writeCommand(const QStringList &args)
{
    Options o;
    if (!parseOptions(args, true, &o)) {
        cliErr(QStringLiteral("usage: velmara-cli ") + QString::fromLatin1(kUsage));
        return cliBadInput;
    }
    if (!checkAddresses(o))
        return cliBadInput;
    const std::unique_ptr<TMetaTagsClass> catalogue = openCatalogue(o);
    if (!catalogue)
        return cliBadInput;
    // Each name must be a catalogue entry: only those are written.
    QList<QPair<int, QString>> changes;
    // Each name matches the first catalogue entry with the same name, ignoring case. An unknown
    // name exits 2 before the signal handlers are installed and before any file is opened.
    for (const auto &[name, value] : o.sets) {
        int index = -1;
        for (int i = 0; i < catalogue->Count(); ++i) {
            if (catalogue->Entry(i).Name.compare(name, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            cliErr(QStringLiteral("meta: \"%1\" is not in the catalogue").arg(name));
            return cliBadInput;
        }
        changes.append({index, value});
    }

    FtpPool pool(o.active);
    CliFileAccess access(pool, o.backupType, o.backupExt);
    // The handlers are installed only for writing, so Ctrl-C during a write run lets the current
    // file finish instead of ending the process.
    std::signal(SIGINT, stopWriting);
    std::signal(SIGTERM, stopWriting);

    // Read as the window does, change the values, then one save run of the window's code.
    TMetaFileList files;
    for (const QString &path : o.paths)
        files.append(TMetaFile{path, {}, HtmlFileEncoding::Cp1252, false});
    // Called once, before both the read run and the save run use this catalogue.
    catalogue->PrepareForWorkers();
    const QList<TMetaFileOutcome> read = MetaFileRun::read(*catalogue, files, access, &g_stop);
    QList<TMetaSaveItem> items;
    for (const TMetaFile &f : files) {
        TMetaSaveItem item{f.Name, f.Tags, false};
        if (!f.ReadFailed) {
            // The file's tags are indexed by catalogue position. A file is marked changed only
            // when some value really differs, so a file that already holds every requested value
            // keeps changed false.
            for (const auto &[index, value] : changes) {
                if (item.tags.at(index).Content != value) {
                    item.tags[index].Content = value;
                    item.changed = true;
                }
            }
        }
        items.append(item);
    }
    QList<TMetaFileOutcome> saved = MetaFileRun::save(*catalogue, items, access, &g_stop);
    // A stop makes the exit 1 even when every file that was handled succeeded.
    int rc = g_stop.load() ? cliFailed : cliOk;
    for (int i = 0; i < saved.size(); ++i) {
        // A file that could not be read, or was not read before a stop, keeps that outcome.
        if (files.at(i).ReadFailed)
            saved[i] = read.at(i);
        // Both a failed save and a file never attempted count as failure. One JSON line is printed
        // per path, in argument order.
        if (saved.at(i).result == TMetaFileResult::Failed || saved.at(i).result == TMetaFileResult::NotAttempted)
            rc = cliFailed;
        printOutcome(saved.at(i));
    }
    return rc;
}

// --at replaces the current time and must be ISO 8601, optionally with milliseconds. Exactly one
// mask is required, and a second bare argument prints usage.
int dateCommand(const QStringList &args)
{
    QString mask;
    QDateTime at = QDateTime::currentDateTime();
    bool haveMask = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--at") && i + 1 < args.size()) {
            at = QDateTime::fromString(args.at(++i), Qt::ISODateWithMs);
            if (!at.isValid()) {
                cliErr(QStringLiteral("meta date: not an ISO date and time: %1").arg(args.at(i)));
                return cliBadInput;
            }
        } else if (!haveMask) {
            mask = args.at(i);
            haveMask = true;
        } else {
            cliErr(QStringLiteral("usage: velmara-cli ") + QString::fromLatin1(kUsage));
            return cliBadInput;
        }
    }
    if (!haveMask) {
        cliErr(QStringLiteral("usage: velmara-cli ") + QString::fromLatin1(kUsage));
        return cliBadInput;
    }
    // The text is formatted for the system locale. An invalid mask exits 1, not 2.
    const std::optional<QString> text = DateMask::buttonText(mask, at, QLocale::system());
    if (!text) {
        cliErr(QStringLiteral("Die Maske ist ungültig!"));
        return cliFailed;
    }
    cliOut(*text);
    return cliOk;
}

// The first argument picks read, write or date, and the rest is passed on. Anything else prints
// usage and exits 2.
int run(const QStringList &args)
{
    if (!args.isEmpty() && args.first() == QLatin1String("read"))
        return readCommand(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("write"))
        return writeCommand(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("date"))
        return dateCommand(args.mid(1));
    cliErr(QStringLiteral("usage: velmara-cli ") + QString::fromLatin1(kUsage));
    return cliBadInput;
}

const CliRegistrar registrar(CliCommand{QStringLiteral("meta"), QString::fromLatin1(kUsage), run});

} // namespace
