/*
 * Saves and restores a top-level window's position, size, maximized state and monitor. The values
 * go to either the settings store or an INI section, and each Restore or Save call builds a Store
 * from the current key names. Restore centres the window when any coordinate is missing. Otherwise
 * it picks the stored monitor, falling back to the primary one, sizes and clamps the window to
 * that screen's available area, then applies the maximized state if allowed. Save mirrors this,
 * and the last values read or written stay in the m_ fields for the accessors.
 */
#include "shell/gui/RePosApp.h"

#include "common/TheIniFile.h"
#include "common/TheRegIniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QString kMonitorName = QStringLiteral("Monitor");

} // namespace

// The place of the values: a key of the settings store or a section of an INI file.
class TRePosApp::Store
{
public:
    Store(const QString &fileName, const QString &section, bool useIniFile)
        : m_useIni(useIniFile)
    {
        if (m_useIni) {
            QString name = fileName;
            if (name.isEmpty())
                name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini");
            m_ini.setIniLocation(loWinDir);
            m_ini.setIniFileName(name);
            m_ini.setSection(section);
            m_ini.setOpen(true);
        } else {
            m_reg.setArea(fileName.isEmpty() ? QStringLiteral("\\Software\\My Application") : fileName);
            m_reg.setSection(section);
        }
    }

    int readInt(const QString &name, int def)
    {
        return m_useIni ? m_ini.ReadInteger(name, def) : m_reg.ReadInteger(name, def);
    }

    void writeInt(const QString &name, int value)
    {
        if (m_useIni)
            m_ini.WriteInteger(name, value);
        else
            m_reg.WriteInteger(name, value);
    }

private:
    bool m_useIni;
    TTheIniFile m_ini;
    TTheRegIniFile m_reg;
};

TRePosApp::TRePosApp(QWidget *window)
    : QObject(window)
{
}

QWidget *TRePosApp::window() const
{
    auto *w = qobject_cast<QWidget *>(parent());
    // Uses the parent's top-level window, so the object may also be parented to a child widget of
    // the window it places.
    return w ? w->window() : nullptr;
}

QScreen *TRePosApp::secondaryScreen()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The first non-primary screen in the screens() order is taken, so with three screens the
    // third is never chosen.
    for (QScreen *screen : screens) {
        if (screen != primary)
            return screen;
    }
    return nullptr;
}

void TRePosApp::Restore(bool useIniFile)
{
    QWidget *w = window();
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!w || !primary)
        return;

    Store store(m_iniFileName, m_sectionName, useIniFile);
    m_top = store.readInt(m_topName, -1);
    m_left = store.readInt(m_leftName, -1);
    m_height = store.readInt(m_heightName, -1);
    m_width = store.readInt(m_widthName, -1);
    const int state = store.readInt(m_windowStateName, 0);
    const int monitor = store.readInt(kMonitorName, 0);

    // A value of -1, whether missing or actually stored, counts as no stored placement, so all
    // four values must be present.
    if (m_top == -1 || m_left == -1 || m_height == -1 || m_width == -1) {
        // The designed size, as far as the screen holds it (a small one, or a large scale factor).
        const QRect avail = primary->availableGeometry();
        const QSize frameExtra = w->frameGeometry().size() - w->geometry().size();
        // Fixed-size windows (minimum equals maximum) keep their size. Others shrink to fit the
        // available area minus the frame, but never below their minimum.
        if (w->minimumSize() != w->maximumSize())
            w->resize(w->size().boundedTo(avail.size() - frameExtra).expandedTo(w->minimumSize()));
        QRect frame(QPoint(), w->frameGeometry().size());
        frame.moveCenter(avail.center());
        // If the window is larger than the screen, centring pushes its top-left corner off-screen.
        // Here it is pulled back inside: a centred left of -40 with an available left of 0 becomes
        // 0.
        frame.moveTopLeft(QPoint(std::max(frame.left(), avail.left()), std::max(frame.top(), avail.top())));
        w->move(frame.topLeft());
        m_monitor = rposPrimary;
        return;
    }

    // A monitor that is gone counts as the primary one.
    QScreen *screen = primary;
    TReposMonitor chosen = rposPrimary;
    if (monitor == rposSecondary) {
        if (QScreen *secondary = secondaryScreen()) {
            screen = secondary;
            chosen = rposSecondary;
        }
    }
    const QRect avail = screen->availableGeometry();

    // Position and size are only applied to a window in its normal state. A maximized, minimized
    // or full-screen window only gets its state changed below.
    const bool normal = !(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    if (normal) {
        // Stored coordinates left of or above the primary screen are not its own: keep the designed ones there.
        QPoint pos = w->pos();
        if (chosen == rposSecondary || m_left >= avail.left())
            pos.setX(m_left);
        if (chosen == rposSecondary || m_top >= avail.top())
            pos.setY(m_top);

        // The frame around the client area, known once the window has been shown.
        const QSize frameExtra = w->frameGeometry().size() - w->geometry().size();
        QSize size = w->size();
        const bool sizeable = w->minimumSize() != w->maximumSize();
        if (sizeable) {
            // The upper bound is at least the minimum width, which std::clamp needs to keep low no
            // greater than high. A stored 3000 on a 1920-wide area with a 16-pixel frame becomes
            // 1904.
            if (m_width > 0)
                size.setWidth(std::clamp(m_width, w->minimumWidth(),
                                         std::max(w->minimumWidth(), avail.width() - frameExtra.width())));
            if (m_height > 0)
                size.setHeight(std::clamp(m_height, w->minimumHeight(),
                                          std::max(w->minimumHeight(), avail.height() - frameExtra.height())));
        }
        // Keep the whole window on the chosen screen.
        const QSize outer = size + frameExtra;
        // The outer size includes the frame. With an available area from x=0, 1920 wide, and an
        // outer width of 800, a stored x of 1500 is pulled back to 1120.
        pos.setX(std::max(avail.left(), std::min(pos.x(), avail.left() + avail.width() - outer.width())));
        pos.setY(std::max(avail.top(), std::min(pos.y(), avail.top() + avail.height() - outer.height())));

        if (sizeable)
            w->resize(size);
        w->move(pos);
    }

    // Maximized and minimized are cleared, then maximized is set only for a stored state of 1 when
    // maximizing is allowed.
    Qt::WindowStates ws = w->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    if (state == 1 && m_allowMaximized)
        ws |= Qt::WindowMaximized;
    w->setWindowState(ws);
    m_monitor = chosen;
}

void TRePosApp::Save(bool useIniFile)
{
    QWidget *w = window();
    // A minimized window stores nothing, so its last normal placement survives.
    if (!w || w->isMinimized())
        return;
    const bool maximized = w->isMaximized();
    if (maximized && !m_allowMaximized)
        return;

    Store store(m_iniFileName, m_sectionName, useIniFile);
    store.writeInt(m_windowStateName, maximized ? 1 : 0);
    // The normal placement stored before stays for the next restore.
    if (maximized)
        return;

    m_left = w->pos().x();
    m_top = w->pos().y();
    m_width = w->width();
    m_height = w->height();
    // The monitor is the screen holding the frame's centre, falling back to the window's own
    // screen. Any screen other than the primary one is saved as secondary.
    QScreen *screen = QGuiApplication::screenAt(w->frameGeometry().center());
    if (!screen)
        screen = w->screen();
    m_monitor = screen && screen != QGuiApplication::primaryScreen() ? rposSecondary : rposPrimary;

    store.writeInt(m_topName, m_top);
    store.writeInt(m_leftName, m_left);
    store.writeInt(m_widthName, m_width);
    store.writeInt(m_heightName, m_height);
    store.writeInt(kMonitorName, m_monitor);
}
