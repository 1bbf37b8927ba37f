#include "linkcheck/LinkChecker.h"

LinkChecker::LinkChecker(QObject *parent)
    : QObject(parent)
{
    connect(&m_scanner, &SiteScanner::linkFound, this, [this](TLinkFound *link) {
        if (link->UrlFound.startsWith(m_prefix))
            addRow(link->UrlFound, QStringLiteral("OK"), link->TypeLink);
        else
            link->FollowIfHtmlLink = false;
    });
    connect(&m_scanner, &SiteScanner::pageReceived, this,
            [this](const QString &hostName, const QString &url, const QByteArray &, const QByteArray &) {
                addRow(url, hostName, QString());
            });
    connect(&m_scanner, &SiteScanner::error, this, [this](const QString &url, int, const QString &errorMsg) {
        addRow(url, QStringLiteral("Error"), errorMsg + QStringLiteral(" -> ") + url);
    });
    connect(&m_scanner, &SiteScanner::log, this, &LinkChecker::logLine);
    connect(&m_scanner, &SiteScanner::working, this, [this](bool working) {
        if (!working)
            setBusy(false);
    });
}

bool LinkChecker::canStart(const QString &urlText)
{
    return urlText.trimmed().size() > 7;
}

bool LinkChecker::start(const QString &urlText)
{
    if (m_busy)
        return false;
    m_scanner.setConcurrentDownloads(1);
    m_scanner.setDepthSearchLevel(99);
    m_scanner.setTypeFilter({QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("php"),
                             QStringLiteral("phtml")});
    m_scanner.setTypeFilterEnabled(true);
    m_prefix = urlText.trimmed().toLower();
    m_scanner.setStartingUrl(m_prefix);
    setBusy(true);
    if (!m_scanner.start()) {
        setBusy(false);
        return false;
    }
    return true;
}

void LinkChecker::stop()
{
    m_scanner.stop();
}

void LinkChecker::addRow(const QString &url, const QString &status, const QString &type)
{
    m_rows.append({url, status, type});
    emit rowAdded(m_rows.last());
}

void LinkChecker::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}
