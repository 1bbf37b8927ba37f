#pragma once

#include "common/WMsgBox.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Shared by the core tests: message boxes are recorded and answered from a
// queue (the box's first button when the queue is empty).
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

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace TestSupport
