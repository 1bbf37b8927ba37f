/*
 * Returns the style's standard icons rebuilt from 16, 32 and 64 pixel pictures at device pixel
 * ratio 1. They are cached by style name and icon kind, so every later call for the same pair
 * returns the stored icon.
 */
#include "common/gui/StyleIcons.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

namespace StyleIcons {

QIcon standard(QStyle::StandardPixmap which, const QWidget *widget)
{
    QStyle *style = widget ? widget->style() : QApplication::style();
    // By the style's name: a replaced style may come back at the same address.
    static QHash<QPair<QString, int>, QIcon> cache;
    const QPair<QString, int> key(style->name(), int(which));
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QIcon full = style->standardIcon(which, nullptr, widget);
    QIcon small;
    for (const int side : {16, 32, 64}) {
        const QPixmap pixmap = full.pixmap(QSize(side, side), 1.0);
        if (!pixmap.isNull())
            small.addPixmap(pixmap);
    }
    // A style whose icon gives no pixmap at those sizes gets its own icon back.
    if (small.isNull())
        small = full;
    cache.insert(key, small);
    return small;
}

} // namespace StyleIcons
