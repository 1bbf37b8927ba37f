#pragma once

#include "services/IndexNowCheck.h"
#include "services/IndexNowLedger.h"
#include "services/IndexNowSubmit.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

struct TProjectOptions;

// One IndexNow submission of a project: gather the URLs (project and
// sitemaps), tell what changed since the ledger's last accepted submission,
// check the key file on every host, send in bulk and record what was accepted.
// Blocking; meant for a worker thread or a command line.
struct TIndexNowUrl
{
    QString url;
    QDateTime lastmod;
    QByteArray hash;
    bool gone = false; // the page answers 404 or 410
    TSendReason reason = TSendReason::Unchanged;
    bool selected = false; // to be sent in this run
    bool sent = false; // a request carried it
    long status = 0; // the answer to that request
    QString note; // why it was not sent, or the answer's text
};

struct TIndexNowRequest
{
    QString endpoint;
    IndexNowSubmit::TBatch batch;
    IndexNowSubmit::TAnswer answer;
    bool sent = false;
};

struct TIndexNowRunOptions
{
    TInternetSettings settings;
    QStringList sitemaps; // explicit sitemap URLs or files
    bool discoverSitemaps = true; // robots.txt or /sitemap.xml of the project's hosts
    bool readPages = true; // hash page contents (local file or fetch)
    bool sendAll = false;
    bool dryRun = false;
    QStringList endpoints; // the first gets every request; the rest only when sending to each
    const std::atomic_bool *cancel = nullptr;
    IndexNowSubmit::WaitFn wait;
    std::function<void(const QString &text)> progress;
};

class TIndexNowRun
{
public:
    TIndexNowRun(const TProjectOptions &project, TIndexNowRunOptions options);

    // The ledger beside the project; false with the error when it is damaged.
    bool loadLedger(QString *error);
    // Step 1: the URLs and why each would be sent.
    void gather();
    // Step 2: the key file on every host of the selected URLs (a found file
    // counts for a day). Returns true when every host has it.
    bool checkKeys(bool useCache = true);
    // Step 3: the bulk requests for the selected URLs of checked hosts;
    // records accepted URLs in the ledger and saves it (nothing in a dry run).
    void send();
    // Writes the ledger (with the remembered key checks); errors go to errors().
    bool saveLedger();

    const QList<TIndexNowUrl> &urls() const { return m_urls; }
    const QList<IndexNowCheck::THostCheck> &checks() const { return m_checks; }
    const QList<TIndexNowRequest> &requests() const { return m_requests; }
    const QStringList &errors() const { return m_errors; }
    const QStringList &sitemapFiles() const { return m_sitemapFiles; }
    TIndexNowLedger &ledger() { return m_ledger; }
    QString ledgerPath() const { return m_ledgerPath; }

    int count(TSendReason reason) const;
    int selectedCount() const;
    // Every selected URL sent and accepted, every host checked, no error.
    bool allAccepted() const;

    // The project's URLs that name pages (non-empty, http or https).
    static QStringList projectUrls(const TProjectOptions &project);
    // The local file of a URL below a local web folder, empty when none exists.
    static QString localFileFor(const QString &webFolder, const QString &url);

private:
    void say(const QString &text) const;
    bool cancelled() const;
    void readPage(TIndexNowUrl &u) const;
    QString keyLocationUrl(const QString &origin) const;
    bool underKeyFolder(const QString &url) const;

    QString m_key;
    QString m_keyLocation;
    QString m_webFolder;
    bool m_localFolder = true;
    QStringList m_projectUrls;
    TIndexNowRunOptions m_options;
    QString m_ledgerPath;
    TIndexNowLedger m_ledger;
    QList<TIndexNowUrl> m_urls;
    QList<IndexNowCheck::THostCheck> m_checks;
    QList<TIndexNowRequest> m_requests;
    QStringList m_errors;
    QStringList m_sitemapFiles;
};
