#pragma once

#include <QString>
#include <QUrl>

// Which pages belong to the engine being served: only there are forms filled
// and the account password handed out.
namespace BrowserSite {

// The host of an http(s) address in lower case with a leading "www."
// dropped; empty for any other address.
QString siteHost(const QUrl &url);
// page is an http(s) address on the engine's site: its host equals the
// engine page's host, or one is a subdomain of the other; IP addresses
// only exactly. False when engineUrl is empty.
bool isEngineSite(const QString &engineUrl, const QString &pageUrl);
// Where the browser sends a form: its action attribute resolved against the
// document's base address; the document's own address when the action is
// empty (documentUrl, or baseUrl when that is not given).
QUrl formTarget(const QString &baseUrl, const QString &action, const QString &documentUrl = QString());

} // namespace BrowserSite
