#pragma once

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

struct ViewLayoutInfo;
struct ViewLayoutRecord;

// One merged cell of a layout: top-left grid position (column, row, from 1)
// and the number of columns and rows it covers.
struct CameraLayoutCell
{
    QPoint position;
    QSize span;

    bool contains(const CameraLayoutCell& other) const;
    // Whether the cell covers at least one position and lies wholly inside an
    // N by N grid.
    bool liesWithin(int resolution) const;
    // Whether the two cells share a grid position.
    bool overlaps(const CameraLayoutCell& other) const;
};

// An N by N grid of camera tiles with merged cells, a name, an identity and
// a rendered icon of itself.
class CameraLayout
{
public:
    enum IconStyle { DialogIcon = 0, PanelIcon = 1, MenuIcon = 2 };

    CameraLayout();
    CameraLayout(int resolution, const QString& name);
    explicit CameraLayout(const ViewLayoutInfo& info);
    explicit CameraLayout(const ViewLayoutRecord& record);

    void setResolutionAndName(int resolution, const QString& name);
    void setResolution(int resolution);
    void setName(const QString& name);
    void setUuid(const QUuid& uuid) { m_uuid = uuid; }

    int resolution() const { return m_resolution; }
    QString name() const { return m_name; }
    QUuid uuid() const { return m_uuid; }
    bool isNull() const { return m_isNull; }
    QList<CameraLayoutCell> mergedCells() const { return m_mergedCells; }

    void addCell(const CameraLayoutCell& cell);
    void addCells(const QList<CameraLayoutCell>& cells);
    void clearCells();
    bool removeCell(const QPoint& position);

    QList<CameraLayoutCell> cells() const;
    int cellsCount() const;
    int gridCount() const { return m_resolution * m_resolution; }

    bool operator==(const CameraLayout& other) const;
    bool operator!=(const CameraLayout& other) const { return !(*this == other); }

    ViewLayoutInfo toViewLayoutInfo() const;
    ViewLayoutRecord toViewLayoutRecord() const;

    QPixmap icon(int style, bool selected, int width);
    QSizeF cellSize(const QSizeF& area, double spacing) const;
    QSize previewSize() const { return m_previewSize; }
    double aspectRatio() const { return m_aspectRatio; }
    void setPreviewWidth(int width);
    // Pixel top-left of every grid position of the last rendered icon, keyed "column row".
    QMap<QString, QPoint> cellPositions() const { return m_cellPositions; }

    static int maxResolution();
    static void setMaxResolution(int resolution);
    // The largest grid a layout may have been saved with: the maximum resolution
    // before anything lowers it.
    static constexpr int kLargestResolution = 8;

    // The merged cells an N by N grid can show, in their order: those inside the
    // grid and clear of every cell kept before them. Each one left out is passed
    // to dropped with its index and the reason.
    static QList<CameraLayoutCell> fittingCells(int resolution, const QList<CameraLayoutCell>& cells,
                                                const std::function<void(int index, const char* reason)>& dropped);

    // The eleven predefined layouts, in their order, each with a fresh uuid and
    // its name translated in the given translation context.
    static QList<CameraLayout> predefinedLayouts(const char* context = "CameraLayoutPanel");

private:
    static int clamp(int resolution);

    int m_resolution = 0;
    QList<CameraLayoutCell> m_mergedCells;
    // Made on the first rendering: a pixmap cannot exist without a GUI application,
    // and the database layer builds layouts without one.
    std::optional<QPixmap> m_preview;
    QSize m_previewSize;
    double m_aspectRatio = 1.25;
    QSizeF m_cellSize;
    int m_offsetX = 0;
    int m_offsetY = 0;
    QMap<QString, QPoint> m_cellPositions;
    QString m_name;
    QUuid m_uuid;
    double m_spacing = 2.0;
    int m_iconStyle = DialogIcon;
    bool m_isNull = true;
    bool m_selected = false;
};
