#pragma once

class QWebEnginePage;
struct TBrowserProjectData;

// Fills the form of a loaded page with the project's data. The browser window
// calls it after every finished load (unless the diagnostic mode is on) and
// from its "Ausfüllen" button.
namespace FillHook {

void fillPage(QWebEnginePage *page, const TBrowserProjectData &data);

} // namespace FillHook
