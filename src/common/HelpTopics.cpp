/*
 * Maps a dialog's context number to one of the help pages compiled into the resources, and builds
 * that page's qrc URL. Two ranges of numbers map to fixed pages before the table is consulted.
 * Unknown numbers fall back to the contents page.
 */
#include "common/HelpTopics.h"

#include <QHash>

namespace HelpTopics {

QString pageFor(int context)
{
    static const QHash<int, QString> pages = {
        {kContents, QStringLiteral("index.html")},
        {1, QStringLiteral("interneteinstellungen.html")},
        {2, QStringLiteral("interneteinstellungen.html")},
        {3, QStringLiteral("interneteinstellungen.html")},
        {94, QStringLiteral("report.html")},
        {95, QStringLiteral("programmeinstellungen.html")},
        {96, QStringLiteral("projekt.html")},
        {97, QStringLiteral("metatags.html")},
        {98, QStringLiteral("interneteinstellungen.html")},
        {101, QStringLiteral("metatags.html")},
        {105, QStringLiteral("planer.html")},
        {108, QStringLiteral("profile.html")},
        {110, QStringLiteral("browser.html")},
        {3001210, QStringLiteral("programmeinstellungen.html")},
    };
    // The controls of the two option dialogs share their dialog's page.
    if (context >= 3001100 && context < 3001300)
        return QStringLiteral("programmeinstellungen.html");
    // Example: 300250 lies in [300200, 300400) and gets the internet settings page. 42 is in no
    // range and not in the table, so it gets index.html.
    if (context >= 300200 && context < 300400)
        return QStringLiteral("interneteinstellungen.html");
    return pages.value(context, pages.value(kContents));
}

QString urlFor(int context)
{
    return QStringLiteral("qrc:/help/") + pageFor(context);
}

} // namespace HelpTopics
