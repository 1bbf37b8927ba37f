/*
 * Keeps the browser's address history in an INI section: add updates the list in memory, load
 * reads the list back, and save replaces the stored section with it.
 */
#include "browser/BrowserHistory.h"

#include "common/TheIniFile.h"

namespace {

const QString kSection = QStringLiteral("LASTURLS");

// load and save both build the reader here, so they always address the same file and section.
TTheIniFile openIni(const QString &iniPath)
{
    TTheIniFile ini;
    ini.setIniLocation(loUser);
    ini.setIniFileName(iniPath);
    ini.setSection(kSection);
    ini.setOpen(true);
    return ini;
}

} // namespace

namespace BrowserHistory {

bool add(QStringList &history, const QString &url)
{
    // The duplicate check ignores case but the "about:blank" test does not, so "About:Blank" is
    // added.
    if (url == QLatin1String("about:blank") || history.contains(url, Qt::CaseInsensitive))
        return false;
    history.prepend(url);
    // A loop rather than one removal, so a list that is already too long is also cut back to
    // kMaxEntries.
    while (history.size() > kMaxEntries)
        history.removeLast();
    return true;
}

QStringList load(const QString &iniPath)
{
    TTheIniFile ini = openIni(iniPath);
    TStringArray values;
    ini.ReadSectionValues(values, true);
    QStringList history;
    for (const QString &v : values) {
        if (history.size() == kMaxEntries)
            break;
        history << v;
    }
    return history;
}

void save(const QString &iniPath, const QStringList &history)
{
    TTheIniFile ini = openIni(iniPath);
    // Erased first, so keys beyond the new list's length do not survive from an older, longer
    // save.
    ini.EraseSection();
    for (int i = 0; i < history.size(); ++i)
        ini.WriteString(QString::number(i), history[i]);
}

} // namespace BrowserHistory
