/*
 * Turns a left-button drag across grid cells into a new field and offers the context menu for
 * unwrapping and resetting. A press chooses the mode, moves stretch the rubber band and highlight
 * the cells under it, and the release lets finishSelection ask the editor for the field and emit
 * newCell. A press on a field selects nothing here, as the field item handles its own drag. The
 * highlighted cells are held as plain pointers, so clearSelection has to run before anything
 * deletes the items.
 */
#include "CameraLayoutEditorScene.h"

#include "CameraLayoutEditor.h"
#include "CameraLayoutEditorCell.h"
#include "ModalRunner.h"

#include <QAction>
#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QIcon>
#include <QMenu>
#include <QPen>
#include <QPointer>

#include <climits>

namespace {

// Gives null for a null item and for other kinds, such as the proxy of an unwrap button or the
// rubber band.
CameraLayoutEditorCell* asCell(QGraphicsItem* item)
{
    return item && item->type() == CameraLayoutEditorCell::Type ? static_cast<CameraLayoutEditorCell*>(item) : nullptr;
}

}  // namespace

CameraLayoutEditorScene::CameraLayoutEditorScene(QObject* parent)
    : QGraphicsScene(parent)
{
}

CameraLayoutEditorScene::~CameraLayoutEditorScene()
{
    // Made without a parent, as the menu of every event.
    delete m_menu;
}

// Null as long as no view shows the scene, or when its first view is not a layout editor; callers
// must check.
CameraLayoutEditor* CameraLayoutEditorScene::editor() const
{
    const QList<QGraphicsView*> all = views();
    return all.isEmpty() ? nullptr : qobject_cast<CameraLayoutEditor*>(all.first());
}

// Fields are skipped because a field has the same position as the grid cell under its top-left
// corner.
CameraLayoutEditorCell* CameraLayoutEditorScene::gridCell(const QPoint& position) const
{
    for (QGraphicsItem* item : items()) {
        CameraLayoutEditorCell* cell = asCell(item);
        if (cell && !cell->isField() && cell->position() == position) {
            return cell;
        }
    }
    return nullptr;
}

// Helps a press that lands in the gap between cells: whatever cell comes within 5 pixels to each
// side is considered, and null means none did.
CameraLayoutEditorCell* CameraLayoutEditorScene::nearestCell(const QPointF& point) const
{
    const QRectF square(point.x() - 5, point.y() - 5, 10, 10);
    return nearestEditorCell(items(square, Qt::IntersectsItemShape, Qt::DescendingOrder), square.topLeft());
}

void CameraLayoutEditorScene::removeRubberBand()
{
    if (m_rubberBand) {
        if (m_rubberBand->scene() == this) {
            // removeItem hands the ownership back, so the delete below is this class's duty.
            // Clearing the pointer makes repeated calls harmless.
            removeItem(m_rubberBand);
        }
        delete m_rubberBand;
        m_rubberBand = nullptr;
    }
}

// Touches every remembered cell, so all of them must still exist.
void CameraLayoutEditorScene::clearHighlights()
{
    for (CameraLayoutEditorCell* cell : m_selectedCells) {
        cell->setHighlighted(false);
    }
    m_selectedCells.clear();
}

// Hides the function of the same name in QGraphicsScene, which is not virtual: a call through a
// base pointer would leave the band and the highlights.
void CameraLayoutEditorScene::clearSelection()
{
    removeRubberBand();
    clearHighlights();
}

void CameraLayoutEditorScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The items get the event first, which is how a pressed field begins its own drag.
    QGraphicsScene::mousePressEvent(event);
    if (event->buttons() != Qt::LeftButton) {
        // A press of another button also ends a selection under way, with nothing made.
        if (m_mode == ModeSelecting) {
            clearSelection();
            m_mode = ModeIdle;
        }
        // State 2 makes the move and release handlers pass over this press; 1 marks a left press
        // they follow.
        m_mouseState = 2;
        return;
    }
    CameraLayoutEditorCell* cell = asCell(itemAt(event->scenePos(), QTransform()));
    if (!cell) {
        cell = nearestCell(event->scenePos());
    }
    m_firstCell = cell;
    if (!cell) {
        return;
    }
    if (!cell->scene()) {
        removeRubberBand();
        m_mode = ModeIdle;
        return;
    }
    if (cell->isField()) {
        m_mode = ModePressedOnField;
        removeRubberBand();
    } else if (m_mode == ModeIdle) {
        m_mode = ModePressedOnCell;
        // Only a starting rectangle; the first move replaces it with one measured from the press
        // point.
        m_selection = QRectF(event->lastScenePos().x(), event->lastScenePos().y(), 10, 10);
    }
    m_pressPoint = event->scenePos();
    m_mouseState = 1;
}

// Keeps one corner at the press point and takes the other from the pointer, whichever way it goes.
// After a press at (100, 100), a last position of (160, 80) gives 100 to 160 across and 80 to 100
// down. When the pointer crosses to the other side, the edge left behind is pulled back to the
// press point.
void CameraLayoutEditorScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseMoveEvent(event);
    if (m_mouseState != 1 || m_mode == ModePressedOnField) {
        return;
    }
    const double px = static_cast<int>(m_pressPoint.x());
    const double py = static_cast<int>(m_pressPoint.y());
    const QPointF last = event->lastScenePos();
    double left = m_selection.left();
    double right = m_selection.right();
    double top = m_selection.top();
    double bottom = m_selection.bottom();
    if (last.x() > px) {
        if (px > left) {
            left = px;
        }
        right = last.x();
    } else {
        if (right > px) {
            right = px;
        }
        left = last.x();
    }
    if (last.y() > py) {
        if (py > top) {
            top = py;
        }
        bottom = last.y();
    } else {
        if (bottom > py) {
            bottom = py;
        }
        top = last.y();
    }
    m_selection = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();

    // Until either side reaches the minimum, the press still counts as a click and makes no field.
    // Once selecting, a shrinking rectangle does not return to that state.
    if (m_mode == ModePressedOnCell && (m_selection.width() >= m_minimumDrag || m_selection.height() >= m_minimumDrag)) {
        removeRubberBand();
        m_mode = ModeSelecting;
        m_rubberBand = new QGraphicsRectItem(m_selection);
        m_rubberBand->setPen(QPen(QBrush(QColor(QStringLiteral("#0072bf"))), 1, Qt::SolidLine));
        m_rubberBand->setBrush(QColor(0, 114, 191, 77));
        m_rubberBand->setAcceptHoverEvents(true);
        // Above the grid cells, the fields and a field being dragged.
        m_rubberBand->setZValue(200);
        addItem(m_rubberBand);
    }
    if (m_mode == ModeSelecting) {
        m_rubberBand->setRect(m_selection);
        // Collected afresh on every move, so cells the rectangle has left lose their highlight.
        clearHighlights();
        for (QGraphicsItem* item : items(m_selection, Qt::IntersectsItemShape)) {
            CameraLayoutEditorCell* cell = asCell(item);
            // Grid cells hidden under a field are collected too; finishSelection then refuses the
            // merge because of that field.
            if (cell && !cell->isField()) {
                cell->setHighlighted(true);
                m_selectedCells.append(cell);
            }
        }
    }
}

// Merges the smallest block of positions around the highlighted cells. Cells from (2, 1) to (3, 2)
// give w = 2 and h = 2, thus a 2x2 field at (2, 1). Every way out clears the band and the
// highlights, and newCell is sent only if a field was added.
void CameraLayoutEditorScene::finishSelection()
{
    m_firstCell = nullptr;
    m_lastCell = nullptr;
    if (m_selectedCells.isEmpty()) {
        clearSelection();
        return;
    }
    QRectF united;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (CameraLayoutEditorCell* cell : m_selectedCells) {
        united = united.isNull() ? cell->sceneBoundingRect() : united.united(cell->sceneBoundingRect());
        minX = qMin(minX, cell->position().x());
        minY = qMin(minY, cell->position().y());
        maxX = qMax(maxX, cell->position().x());
        maxY = qMax(maxY, cell->position().y());
    }
    // Widened from the drawn rectangle to whole cells, so the search for fields below covers the
    // full area of the new one.
    m_selection = united;
    m_firstCell = gridCell(QPoint(minX, minY));
    m_lastCell = gridCell(QPoint(maxX, maxY));
    CameraLayoutEditor* owner = editor();
    if (!m_firstCell || !m_lastCell || !owner) {
        clearSelection();
        return;
    }
    const QPoint first = m_firstCell->position();
    const QPoint last = m_lastCell->position();
    const int w = qAbs(last.x() - first.x()) + 1;
    const int h = qAbs(last.y() - first.y()) + 1;
    // A single cell has nothing to merge with.
    if (w == 1 && h == 1) {
        clearSelection();
        return;
    }
    // A new field never overlaps, replaces or absorbs an existing one.
    for (QGraphicsItem* item : items(m_selection, Qt::IntersectsItemShape)) {
        CameraLayoutEditorCell* cell = asCell(item);
        if (cell && cell->isField()) {
            clearSelection();
            return;
        }
    }
    owner->addField(QPoint(qMin(first.x(), last.x()), qMin(first.y(), last.y())), QSize(w, h));
    clearSelection();
    // Sent last, when the field stands and the selection is gone; the editor marks its cells as
    // changed on it.
    emit newCell();
}

void CameraLayoutEditorScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Passed on first, so a dragged field snaps into place and a pressed button gets its click.
    QGraphicsScene::mouseReleaseEvent(event);
    if (m_mouseState == 1) {
        if (m_mode == ModeSelecting) {
            finishSelection();
        } else if (m_mode == ModePressedOnCell) {
            removeRubberBand();
        }
    }
    // Reset whatever the press was, so the next one starts from idle.
    m_mouseState = 0;
    m_mode = ModeIdle;
}

void CameraLayoutEditorScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QGraphicsScene::contextMenuEvent(event);
    CameraLayoutEditor* owner = editor();
    // Built on first use and kept; the icon and the enabled states are set again for each event.
    if (!m_menu) {
        m_menu = new QMenu();
        m_menu->setProperty("class", QStringLiteral("ContextMenu"));
        m_unwrapAction = m_menu->addAction(tr("Unwrap fields"));
        m_resetAction = m_menu->addAction(tr("Reset fields"));
    }
    const QString icons = owner ? owner->iconsPath() : QString();
    CameraLayoutEditorCell* cell = asCell(itemAt(event->scenePos(), QTransform()));
    // The menu's own loop may see the scene rebuilt under it.
    QPointer<CameraLayoutEditorCell> field = cell && cell->isField() ? cell : nullptr;
    QPointer<CameraLayoutEditor> guardedOwner = owner;
    m_unwrapAction->setEnabled(field != nullptr);
    m_unwrapAction->setIcon(QIcon(icons + (field ? QStringLiteral("/minus_normal.png") : QStringLiteral("/minus_disabled.png"))));
    m_resetAction->setEnabled(owner && owner->cellsChanged());

    // Returns only when the menu has closed. The field or the editor may be gone by then, which
    // turns the guarded pointers null, so both are tested again before use.
    QAction* chosen = ModalRunner::exec(*m_menu, event->screenPos());
    if (chosen == m_unwrapAction && field) {
        field->unwrap();
    } else if (chosen == m_resetAction && guardedOwner) {
        guardedOwner->resetLayout();
    }
}
