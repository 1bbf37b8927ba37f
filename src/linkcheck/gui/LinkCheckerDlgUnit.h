#pragma once

#include <QDialog>

#include <functional>

class LinkChecker;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class QToolButton;
class TLinkRowModel;

// "LinkChecker": crawls a site from a start URL and lists its links, pages
// and errors. Modal; closing is refused while a scan runs.
class TLinkCheckerDlg : public QDialog
{
    Q_OBJECT

public:
    // startUrl prefills the URL edit; siteUrl and siteFolder (the open
    // project's URL and local web folder) let an error's page be opened in
    // the editor.
    TLinkCheckerDlg(QWidget *parent, const QString &startUrl, const QString &siteUrl = QString(),
        const QString &siteFolder = QString());
    ~TLinkCheckerDlg() override;

    LinkChecker *checker() const { return m_checker; }

    // Picks a file when an error's page has no local file; a test may replace it.
    std::function<QString(QWidget *parent)> chooseFile;
    // Picks the export file; a test may replace it.
    std::function<QString(QWidget *parent)> chooseExportFile;

    // The source rows the grid shows, in order (after "Nur Fehler anzeigen").
    QList<int> shownRows() const;
    // The file and line "Im Editor öffnen" would open for a source row; empty when none.
    QPair<QString, int> editorTarget(int row) const;

signals:
    // "Im Editor öffnen": the main window opens its source editor.
    void openInEditor(const QString &path, int line);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void StartBtnClick();
    void StopBtnClick();
    void URLEditChange();
    void URLsGridDblClick(const QModelIndex &index);
    void recheckClick();
    void exportClick();
    void openInEditorClick();
    void busyChanged(bool busy);
    void updateButtons();
    void flushLog();
    void updateCounts();
    int currentRow() const;

    LinkChecker *m_checker = nullptr;
    TLinkRowModel *m_model = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QString m_siteUrl;
    QString m_siteFolder;
    QStringList m_pendingLog;
    QTimer *m_refresh = nullptr;

    QLineEdit *URLEdit = nullptr;
    QToolButton *StartBtn = nullptr;
    QToolButton *StopBtn = nullptr;
    QCheckBox *AnchorsCB = nullptr;
    QCheckBox *ErrorsOnlyCB = nullptr;
    QSpinBox *MaxPagesEdit = nullptr;
    QSpinBox *MaxDepthEdit = nullptr;
    QSpinBox *MaxTimeEdit = nullptr;
    QTableView *URLsGrid = nullptr;
    QLabel *CountsLbl = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *RecheckBtn = nullptr;
    QPushButton *ExportBtn = nullptr;
    QPushButton *EditorBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
};
