#pragma once

#include "engines/EngineEntry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The engine database and the per-project state of every engine. Lives as
// long as the main window; the run of a submission is added by its own unit.
class TEnginesClass
{
public:
    TEnginesClass();
    ~TEnginesClass();
    TEnginesClass(const TEnginesClass &) = delete;
    TEnginesClass &operator=(const TEnginesClass &) = delete;

    std::function<void(TEnginesClass *)> OnAllDone;
    bool Cancelled = false;
    QString DatabaseDate; // DD.MM.YYYY with the locale's date separator
    bool Dispatching = false;
    QStringList TrimNames;
    QStringList NoValuesNames;
    std::unique_ptr<TEngineList> AutoEngineList;   // ManualOnly == 0, sorted by name
    std::unique_ptr<TEngineList> ManualEngineList; // ManualOnly != 0, in name order

    // Loads path into the two lists. A file that cannot be read shows its
    // error box and calls the fatal handler (which ends the program with exit
    // code 1 in the program); returns false in that case.
    bool LoadDatabase(const QString &path);
    void Reload(const QString &path);
    void ReadNameLists(const QString &folder);
    bool ReadEngineFile(TEngineList &list, const QString &path, bool keepTildes);
    bool ReadEngineFileRaw(const QString &path, TEngineList &list);
    // Writes list as a database dated dateText (MMDDYYYY). Refuses (false,
    // *error set) a text over 65535 bytes instead of storing a cut length.
    bool WriteEngineFile(TEngineList &list, const QString &path, const QString &dateText, QString *error = nullptr);
    static void ClearEngineList(TEngineList &list);

    int IndexOfAuto(const QString &name) const;
    int IndexOfManual(const QString &name) const;
    TEngineEntry *AutoEntry(int index) const;
    TEngineEntry *ManualEntry(int index) const;
    void ResetAutoState();
    void ResetManualState();

    static QString StripValues(const QString &text);
    static QString CategoryValue(const QString &text);

    // The header date of the last file read, as stored (MMDDYYYY).
    QString DatabaseDateRaw() const { return m_rawDate; }
    // The data folder + "Velmara.vlr".
    static QString DatabasePath();

    // What a fatal reading error does after its box; the program installs
    // one that exits with code 1. Tests and tools leave it empty.
    static void setFatalHandler(std::function<void()> handler);

private:
    QString m_rawDate;
};
