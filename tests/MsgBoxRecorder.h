#pragma once

#include "common/WMsgBox.h"

#include <QList>

// Tests answer message boxes from a queue (the box's first button when the
// queue is empty) and can read back every box that was shown.
namespace TestSupport {

struct MsgBoxLog
{
    QList<TMsgBoxRequest> shown;
    QList<int> answers;
};

inline MsgBoxLog &msgBoxes()
{
    static MsgBoxLog log;
    return log;
}

inline void installMsgBoxRecorder()
{
    setMsgBoxPresenter([](const TMsgBoxRequest &r) {
        msgBoxes().shown.append(r);
        if (!msgBoxes().answers.isEmpty())
            return msgBoxes().answers.takeFirst();
        return defaultButtonOf(r.buttons);
    });
}

inline void resetMsgBoxes()
{
    msgBoxes().shown.clear();
    msgBoxes().answers.clear();
}

} // namespace TestSupport
