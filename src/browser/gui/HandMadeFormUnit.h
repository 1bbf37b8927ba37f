#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QActionGroup;
class QMenu;
class QToolButton;
struct TProjectSettings;

// "Manuelle Eintragshilfe": a small tool window at the top right corner of
// the screen, above all windows, with one button per project datum that puts
// it on the clipboard, for forms filled in the system's own browser.
class THandMadeForm : public QWidget
{
    Q_OBJECT

public:
    // project gives the open project at the moment of each click, or null.
    explicit THandMadeForm(std::function<const TProjectSettings *()> project);

    // Places the window at the top right corner of the primary screen and
    // shows it on top without taking the focus; rebuilds the URL menu.
    void showToolbar();

    QToolButton *button(const QString &caption) const;
    QToolButton *urlButton() const { return m_urlButton; }
    QMenu *urlMenu() const { return m_urlMenu; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList projectUrls() const;
    void rebuildUrlMenu();
    void chooseUrl(const QString &url);
    void copyUrl();
    void copy(int row);

    std::function<const TProjectSettings *()> m_project;
    QToolButton *m_urlButton;
    QMenu *m_urlMenu;
    QActionGroup *m_urlGroup;
    QString m_chosenUrl;
};
