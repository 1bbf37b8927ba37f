#pragma once

#include <QList>
#include <QString>

// One entry of the shrinker's code replacement list.
struct TCodeReplacement
{
    QString search;
    QString replacement; // may be empty
};

using TCodeReplacementList = QList<TCodeReplacement>;

// The options of the shrinker window, section "Options".
struct TShrinkerOptions
{
    bool CreateBak = false;
    bool IgnoreMetaTags = false;
    int OptCBItemIndex = 0; // the chosen action, 0..6
    QString LastFolder;     // the folder the file list showed last
};

// The shrinker's INI file "DizeraR.ini" in the per-user config folder; the
// functions take another full path for tools that keep their own list.
namespace ShrinkerSettings {

QString defaultIniName();

// Reads both sections. When their lengths differ the user is told, the
// shorter list is filled up from the other one and both are saved again.
TCodeReplacementList loadCodeReplacementList(const QString &iniPath = QString());
// Reads both sections as they are; false with a reason naming the file when
// their lengths differ, and then nothing is changed.
bool readCodeReplacementList(const QString &iniPath, TCodeReplacementList *list, QString *error);
// Replaces both sections with the list; false when the file cannot be written.
bool saveCodeReplacementList(const TCodeReplacementList &list, const QString &iniPath = QString());

TShrinkerOptions loadOptions(const QString &iniPath = QString());
void saveOptions(const TShrinkerOptions &options, const QString &iniPath = QString());

} // namespace ShrinkerSettings
