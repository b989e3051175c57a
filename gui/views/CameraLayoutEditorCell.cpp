/*
 * Draws a grid cell or a merged field and lets the operator drag a field to another place or
 * unwrap it. A press notes where the field stood, the base class moves it while itemChange holds
 * it inside the scene, and the release snaps it to the nearest item or sends it back. The editor
 * supplies the pixel sizes and passes cellMoved and cellUnwrapped on as its own changed signal.
 * Only the item's own position changes here; the stored layout is left to the editor.
 */
#include "CameraLayoutEditorCell.h"

#include "CLGraphicsProxyWidget.h"
#include "CameraLayoutEditor.h"
#include "CameraLayoutEditorScene.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace {

int wholeDistance(const QPointF& a, const QPointF& b)
{
    const QPointF d = a - b;
    return static_cast<int>(std::sqrt(d.x() * d.x() + d.y() * d.y()));
}

}  // namespace

// Returns null when the list holds no cell besides the excepted one. Distances of 3.2 and 3.9 both
// count as 3, so the order of the list can decide.
CameraLayoutEditorCell* nearestEditorCell(const QList<QGraphicsItem*>& items, const QPointF& point,
                                          const QGraphicsItem* except)
{
    CameraLayoutEditorCell* nearest = nullptr;
    int best = 0;
    for (QGraphicsItem* item : items) {
        if (item == except || item->type() != CameraLayoutEditorCell::Type) {
            continue;
        }
        const int distance = wholeDistance(item->sceneBoundingRect().topLeft(), point);
        if (!nearest || distance < best) {
            nearest = static_cast<CameraLayoutEditorCell*>(item);
            best = distance;
        }
    }
    return nearest;
}

CameraLayoutEditorCell::CameraLayoutEditorCell(CameraLayoutEditor* editor, const QPoint& position, int kind,
                                               const QSize& span)
    : m_position(position)
    , m_kind(kind)
    , m_span(span)
    , m_editor(editor)
{
    Q_CHECK_PTR(editor);
    m_size = editor->fieldSize(span);
    if (m_kind == Field) {
        // Fields lie above the grid cells, which stay in the scene beneath them, so a press on a
        // merged area finds the field first.
        setZValue(2);
        setFlag(ItemIsMovable, true);
        // Without this flag Qt does not report position changes to itemChange, and a field could
        // be dragged out of the grid.
        setFlag(ItemSendsGeometryChanges, true);
    } else {
        setZValue(1);
        setCacheMode(ItemCoordinateCache);
    }
    connect(this, &CameraLayoutEditorCell::cellMoved, editor, &CameraLayoutEditor::changed);
    connect(this, &CameraLayoutEditorCell::cellUnwrapped, editor, &CameraLayoutEditor::changed);
}

void CameraLayoutEditorCell::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

// Starts one pixel in from the item's origin and ends at its full size: 100x50 spans 1 to 100 and
// 1 to 50. The shape uses the same rectangle, so neighbours set apart by the spacing do not
// collide, which overlapsField relies on.
QRectF CameraLayoutEditorCell::boundingRect() const
{
    return QRectF(1, 1, m_size.width() - 1, m_size.height() - 1);
}

QPainterPath CameraLayoutEditorCell::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void CameraLayoutEditorCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF b = boundingRect();
    QLinearGradient fill(b.topLeft(), b.bottomRight());
    fill.setColorAt(0, m_fillStart);
    fill.setColorAt(1, m_fillEnd);
    painter->setPen(QPen(m_highlighted ? m_outlineHighlighted : m_outline, 1));
    painter->setBrush(fill);
    painter->drawRect(b);
    painter->setPen(m_highlighted ? m_textHighlighted : m_text);
    // The caption names the grid positions the cell covers; it is not translated.
    painter->drawText(b, Qt::AlignCenter, QStringLiteral("%1 sized field").arg(m_span.width() * m_span.height()));
}

void CameraLayoutEditorCell::addUnwrapButton(QGraphicsItem* reference)
{
    if (!reference) {
        reference = this;
    }
    // Any child counts as an existing button, so a second call adds nothing.
    if (m_kind != Field || !reference->childItems().isEmpty()) {
        return;
    }
    QPushButton* button = new QPushButton();
    button->setObjectName(QStringLiteral("unwrapButton"));
    button->setProperty("class", QStringLiteral("UnwrapButton"));
    // An embedded widget has no parent to inherit a sheet from: it takes its window's.
    button->setStyleSheet(m_editor->window()->styleSheet());
    // As a child of the field the proxy moves with it and is deleted with it.
    CLGraphicsProxyWidget* proxy = new CLGraphicsProxyWidget(this);
    proxy->setWidget(button);
    const QRectF r = reference->boundingRect();
    proxy->setPos(r.right() - proxy->size().width() - 1, r.top() + 2);
    if (qobject_cast<CameraLayoutEditorScene*>(scene())) {
        connect(button, &QPushButton::clicked, this, &CameraLayoutEditorCell::unwrap);
    }
}

// The grid cells below were never removed, so they reappear by themselves. Once removed, the field
// has no scene, and a second call before its deletion ends at the first check.
void CameraLayoutEditorCell::unwrap()
{
    if (m_kind != Field || !scene()) {
        return;
    }
    // Removed before the signal, so that listeners find the scene without this field.
    scene()->removeItem(this);
    emit cellUnwrapped();
    // Out of the scene nobody owns the field; it may still be delivering its own
    // button's click, so it goes once the event loop runs again.
    deleteLater();
}

void CameraLayoutEditorCell::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
    // The scene's menu serves every item.
}

void CameraLayoutEditorCell::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsObject::mousePressEvent(event);
    if (!scene()) {
        return;
    }
    // Only the left button held alone starts a drag. The field is raised above the other fields
    // until release, and m_dragStart keeps the place a refused drop returns to.
    if (m_kind == Field && event->buttons() == Qt::LeftButton) {
        m_dragState = 1;
        setZValue(100);
        m_dragStart = pos();
    } else {
        m_dragState = 2;
    }
}

void CameraLayoutEditorCell::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsObject::mouseMoveEvent(event);
}

// The grid cells beneath always collide as well, hence the test for fields.
bool CameraLayoutEditorCell::overlapsField() const
{
    for (QGraphicsItem* item : collidingItems(Qt::IntersectsItemShape)) {
        if (item != this && item->type() == Type && static_cast<CameraLayoutEditorCell*>(item)->isField()) {
            return true;
        }
    }
    return false;
}

void CameraLayoutEditorCell::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsObject::mouseReleaseEvent(event);
    if (m_dragState == 1 && m_kind == Field && scene()) {
        // Candidates are the grid cells and fields touched by the dropped field, compared by
        // top-left corner. If another field is nearest, snapping onto it overlaps it and the drop
        // is undone below.
        CameraLayoutEditorCell* target = nearestEditorCell(collidingItems(Qt::IntersectsItemShape), sceneBoundingRect().topLeft(), this);
        if (target) {
            const QPoint oldPosition = m_position;
            // The field has to stand at the target before overlapsField is asked, because that
            // tests the current place.
            setPos(target->pos());
            m_position = target->position();
            // A drop onto the old position only realigns the field and reports no move.
            if (m_position != oldPosition) {
                // A field never overlaps another nor reaches beyond the grid: such a
                // drop goes back to where the drag began.
                if (overlapsField() || !m_editor->isInGrid(m_position + QPoint(m_span.width() - 1, m_span.height() - 1))) {
                    setPos(m_dragStart);
                    m_position = oldPosition;
                } else {
                    emit cellMoved();
                }
            }
        } else {
            setPos(m_dragStart);
        }
        setZValue(2);
    }
    m_dragState = 0;
}

// Pushes a field back when it leaves the scene rectangle. In a scene 600 wide, a field of 200 at x
// = 450 ends at 650, so it moves by -50 to 400; one at x = -30 is raised to the left edge. An
// overshoot of less than a pixel at the right or bottom is cut to 0 and stays.
QVariant CameraLayoutEditorCell::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionHasChanged && scene() && !m_keepingInside) {
        const QRectF s = m_editor->sceneRect();
        QPointF p = pos();
        const QRectF r(p, m_size);
        if (!s.contains(r)) {
            const double dx = s.right() - r.right();
            const double dy = s.bottom() - r.bottom();
            if (static_cast<int>(dx) < 0) {
                p.rx() += static_cast<int>(dx);
            }
            if (static_cast<int>(dy) < 0) {
                p.ry() += static_cast<int>(dy);
            }
            p.setX(qMin(qMax(s.left(), p.x()), s.right()));
            p.setY(qMin(qMax(s.top(), p.y()), s.bottom()));
            // setPos calls itemChange again; the flag keeps that inner call from correcting the
            // position a second time.
            m_keepingInside = true;
            setPos(p);
            m_keepingInside = false;
        }
    }
    return QGraphicsObject::itemChange(change, value);
}
