#pragma once

#include "CameraLayout.h"

#include <QGraphicsView>
#include <QSizeF>
#include <QString>

class CameraLayoutEditorScene;

// The graphics view in which the operator shapes a layout: its N by N grid as cells,
// merged into fields by dragging across them. The edited layout changes only when it
// is loaded, made new, re-sized, renamed or written back (saveLayout); the scene
// carries the merges, moves and unwraps until then.
class CameraLayoutEditor : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CameraLayoutEditor(QWidget* parent = nullptr);

    CameraLayout layout() const { return m_layout; }
    CameraLayoutEditorScene* editorScene() const { return m_scene; }
    void setIconsPath(const QString& path) { m_iconsPath = path; }
    QString iconsPath() const { return m_iconsPath; }
    QSizeF cellSize() const { return m_cellSize; }
    int spacing() const { return m_spacing; }
    bool cellsChanged() const { return m_cellsChanged; }
    int resolution() const { return m_layout.resolution(); }
    bool isInGrid(const QPoint& position) const;
    // Scene position of the grid position's top-left corner.
    QPointF cellPosition(const QPoint& position) const;
    // The pixel size of a field of the span.
    QSizeF fieldSize(const QSize& span) const;

signals:
    void resolutionChanged(int resolution);
    void nameChanged(const QString& name);
    void changed();

public slots:
    void loadLayout(const CameraLayout& layout);
    void changeLayoutResolution(int resolution);
    void resetLayout();
    void saveLayout();
    void newLayout();
    void setLayoutName(const QString& name);
    QString layoutName() const { return m_layout.name(); }
    void setCellsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    // A new field in the scene at its grid place, with its unwrap button.
    void addField(const QPoint& position, const QSize& span);
    bool fitsGrid(const QPoint& position, const QSize& span) const;

    friend class CameraLayoutEditorScene;

    CameraLayoutEditorScene* m_scene;
    CameraLayout m_layout;
    int m_spacing = 1;
    QSizeF m_cellSize;
    bool m_cellsChanged = false;
    QString m_iconsPath;
    int m_newLayoutCounter = 1;
};
