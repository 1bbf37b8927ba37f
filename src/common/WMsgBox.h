#pragma once

#include <QString>

#include <functional>

// The one message-box helper. The core only describes the box; the program
// installs a presenter that shows it, tests install one that answers it.
enum TMsgKind : int {
    mkError = 0,        // "Fehler", exclamation icon
    mkInformation = 1,  // "Information", information icon
    mkQuestion = 2,     // "Frage", question icon
    mkWarning = 3,      // "Warnung", stop icon
    mkConfirmation = 4, // "Bestätigung", question icon
};

// Button sets, as bit flags.
enum TMsgButtons : int {
    mbAbortRetryIgnore = 1,
    mbOK = 2,
    mbOKCancel = 4,
    mbRetryCancel = 8,
    mbYesNo = 16,
    mbYesNoCancel = 32,
};

// The pressed button, with the system's numbers.
enum TMsgResult : int {
    mrNone = 0,
    mrOK = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

struct TMsgBoxRequest
{
    QString text;
    QString caption; // already resolved: the kind's word when none was given
    int kind = mkError;
    int buttons = mbOK;
};

using TMsgBoxPresenter = std::function<int(const TMsgBoxRequest &)>;

// Shows the box and returns the pressed button. An empty caption shows the kind's word.
int WMsgBox(const QString &text, const QString &caption = QString(), int kind = mkError, int buttons = mbOK);

// The kind's word: "Fehler", "Information", "Frage", "Warnung", "Bestätigung".
QString msgKindCaption(int kind);

// Replaces the presenter; returns the previous one. Without one, the box is
// written to stderr and answered with its first button (OK, Yes, Abort, Retry).
TMsgBoxPresenter setMsgBoxPresenter(TMsgBoxPresenter presenter);

// The first button of a set: what an unattended caller is taken to press.
int defaultButtonOf(int buttons);
