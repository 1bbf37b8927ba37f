#include "browser/velnav/FillHook.h"

#include "browser/BrowserData.h"

#include <QWebEnginePage>

namespace FillHook {

void fillPage(QWebEnginePage *page, const TBrowserProjectData &data)
{
    // The form filling rules come with the field categories of "Browser.ini".
    Q_UNUSED(page);
    Q_UNUSED(data);
}

} // namespace FillHook
