/*
 * Describes a message box as a TMsgBoxRequest and hands it to one process-wide presenter kept in a
 * function-local static. setMsgBoxPresenter swaps that presenter. Without one, WMsgBox prints the
 * caption and text to stderr and answers with defaultButtonOf.
 */
#include "common/WMsgBox.h"


#include <cstdio>

namespace {

TMsgBoxPresenter &presenter()
{
    // It is created on first use, whatever the order of static initialisation.
    static TMsgBoxPresenter p;
    return p;
}

} // namespace

QString msgKindCaption(int kind)
{
    switch (kind) {
    case mkInformation:
        return QStringLiteral("Information");
    case mkQuestion:
        return QStringLiteral("Frage");
    case mkWarning:
        return QStringLiteral("Warnung");
    case mkConfirmation:
        return QStringLiteral("Bestätigung");
    case mkError:
    default:
        return QStringLiteral("Fehler");
    }
}

int defaultButtonOf(int buttons)
{
    // The order decides mixed sets: mbOK | mbYesNo gives mrOK, and a set with no known flag gives
    // mrOK too.
    if (buttons & mbAbortRetryIgnore)
        return mrAbort;
    if (buttons & (mbOK | mbOKCancel))
        return mrOK;
    if (buttons & mbRetryCancel)
        return mrRetry;
    if (buttons & (mbYesNo | mbYesNoCancel))
        return mrYes;
    return mrOK;
}

TMsgBoxPresenter setMsgBoxPresenter(TMsgBoxPresenter p)
{
    // The old presenter is moved out and the static is refilled at once, so the caller gets back
    // what was installed before.
    TMsgBoxPresenter old = std::move(presenter());
    presenter() = std::move(p);
    return old;
}

int WMsgBox(const QString &text, const QString &caption, int kind, int buttons)
{
    TMsgBoxRequest request{text, caption.isEmpty() ? msgKindCaption(kind) : caption, kind, buttons};
    // An empty std::function counts as no presenter.
    if (presenter())
        return presenter()(request);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(request.caption), qUtf8Printable(text));
    return defaultButtonOf(buttons);
}
