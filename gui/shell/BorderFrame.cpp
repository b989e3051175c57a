#include "BorderFrame.h"

#include <QEvent>
#include <QRegion>

BorderFrame::BorderFrame(QWidget* parent)
    : StylesUpdatableFrame(parent)
{
    maskToBorder();
}

void BorderFrame::resizeEvent(QResizeEvent* event)
{
    StylesUpdatableFrame::resizeEvent(event);
    maskToBorder();
}

void BorderFrame::changeEvent(QEvent* event)
{
    StylesUpdatableFrame::changeEvent(event);
    // A style of the window's mode can give the border another width, or none.
    if (event->type() == QEvent::StyleChange) {
        maskToBorder();
    }
}

void BorderFrame::maskToBorder()
{
    const QRegion border = QRegion(rect()).subtracted(QRegion(contentsRect()));
    // Without a border it has nothing to paint; and an empty mask would be none.
    setVisible(!border.isEmpty());
    if (!border.isEmpty() && border != mask()) {
        setMask(border);
    }
}
