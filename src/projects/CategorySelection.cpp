/*
 * Pure helpers for the category chooser: which entry a typed text selects, and where the chooser's
 * rectangle goes on a screen.
 */
#include "projects/CategorySelection.h"

namespace CategorySelection {

int quickSearch(const QStringList &entries, const QString &text, int current)
{
    if (text.isEmpty())
        return -1;
    // Exact matches beat prefix matches: for Autos, Auto and the text auto, the result is 1.
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return current;
}

QRect placement(const QPoint &click, const QRect &screen)
{
    // The size scales with the screen. Example: a 1920 by 1080 screen gives 656 by 281, and a
    // click at 1800,1000 moves left to 1262 and top to 794.
    const int width = screen.width() * 350 / 1024;
    const int height = screen.height() * 200 / 768;
    int left = click.x();
    int top = click.y();
    const int right = screen.x() + screen.width();
    const int bottom = screen.y() + screen.height();
    if (left + width >= right)
        left = right - width - 2;
    if (left < screen.x())
        left = screen.x();
    if (top + height >= bottom)
        top = bottom - height - 5;
    return QRect(left, top, width, height);
}

} // namespace CategorySelection
