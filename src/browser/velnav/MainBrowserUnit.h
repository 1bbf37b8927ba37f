#pragma once

#include "browser/BrowserData.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class QWebEngineProfile;
class QWebEngineView;
class TBrowserPage;
class TSMInfoWnd;

// The one window of the browser library: a small web browser with a history
// of addresses, buttons that walk through the engines of the program's manual
// list (through commandRequested), the engine information pop-up and its own
// settings file "Velnav.ini". Closing only hides it.
class TMainBrowser : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(bool ShiftDown MEMBER ShiftDown)

public:
    explicit TMainBrowser(QWebEngineProfile *profile);
    ~TMainBrowser() override;

    // Opens url with the engine's comment info (the pop-up when not empty).
    void openPage(const QString &url, const QString &info = QString());
    // Shows, restores from minimized and raises the window.
    void bringToFront();
    // Hides the window; a pending script dialog is dismissed.
    void closeWindow();

    void setShowSubmitString(bool show) { m_showSubmitString = show; }
    bool showSubmitString() const { return m_showSubmitString; }
    void setProjectData(const TBrowserProjectData &data);
    const TBrowserProjectData &projectData() const { return m_data; }
    // The data of the last SetData (the URL list one line each), then
    // fullName and fullPhone; for diagnostics.
    Q_INVOKABLE QStringList projectFields() const;

    // The real Shift state, kept up by the program's key events.
    bool ShiftDown = false;

    QStringList history() const { return m_history; }
    // Writes the history and the placement to "Velnav.ini".
    void saveSettings();
    // The file of the history, the placement and the options.
    static QString iniPath();

    QWebEngineView *WebBrowser() const { return m_view; }
    TBrowserPage *page() const { return m_page; }
    QComboBox *URLEdit() const { return m_urlEdit; }
    QLabel *InfoPanel() const { return m_infoPanel; }
    TSMInfoWnd *infoWindow() const { return m_infoWnd; }
    QAction *action(const char *name) const;
    QLabel *statusPanel(int index) const { return index == 0 ? m_status0 : m_status1; }
    // The page the last openPage opened: forms are filled only on its site.
    QString engineUrl() const { return m_engineUrl; }
    // True while a load runs; "complete" once the last one ended.
    bool loading() const { return m_loading; }

    // Deletes the view and its page while the profile still lives.
    void releaseView();

Q_SIGNALS:
    // EntryOKBtn, NextUrlBtn, PrevUrlBtn, Info1: the codes of the callback.
    void commandRequested(int command);
    // Every load that ended (finished, failed or stopped).
    void loadEnded(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildMenus();
    void buildToolBars();
    void createPage();
    // Drops a crashed or unresponsive page and starts with a fresh one.
    void replacePage();
    void load(const QUrl &url);
    // The page has not answered a script call for a while.
    bool unresponsive() const;
    void navigateTyped();
    void refreshCommandStates();
    void setCaption(const QString &title);
    void loadStarted();
    void loadFinished(bool ok);
    void queryFocusedField();
    void queryTitle();
    void showSource();
    void printPage();
    void openInternetOptions();
    void toggleNewWindows(bool on);
    void restorePlacement();
    void savePlacement();

    QWebEngineProfile *m_profile;
    QWebEngineView *m_view = nullptr;
    TBrowserPage *m_page = nullptr;
    TSMInfoWnd *m_infoWnd = nullptr;
    QComboBox *m_urlEdit = nullptr;
    QLabel *m_infoPanel = nullptr;
    QLabel *m_status0 = nullptr;
    QLabel *m_status1 = nullptr;
    QToolBar *m_upperBar = nullptr;
    QToolBar *m_urlBar = nullptr;
    QTimer m_focusTimer;
    // Answers from the page: a page that stops answering is replaced.
    QTimer m_pingTimer;
    QTimer m_loadWatch;
    int m_pingSerial = 0;
    bool m_pingAnswered = true;

    TBrowserProjectData m_data;
    QString m_engineUrl;
    QStringList m_history;
    bool m_showSubmitString = false;
    bool m_loading = false;
    bool m_crashed = false;
    bool m_placementKnown = false;
};
