#pragma once

#include "common/RegistrySettingsUnit.h"

#include <QList>
#include <QString>

// The recent-projects list behind the "Projekt neu öffnen" menu: newest
// first, at most MaxCount entries; file names compare without regard to case,
// each cut at its first tab.
using TMenuEntry = TRecentFileEntry;

class TMRUList
{
public:
    int MaxCount = 25;

    const QVector<TMenuEntry> &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }

    // Adds at the top and drops the oldest beyond MaxCount.
    void Add(const QString &caption, const QString &fileName);
    void RemoveByFileName(const QString &fileName);
    int GetItemIndexByFileName(const QString &fileName) const;
    void RemoveAll() { m_entries.clear(); }
    // Removes the entries whose file is gone; web and FTP addresses are kept
    // unchecked. Returns how many were removed.
    int RemoveMissing();

    // The registry form: values "F0".. (F0 newest), caption "//" path.
    void ReadFromRegistry(TRegistrySettings &settings);
    void WriteToRegistry(TRegistrySettings &settings) const;

    // The caption of a path: its file name without folder and extension.
    static QString captionFor(const QString &fileName);

private:
    static QString normalized(const QString &fileName);
    QVector<TMenuEntry> m_entries;
};
