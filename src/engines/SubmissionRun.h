#pragma once

#include "common/RegistrySettingsUnit.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TEngineEntry;

// The result list of a run ("SubmitResultLV"): one line per finished engine
// with the columns "Suchmaschine" and "Status". The project window's list view
// implements it; headless runs use TSubmitResultList.
class TSubmitResultView
{
public:
    virtual ~TSubmitResultView() = default;
    // Appends a line; the window picks the engine's image from engine.
    virtual void addResultLine(const TEngineEntry &engine, const QString &status) = 0;
    virtual int resultLineCount() const = 0;
    // The engine name of a line, in the list's current order.
    virtual QString resultLineEngine(int line) const = 0;
    virtual QString resultLineStatus(int line) const = 0;
    virtual void clearResultLines() = 0;
};

// A result list without a window.
class TSubmitResultList : public TSubmitResultView
{
public:
    struct Line
    {
        QString engine;
        QString status;
    };

    void addResultLine(const TEngineEntry &engine, const QString &status) override;
    int resultLineCount() const override { return int(m_lines.size()); }
    QString resultLineEngine(int line) const override { return m_lines.value(line).engine; }
    QString resultLineStatus(int line) const override { return m_lines.value(line).status; }
    void clearResultLines() override { m_lines.clear(); }
    const QList<Line> &lines() const { return m_lines; }

private:
    QList<Line> m_lines;
};

// One engine of a run.
struct TJob
{
    TInternetSettings Settings;
    QString EngineName;
    QList<QByteArray> Requests; // CP1252 request texts, one per non-empty project URL
    QString Referer;
    TEngineEntry *Entry = nullptr;            // not owned
    TSubmitResultView *ResultView = nullptr;  // not owned
    bool Taken = false;
    bool Done = false;
};
