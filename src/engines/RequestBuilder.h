#pragma once

#include "projects/ProjectSettings.h"

#include <QByteArray>
#include <QString>

struct TEngineEntry;

// Turns an engine's request template and the open project's data into the
// request text for one project URL. Everything here works on CP1252 bytes:
// the encoders are defined on bytes and the engines' templates are written
// against them.

// The request text's steps are separated by 0xB4 0x60 ("´`").
inline constexpr char kStepSeparator[] = "\xB4\x60";
// A step that is sent as a POST request starts with this.
inline constexpr char kPostPrefix[] = "<POST>";

// The limits of an engine that shape the texts it receives; 0 means none.
struct TRequestLimits
{
    quint16 TitleLengthLimit = 0;
    quint16 KeywordCountLimit = 0;
    quint16 KeywordLengthLimit = 0;
    char KeywordSeparator = 0;
    quint16 DescriptionWordLimit = 0;
    quint16 DescriptionLengthLimit = 0;

    static TRequestLimits of(const TEngineEntry &engine);
};

// The request text for one engine and one project URL. categoryValue is the
// submitted value of the chosen category, empty for an engine without one.
QByteArray BuildRequest(const QByteArray &templateText, const TProjectURL &urlEntry, const TProjectOptions &project,
                        const TRequestLimits &limits, int categoryNumber, const QByteArray &categoryValue);
QByteArray BuildRequest(const QString &templateText, const TProjectURL &urlEntry, const TProjectOptions &project,
                        const TRequestLimits &limits, int categoryNumber, const QString &categoryValue);

// The value encoder of GET templates; raw (POST templates) leaves text as it is.
QByteArray EncodeValue(const QByteArray &text, bool raw);
// The description rule: cut to lengthLimit, then before the (blankLimit+1)-th blank.
QByteArray ShortenText(const QByteArray &text, int lengthLimit, int blankLimit);
// The keyword rule: cut like ShortenText at commas, then put separator for the commas.
QByteArray ShortenKeywords(const QByteArray &text, int lengthLimit, int commaLimit, char separator);
// A random number of the given digits (see the .cpp for the exact ranges).
quint32 RandomNumber(int digits);
