#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The user's web browser. Every click that should open a page ends in the
// browser, in the help viewer, or in a box that says why not.
namespace WebBrowser {

// "Kein Web-Browser installiert"
QString noBrowserText();

// Opens a web address (http/https only) in the browser; a box says so when
// there is none.
bool openWebPage(const QString &url);
// Opens a local page (a report) in the browser, or in the program's help
// viewer when no browser takes it. False for a file neither can show.
bool openLocalPage(const QString &path);

// Where pages go; the desktop's opener unless a test puts its own.
using TOpener = std::function<bool(const QUrl &url)>;
TOpener setOpener(TOpener opener);

} // namespace WebBrowser
