#pragma once

#include <QIcon>
#include <QList>

// The images of the engine pages, drawn by the program itself.
namespace EngineImages {

// SearchEnginesImageList: image 0 is empty, c + 1 the flag of country c of
// the country table, the last one the globe of international engines.
const QList<QIcon> &flags();
QIcon flag(int image);

// The category tree's images: 0 "Alle Suchmaschinen", kind + 1 the kinds,
// 21 "Top 10", 22 "Top 30".
QIcon treeImage(int image);

enum class Tool
{
    SelectAll,
    DeselectAll,
    Invert,
    WithoutCategories,
    WithCategories,
    Countries,
    Date,
    Extended,
    AutoCategory,
    Profiles,
    Go,
    Cancel,
    EngineReport,
    RunReport,
    ErrorReport,
    Browser,
    WebBrowser,
    TakeCategory,
    ClearCategory,
};
QIcon tool(Tool which);

} // namespace EngineImages
