#pragma once

class TMainBrowser;

// The form filling of the browser window: its insert tool bars, the search
// and replace command, the submit string and the fill itself.
namespace FillHook {

// Adds the insert tool bars and the commands to a new window.
void attach(TMainBrowser *window);
// Fills the form of the loaded page with the project's data: after every
// finished load (unless the diagnostic mode is on) and from "Ausfüllen"
// (fromButton; only then are error boxes shown).
void fillPage(TMainBrowser *window, bool fromButton);

} // namespace FillHook
