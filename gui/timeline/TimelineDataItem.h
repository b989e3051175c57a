#pragma once

// One record of a timeline line: a rectangle from the record's begin to its end, at
// the top of its line's row, coloured by its kind.

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

class TimelineDataItem : public QGraphicsRectItem
{
public:
    enum { Type = QGraphicsItem::UserType + 2 };

    TimelineDataItem(int recordType, const QPen& pen, const QBrush& brush, QGraphicsItem* parent = nullptr);
    TimelineDataItem(const QRectF& rect, int recordType, const QPen& pen, const QBrush& brush,
                     QGraphicsItem* parent = nullptr);
    TimelineDataItem(qreal x, qreal y, qreal width, qreal height, int recordType, const QPen& pen,
                     const QBrush& brush, QGraphicsItem* parent = nullptr);
    ~TimelineDataItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
    int type() const override { return Type; }

    int recordType() const { return m_recordType; }
    double start() const { return rect().left(); }
    double end() const { return rect().right(); }
    double width() const { return rect().width(); }
    // Moves the right edge. An end not after the left edge is ignored (false): the
    // rectangle would vanish or turn over.
    bool setEnd(double end);

private:
    int m_recordType;
};
