#pragma once

#include <QString>
#include <QStringList>

class TTheIniFile;

// The browser window's list of typed and opened addresses, most recent first,
// kept in "Velnav.ini" section "LASTURLS".
namespace BrowserHistory {

inline constexpr int kMaxEntries = 50;

// Puts url at the top unless it is listed already (any case) or is exactly
// "about:blank"; the list keeps at most kMaxEntries. True when it changed.
bool add(QStringList &history, const QString &url);
// Every key of "LASTURLS" in file order, at most kMaxEntries.
QStringList load(const QString &iniPath);
// Replaces the section with the list under the keys "0" to n-1.
void save(const QString &iniPath, const QStringList &history);

} // namespace BrowserHistory
