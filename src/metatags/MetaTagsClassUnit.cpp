/*
 * Holds the catalogue of META tag entries and the table of entity names used to decode tag
 * contents. Loading prefers the per-user copy in the user config folder over the program data
 * folder's copy, and saving writes to the per-user copy by default; both go through
 * MetaCatalogueFile. Each call here that changes the entries or their order resets m_upperNames,
 * so the head reader's cached search names are rebuilt from the new entries on next use. Failures
 * are reported with message boxes where they happen.
 */
#include "metatags/MetaTagsClassUnit.h"

#include "common/BoundedFile.h"
#include "common/Folders.h"
#include "common/NameOrder.h"
#include "common/WMsgBox.h"
#include "metatags/MetaCatalogueFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

const char *const kCatalogueName = "Velmara.vlg";

void showLoadError()
{
    WMsgBox(QStringLiteral("Kann Standard META-Tags nicht auslesen, installieren Sie die Anwendung neu!"),
            QStringLiteral("Velmara"), mkError, mbOK);
}

void showSaveError()
{
    WMsgBox(QStringLiteral("Speicherung fehlgeschlagen. Zur Änderung der Datei müssen Sie Velmara als "
                           "Administrator ausführen."),
            QStringLiteral("Velmara"), mkError, mbOK);
}

// The HTML 4.01 Latin-1 entities, U+00A0 to U+00FF in order.
const char *const kLatin1Entities[96] = {
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
    "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
    "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",
    "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
    "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash",
    "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde",
    "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc",
    "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave",
    "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml",
};

} // namespace

TMetaTagsClass::TMetaTagsClass()
{
    // The entity table is built whether or not the load succeeded.
    LoadFromFile();
    buildEntities();
}

TMetaTagsClass::TMetaTagsClass(const QString &path)
{
    // An empty path skips loading, so no error box appears and the catalogue stays empty.
    if (!path.isEmpty())
        LoadFromFile(path);
    buildEntities();
}

TMetaTagsClass::~TMetaTagsClass()
{
    Clear();
}

void TMetaTagsClass::buildEntities()
{
    // Keys end in ';' because DecodeEntities looks up the name together with its semicolon; the
    // loop maps table entry i to U+00A0 + i, so "nbsp;" gets U+00A0 and "yuml;" U+00FF.
    m_entities.insert(QStringLiteral("amp;"), QLatin1Char('&'));
    m_entities.insert(QStringLiteral("lt;"), QLatin1Char('<'));
    m_entities.insert(QStringLiteral("gt;"), QLatin1Char('>'));
    for (int i = 0; i < 96; ++i)
        m_entities.insert(QString::fromLatin1(kLatin1Entities[i]) + QLatin1Char(';'), QChar(char16_t(0xA0 + i)));
}

void TMetaTagsClass::Clear()
{
    m_entries.clear();
    m_upperNames.reset();
}

QString TMetaTagsClass::UserCatalogueFileName()
{
    return Folders::userConfigFolder() + QLatin1String(kCatalogueName);
}

QString TMetaTagsClass::CatalogueFileName()
{
    const QString user = UserCatalogueFileName();
    if (QFileInfo::exists(user))
        return user;
    return Folders::programDataFolder() + QLatin1String(kCatalogueName);
}

bool TMetaTagsClass::LoadFromFile()
{
    return LoadFromFile(CatalogueFileName());
}

bool TMetaTagsClass::LoadFromFile(const QString &path)
{
    // Clearing first makes every failure below leave an empty catalogue, and the parse goes into a
    // local list so only a complete read replaces the entries.
    Clear();
    // The catalogue is a few kilobytes; anything past the limit is not one.
    const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::kCatalogueLimit);
    if (!file.ok()) {
        showLoadError();
        return false;
    }
    const QByteArray &bytes = file.data;
    QList<TMetaTagEntry> entries;
    // An empty file is treated as a damaged one.
    if (bytes.isEmpty() || !MetaCatalogueFile::read(bytes, &entries)) {
        showLoadError();
        return false;
    }
    m_entries = entries;
    m_upperNames.reset();
    return true;
}

bool TMetaTagsClass::SaveToFile()
{
    return SaveToFile(UserCatalogueFileName());
}

bool TMetaTagsClass::SaveToFile(const QString &path)
{
    // An existing read-only catalogue gets owner write permission before the save is tried.
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        showSaveError();
        return false;
    }
    // Sorting changes the in-memory order as well, so Entry indices shift even when the write
    // below fails.
    SortByName();
    QByteArray bytes;
    QString badName;
    if (!MetaCatalogueFile::write(m_entries, &bytes, &badName)) {
        // cancelWriting discards the unfinished file, so the existing catalogue stays as it was.
        file.cancelWriting();
        WMsgBox(QStringLiteral("Speicherung fehlgeschlagen. Ein Feld des META-Tags \"%1\" ist zu lang.").arg(badName),
                QStringLiteral("Velmara"), mkError, mbOK);
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        showSaveError();
        return false;
    }
    return true;
}

void TMetaTagsClass::Add(const TMetaTagEntry &entry)
{
    m_entries.append(entry);
    m_upperNames.reset();
}

void TMetaTagsClass::SortByName()
{
    // stable_sort keeps entries whose names NameOrder ranks equal in their current order.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const TMetaTagEntry &a, const TMetaTagEntry &b) {
        return NameOrder::lessThan(a.Name, b.Name);
    });
    m_upperNames.reset();
}

int TMetaTagsClass::ShownCount() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const TMetaTagEntry &e) { return e.Shown; }));
}

// The comparison here is case-sensitive, unlike the one in ValueOf.
const TMetaTagEntry *TMetaTagsClass::FindByName(const QString &name) const
{
    if (m_entries.isEmpty())
        return nullptr;
    for (const TMetaTagEntry &e : m_entries) {
        if (e.Name == name)
            return &e;
    }
    return &m_entries.first();
}

QString TMetaTagsClass::ValueOf(const QString &name, const TMetaTagList &tags) const
{
    // The entry's position i is the index into tags, which holds when tags was built in catalogue
    // order by EmptyTagList or the head reader; a shorter list gives an empty result.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i < tags.size() ? tags.at(i).Content : QString();
    }
    return QString();
}

TMetaTagList TMetaTagsClass::EmptyTagList() const
{
    TMetaTagList list;
    list.reserve(m_entries.size());
    for (const TMetaTagEntry &e : m_entries)
        list.append(TMetaTagInHTMLFile{e.Name, QString(), e.HttpEquiv});
    return list;
}
