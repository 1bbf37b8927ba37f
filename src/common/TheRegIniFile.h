#pragma once

#include "common/TypeDef.h"

#include <QString>

#include <memory>

class QSettings;

// The root of a registry path. Only the current user's store exists here.
enum class RegRoot { CurrentUser };

// One key of the settings store, addressed as a registry path: `Area`
// ("Software\Velmara\1.0") followed by `Section` ("Options"). The path maps
// onto the native QSettings store of organisation and application (the two
// parts after "Software"), the rest being groups. Every value is stored as a
// string. No operation throws: each sets ErrorCode.
//
// ErrorCode: 0 success; 1 value or key absent (reads); 2 not an integer;
// 4 a key or value cannot be deleted; 5 a value cannot be written;
// 6 not a number.
class TTheRegIniFile
{
public:
    TTheRegIniFile();
    ~TTheRegIniFile();
    TTheRegIniFile(const TTheRegIniFile &) = delete;
    TTheRegIniFile &operator=(const TTheRegIniFile &) = delete;

    RegRoot RegKey() const { return m_root; }
    void setRegKey(RegRoot root) { m_root = root; }
    QString Area() const { return m_area; }
    void setArea(const QString &area) { m_area = area; }
    QString Section() const { return m_section; }
    void setSection(const QString &section) { m_section = section; }
    int ErrorCode() const { return m_errorCode; }

    QString ReadString(const QString &name, const QString &def);
    void WriteString(const QString &name, const QString &value);
    int ReadInteger(const QString &name, int def);
    void WriteInteger(const QString &name, int value);
    double ReadFloat(const QString &name, double def);
    // Fixed-point with five decimals and '.' ("39615.43750").
    void WriteFloat(const QString &name, double value);
    // "1" is true, another integer false; empty text or absent gives def,
    // other text gives def with ErrorCode 2.
    bool ReadBool(const QString &name, bool def);
    void WriteBool(const QString &name, bool value);
    // The value names of the key; only Area needs to be set.
    void ReadValueNames(TStringArray &list);
    // Removes every subkey below the key, with deleteKey the key and its values too.
    void EraseSection(bool deleteKey);
    // Removes one value of the key.
    void DeleteValue(const QString &name);

    // Between these two, writes and erasures are collected and stored at once
    // by the last endUpdate(), which sets ErrorCode 5 when that fails: a group
    // of values costs one file write instead of one per value.
    void beginUpdate();
    bool endUpdate();

private:
    enum class Need { AreaAndSection, AreaOnly };

    bool checkNames(Need need);
    // The store of the current path, opened once per store; nullptr when the
    // path names no store. group receives the key's group inside the store.
    QSettings *store(QString &group);
    // Stores pending changes unless an update is running; false when they
    // could not be written.
    bool commit();
    bool flush();
    static QString keyOf(const QString &group, const QString &name);

    RegRoot m_root = RegRoot::CurrentUser;
    QString m_area;
    QString m_section;
    int m_errorCode = 0;

    std::unique_ptr<QSettings> m_settings;
    RegRoot m_openRoot = RegRoot::CurrentUser;
    QString m_openOrganization;
    QString m_openApplication;
    int m_updateDepth = 0;
    bool m_pending = false;
    bool m_updateFailed = false;
};
