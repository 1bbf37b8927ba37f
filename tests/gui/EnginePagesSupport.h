/*
 * Builds a small engine database on disk for the engine-page tests, and reads or clicks the engine
 * list and category tree. writeDatabase turns each EngineSpec into an engine entry, writes them
 * all with the engine writer, and then writes an ini file with a NOVALUES section and an empty
 * TRIM section. The list helpers walk the lines in display order. The point helpers scroll the
 * line or node into view before taking its rectangle, so the returned centre lies inside the
 * viewport.
 */
#pragma once

#include "GuiTestSupport.h"

#include "common/DateTimeUtils.h"
#include "common/SettingsLocation.h"
#include "engines/Engines.h"
#include "engines/gui/EngineCategoryTree.h"
#include "engines/gui/EngineListView.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <QToolButton>

#include <memory>

// A small engine database written by the tests, and helpers to drive the
// engine pages with the mouse.
namespace EnginePagesSupport {

// One engine as a test wants it. writeDatabase narrows kind and country to unsigned 8 bits and
// topRank to signed 8 bits, so values outside those ranges wrap; for example, a topRank of 200 is
// stored as -56.
struct EngineSpec
{
    QString name;
    int kind = 0;
    int topRank = 0;
    int country = 0;
    QStringList categories = {};
    bool manual = false;
    QString comment = {};
    QString requestTemplate = {};
    bool deselectAfterSuccess = false;
};

// Writes Velmara.vlr dated date (MMDDYYYY) and Velmara.ini into folder.
inline bool writeDatabase(const QString &folder, const QList<EngineSpec> &specs, const QString &date,
    const QStringList &noValues = {})
{
    TEngineList list;
    for (const EngineSpec &s : specs) {
        auto e = std::make_unique<TEngineEntry>();
        e->Name = s.name;
        // The page URL is built from the name, so two specs with the same name get the same URL.
        e->PageUrl = QStringLiteral("http://127.0.0.1:9/") + s.name;
        e->RequestTemplate = s.requestTemplate;
        e->SpecialType = quint8(s.kind);
        e->TopRank = qint8(s.topRank);
        e->CountryIndex = quint8(s.country);
        e->Categories = s.categories;
        e->ManualOnly = s.manual ? 1 : 0;
        // An empty comment becomes "Kommentar " plus the name, so every written entry has a
        // non-empty comment.
        e->Comment = s.comment.isEmpty() ? QStringLiteral("Kommentar ") + s.name : s.comment;
        e->DeselectAfterSuccess = s.deselectAfterSuccess ? 1 : 0;
        list.push_back(std::move(e));
    }
    TEnginesClass writer;
    // If the engine file fails, the ini file is not written at all.
    if (!writer.WriteEngineFile(list, folder + QStringLiteral("/Velmara.vlr"), date))
        return false;
    QFile ini(folder + QStringLiteral("/Velmara.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // Lines end in CRLF. The keys are numbered in list order, so {"a", "b"} gives N0=a and N1=b;
    // toLatin1 loses any character outside Latin-1.
    QByteArray text = "[NOVALUES]\r\n";
    for (int i = 0; i < noValues.size(); ++i)
        text += "N" + QByteArray::number(i) + "=" + noValues.at(i).toLatin1() + "\r\n";
    text += "[TRIM]\r\n";
    // True only when every byte of the ini text was written.
    return ini.write(text) == text.size();
}

// A returning user whose data folder is folder.
inline void settleSettings(const QString &dataFolder)
{
    GuiTestSupport::settleReturningUser(dataFolder);
}

// The text of column for each line, top to bottom; empty when the list has no lines.
inline QStringList captions(const TEngineListView *list, int column = 0)
{
    QStringList out;
    for (int i = 0; i < list->lineCount(); ++i)
        out << list->line(i)->text(column);
    return out;
}

inline QStringList checkedCaptions(const TEngineListView *list)
{
    QStringList out;
    for (int i = 0; i < list->lineCount(); ++i) {
        if (list->line(i)->checkState(0) == Qt::Checked)
            out << list->line(i)->text(0);
    }
    return out;
}

// The first line whose first column equals name, so with duplicate names the earliest wins;
// nullptr when none matches.
inline TEngineListItem *lineNamed(const TEngineListView *list, const QString &name)
{
    for (int i = 0; i < list->lineCount(); ++i) {
        if (list->line(i)->text(0) == name)
            return list->line(i);
    }
    return nullptr;
}

// Clicks the tree node that carries filter.
inline void clickNode(TEngineCategoryTree *tree, int filter)
{
    QTreeWidgetItem *node = tree->nodeFor(filter);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

// The middle of a line's cell in column.
inline QPoint cellPoint(TEngineListView *list, QTreeWidgetItem *line, int column)
{
    list->scrollToItem(line);
    return list->cellRect(line, column).center();
}

// The middle of a line's check box.
inline QPoint checkBoxPoint(TEngineListView *list, QTreeWidgetItem *line)
{
    list->scrollToItem(line);
    return list->checkBoxRect(line).center();
}

} // namespace EnginePagesSupport
