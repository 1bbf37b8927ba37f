#pragma once

#include "common/WMsgBox.h"

// Shows the core's message boxes as Qt message boxes owned by the active
// window. With VELMARA_MSGBOX_ANSWERS set (comma-separated: ok, cancel, yes,
// no, abort, retry, ignore), boxes are not shown but written to stderr and
// answered in that order, then with their first button: for scripted runs.
namespace MsgBoxPresenter {

void install();
int show(const TMsgBoxRequest &request);

} // namespace MsgBoxPresenter
