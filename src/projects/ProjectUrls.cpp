#include "projects/ProjectUrls.h"

namespace {

const QLatin1String kHttp("http://");
const QLatin1String kHttps("https://");

// Length of the scheme prefix, 0 without a web scheme.
int schemeLength(const QString &url)
{
    if (url.startsWith(kHttp, Qt::CaseInsensitive))
        return kHttp.size();
    if (url.startsWith(kHttps, Qt::CaseInsensitive))
        return kHttps.size();
    return 0;
}

} // namespace

namespace ProjectUrls {

QString blockedUrlText()
{
    return QStringLiteral("FEHLERHAFTE URL");
}

QString refusedText()
{
    return QStringLiteral("URL bereits vorhanden!");
}

QString wrongFormText()
{
    return QStringLiteral("Bitte geben Sie die URL in der Form http://domain an!");
}

QString startPageInUrlText()
{
    return QStringLiteral("<bereits in URL enthalten>");
}

QStringList startPageChoices()
{
    return {startPageInUrlText(),     QStringLiteral("index.htm"),   QStringLiteral("index.html"),
            QStringLiteral("index.shtm"), QStringLiteral("index.shtml"), QStringLiteral("default.htm"),
            QStringLiteral("default.html")};
}

const QStringList &blockedFragments()
{
    // Addresses that only hide or farm links: a submission of them would
    // promote somebody else's target or get the site banned.
    //  - URL shorteners, anchored after "//" where the host name is short
    //    enough to be the tail of an honest one ("orbit.ly", "this.gd");
    //  - link farms and free-for-all link pages, by the words they carry.
    static const QStringList fragments = {
        QStringLiteral("//bit.ly/"),
        QStringLiteral("tinyurl.com/"),
        QStringLiteral("//goo.gl/"),
        QStringLiteral("//ow.ly/"),
        QStringLiteral("//is.gd/"),
        QStringLiteral("//t.co/"),
        QStringLiteral("linkfarm"),
        QStringLiteral("free-for-all"),
    };
    return fragments;
}

bool isBlockedUrl(const QString &url)
{
    const qsizetype dot = url.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && QStringView(url).mid(dot + 1).startsWith(QLatin1String("tt")))
        return false;
    for (const QString &fragment : blockedFragments()) {
        if (url.contains(fragment, Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool isTypeable(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '!' && u <= '~') || u == '\b' || u == '\t';
}

bool hasWebScheme(const QString &url)
{
    return schemeLength(url) > 0;
}

bool isAcceptable(const QString &url, const QString &startPage)
{
    const int scheme = schemeLength(url);
    return scheme > 0 && url.size() > scheme + 4 && !startPage.isEmpty();
}

QString normalizeUrl(const QString &url, const QString &startPage)
{
    QString result = url.trimmed();
    const QString page = startPage.trimmed();
    if (page.isEmpty())
        return result;
    if (page == startPageInUrlText()) {
        // Never take the slash of the scheme itself.
        const int keep = qMax(schemeLength(result), int(kHttp.size()));
        if (result.endsWith(QLatin1Char('/')) && result.size() > keep)
            result.chop(1);
    } else if (!result.endsWith(QLatin1Char('/'))) {
        result += QLatin1Char('/');
    }
    return result;
}

TProjectURL makeProjectUrl(const QString &url, const QString &startPage)
{
    TProjectURL entry;
    const QString page = startPage.trimmed();
    setFieldText(entry.URL, normalizeUrl(url, page));
    if (page == startPageInUrlText()) {
        entry.StartPageInURL = 1;
    } else {
        entry.StartPageInURL = 0;
        setFieldText(entry.StartPage, page);
    }
    return entry;
}

bool canAddUrl(const QList<TProjectURL> &urls)
{
    return urls.size() < kMaxProjectUrls;
}

bool containsUrl(const QList<TProjectURL> &urls, const QString &url)
{
    for (const TProjectURL &u : urls) {
        if (fieldText(u.URL).compare(url, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace ProjectUrls
