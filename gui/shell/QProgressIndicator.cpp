/*
 * Animates a ring of fading spokes with a QObject timer. Each tick moves the angle and asks for a
 * repaint, and paintEvent places the spokes by that angle. A timer id of 0 means stopped, so the
 * start and stop methods have to keep m_timerId in step with the timer.
 */
#include "QProgressIndicator.h"

#include <QPainter>
#include <QTimerEvent>

QProgressIndicator::QProgressIndicator(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(20, 20);
}

int QProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void QProgressIndicator::startAnimation(bool start)
{
    if (start && m_timerId == 0) {
        m_angle = 0;
        m_timerId = startTimer(m_delay);
        return;
    }
    if (m_timerId != 0) {
        killTimer(m_timerId);
    }
    m_timerId = 0;
    update();
}

void QProgressIndicator::startAnimation()
{
    // While already running, this only puts the bright spoke back at the top; no second timer is
    // started.
    m_angle = 0;
    if (m_timerId == 0) {
        m_timerId = startTimer(m_delay);
    }
}

void QProgressIndicator::stopAnimation()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
    }
    m_timerId = 0;
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    // A running timer keeps its interval, so it is replaced; the angle stays as it is.
    if (m_timerId != 0) {
        killTimer(m_timerId);
    }
    m_delay = delay;
    m_timerId = startTimer(m_delay);
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    m_displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // Twelve ticks make a full turn: at the default 40 ms that is 480 ms.
    m_angle = (m_angle + 30) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent*)
{
    if (!m_displayedWhenStopped && !isAnimated()) {
        return;
    }
    const int side = qMin(width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // A side of 20 gives radii of 9 and 3, so spokes 6 long and 2 wide.
    const int outerRadius = static_cast<int>((side - 1) * 0.5);
    const int innerRadius = static_cast<int>((side - 1) * 0.5 * 0.38);
    const int capsuleHeight = outerRadius - innerRadius;
    const int capsuleWidth = static_cast<int>(side > 32 ? capsuleHeight * 0.23 : capsuleHeight * 0.35);
    const int capsuleRadius = capsuleWidth / 2;

    for (int i = 0; i < 12; ++i) {
        QColor color = m_color;
        color.setAlphaF(1.0 - (i / 12.0));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.save();
        p.translate(rect().center());
        // Spoke 0 is opaque and leads; spoke i trails it by i * 30 degrees and has i twelfths less
        // opacity.
        p.rotate(m_angle - i * 30.0);
        p.drawRoundedRect(static_cast<int>(-capsuleWidth * 0.5), -(innerRadius + capsuleHeight), capsuleWidth,
                          capsuleHeight, capsuleRadius, capsuleRadius);
        p.restore();
    }
}
