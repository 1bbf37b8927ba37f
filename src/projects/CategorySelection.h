#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// The rules of the category chooser, apart from its widgets.
namespace CategorySelection {

// The entry the quick search selects for text: -1 for an empty text, the
// entry equal to text (case ignored), else the first that begins with it;
// current when none does.
int quickSearch(const QStringList &entries, const QString &text, int current);

// Where the chooser opened at click shows on a screen: sized relative to the
// screen and kept on it.
QRect placement(const QPoint &click, const QRect &screen);

} // namespace CategorySelection
