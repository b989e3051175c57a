#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>

class CameraLayoutEditor;

// One item of the layout editor's scene: a grid cell (one grid position) or a field
// (a merged rectangle of grid positions). Fields are dragged to other places and given
// back to the grid with their unwrap button.
class CameraLayoutEditorCell : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = UserType + 1 };
    enum Kind { GridCell = 0, Field = 1 };

    CameraLayoutEditorCell(CameraLayoutEditor* editor, const QPoint& position, int kind, const QSize& span);

    QPoint position() const { return m_position; }
    QSize span() const { return m_span; }
    int kind() const { return m_kind; }
    bool isField() const { return m_kind == Field; }
    QSizeF size() const { return m_size; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // Puts the unwrap button at the top right of a field that has none yet.
    void addUnwrapButton(QGraphicsItem* reference = nullptr);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

signals:
    void cellMoved();
    void cellUnwrapped();

public slots:
    void unwrap();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // Another field that this one overlaps where it stands now.
    bool overlapsField() const;

    QPoint m_position;
    int m_kind;
    QSize m_span;
    QSizeF m_size;
    CameraLayoutEditor* m_editor;
    int m_dragState = 0;
    QPointF m_dragStart;
    bool m_highlighted = false;
    bool m_keepingInside = false;
    QColor m_fillStart{QStringLiteral("#1D1D1D")};
    QColor m_fillEnd{QStringLiteral("#000")};
    QColor m_outline{QStringLiteral("#646464")};
    QColor m_outlineHighlighted{QStringLiteral("#1C80EC")};
    QColor m_text{QStringLiteral("#646464")};
    QColor m_textHighlighted{QStringLiteral("#1C80EC")};
};

// Nearest of the cells to the point by their top-left corners, the distance cut to a
// whole number; on equal distances the first in the list wins.
CameraLayoutEditorCell* nearestEditorCell(const QList<QGraphicsItem*>& items, const QPointF& point,
                                          const QGraphicsItem* except = nullptr);
