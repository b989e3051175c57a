/*
 * Turns one CameraLayout into graphics items and back. resetLayout rebuilds the whole scene from
 * m_layout, first the grid cells, then the merged fields above them; loading, a new layout, a
 * changed resolution and a resize all go through it. Drags in the scene alter only the items, and
 * saveLayout is the step that reads the fields back into m_layout. A rebuild therefore shows what
 * m_layout holds at that moment, so edits made in the scene must be saved first if they are to
 * outlast it.
 */
#include "CameraLayoutEditor.h"

#include "CameraLayoutEditorCell.h"
#include "CameraLayoutEditorScene.h"
#include "Logging.h"

#include <QGraphicsItem>
#include <QPainter>

#include <algorithm>

CameraLayoutEditor::CameraLayoutEditor(QWidget* parent)
    : QGraphicsView(parent)
    , m_scene(new CameraLayoutEditorScene(this))
{
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The grid fills the view; the scene never needs scrolling, and a frame would
    // shift the contents rectangle off the scene's origin.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_scene, &CameraLayoutEditorScene::newCell, this, &CameraLayoutEditor::setCellsChanged);
    connect(this, &CameraLayoutEditor::resolutionChanged, this, &CameraLayoutEditor::changed);
    connect(this, &CameraLayoutEditor::nameChanged, this, &CameraLayoutEditor::changed);
    resetLayout();
}

// Grid positions count from 1, x as the column and y as the row, so 0 is already outside.
bool CameraLayoutEditor::isInGrid(const QPoint& position) const
{
    const int n = m_layout.resolution();
    return position.x() >= 1 && position.x() <= n && position.y() >= 1 && position.y() <= n;
}

// Checks the first and the last position the span covers. On a 6 grid, 2x2 at (5, 5) ends at (6,
// 6) and fits; at (6, 5) it would end at (7, 6) and does not. The span test comes first because an
// empty span would put the last corner before the first.
bool CameraLayoutEditor::fitsGrid(const QPoint& position, const QSize& span) const
{
    return span.width() >= 1 && span.height() >= 1 && isInGrid(position)
        && isInGrid(position + QPoint(span.width() - 1, span.height() - 1));
}

// One gap precedes the first column and one follows every cell. With a spacing of 1 and cells 100
// wide, column 3 starts at 1 + 2 * 101 = 203.
QPointF CameraLayoutEditor::cellPosition(const QPoint& position) const
{
    return QPointF(m_spacing + (position.x() - 1) * (m_cellSize.width() + m_spacing),
                   m_spacing + (position.y() - 1) * (m_cellSize.height() + m_spacing));
}

// A field also covers the gaps between its cells: three cells of 100 with a spacing of 1 give 302,
// so it ends exactly where its last cell does.
QSizeF CameraLayoutEditor::fieldSize(const QSize& span) const
{
    return QSizeF(m_cellSize.width() * span.width() + (span.width() - 1) * m_spacing,
                  m_cellSize.height() * span.height() + (span.height() - 1) * m_spacing);
}

void CameraLayoutEditor::addField(const QPoint& position, const QSize& span)
{
    CameraLayoutEditorCell* field = new CameraLayoutEditorCell(this, position, CameraLayoutEditorCell::Field, span);
    m_scene->addItem(field);
    // The field must already be in the scene here, because addUnwrapButton connects the click only
    // then.
    field->addUnwrapButton();
    field->setPos(cellPosition(position));
}

void CameraLayoutEditor::resetLayout()
{
    const QRectF area = contentsRect();
    m_scene->setAreaRect(area);
    // Must come before clear(): the scene keeps plain pointers to the highlighted cells and the
    // rubber band, and clear() deletes those items.
    m_scene->clearSelection();
    setSceneRect(area);
    // Needed before any item is made, since each one takes its pixel size from fieldSize in its
    // constructor.
    m_cellSize = m_layout.cellSize(area.size(), m_spacing);
    m_scene->clear();

    const int n = m_layout.resolution();
    for (int row = 1; row <= n; ++row) {
        for (int column = 1; column <= n; ++column) {
            CameraLayoutEditorCell* cell = new CameraLayoutEditorCell(this, QPoint(column, row), CameraLayoutEditorCell::GridCell, QSize(1, 1));
            m_scene->addItem(cell);
            cell->setPos(cellPosition(QPoint(column, row)));
        }
    }
    // The views take only fields inside the grid that overlap no other; any other
    // stored field (a grid made smaller, or rows written by hand) is left out.
    QList<CameraLayoutCell> built;
    for (const CameraLayoutCell& cell : m_layout.mergedCells()) {
        if (!fitsGrid(cell.position, cell.span)) {
            Logger::Log(LOG_WARN, LOG_CLASS, "Layout '%s': field at (%d, %d), %dx%d, lies off the %dx%d grid; left out",
                        m_layout.name().toStdString(), cell.position.x(), cell.position.y(), cell.span.width(),
                        cell.span.height(), n, n);
            continue;
        }
        // In grid units, not pixels. QRect counts whole positions, so 2x2 at (1, 1) covers 1 to 2
        // and does not intersect a field starting at column 3. Of two overlapping fields the one
        // stored first stays.
        const QRect rect(cell.position, cell.span);
        const bool overlaps = std::any_of(built.begin(), built.end(), [&](const CameraLayoutCell& other) {
            return rect.intersects(QRect(other.position, other.span));
        });
        if (overlaps) {
            Logger::Log(LOG_WARN, LOG_CLASS, "Layout '%s': field at (%d, %d), %dx%d, overlaps an earlier field; left out",
                        m_layout.name().toStdString(), cell.position.x(), cell.position.y(), cell.span.width(),
                        cell.span.height());
            continue;
        }
        built.append(cell);
        addField(cell.position, cell.span);
    }
    m_cellsChanged = false;
}

void CameraLayoutEditor::loadLayout(const CameraLayout& layout)
{
    m_layout = layout;
    resetLayout();
    // Both signals are also connected to changed, so a load reports changed just as an edit does.
    emit nameChanged(m_layout.name());
    emit resolutionChanged(m_layout.resolution());
}

void CameraLayoutEditor::newLayout()
{
    const QString name = QStringLiteral("New Layout %1").arg(m_newLayoutCounter);
    m_layout.setResolutionAndName(6, name);
    resetLayout();
    emit nameChanged(name);
    emit resolutionChanged(m_layout.resolution());
    ++m_newLayoutCounter;
}

// Emits nothing itself, unlike loadLayout and newLayout, which announce the name.
void CameraLayoutEditor::setLayoutName(const QString& name)
{
    m_layout.setName(name);
}

void CameraLayoutEditor::setCellsChanged()
{
    m_cellsChanged = true;
    emit changed();
}

// Refuses a grid too small for the fields now in the scene, saved or not. A 2x3 field at (4, 2)
// reaches column 5 and row 4, so 5 is needed: a request for 4 leaves the grid alone and sends 5
// through resolutionChanged. Without fields needed stays -1 and the request is passed on.
void CameraLayoutEditor::changeLayoutResolution(int resolution)
{
    int needed = -1;
    for (QGraphicsItem* item : m_scene->items()) {
        if (item->type() != CameraLayoutEditorCell::Type) {
            continue;
        }
        const CameraLayoutEditorCell* cell = static_cast<CameraLayoutEditorCell*>(item);
        if (cell->isField()) {
            needed = std::max({needed, cell->position().x() + cell->span().width() - 1,
                               cell->position().y() + cell->span().height() - 1});
        }
    }
    if (needed == -1 || resolution >= needed) {
        m_layout.setResolution(resolution);
        resetLayout();
        return;
    }
    emit resolutionChanged(needed);
}

void CameraLayoutEditor::saveLayout()
{
    // Emptied first so that unwrapped fields disappear and moved ones are not stored twice. Plain
    // grid cells are not written; the resolution alone brings them back.
    m_layout.clearCells();
    for (QGraphicsItem* item : items()) {
        // The list also holds the proxies of the unwrap buttons, so the type has to be tested
        // before the cast.
        if (item->type() != CameraLayoutEditorCell::Type) {
            continue;
        }
        const CameraLayoutEditorCell* cell = static_cast<CameraLayoutEditorCell*>(item);
        if (!cell->isField()) {
            continue;
        }
        // What is stored is what the views can show.
        if (!fitsGrid(cell->position(), cell->span())) {
            Logger::Log(LOG_WARN, LOG_CLASS, "Layout '%s': field at (%d, %d) lies off the grid; not written",
                        m_layout.name().toStdString(), cell->position().x(), cell->position().y());
            continue;
        }
        m_layout.addCell(CameraLayoutCell{cell->position(), cell->span()});
    }
}

// Cell sizes and positions derive from the view's size, so the items are built anew for it.
void CameraLayoutEditor::resizeEvent(QResizeEvent*)
{
    resetLayout();
}

// Shows through as the lines between the cells.
void CameraLayoutEditor::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, Qt::black);
}
