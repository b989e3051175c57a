/*
 * Stores the record kind and the drawing tools, and leaves geometry and painting to the rectangle
 * item it derives from.
 */
#include "TimelineDataItem.h"

#include "Logging.h"

TimelineDataItem::TimelineDataItem(int recordType, const QPen& pen, const QBrush& brush, QGraphicsItem* parent)
    : QGraphicsRectItem(parent)
    , m_recordType(recordType)
{
    setPen(pen);
    setBrush(brush);
}

TimelineDataItem::TimelineDataItem(const QRectF& rect, int recordType, const QPen& pen, const QBrush& brush,
                                   QGraphicsItem* parent)
    : QGraphicsRectItem(rect, parent)
    , m_recordType(recordType)
{
    setPen(pen);
    setBrush(brush);
}

TimelineDataItem::TimelineDataItem(qreal x, qreal y, qreal width, qreal height, int recordType, const QPen& pen,
                                   const QBrush& brush, QGraphicsItem* parent)
    : QGraphicsRectItem(x, y, width, height, parent)
    , m_recordType(recordType)
{
    setPen(pen);
    setBrush(brush);
}

TimelineDataItem::~TimelineDataItem() = default;

void TimelineDataItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsRectItem::paint(painter, option, widget);
}

// With a record from 100 to 150, setEnd(130) leaves a width of 30 and returns true, while
// setEnd(100) returns false and keeps 150.
bool TimelineDataItem::setEnd(double end)
{
    QRectF r = rect();
    // Written as a negated comparison so that a NaN end is refused too; end <= left would let it
    // through.
    if (!(end > r.left())) {
        Logger::Log(LOG_WARN, "TL_DATA", "Record end %.0f not after its begin %.0f: kept at %.0f", end, r.left(),
                    r.right());
        return false;
    }
    r.setRight(end);
    setRect(r);
    return true;
}
