/*
 * Finds and replaces text in the model's value cells, row by row and, within a row, from column 1
 * to tagColumnCount, so column 0 is never visited and the search never wraps to the top. findNext
 * yields a cell that replaceInCell can take as is, and replaceAll does the whole substitution in
 * one pass.
 */
#include "metatags/MetaSearch.h"

#include "metatags/MetaEditModel.h"

namespace MetaSearch {

namespace {

Qt::CaseSensitivity sensitivity(bool matchCase)
{
    return matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

} // namespace

TCell findNext(const TMetaEditModel &model, TCell from, const QString &text, bool matchCase)
{
    const int rows = model.fileCount();
    const int last = model.tagColumnCount();
    if (text.isEmpty() || rows == 0 || last == 0)
        return {};
    int row = qMax(from.row, 0);
    // Start just after from: {2, 3} resumes at row 2, column 4, while {-1, -1} and {0, 0} both
    // start at row 0, column 1.
    int column = from.row < 0 ? 1 : qMax(from.column + 1, 1);
    for (; row < rows; ++row, column = 1) {
        for (; column <= last; ++column) {
            if (model.value(row, column).contains(text, sensitivity(matchCase)))
                return { row, column };
        }
    }
    return {};
}

bool replaceInCell(
    TMetaEditModel &model, TCell cell, const QString &text, const QString &replacement, bool matchCase)
{
    if (!cell.valid() || text.isEmpty())
        return false;
    QString v = model.value(cell.row, cell.column);
    const qsizetype at = v.indexOf(text, 0, sensitivity(matchCase));
    if (at < 0)
        return false;
    v.replace(at, text.size(), replacement);
    model.setValue(cell.row, cell.column, v);
    return true;
}

int replaceAll(TMetaEditModel &model, const QString &text, const QString &replacement, bool matchCase)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    for (int r = 0; r < model.fileCount(); ++r) {
        for (int c = 1; c <= model.tagColumnCount(); ++c) {
            const QString v = model.value(r, c);
            QString out;
            qsizetype pos = 0;
            qsizetype at;
            // Matches are taken left to right without overlap and v itself never changes, so a
            // replacement is not searched again: "aaa" with text "aa" counts one.
            while ((at = v.indexOf(text, pos, sensitivity(matchCase))) >= 0) {
                out += QStringView(v).mid(pos, at - pos);
                out += replacement;
                pos = at + text.size();
                ++count;
            }
            // pos stays 0 only when nothing matched, since text is not empty, so unmatched cells
            // are never written.
            if (pos > 0) {
                out += QStringView(v).mid(pos);
                model.setValue(r, c, out);
            }
        }
    }
    return count;
}

} // namespace MetaSearch
