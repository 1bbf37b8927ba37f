#pragma once

#include <QPointer>
#include <QWebEnginePage>

#include <functional>

class QMessageBox;

// A page of the browser library. It opens only web addresses, refuses
// permission requests, and never lets a page hold its window: a few script
// dialogs per load at most, and none while the window is hidden or the
// program is leaving the page.
class TBrowserPage : public QWebEnginePage
{
    Q_OBJECT

public:
    static constexpr int kMaxDialogsPerLoad = 3;

    explicit TBrowserPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // Whether pages may open new windows; asked at every request.
    std::function<bool()> newWindowsAllowed;

    // Dismisses a script dialog that is open and lets the next navigation
    // leave the page without asking.
    void releaseDialogs();
    bool dialogOpen() const { return !m_dialog.isNull(); }

Q_SIGNALS:
    // An address that the page is not allowed to open.
    void navigationRefused(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(
        const QUrl &securityOrigin, const QString &msg, const QString &defaultValue, QString *result) override;

private:
    // Shows a dialog owned by the view's window; false when none may be shown.
    bool mayShowDialog();
    QWidget *ownerWindow() const;
    int execDialog(QMessageBox *box);

    int m_dialogs = 0;
    bool m_leaving = false;
    QPointer<QMessageBox> m_dialog;
};
