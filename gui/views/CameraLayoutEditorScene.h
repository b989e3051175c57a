#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QPointF>
#include <QRectF>

class CameraLayoutEditor;
class CameraLayoutEditorCell;
class QAction;
class QGraphicsRectItem;
class QMenu;

// The layout editor's scene: the drag across grid cells that merges them into a field,
// and the context menu that unwraps or resets fields.
class CameraLayoutEditorScene : public QGraphicsScene
{
    Q_OBJECT

public:
    enum Mode { ModeIdle = 0, ModePressedOnCell = 1, ModeSelecting = 2, ModePressedOnField = 3 };

    explicit CameraLayoutEditorScene(QObject* parent = nullptr);
    ~CameraLayoutEditorScene() override;

    int mode() const { return m_mode; }
    QGraphicsRectItem* rubberBand() const { return m_rubberBand; }
    void setRubberBand(QGraphicsRectItem* band) { m_rubberBand = band; }
    QList<CameraLayoutEditorCell*> selectedCells() const { return m_selectedCells; }
    QRectF areaRect() const { return m_areaRect; }
    void setAreaRect(const QRectF& rect) { m_areaRect = rect; }
    QMenu* contextMenu() const { return m_menu; }

    // Takes the rubber band out of the scene and un-highlights the selected cells.
    void clearSelection();
    // The grid cell at a grid position, or none.
    CameraLayoutEditorCell* gridCell(const QPoint& position) const;

signals:
    void newCell();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    CameraLayoutEditor* editor() const;
    CameraLayoutEditorCell* nearestCell(const QPointF& point) const;
    void removeRubberBand();
    void clearHighlights();
    void finishSelection();

    int m_mode = ModeIdle;
    int m_mouseState = 0;
    QRectF m_selection;
    QGraphicsRectItem* m_rubberBand = nullptr;
    int m_minimumDrag = 1;
    CameraLayoutEditorCell* m_firstCell = nullptr;
    CameraLayoutEditorCell* m_lastCell = nullptr;
    QPointF m_pressPoint;
    QList<CameraLayoutEditorCell*> m_selectedCells;
    QRectF m_areaRect;
    QMenu* m_menu = nullptr;
    QAction* m_unwrapAction = nullptr;
    QAction* m_resetAction = nullptr;
};
