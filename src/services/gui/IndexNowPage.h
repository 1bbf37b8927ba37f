#pragma once

#include "services/IndexNowCheck.h"
#include "common/RegistrySettingsUnit.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TIndexNowRun;
struct TProjectOptions;

// The page "IndexNow" of the project window: the project's key, the key file
// on every host, the URLs that a submission would send and why, the
// submission itself with progress and cancel, and the answers of the last one.
// Network work runs on a worker thread; the page stays usable meanwhile.
class TIndexNowPage : public QWidget
{
    Q_OBJECT

public:
    explicit TIndexNowPage(QWidget *parent = nullptr);
    ~TIndexNowPage() override;

    // The open project's record (not owned); nullptr when none is open.
    void setProject(TProjectOptions *project);
    void setInternetSettings(const TInternetSettings &settings) { m_settings = settings; }
    // Where submissions go: the first selected IndexNow engine's endpoint (and
    // the others when the project sends to each); api.indexnow.org when empty.
    void setEndpoints(const QStringList &endpoints) { m_endpoints = endpoints; }

    bool busy() const { return bool(m_worker); }

    QLineEdit *keyEdit() const { return m_keyEdit; }
    QPushButton *newKeyButton() const { return m_newKeyBtn; }
    QLineEdit *keyLocationEdit() const { return m_keyLocation; }
    QCheckBox *eachEndpointBox() const { return m_eachEndpoint; }
    QTreeWidget *hostList() const { return m_hosts; }
    QPushButton *checkButton() const { return m_checkBtn; }
    QPushButton *uploadButton() const { return m_uploadBtn; }
    QTreeWidget *urlList() const { return m_urls; }
    QLabel *countsLabel() const { return m_counts; }
    QPushButton *gatherButton() const { return m_gatherBtn; }
    QCheckBox *sendAllBox() const { return m_sendAll; }
    QPushButton *submitButton() const { return m_submitBtn; }
    QPushButton *cancelButton() const { return m_cancelBtn; }
    QTreeWidget *answerList() const { return m_answers; }
    QLabel *statusLabel() const { return m_status; }

public Q_SLOTS:
    void checkHosts();
    void uploadKeyFile();
    // The worker writes the key file; a conflict asks once and writes again with replace.
    void writeKeyFile(const TProjectOptions &project, bool replace);
    void gatherUrls();
    void submitNow();
    void cancel();
    void newKey();
    // Takes the key location from its field: a path on the site, or empty for the root.
    void applyKeyLocation();

Q_SIGNALS:
    // The record changed (a new key, the endpoint choice): the project needs saving.
    void projectModified();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void showProject();
    void showChecks(const QList<IndexNowCheck::THostCheck> &checks);
    void showUrls();
    void showAnswers();
    void setBusy(bool busy, const QString &text = QString());
    // Runs work on the worker thread, then done on this thread.
    void startTask(const QString &text, std::function<void()> work, std::function<void()> done);
    std::unique_ptr<TIndexNowRun> makeRun(bool sendAll) const;
    QStringList origins() const;

    TProjectOptions *m_project = nullptr;
    TInternetSettings m_settings;
    QStringList m_endpoints;
    std::shared_ptr<TIndexNowRun> m_run;
    std::unique_ptr<std::thread> m_worker;
    std::atomic_bool m_cancel { false };

    QLineEdit *m_keyEdit = nullptr;
    QPushButton *m_newKeyBtn = nullptr;
    QLabel *m_keyPath = nullptr;
    QLineEdit *m_keyLocation = nullptr;
    QCheckBox *m_eachEndpoint = nullptr;
    QTreeWidget *m_hosts = nullptr;
    QPushButton *m_checkBtn = nullptr;
    QPushButton *m_uploadBtn = nullptr;
    QTreeWidget *m_urls = nullptr;
    QLabel *m_counts = nullptr;
    QPushButton *m_gatherBtn = nullptr;
    QCheckBox *m_sendAll = nullptr;
    QPushButton *m_submitBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QTreeWidget *m_answers = nullptr;
};
