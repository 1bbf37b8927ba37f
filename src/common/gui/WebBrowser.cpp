/*
 * Routes page openings through one replaceable opener, and uses the desktop's URL handler when
 * none is set. A web address that fails ends in an error box. A local htm, html or txt file that
 * no opener takes goes to the help viewer; anything else returns false without a box.
 */
#include "common/gui/WebBrowser.h"

#include "common/Tools.h"
#include "common/WMsgBox.h"
#include "common/gui/HelpWindow.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

WebBrowser::TOpener &opener()
{
    static WebBrowser::TOpener instance;
    return instance;
}

bool openUrl(const QUrl &url) { return opener() ? opener()(url) : QDesktopServices::openUrl(url); }

} // namespace

namespace WebBrowser {

QString noBrowserText() { return QStringLiteral("Kein Web-Browser installiert"); }

bool openWebPage(const QString &url)
{
    // Addresses that are not web URLs are never tried and get the same error box.
    if (Tools::isWebUrl(url) && openUrl(QUrl(url)))
        return true;
    WMsgBox(noBrowserText() + QStringLiteral(": ") + url + QStringLiteral(" kann nicht geöffnet werden."),
        QStringLiteral("Velmara"), mkError, mbOK);
    return false;
}

bool openLocalPage(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return true;
    // Pages and plain text are shown by the help viewer.
    static const QStringList shown = { QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("txt") };
    if (!shown.contains(info.suffix().toLower()))
        return false;
    HelpWindow::showFile(info.absoluteFilePath());
    return true;
}

// Returns the opener it replaces so a caller can put it back; an empty one brings back the desktop
// service.
TOpener setOpener(TOpener replacement)
{
    TOpener previous = std::move(opener());
    opener() = std::move(replacement);
    return previous;
}

} // namespace WebBrowser
