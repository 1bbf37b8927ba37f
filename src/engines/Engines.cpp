/*
 * Reads and writes the engine database and keeps its per-project state. Loading reads the whole
 * file under a size limit, checks the header, and parses length-prefixed records with a key built
 * from the header. It sorts the records by name and splits them into the automatic and the manual
 * list. ReadNameLists must run before the records are read, because each record is parsed with
 * TrimNames. Name lookups depend on that sorted order, and the image is built in the same layout
 * the reader expects before it is saved in one step.
 */
#include "engines/Engines.h"

#include "common/BoundedFile.h"
#include "common/ByteStream.h"
#include "common/Cp1252.h"
#include "common/DateTimeUtils.h"
#include "common/Folders.h"
#include "common/NameOrder.h"
#include "common/TheIniFile.h"
#include "common/WMsgBox.h"
#include "engines/EngineRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {

// The header starts with these bytes, and each record's key is these bytes followed by the eight
// date bytes, so reader and writer must build it the same way.
const QByteArray kMagic = QByteArrayLiteral("KDEGCAX4443");
constexpr int kDateSize = 8;
// Events are processed once per this many records, so a large database does not freeze the window
// while it loads.
constexpr int kRecordsPerEventPass = 256;

// A function-local static shared by every TEnginesClass; it stays empty until setFatalHandler sets
// it.
std::function<void()> &fatalHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Does nothing without an application object or off its thread, so tools, tests and worker threads
// can parse without running the event loop.
void keepInterfaceAlive()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// One record: its body length, then the body, which must fill it exactly.
bool readRecord(ByteReader &r, const TScrambleKey &s, TEngineEntry &e, bool keepTildes, const QStringList &trimNames)
{
    const qint32 bodyLength = r.i32();
    // Checks that the declared body length fits in the remaining bytes before the body is parsed.
    if (!r.has(bodyLength))
        return false;
    const qsizetype bodyStart = r.pos();
    if (!readEngineRecordBody(r, s, e, keepTildes, trimNames))
        return false;
    // The body length is redundant; a record that disagrees with it is damaged.
    return r.ok() && r.pos() - bodyStart == bodyLength;
}

} // namespace

void TEnginesClass::setFatalHandler(std::function<void()> handler)
{
    fatalHandler() = std::move(handler);
}

QString TEnginesClass::DatabasePath()
{
    return Folders::dataFolder() + QStringLiteral("Velmara.vlr");
}

bool TEnginesClass::LoadDatabase(const QString &path)
{
    if (!AutoEngineList)
        AutoEngineList = std::make_unique<TEngineList>();
    if (!ManualEngineList)
        ManualEngineList = std::make_unique<TEngineList>();
    ClearEngineList(*ManualEngineList);

    // The name lists come first because readRecord trims by TrimNames while parsing.
    ReadNameLists(QFileInfo(path).absolutePath());
    if (!ReadEngineFile(*AutoEngineList, path, false))
        return false;

    // One stable pass: manual engines keep their name order in the manual list.
    TEngineList automatic;
    automatic.reserve(AutoEngineList->size());
    for (std::unique_ptr<TEngineEntry> &e : *AutoEngineList) {
        TEngineList &target = e->ManualOnly != 0 ? *ManualEngineList : automatic;
        e->ListIndex = int(target.size());
        target.push_back(std::move(e));
    }
    *AutoEngineList = std::move(automatic);
    return true;
}

void TEnginesClass::Reload(const QString &path)
{
    if (AutoEngineList)
        ClearEngineList(*AutoEngineList);
    if (ManualEngineList)
        ClearEngineList(*ManualEngineList);
    AutoEngineList.reset();
    ManualEngineList.reset();
    TrimNames.clear();
    NoValuesNames.clear();
    // The result is ignored; a failed read has already shown its box and called the fatal handler.
    LoadDatabase(path);
}

void TEnginesClass::ReadNameLists(const QString &folder)
{
    NoValuesNames.clear();
    TrimNames.clear();
    // An empty folder means the program data folder; otherwise the given folder's Velmara.ini.
    const QString path = (folder.isEmpty() ? Folders::programDataFolder() : Folders::withSlash(folder))
        + QStringLiteral("Velmara.ini");

    TTheIniFile ini;
    ini.setIniLocation(loUser);
    ini.setIniFileName(path);
    ini.setOpen(true); // also clears a read-only flag
    const QFileInfo info(path);
    // The sections are read whenever the ini opens, but the box also appears when the path is not
    // a readable file.
    const bool readable = ini.Open() && info.isFile() && info.isReadable();
    if (ini.Open()) {
        ini.setSection(QStringLiteral("NOVALUES"));
        ini.ReadSectionValues(NoValuesNames, true);
        ini.setSection(QStringLiteral("TRIM"));
        ini.ReadSectionValues(TrimNames, true);
    }
    if (!readable)
        WMsgBox(QStringLiteral("Fehler beim Lesen von Velmara.ini. Die Datei ist nicht vorhanden oder schreibgeschützt!"),
                QStringLiteral("Fehler"), mkError, mbOK);
}

QString TEnginesClass::engineFileErrorText(TEngineFileStatus status, const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (status) {
    case TEngineFileStatus::CannotOpen:
        return QStringLiteral("Kann ") + shown + QStringLiteral(" nicht öffnen. Installieren Sie Velmara neu!");
    case TEngineFileStatus::WrongMagic:
        return QStringLiteral("Die Datei ") + shown
            + QStringLiteral(" ist keine Datei, die für Velmara in dieser Version angelegt wurde.");
    case TEngineFileStatus::ReadError:
        return QStringLiteral("Während des Lesens der Suchmaschinen ist ein Fehler aufgetreten!");
    // Ok has no text, so an empty string comes back.
    case TEngineFileStatus::Ok:
        break;
    }
    return QString();
}

TEngineFileStatus TEnginesClass::readEngineData(const QByteArray &data, TEngineList &list, bool keepTildes)
{
    ClearEngineList(list);
    ByteReader r(data);
    // The header bytes are checked before anything else, so a file of another kind reports
    // WrongMagic rather than ReadError.
    if (r.bytes(kMagic.size()) != kMagic)
        return TEngineFileStatus::WrongMagic;
    const QByteArray date = r.bytes(kDateSize);
    if (!r.ok())
        return TEngineFileStatus::ReadError;

    m_rawDate = Cp1252::toUnicode(date);
    const QString separator = DateTimeUtils::dateSeparator();
    // The stored MMDDYYYY is turned into day, month and year; e.g. "03152024" with separator "."
    // becomes "15.03.2024".
    DatabaseDate = m_rawDate.mid(2, 2) + separator + m_rawDate.mid(0, 2) + separator + m_rawDate.mid(4, 4);

    const TScrambleKey scramble(kMagic + date);
    int sinceEvents = 0;
    while (!r.atEnd()) {
        // Counts every record; on each 256th the events are processed and the count starts again.
        if (++sinceEvents == kRecordsPerEventPass) {
            sinceEvents = 0;
            keepInterfaceAlive();
        }
        auto entry = std::make_unique<TEngineEntry>();
        // -1 marks "no category chosen"; later code skips selected engines still holding it.
        entry->CategoryIndex = -1;
        // One damaged record discards the whole list, so callers never see a partly read database.
        if (!readRecord(r, scramble, *entry, keepTildes, TrimNames)) {
            ClearEngineList(list);
            return TEngineFileStatus::ReadError;
        }
        list.push_back(std::move(entry));
    }
    return TEngineFileStatus::Ok;
}

TEngineFileStatus TEnginesClass::readEngineFileInOrder(const QString &path, TEngineList &list, bool keepTildes)
{
    ClearEngineList(list);
    const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::kEngineDatabaseLimit);
    // An oversized file is reported as a reading error, not as a file that cannot be opened.
    if (file.status == BoundedFile::Status::TooLarge)
        return TEngineFileStatus::ReadError;
    if (!file.ok())
        return TEngineFileStatus::CannotOpen;
    const QByteArray &data = file.data;
    return readEngineData(data, list, keepTildes);
}

bool TEnginesClass::ReadEngineFile(TEngineList &list, const QString &path, bool keepTildes)
{
    const TEngineFileStatus status = readEngineFileInOrder(path, list, keepTildes);
    if (status != TEngineFileStatus::Ok) {
        WMsgBox(engineFileErrorText(status, path), QStringLiteral("Velmara"), mkError, mbOK);
        // Without a handler, as in tools and tests, the caller gets false and an empty list.
        if (fatalHandler())
            fatalHandler()();
        return false;
    }
    sortByName(list);
    return true;
}

bool TEnginesClass::ReadEngineFileRaw(const QString &path, TEngineList &list)
{
    ClearEngineList(list);
    // keepTildes is true here, the only difference from a normal load.
    return ReadEngineFile(list, path, true);
}

void TEnginesClass::sortByName(TEngineList &list)
{
    // Each name's key is built once, not at every comparison.
    struct Keyed
    {
        NameOrder::Key key;
        std::unique_ptr<TEngineEntry> entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list.size());
    for (std::unique_ptr<TEngineEntry> &e : list) {
        NameOrder::Key key(e->Name);
        keyed.push_back(Keyed{std::move(key), std::move(e)});
    }
    // Stable: engines with equal names keep their file order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed &a, const Keyed &b) { return a.key.compare(b.key) < 0; });
    // Moves the entries back in sorted order; the list keeps its size.
    for (size_t i = 0; i < keyed.size(); ++i)
        list[i] = std::move(keyed[i].entry);
}

bool TEnginesClass::buildEngineData(TEngineList &list, const QString &dateText, QByteArray &out, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Non-Latin-1 characters become bytes that fail the digit check, so only eight ASCII digits
    // pass.
    const QByteArray date = dateText.toLatin1();
    if (dateText.size() != kDateSize
        || !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fail(QStringLiteral("Das Datum \"%1\" hat nicht die Form MMTTJJJJ.").arg(dateText));

    const TScrambleKey scramble(kMagic + date);
    ByteWriter w;
    w.bytes(kMagic);
    w.bytes(date);
    for (std::unique_ptr<TEngineEntry> &entry : list) {
        TEngineEntry &e = *entry;
        // A zero length is written first and patched after the body; e.g. at offset p a 120-byte
        // body brings the size to p+4+120, so the length is 120.
        const qsizetype bodyAt = w.size();
        w.i32(0);
        if (!writeEngineRecordBody(w, scramble, e, error))
            return false;
        const qsizetype bodyLength = w.size() - bodyAt - 4;
        if (bodyLength > std::numeric_limits<qint32>::max())
            return fail(QStringLiteral("Die Suchmaschine \"%1\" ist zu groß, um gespeichert zu werden.")
                            .arg(e.Name.left(100)));
        w.patchI32(bodyAt, qint32(bodyLength));
    }
    out = std::move(w.data());
    return true;
}

bool TEnginesClass::WriteEngineFile(TEngineList &list, const QString &path, const QString &dateText, QString *error)
{
    QByteArray data;
    if (!buildEngineData(list, dateText, data, error))
        return false;

    QFile existing(path);
    // The owner write bit is added so a read-only database can be replaced.
    if (existing.exists())
        existing.setPermissions(existing.permissions() | QFileDevice::WriteOwner);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves the old database whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Kann %1 nicht schreiben: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

void TEnginesClass::ClearEngineList(TEngineList &list)
{
    list.clear();
}

// Binary search by NameOrder key, so list must be sorted by that key; returns -1 for a null list
// or no match.
int TEnginesClass::indexIn(const TEngineList *list, const QString &name)
{
    if (!list)
        return -1;
    const NameOrder::Key wanted(name);
    auto it = std::lower_bound(list->begin(), list->end(), wanted,
                               [](const std::unique_ptr<TEngineEntry> &e, const NameOrder::Key &key) {
                                   return NameOrder::Key(e->Name).compare(key) < 0;
                               });
    // The order ranks some different names alike ("Straße", "Strasse");
    // the name itself must match, letter case aside.
    for (; it != list->end() && NameOrder::Key((*it)->Name).compare(wanted) == 0; ++it) {
        if ((*it)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(it - list->begin());
    }
    return -1;
}

int TEnginesClass::IndexOfAuto(const QString &name) const
{
    return indexIn(AutoEngineList.get(), name);
}

int TEnginesClass::IndexOfManual(const QString &name) const
{
    return indexIn(ManualEngineList.get(), name);
}

TEngineEntry *TEnginesClass::AutoEntry(int index) const
{
    if (!AutoEngineList || index < 0 || size_t(index) >= AutoEngineList->size())
        return nullptr;
    return (*AutoEngineList)[size_t(index)].get();
}

TEngineEntry *TEnginesClass::ManualEntry(int index) const
{
    if (!ManualEngineList || index < 0 || size_t(index) >= ManualEngineList->size())
        return nullptr;
    return (*ManualEngineList)[size_t(index)].get();
}

namespace {

void resetEntry(TEngineEntry &e, int categoryIndex)
{
    e.LastSubmission = 0;
    e.Selected = false;
    e.IsNew = false;
    e.Reports.clear();
    e.CategoryIndex = categoryIndex;
}

} // namespace

void TEnginesClass::ResetAutoState()
{
    // A database that was never loaded is loaded first.
    if (!AutoEngineList)
        LoadDatabase(DatabasePath());
    if (!AutoEngineList)
        return;
    for (std::unique_ptr<TEngineEntry> &e : *AutoEngineList)
        resetEntry(*e, e->hasCategories() ? -1 : 0);
}

void TEnginesClass::ResetManualState()
{
    if (!ManualEngineList)
        LoadDatabase(DatabasePath());
    if (!ManualEngineList)
        return;
    for (std::unique_ptr<TEngineEntry> &e : *ManualEngineList)
        resetEntry(*e, -1);
}

// Removes every bracketed part, leftmost first; e.g. "Reisen [12] Europa [7]" gives "Reisen
// Europa ". An unclosed '[' ends the loop and keeps the rest.
QString TEnginesClass::StripValues(const QString &text)
{
    QString out = text;
    for (;;) {
        const qsizetype open = out.indexOf(QLatin1Char('['));
        if (open < 0)
            break;
        const qsizetype close = out.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        out.remove(open, close - open + 1);
    }
    return out;
}

// Uses the last '[' and the last ']'; e.g. "Reisen [12]" gives "12". Without a later ']' the whole
// text comes back.
QString TEnginesClass::CategoryValue(const QString &text)
{
    const qsizetype open = text.lastIndexOf(QLatin1Char('['));
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && close > open)
        return text.mid(open + 1, close - open - 1);
    return text;
}
