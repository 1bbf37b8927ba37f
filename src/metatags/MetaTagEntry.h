#pragma once

#include "metatags/HtmlEncoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// How the value dialog edits a tag; stored as one byte.
enum TMetaTagEditType : quint8 {
    etSingleLine = 0,
    etMultiLine = 1,
    etPickList = 2,
    etMultiSelectList = 3,
    etFixedPickList = 4,
    etRefresh = 5,
    etDateTime = 6,
    etKeywords = 7,
};
inline constexpr int kMetaTagEditTypeCount = 8;

// The stored sizes of the catalogue's fields.
inline constexpr int kMetaTagTextMax = 299;      // Name, Description
inline constexpr int kMetaTagLongTextMax = 65535; // Options, Separator
inline constexpr int kMetaTagReservedSize = 13;

// The mask a new date/time entry starts with.
inline constexpr const char *kDefaultDateTimeMask = "yyyy\"/\"mm\"/\"dd hh\":\"mm\":\"ss";

// One catalogue entry.
struct TMetaTagEntry
{
    QString Name;          // as written into HTML; at most 299 bytes
    bool Shown = false;    // a column of the META grid
    TMetaTagEditType EditType = etSingleLine;
    QString Options;       // default value, list items (CR LF between) or mask
    QString Separator;     // of multiple-choice values
    bool HttpEquiv = false;
    QString Description;   // at most 299 bytes
    QByteArray Reserved = QByteArray(kMetaTagReservedSize, '\0');

    bool operator==(const TMetaTagEntry &o) const
    {
        return Name == o.Name && Shown == o.Shown && EditType == o.EditType && Options == o.Options
            && Separator == o.Separator && HttpEquiv == o.HttpEquiv && Description == o.Description
            && Reserved == o.Reserved;
    }
};

// The value of one catalogue tag in one HTML file.
struct TMetaTagInHTMLFile
{
    QString Name;
    QString Content; // decoded; empty when the file has no such tag
    bool HttpEquiv = false;
};

// One record per catalogue entry, in catalogue order.
using TMetaTagList = QList<TMetaTagInHTMLFile>;

// One item of the file list: a full local path or a remote path, and what was read from it.
struct TMetaFile
{
    QString Name;
    TMetaTagList Tags;
    HtmlFileEncoding Encoding = HtmlFileEncoding::Cp1252;
    // Reading failed: the records stay empty and the file is never rewritten.
    bool ReadFailed = false;
};
using TMetaFileList = QList<TMetaFile>;

// Called before each file with its index and the count; false cancels.
using TMetaProgress = std::function<bool(int index, int count)>;

enum class TWriteOutcome {
    Written,
    LoadFailed,  // the file could not be loaded or downloaded: ends a write run
    WriteFailed, // reported; the run goes on
};
