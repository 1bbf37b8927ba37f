#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// The five visual styles of the menus, toolbars and panels.
namespace StyleDataModule {

inline constexpr int kStyleCount = 5;

// "Office 2003 blau", "Office 2003 silber", "Office 2007 blau", "Office 2007 silber", "Standard".
QStringList styleNames();

// Applies a style to the whole application: palette, the bars' gradients,
// and the menu font (8 pt, 9 pt on screens that are not 96 dpi).
void apply(int style, const QString &menuFont);

// The background colour the main window follows (the toolbar gradient's end).
QColor backgroundColor(int style);

} // namespace StyleDataModule
