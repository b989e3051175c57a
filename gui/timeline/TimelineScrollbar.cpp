/*
 * Gives a click on the arrows or the page a step of its own and repeats it while the button is
 * held. Qt's press handler raises actionTriggered; processSliderAction takes the direction from it
 * and stores the signed step. A timer that runs for the widget's whole life adds that step while
 * m_pressed is set and the last action was a step.
 */
#include "TimelineScrollbar.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimerEvent>
#include <QWheelEvent>

namespace {

constexpr int STEP_UNIT = 20;
constexpr int NARROW_HANDLE = 100;

bool isStepAction(int action)
{
    return action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderSingleStepSub ||
           action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub;
}

}  // namespace

TimelineScrollbar::TimelineScrollbar(QWidget* parent, int repeatMs) : QScrollBar(parent)
{
    setMouseTracking(true);
    m_repeatTimerId = startTimer(repeatMs, Qt::CoarseTimer);
    connect(this, SIGNAL(actionTriggered(int)), this, SLOT(processSliderAction(int)));
}

TimelineScrollbar::~TimelineScrollbar() = default;

int TimelineScrollbar::handleWidth() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this).width();
}

void TimelineScrollbar::processSliderAction(int action)
{
    const bool narrow = handleWidth() <= NARROW_HANDLE;
    // actionTriggered comes after Qt has moved the slider position but before value() follows, so
    // the difference gives the direction, and setSliderPosition below can still replace Qt's step.
    // At value 5000 an arrow click forward gives 5000 + 10 * 20 = 5200.
    const int d = sliderPosition() - value();
    if (d == 0 && (value() == maximum() || value() == minimum())) {
        return;
    }
    m_lastAction = action;
    const int u = d > 0 ? STEP_UNIT : -STEP_UNIT;
    switch (action) {
    case SliderSingleStepAdd:
    case SliderSingleStepSub:
        m_repeatStep = 10 * u;
        if (narrow) {
            setSliderPosition(value() + 10 * u);
        }
        break;
    case SliderPageStepAdd:
    case SliderPageStepSub:
        m_repeatStep = 50 * u;
        if (narrow) {
            setSliderPosition(value() + 50 * u);
        }
        break;
    case SliderMove:
        setSliderPosition(value() + u);
        break;
    default:
        break;
    }
}

void TimelineScrollbar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_repeatTimerId) {
        if (m_pressed && isStepAction(m_lastAction)) {
            setValue(value() + m_repeatStep);
        }
        return;
    }
    // Other timer ids belong to the base class, so they must be passed on.
    QScrollBar::timerEvent(event);
}

void TimelineScrollbar::mousePressEvent(QMouseEvent* event)
{
    // Only an arrow or the page pressed now repeats: a press on the handle must not
    // take up the step of an earlier click.
    m_lastAction = SliderNoAction;
    QScrollBar::mousePressEvent(event);
    m_pressed = true;
}

void TimelineScrollbar::mouseReleaseEvent(QMouseEvent* event)
{
    QScrollBar::mouseReleaseEvent(event);
    m_pressed = false;
}

void TimelineScrollbar::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
