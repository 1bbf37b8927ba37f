#pragma once

#include "services/EMailRetrieval.h"
#include "common/gui/WorkDialog.h"

#include <QList>

#include <thread>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "E-Mail-Client": runs one retrieval on a worker thread and shows its
// protocol. It cannot be closed until the retrieval has ended.
class TEMailClientDlg : public TWorkDialog
{
    Q_OBJECT

public:
    TEMailClientDlg(const TMailRetrievalRequest &request, QWidget *parent = nullptr);
    ~TEMailClientDlg() override;

    bool running() const { return busy(); }
    bool finished() const { return m_finished; }
    const QList<TMailLine> &lines() const { return m_lines; }
    QPlainTextEdit *protocolBox() const { return InfoProtocol; }
    QPushButton *closeButton() const { return CloseBtn; }
    QProgressBar *progressBar() const { return m_progress; }

    // Starts the retrieval now instead of 500 ms after the first showing.
    void start();

Q_SIGNALS:
    void retrievalFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    class Observer;
    void appendProtocol(const QString &line);
    void done(const QList<TMailLine> &lines);

    TMailRetrievalRequest m_request;
    QPlainTextEdit *InfoProtocol;
    QProgressBar *m_progress;
    QPushButton *CloseBtn;
    std::thread m_worker;
    QList<TMailLine> m_lines;
    bool m_started = false;
    bool m_finished = false;
};
