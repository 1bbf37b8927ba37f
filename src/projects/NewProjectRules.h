#pragma once

#include "projects/ProjectSettings.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The rules of the project dialog that need no window: field checks, the
// imports (HTML head, customer data file, URL text file), the printed text
// and how edited settings go back into the open project.
namespace NewProjectRules {

// ---- Field checks ----

// The characters a project name cannot hold (it becomes a file and folder name).
QString forbiddenNameChars(); // * / : < > ? \ |
bool isProjectNameChar(QChar c);

// At least one character before the first '@', and a '.' after at least one
// character behind it.
bool isValidEmail(const QString &address);
QString emailWarningText();

// Keywords must be separated by commas.
bool keywordsSeparated(const QString &keywords);
QString keywordsWarningText();

// One control the "OK" check looks at, in the order of the pages.
struct TRequiredField
{
    QString label; // the caption of its label; empty when it has none
    int page = 0;
    bool filled = false;
};
// Index of the first field that is not filled, -1 when all are.
int firstMissing(const QList<TRequiredField> &fields);
// "Bitte füllen Sie die Angabe im Feld "<label without its first ':'>" noch aus!",
// or "Bitte füllen Sie diese Angabe noch aus!" for a control without a label.
QString missingFieldText(const QString &label);

QString localFolderErrorText();
QString indexNowKeyErrorText();

// The mailbox port the dialog shows for a stored one: the number when it is
// above 0, else 110.
int pop3PortForDisplay(const QString &storedPort);

// ---- Imports ----

// Text of an imported text file: UTF-8 when the file is, else CP1252; the
// same detector as the HTML reader.
QString decodeTextFile(const QByteArray &bytes);
// The lines of a text, without their line ends.
QStringList textLines(const QString &text);

// What a customer data file gives: the known keys ("e-mail", "titel", ...,
// "passwort") with their last value, and the addresses of "url1" to "url10"
// in file order. "land" and "sprache" are kept only when they name an entry
// of the country or language table.
struct TCustomerData
{
    QMap<QString, QString> values;
    QStringList urls;
};
TCustomerData parseCustomerData(const QString &text);
// The keys a customer data file may set, in the order of the dialog's fields.
const QStringList &customerDataKeys();

// The addresses of a URL text file, in file order: lines that begin with
// "http://" or "https://", each without one trailing '/'.
QStringList parseUrlTextFile(const QString &text);

// Adds url as an entry that names its page itself (StartPageInURL 1) when
// it is a web address, not empty, not blocked, not listed yet and there is
// room. True when it was added.
bool addImportedUrl(QList<TProjectURL> &urls, const QString &url);

// Title, keywords and description of a page, read as the META editor reads
// heads; the description falls back to "DC.Description".
struct TPageInfo
{
    QString title;
    QString keywords;
    QString description;
};
TPageInfo readPageInfo(const QByteArray &file);

QString cannotOpenFileText();
QString replaceUrlsQuestion();
QString connectFailedText(const QString &url);
// The fetch failed at the proxy: the message names the proxy, not the site.
QString proxyFailedText(const QString &url, const QString &proxy);

// ---- Printing ----

// The formatted text of "Projektdaten drucken...", as HTML for a text document.
QString projectPrintHtml(const TProjectSettings &project);

// ---- Editing the open project ----

struct TProjectEditChanges
{
    bool ftpChanged = false;    // server, user, password or passive mode
    bool folderChanged = false; // web folder or its place (local or FTP)
};

// Rewrites the options of record from what the dialog holds. Kept from the
// record: its file name and path, the engine database date, the engine
// lists, the profiles, and the reserved ranges (the IndexNow key in them
// changes only when the dialog changed it).
TProjectEditChanges applyProjectEdit(TProjectSettings &record, const TProjectSettings &edited);

} // namespace NewProjectRules
