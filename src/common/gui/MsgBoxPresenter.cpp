/*
 * Shows the core's message box requests as modal QMessageBoxes with German button texts, and
 * install() registers show as the core's presenter. Each request's button-set bits choose a fixed
 * list of buttons, each tied to its result code. When the answers environment variable is set, no
 * box appears. Each request instead takes the next scripted answer, or the request's default
 * button, and echoes caption and text to stderr.
 */
#include "common/gui/MsgBoxPresenter.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

QMessageBox::Icon iconOf(int kind)
{
    switch (kind) {
    case mkInformation:
        return QMessageBox::Information;
    case mkQuestion:
    case mkConfirmation:
        return QMessageBox::Question;
    case mkWarning:
        return QMessageBox::Critical;
    case mkError:
    default:
        return QMessageBox::Warning;
    }
}

struct ButtonSpec
{
    int result;
    const char *text;
    QMessageBox::ButtonRole role;
};

// Bits are tested in this order and the first match wins, so a set with several bits gets the
// earliest listed group; no known bit gives a single OK.
QList<ButtonSpec> buttonsOf(int set)
{
    if (set & mbAbortRetryIgnore)
        return {{mrAbort, "Abbrechen", QMessageBox::RejectRole},
                {mrRetry, "Wiederholen", QMessageBox::AcceptRole},
                {mrIgnore, "Ignorieren", QMessageBox::ActionRole}};
    if (set & mbOKCancel)
        return {{mrOK, "OK", QMessageBox::AcceptRole}, {mrCancel, "Abbrechen", QMessageBox::RejectRole}};
    if (set & mbRetryCancel)
        return {{mrRetry, "Wiederholen", QMessageBox::AcceptRole}, {mrCancel, "Abbrechen", QMessageBox::RejectRole}};
    if (set & mbYesNoCancel)
        return {{mrYes, "Ja", QMessageBox::YesRole},
                {mrNo, "Nein", QMessageBox::NoRole},
                {mrCancel, "Abbrechen", QMessageBox::RejectRole}};
    if (set & mbYesNo)
        return {{mrYes, "Ja", QMessageBox::YesRole}, {mrNo, "Nein", QMessageBox::NoRole}};
    return {{mrOK, "OK", QMessageBox::AcceptRole}};
}

QList<int> &scriptedAnswers()
{
    // Parsed once, on first use, from the comma-separated variable; empty parts are dropped and
    // unknown words become mrNone. For example, "yes,,maybe" gives [mrYes, mrNone].
    static QList<int> answers = []() {
        QList<int> list;
        static const QHash<QString, int> names = {
            {QStringLiteral("ok"), mrOK},       {QStringLiteral("cancel"), mrCancel},
            {QStringLiteral("yes"), mrYes},     {QStringLiteral("no"), mrNo},
            {QStringLiteral("abort"), mrAbort}, {QStringLiteral("retry"), mrRetry},
            {QStringLiteral("ignore"), mrIgnore},
        };
        const QString env = qEnvironmentVariable("VELMARA_MSGBOX_ANSWERS");
        for (const QString &word : env.split(QLatin1Char(','), Qt::SkipEmptyParts))
            list.append(names.value(word.trimmed().toLower(), mrNone));
        return list;
    }();
    return answers;
}

} // namespace

namespace MsgBoxPresenter {

int show(const TMsgBoxRequest &request)
{
    if (qEnvironmentVariableIsSet("VELMARA_MSGBOX_ANSWERS")) {
        // Each box consumes one entry; an exhausted list or an unknown word falls back to the
        // request's default button.
        int answer = scriptedAnswers().isEmpty() ? mrNone : scriptedAnswers().takeFirst();
        if (answer == mrNone)
            answer = defaultButtonOf(request.buttons);
        std::fprintf(stderr, "MSGBOX %s: %s\n", qUtf8Printable(request.caption), qUtf8Printable(request.text));
        return answer;
    }
    QMessageBox box(iconOf(request.kind), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QHash<QAbstractButton *, int> results;
    for (const ButtonSpec &b : buttonsOf(request.buttons))
        results.insert(box.addButton(QString::fromUtf8(b.text), b.role), b.result);
    box.raise();
    box.activateWindow();
    box.exec();
    // Closing the box with Escape or the title bar counts as its cancel button.
    return results.value(box.clickedButton(), request.buttons & (mbOK) ? mrOK : mrCancel);
}

void install()
{
    setMsgBoxPresenter(&show);
}

} // namespace MsgBoxPresenter
