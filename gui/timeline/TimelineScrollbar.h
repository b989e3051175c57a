#pragma once

// The timeline view's horizontal scroll bar. A click on the arrows or the page moves
// by a fixed number of scene seconds (200 or 1000 steps of 20) rather than by the
// slider's own steps, which would be far too fine on a day 86400 units wide, and
// keeps moving every repeat period while the button is held. The wheel is left to
// the view.

#include <QScrollBar>

class TimelineScrollbar : public QScrollBar
{
    Q_OBJECT

public:
    explicit TimelineScrollbar(QWidget* parent = nullptr, int repeatMs = 200);
    ~TimelineScrollbar() override;

    bool isPressed() const { return m_pressed; }
    int repeatStep() const { return m_repeatStep; }
    int lastAction() const { return m_lastAction; }

public slots:
    void processSliderAction(int action);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int handleWidth() const;

    int m_repeatTimerId = 0;
    bool m_pressed = false;
    int m_lastAction = QAbstractSlider::SliderNoAction;
    int m_repeatStep = 0;
};
