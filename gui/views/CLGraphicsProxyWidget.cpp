/*
 * Turns hover and press events on the button into a temporary change of the items under its parent
 * field. Each handler updates the preview first and then passes the event to the base class.
 */
#include "CLGraphicsProxyWidget.h"

#include "CameraLayoutEditorCell.h"

#include <QGraphicsScene>

CLGraphicsProxyWidget::CLGraphicsProxyWidget(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsProxyWidget(parent, flags)
{
    // The button stays opaque while its field fades.
    setFlag(ItemIgnoresParentOpacity, true);
}

void CLGraphicsProxyWidget::preview(bool on)
{
    QGraphicsItem* field = parentItem();
    if (!field || !field->scene()) {
        return;
    }
    field->setOpacity(on ? 0.7 : 1.0);
    const QList<QGraphicsItem*> under = field->scene()->items(field->mapToScene(field->shape()), Qt::IntersectsItemShape);
    for (QGraphicsItem* item : under) {
        // This type test must stay ahead of the static_cast, which checks nothing itself.
        if (item == field || item->type() != CameraLayoutEditorCell::Type) {
            continue;
        }
        CameraLayoutEditorCell* cell = static_cast<CameraLayoutEditorCell*>(item);
        // Other fields under this one are hidden, while plain cells are highlighted.
        if (cell->isField()) {
            cell->setOpacity(on ? 0.0 : 1.0);
        } else {
            cell->setHighlighted(on);
        }
    }
}

void CLGraphicsProxyWidget::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    preview(true);
    QGraphicsProxyWidget::hoverEnterEvent(event);
}

void CLGraphicsProxyWidget::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    preview(false);
    QGraphicsProxyWidget::hoverLeaveEvent(event);
}

void CLGraphicsProxyWidget::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Whatever the press triggers starts with opacities and highlights already put back.
    preview(false);
    QGraphicsProxyWidget::mousePressEvent(event);
}
