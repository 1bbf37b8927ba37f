#include "shell/MRUList.h"

#include "common/SettingsLocation.h"

#include <QFileInfo>
#include <QMap>

namespace {
const QString kGroup = QStringLiteral("RecentFiles");
const QString kSeparator = QStringLiteral("//");
} // namespace

QString TMRUList::normalized(const QString &fileName)
{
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
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        const QString path = m_entries.at(i).FileName;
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

void TMRUList::ReadFromRegistry()
{
    m_entries.clear();
    QSettings settings = SettingsLocation::open();
    settings.beginGroup(kGroup);
    // By index (never in the store's own key order): F0 is the newest.
    QMap<int, QString> values;
    for (const QString &key : settings.childKeys()) {
        bool ok = false;
        const int index = key.startsWith(QLatin1Char('F')) ? key.mid(1).toInt(&ok) : -1;
        if (ok && index >= 0)
            values.insert(index, settings.value(key).toString());
    }
    QList<TMenuEntry> read;
    for (const QString &value : std::as_const(values)) {
        const int sep = value.indexOf(kSeparator);
        if (sep < 0)
            continue;
        read.append({value.left(sep), value.mid(sep + kSeparator.size())});
    }
    for (int i = int(read.size()) - 1; i >= 0; --i)
        Add(read.at(i).Caption, read.at(i).FileName);
}

void TMRUList::WriteToRegistry() const
{
    QSettings settings = SettingsLocation::open();
    settings.remove(kGroup);
    settings.beginGroup(kGroup);
    for (int i = int(m_entries.size()) - 1; i >= 0; --i)
        settings.setValue(QStringLiteral("F%1").arg(i), m_entries.at(i).Caption + kSeparator + m_entries.at(i).FileName);
    settings.endGroup();
    settings.sync();
}
