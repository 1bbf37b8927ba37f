#pragma once

#include "common/TypeDef.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

// Where a TTheIniFile's file lies.
enum TIniLocation : int {
    loWinDir = 0,  // the per-user config folder
    loProgDir = 1, // the program folder
    loUser = 2,    // IniFileName is a full path
    loDefUser = 3, // the folder in DefFilePath
};

// One INI file, one section at a time, with the semantics of the classic
// profile functions: names match without regard to case, blanks around names
// and values are dropped, quotes around a value are removed, a write changes
// the key in place or appends it to its section. The file is CP1252 bytes,
// kept in its order, and every write replaces it whole. No operation throws:
// each sets ErrorCode.
//
// ErrorCode: 0 success; -1 key or section absent, not open, or Section or
// IniFileName empty; -2 not an integer; 2 the file did not exist when opened;
// 5 the file is read-only and stays so; other positive values are the
// system's error number from the creation test.
class TTheIniFile
{
public:
    QString IniFileName() const { return m_fileName; }
    void setIniFileName(const QString &name);
    QString Section() const { return m_section; }
    void setSection(const QString &section) { m_section = section; }
    TIniLocation IniLocation() const { return m_location; }
    void setIniLocation(TIniLocation location);
    QString DefFilePath() const { return m_defFilePath; }
    void setDefFilePath(const QString &path);
    int ErrorCode() const { return m_errorCode; }
    bool Open() const { return m_open; }
    void setOpen(bool open);

    // The full path of the file (valid once opened).
    QString path() const { return m_path; }

    QString ReadString(const QString &name, const QString &def);
    void WriteString(const QString &name, const QString &value);
    int ReadInteger(const QString &name, int def);
    void WriteInteger(const QString &name, int value);
    bool ReadBool(const QString &name, bool def);
    void WriteBool(const QString &name, bool value);
    void ReadSection(TStringArray &list);
    void ReadSectionValues(TStringArray &list, bool valuesOnly);
    void EraseSection();
    // Removes one key of the section.
    void DeleteKey(const QString &name);

private:
    struct Line
    {
        QByteArray raw;     // the line as stored, without its end
        QByteArray key;     // trimmed key; empty for section headers, comments, blanks
        QByteArray section; // trimmed section name when this is a header
        bool isSection = false;
    };

    bool ready();
    QString composePath() const;
    bool load();
    bool save();
    // Index range [begin, end) of the section's body lines, or begin = -1.
    void findSection(int &header, int &end) const;
    int findKey(const QByteArray &key, int header, int end) const;

    QString m_fileName;
    QString m_section;
    TIniLocation m_location = loWinDir;
    QString m_defFilePath;
    int m_errorCode = 0;
    bool m_open = false;
    bool m_readOnlyReported = false;
    QString m_path;

    QVector<Line> m_lines;
    QByteArray m_eol = "\r\n";
    QDateTime m_loadedTime;
    qint64 m_loadedSize = -1;
};
