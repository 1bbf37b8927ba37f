// velmara-cli meta: reads and rewrites the META tags of HTML files, local or over FTP.
#include "cli/CliCommand.h"

#include "metatags/MetaTagsClassUnit.h"
#include "common/FtpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <map>
#include <memory>

namespace {

const char *const kUsage =
    "meta read [--catalogue FILE.vlg] [--active] PATH...\n"
    "  meta write [--catalogue FILE.vlg] [--backup 0|1|2] [--backup-ext .bak] [--active] --set NAME=VALUE... PATH...\n"
    "  PATH is a local file or ftp://user@host:port/path; the password comes from VELMARA_FTP_PASSWORD";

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

// An ftp:// argument split into the connection and the remote path.
struct FtpTarget
{
    QString host;
    int port = 21;
    QString user;
    QString path;
};

bool parseFtpUrl(const QString &arg, FtpTarget *t, QString *error)
{
    const QUrl url(arg, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        *error = QStringLiteral("not a valid FTP address: %1").arg(arg);
        return false;
    }
    if (!url.password().isEmpty()) {
        *error = QStringLiteral("give the FTP password in VELMARA_FTP_PASSWORD, not in the address");
        return false;
    }
    t->host = url.host();
    t->port = url.port(21);
    t->user = url.userName();
    // As in FTP addresses, the path is taken from the login folder; "%2F" at its start means the root.
    QString encoded = url.path(QUrl::FullyEncoded);
    if (encoded.startsWith(QLatin1Char('/')))
        encoded.remove(0, 1);
    QString prefix;
    if (encoded.startsWith(QLatin1String("%2F"), Qt::CaseInsensitive)) {
        prefix = QStringLiteral("/");
        encoded.remove(0, 3);
        if (encoded.startsWith(QLatin1Char('/')))
            encoded.remove(0, 1);
    }
    QStringList parts = encoded.split(QLatin1Char('/'));
    for (QString &p : parts)
        p = QUrl::fromPercentEncoding(p.toLatin1());
    t->path = prefix + parts.join(QLatin1Char('/'));
    if (t->path.isEmpty() || t->path.endsWith(QLatin1Char('/')) || !FtpClient::isAcceptablePath(t->path)) {
        *error = QStringLiteral("not an acceptable remote file: %1").arg(arg);
        return false;
    }
    return true;
}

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

    FtpClient &clientFor(const FtpTarget &t)
    {
        const QString key = t.user + QLatin1Char('@') + t.host + QLatin1Char(':') + QString::number(t.port);
        std::unique_ptr<FtpClient> &c = m_clients[key];
        if (!c) {
            c = std::make_unique<FtpClient>();
            c->setHost(t.host, t.port);
            c->setUserName(t.user);
            c->setPassword(QString::fromUtf8(qgetenv("VELMARA_FTP_PASSWORD")));
            c->setPassive(!m_active);
        }
        return *c;
    }

private:
    bool m_active;
    std::map<QString, std::unique_ptr<FtpClient>> m_clients;
};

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
    const bool single = o.paths.size() == 1;
    for (const QString &path : o.paths) {
        TMetaFileList files;
        QString title;
        if (isFtp(path)) {
            FtpTarget t;
            QString error;
            parseFtpUrl(path, &t, &error);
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
        if (f.ReadFailed) {
            rc = cliFailed;
            continue;
        }
        QJsonObject tags;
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
    catalogue->BackupType = o.backupType;
    catalogue->BackupFileExt = o.backupExt;

    FtpPool pool(o.active);
    int rc = cliOk;
    for (const QString &path : o.paths) {
        TMetaFileList files;
        FtpClient *ftp = nullptr;
        if (isFtp(path)) {
            FtpTarget t;
            QString error;
            parseFtpUrl(path, &t, &error);
            ftp = &pool.clientFor(t);
            files.append(TMetaFile{t.path, {}, HtmlFileEncoding::Cp1252, false});
            catalogue->ReadFilesFtp(files, *ftp);
        } else {
            files.append(TMetaFile{path, {}, HtmlFileEncoding::Cp1252, false});
            catalogue->ReadFiles(files);
        }
        TMetaFile &f = files.first();
        if (f.ReadFailed) {
            rc = cliFailed;
            continue;
        }
        for (const auto &[index, value] : changes)
            f.Tags[index].Content = value;
        const TWriteOutcome outcome = ftp ? catalogue->WriteFileFtp(f.Name, f.Tags, *ftp) : catalogue->WriteFile(f.Name, f.Tags);
        if (outcome != TWriteOutcome::Written) {
            if (outcome == TWriteOutcome::LoadFailed)
                cliErr(QStringLiteral("meta: cannot load %1").arg(path));
            rc = cliFailed;
        }
    }
    return rc;
}

int run(const QStringList &args)
{
    if (!args.isEmpty() && args.first() == QLatin1String("read"))
        return readCommand(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("write"))
        return writeCommand(args.mid(1));
    cliErr(QStringLiteral("usage: velmara-cli ") + QString::fromLatin1(kUsage));
    return cliBadInput;
}

const CliRegistrar registrar(CliCommand{QStringLiteral("meta"), QString::fromLatin1(kUsage), run});

} // namespace
