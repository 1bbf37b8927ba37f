#pragma once

#include "projects/ProjectSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules for a project's URLs: the checks and normalisation of the URL
// dialog, the blocked-address test and the limit of ten URLs.
namespace ProjectUrls {

// "FEHLERHAFTE URL": what a blocked URL in a project file is replaced by.
QString blockedUrlText();
// "URL bereits vorhanden!": the refusal of a URL that is listed already or blocked.
QString refusedText();
// "Bitte geben Sie die URL in der Form http://domain an!"
QString wrongFormText();
// "<bereits in URL enthalten>": the start-page choice for a URL that names its page.
QString startPageInUrlText();
// The start-page list of the URL dialog, in order, the text above first.
QStringList startPageChoices();

// The address fragments that the program refuses to submit.
const QStringList &blockedFragments();
// True when url contains a blocked fragment (case-sensitive), unless the text
// after its last '.' begins with "tt".
bool isBlockedUrl(const QString &url);

// Only "!" to "~", backspace and tab can be typed into the dialog's fields.
bool isTypeable(QChar c);
// Begins with "http://" or "https://", letter case ignored.
bool hasWebScheme(const QString &url);
// "OK" is enabled: a web scheme followed by more than four characters, and a start page.
bool isAcceptable(const QString &url, const QString &startPage);
// The URL as the dialog leaves it: trimmed, and with a trailing '/' to take
// the start page, or without one when the URL names its page itself.
QString normalizeUrl(const QString &url, const QString &startPage);

// The entry the dialog's two fields make.
TProjectURL makeProjectUrl(const QString &url, const QString &startPage);
// Another URL fits the project.
bool canAddUrl(const QList<TProjectURL> &urls);
// url is listed already (letter case ignored).
bool containsUrl(const QList<TProjectURL> &urls, const QString &url);

} // namespace ProjectUrls
