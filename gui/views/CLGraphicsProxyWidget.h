#pragma once

#include <QGraphicsProxyWidget>

// Carries a field's unwrap button. While the pointer rests on the button the field
// fades and the grid cells it would give back shine through it.
class CLGraphicsProxyWidget : public QGraphicsProxyWidget
{
    Q_OBJECT

public:
    explicit CLGraphicsProxyWidget(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Shows (or takes back) the preview of the unwrap on the parent field.
    void preview(bool on);
};
