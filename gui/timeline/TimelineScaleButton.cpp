#include "TimelineScaleButton.h"

#include <QMouseEvent>

TimelineScaleButton::TimelineScaleButton(QWidget* parent)
    : QPushButton(parent)
{
    m_associatedTime.setTimeSpec(Qt::UTC);
}

void TimelineScaleButton::mousePressEvent(QMouseEvent* event)
{
    // A press of another button than the left one stays unaccepted and reaches the
    // ruler too, whose presses the view handles.
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        emit rightClicked();
    }
}
