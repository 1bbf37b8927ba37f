#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;

// The splash: borderless, on top, centred; shows only as long as start-up
// takes (its minimum display time is 1 ms). A click closes it early.
class TStartWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TStartWindow(QWidget *parent = nullptr);

    // Closes once the minimum display time has passed, letting events run meanwhile.
    void closeWhenReady();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void nextFrame();

    QTimer m_minimum;
    QTimer m_animation;
    QLabel *m_frameLabel = nullptr;
    int m_frame = 0;
};
