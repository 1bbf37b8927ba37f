#pragma once

#include "linkcheck/SiteScanner.h"

#include <QList>
#include <QObject>
#include <QString>

// One row of the link checker's grid.
struct TLinkCheckRow
{
    QString url;
    QString status; // "OK", "Error" or, for a received page, its host name
    QString type;
};

// What the link checker window does with the site scanner, without the
// widgets: the per-scan settings, the site prefix that decides which links
// are followed, the rows in arrival order and the busy state. The window
// shows the rows and the log and locks its controls while busy.
class LinkChecker : public QObject
{
    Q_OBJECT

public:
    explicit LinkChecker(QObject *parent = nullptr);

    // "Start" is offered once the trimmed text is longer than "http://".
    static bool canStart(const QString &urlText);

    // Starts a scan at the trimmed, lower-cased text, which is also the site
    // prefix. False (and idle again) when the scanner refuses.
    bool start(const QString &urlText);
    void stop();
    bool isBusy() const { return m_busy; }
    // Closing is refused while a scan runs.
    bool canClose() const { return !m_busy; }

    QString sitePrefix() const { return m_prefix; }
    // Rows stay across scans; a new scan appends.
    const QList<TLinkCheckRow> &rows() const { return m_rows; }
    SiteScanner &scanner() { return m_scanner; }

signals:
    void rowAdded(const TLinkCheckRow &row);
    void logLine(const QString &message);
    void busyChanged(bool busy);

private:
    void addRow(const QString &url, const QString &status, const QString &type);
    void setBusy(bool busy);

    SiteScanner m_scanner;
    QString m_prefix;
    QList<TLinkCheckRow> m_rows;
    bool m_busy = false;
};
