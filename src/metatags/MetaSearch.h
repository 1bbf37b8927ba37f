#pragma once

#include <QString>

class TMetaEditModel;

// Find and replace over the value cells of the META table, in reading order:
// along a row, then the rows below. Column 0 (the file names) is not searched.
namespace MetaSearch {

struct TCell
{
    int row = -1;
    int column = -1;
    bool valid() const { return row >= 0 && column >= 1; }
};

// The first value cell after from (the cell itself excluded) that contains
// text; from may be a header or name cell (row -1 or column 0 start at the
// row's first value cell). Invalid when there is none up to the end.
TCell findNext(const TMetaEditModel &model, TCell from, const QString &text, bool matchCase);

// Replaces the first occurrence in one cell; false when it has none.
bool replaceInCell(
    TMetaEditModel &model, TCell cell, const QString &text, const QString &replacement, bool matchCase);

// Replaces every occurrence in every value cell; returns how many.
int replaceAll(TMetaEditModel &model, const QString &text, const QString &replacement, bool matchCase);

} // namespace MetaSearch
