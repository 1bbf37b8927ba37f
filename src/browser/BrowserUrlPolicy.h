#pragma once

#include <QString>
#include <QUrl>

// Which addresses the browser window opens: web pages and the empty page.
namespace BrowserUrlPolicy {

bool isAllowed(const QUrl &url);
// What the user typed into the address box: an address without a scheme is
// taken as "http://" + text.
QUrl fromTyped(const QString &text);
// The caption shown instead of opening a refused address.
QString refusedCaption(const QUrl &url);

} // namespace BrowserUrlPolicy
