#pragma once

class QToolBar;

// A tool bar that shows its commands with text beside the icons while the
// window is wide enough for that, and icons only when it is narrower.
namespace ToolBarFit {

void follow(QToolBar *bar);

} // namespace ToolBarFit
