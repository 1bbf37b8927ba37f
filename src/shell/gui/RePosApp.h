#pragma once

#include <QObject>
#include <QString>

class QScreen;
class QWidget;

enum TReposMonitor : int {
    rposPrimary = 0,
    rposSecondary = 1,
};

// Keeps a window's position, size and state, in the settings store (a
// registry path such as "Software\Velmara\1.0") or in an INI file of the
// user's config folder. Owned by the window it places.
class TRePosApp : public QObject
{
    Q_OBJECT

public:
    explicit TRePosApp(QWidget *window);

    int Top() const { return m_top; }
    int Left() const { return m_left; }
    int Height() const { return m_height; }
    int Width() const { return m_width; }

    QString LeftName() const { return m_leftName; }
    void setLeftName(const QString &name) { m_leftName = name; }
    QString TopName() const { return m_topName; }
    void setTopName(const QString &name) { m_topName = name; }
    QString HeightName() const { return m_heightName; }
    void setHeightName(const QString &name) { m_heightName = name; }
    QString WidthName() const { return m_widthName; }
    void setWidthName(const QString &name) { m_widthName = name; }
    QString InifileName() const { return m_iniFileName; }
    void setInifileName(const QString &name) { m_iniFileName = name; }
    QString SectionName() const { return m_sectionName; }
    void setSectionName(const QString &name) { m_sectionName = name; }
    QString WindowStateName() const { return m_windowStateName; }
    void setWindowStateName(const QString &name) { m_windowStateName = name; }
    bool AllowMaximized() const { return m_allowMaximized; }
    void setAllowMaximized(bool allow) { m_allowMaximized = allow; }
    TReposMonitor Monitor() const { return m_monitor; }
    void setMonitor(TReposMonitor monitor) { m_monitor = monitor; }

    // Places the window as stored; without a stored placement it is centred
    // on the primary screen at its current size.
    void Restore(bool useIniFile);
    // Stores the placement. A minimized window, or a maximized one that may
    // not open maximized, stores nothing; a maximized one only its state.
    void Save(bool useIniFile);

private:
    class Store;

    QWidget *window() const;
    static QScreen *secondaryScreen();

    int m_top = -1;
    int m_left = -1;
    int m_height = -1;
    int m_width = -1;
    QString m_leftName = QStringLiteral("Left");
    QString m_topName = QStringLiteral("Top");
    QString m_heightName = QStringLiteral("Height");
    QString m_widthName = QStringLiteral("Width");
    QString m_iniFileName;
    QString m_sectionName = QStringLiteral("WindowPosition");
    QString m_windowStateName = QStringLiteral("ShowCmd");
    bool m_allowMaximized = false;
    TReposMonitor m_monitor = rposPrimary;
};
