/*
 * Holds the recent-projects list in memory, newest first, and trims it to MaxCount whenever
 * entries arrive through Add or from the registry. Lookup and removal by file name compare
 * normalized names, so "Proj.VLP\tx" and "proj.vlp" match. Add does not look for an existing entry
 * with the same file, so a duplicate stays unless RemoveByFileName runs first.
 */
#include "shell/MRUList.h"

#include <QFileInfo>

QString TMRUList::normalized(const QString &fileName)
{
    // Everything from the first tab on is dropped before lowering, so a name without a tab is only
    // lowered.
    const int tab = fileName.indexOf(QLatin1Char('\t'));
    return (tab < 0 ? fileName : fileName.left(tab)).toLower();
}

QString TMRUList::captionFor(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

void TMRUList::Add(const QString &caption, const QString &fileName)
{
    m_entries.prepend({caption, fileName});
    while (m_entries.size() > MaxCount)
        m_entries.removeLast();
}

void TMRUList::RemoveByFileName(const QString &fileName)
{
    const int at = GetItemIndexByFileName(fileName);
    // Only the first match goes; an equal name further down stays.
    if (at >= 0)
        m_entries.removeAt(at);
}

int TMRUList::GetItemIndexByFileName(const QString &fileName) const
{
    const QString wanted = normalized(fileName);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (normalized(m_entries.at(i).FileName) == wanted)
            return i;
    }
    return -1;
}

int TMRUList::RemoveMissing()
{
    int removed = 0;
    // Walking backwards keeps removeAt from shifting entries that have not been checked yet.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        const QString path = m_entries.at(i).FileName;
        // A substring test anywhere in the path: any entry containing "http:/" or "ftp:/" is kept
        // unchecked.
        if (path.contains(QLatin1String("ftp:/"), Qt::CaseInsensitive)
            || path.contains(QLatin1String("http:/"), Qt::CaseInsensitive))
            continue;
        if (!QFileInfo::exists(path)) {
            m_entries.removeAt(i);
            ++removed;
        }
    }
    return removed;
}

void TMRUList::ReadFromRegistry(TRegistrySettings &settings)
{
    m_entries = settings.LoadRecentFiles();
    while (m_entries.size() > MaxCount)
        m_entries.removeLast();
}

void TMRUList::WriteToRegistry(TRegistrySettings &settings) const
{
    settings.SaveRecentFiles(m_entries);
}
