#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// The engine information pop-up: a borderless white window over the browser
// window that closes on a click or 3 s after it was last shown.
class TSMInfoWnd : public QWidget
{
    Q_OBJECT

public:
    explicit TSMInfoWnd(QWidget *browser);

    QLabel *InfoLabel() const { return m_infoLabel; }
    // Shows text centred on the browser window; an empty text shows nothing.
    void showInfo(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_browser;
    QLabel *m_infoLabel;
    QTimer m_closeTimer;
};
