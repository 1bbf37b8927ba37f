#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

// The style's standard icons for menus, tool bars and lists. A style's own
// icon holds its 128-pixel picture (64 KB) for as long as it lives, and
// each call makes a new one; these keep 16, 32 and 64 pixels, and every
// caller shares one icon per style and kind.
namespace StyleIcons {

QIcon standard(QStyle::StandardPixmap which, const QWidget *widget = nullptr);

} // namespace StyleIcons
