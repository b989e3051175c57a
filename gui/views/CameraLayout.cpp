/*
 * Models a grid of n by n unit cells, some joined into larger merged cells, and paints it as an
 * icon. Only merged cells are stored: cells() adds the uncovered units when asked, and
 * cellsCount() works out the number by arithmetic. Positions are 1-based, column before row. Cells
 * are added unchecked, so fittingCells() is the filter for lists that may leave the grid or
 * overlap. Painting an icon also rewrites the layout's size, offset and position members. The
 * resolution limit is one atomic value shared by all layouts and applied whenever a resolution is
 * set.
 */
#include "CameraLayout.h"

#include "DatabaseRecords.h"
#include "ViewInfo.h"

#include <QColor>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

std::atomic<int> s_maxResolution{CameraLayout::kLargestResolution};

// A whole-pixel extent of the icon; a cell far off the grid is drawn cut, never
// with a size that an int cannot hold.
int pixels(double value)
{
    constexpr double kLimit = 1 << 24;
    return static_cast<int>(std::max(-kLimit, std::min(value, kLimit)));
}

// Key under which icon() stores and finds a unit cell's pixel position. The space keeps column 1,
// row 12 ("1 12") apart from column 11, row 2 ("11 2").
QString positionKey(int column, int row)
{
    return QStringLiteral("%1 %2").arg(column).arg(row);
}

// One row of the built-in table. An empty cell list means a plain grid, and the name is source
// text that predefinedLayouts() translates.
struct PredefinedLayout
{
    const char* name;
    int resolution;
    QList<QRect> cells; // x, y, width, height
};

const QList<PredefinedLayout>& predefinedTable()
{
    static const QList<PredefinedLayout> table = {
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "One camera"), 1, {}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "4 cameras (2x2)"), 2, {}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "9 cameras (3x3)"), 3, {}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "16 cameras (4x4)"), 4, {}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "25 cameras (5x5)"), 5, {}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "36 cameras (6x6)"), 6, {}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "3x3 with 2x2"), 3, {QRect(1, 1, 2, 2)}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "4x4 with 3x3"), 4, {QRect(1, 1, 3, 3)}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "4x4 with 2x2"), 4, {QRect(1, 1, 2, 2)}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "4x4 with 2 x (2x2)"), 4, {QRect(1, 1, 2, 2), QRect(3, 1, 2, 2)}},
        {QT_TRANSLATE_NOOP("CameraLayoutPanel", "4x4 with 3 x (2x2)"), 4,
         {QRect(1, 1, 2, 2), QRect(3, 1, 2, 2), QRect(1, 3, 2, 2)}},
    };
    return table;
}

} // namespace

// Cells come from stored rows too, so the sums are taken in 64 bits: no int of a
// row can make them overflow.
bool CameraLayoutCell::contains(const CameraLayoutCell& other) const
{
    const qint64 x = position.x();
    const qint64 y = position.y();
    const qint64 ox = other.position.x();
    const qint64 oy = other.position.y();
    // Subtracting 1 gives the last unit the other cell covers. A cell at column 2 with width 2
    // contains a unit at column 3 (3 < 4) but not one at column 4 (4 < 4 fails).
    return x <= ox && ox + other.span.width() - 1 < x + span.width() && y <= oy &&
           oy + other.span.height() - 1 < y + span.height();
}

bool CameraLayoutCell::liesWithin(int resolution) const
{
    // The last covered unit may equal the resolution: column 3 with width 2 ends at 3 + 2 - 1 = 4,
    // which fits a grid of 4 but not one of 3.
    return span.width() >= 1 && span.height() >= 1 && position.x() >= 1 && position.y() >= 1 &&
           qint64(position.x()) + span.width() - 1 <= resolution &&
           qint64(position.y()) + span.height() - 1 <= resolution;
}

bool CameraLayoutCell::overlaps(const CameraLayoutCell& other) const
{
    const qint64 x = position.x();
    const qint64 y = position.y();
    const qint64 ox = other.position.x();
    const qint64 oy = other.position.y();
    // Strict comparisons let neighbours touch: a cell at column 1 with width 2 and one at column 3
    // do not overlap, since 3 < 1 + 2 is false.
    return x < ox + other.span.width() && ox < x + span.width() && y < oy + other.span.height() &&
           oy < y + span.height();
}

CameraLayout::CameraLayout()
    : m_previewSize(150, 120)
{
}

CameraLayout::CameraLayout(int resolution, const QString& name)
    : CameraLayout()
{
    setResolutionAndName(resolution, name);
}

CameraLayout::CameraLayout(const ViewLayoutInfo& info)
    : CameraLayout()
{
    // This call must come first, because it empties the cells and draws a new uuid; the stored
    // uuid and cells are put in afterwards.
    setResolutionAndName(info.resolution, info.name);
    m_uuid = info.uuid;
    addCells(info.cells);
}

CameraLayout::CameraLayout(const ViewLayoutRecord& record)
    : CameraLayout()
{
    setResolutionAndName(record.resolution, record.name);
    m_uuid = record.uuid;
    for (const ViewLayoutCellRecord& c : record.cells) {
        addCell(CameraLayoutCell{c.position, QSize(c.width, c.height)});
    }
}

int CameraLayout::clamp(int resolution)
{
    // The lower bound is applied last, so the result is at least 1 even if the shared limit is
    // smaller: with a limit of 0, a request for 5 becomes 0 and then 1.
    return std::max(std::min(resolution, maxResolution()), 1);
}

// Starts the layout over with no merged cells and a new identity. To change only the size or the
// name, use setResolution() or setName(), which keep the cells and the uuid.
void CameraLayout::setResolutionAndName(int resolution, const QString& name)
{
    m_resolution = clamp(resolution);
    m_name = name;
    m_isNull = false;
    m_cellPositions.clear();
    m_mergedCells.clear();
    m_uuid = QUuid::createUuid();
}

// Merged cells stay as they are, even those that a smaller grid no longer holds.
void CameraLayout::setResolution(int resolution)
{
    m_resolution = clamp(resolution);
}

void CameraLayout::setName(const QString& name)
{
    m_name = name;
}

void CameraLayout::addCell(const CameraLayoutCell& cell)
{
    m_mergedCells.append(cell);
}

void CameraLayout::addCells(const QList<CameraLayoutCell>& cells)
{
    for (const CameraLayoutCell& c : cells) {
        addCell(c);
    }
}

void CameraLayout::clearCells()
{
    m_mergedCells.clear();
}

// Matches only the top-left position of a merged cell, not the other units it covers, and removes
// the first match.
bool CameraLayout::removeCell(const QPoint& position)
{
    for (int i = 0; i < m_mergedCells.size(); ++i) {
        if (m_mergedCells.at(i).position == position) {
            m_mergedCells.removeAt(i);
            return true;
        }
    }
    return false;
}

QList<CameraLayoutCell> CameraLayout::cells() const
{
    QList<CameraLayoutCell> result = m_mergedCells;
    for (int y = 1; y <= m_resolution; ++y) {
        for (int x = 1; x <= m_resolution; ++x) {
            const CameraLayoutCell candidate{QPoint(x, y), QSize(1, 1)};
            // A unit is added only if no merged cell contains it. On a 3x3 grid with a 2x2 cell at
            // (1, 1), five units join the merged cell, six cells in all.
            const bool covered = std::any_of(m_mergedCells.cbegin(), m_mergedCells.cend(),
                                             [&](const CameraLayoutCell& m) { return m.contains(candidate); });
            if (!covered) {
                result.append(candidate);
            }
        }
    }
    // Reading order: by row, then by column. Being stable, the sort keeps merged cells with equal
    // positions in the order they were added.
    std::stable_sort(result.begin(), result.end(), [](const CameraLayoutCell& a, const CameraLayoutCell& b) {
        if (a.position.y() != b.position.y()) {
            return a.position.y() < b.position.y();
        }
        return a.position.x() < b.position.x();
    });
    return result;
}

int CameraLayout::cellsCount() const
{
    // Cells that do not fit make the count meaningless, never undefined: each step
    // stays in 64 bits and the running count within an int.
    qint64 count = qint64(m_resolution) * m_resolution;
    for (const CameraLayoutCell& c : m_mergedCells) {
        // A merged cell takes away the units it covers and counts as one itself: 3x3 with one 2x2
        // cell gives 9 - 4 + 1 = 6.
        count -= qint64(c.span.width()) * c.span.height();
        count += 1;
        count = std::max<qint64>(std::numeric_limits<int>::min(), std::min<qint64>(count, std::numeric_limits<int>::max()));
    }
    return static_cast<int>(count);
}

// Compares the geometry only; name and uuid are ignored. The merged cells must also be in the same
// order, so equal sets added in a different order compare as different.
bool CameraLayout::operator==(const CameraLayout& other) const
{
    if (m_resolution != other.m_resolution || m_mergedCells.size() != other.m_mergedCells.size()) {
        return false;
    }
    for (int i = 0; i < m_mergedCells.size(); ++i) {
        const CameraLayoutCell& a = m_mergedCells.at(i);
        const CameraLayoutCell& b = other.m_mergedCells.at(i);
        if (a.position != b.position || a.span != b.span) {
            return false;
        }
    }
    return true;
}

ViewLayoutInfo CameraLayout::toViewLayoutInfo() const
{
    ViewLayoutInfo info;
    info.name = m_name;
    info.resolution = m_resolution;
    info.uuid = m_uuid;
    info.cells = m_mergedCells;
    return info;
}

ViewLayoutRecord CameraLayout::toViewLayoutRecord() const
{
    ViewLayoutRecord record;
    // The constructor taking a record does not read these ids; a layout's identity travels in the
    // uuid.
    record.id = -1;
    record.uuid = m_uuid;
    record.name = m_name;
    record.resolution = m_resolution;
    for (const CameraLayoutCell& c : m_mergedCells) {
        ViewLayoutCellRecord cell;
        cell.id = -1;
        cell.position = c.position;
        cell.width = c.span.width();
        cell.height = c.span.height();
        record.cells.append(cell);
    }
    return record;
}

QSizeF CameraLayout::cellSize(const QSizeF& area, double spacing) const
{
    if (m_resolution <= 0) {
        return QSizeF();
    }
    const int n = m_resolution;
    // There are n + 1 gaps, since the outer edges have one too. With n = 4, spacing 2 and width
    // 411, a cell gets (411 - 10) / 4 = 100.25, cut to 100. An area smaller than its gaps can give
    // a negative size.
    return QSizeF(std::trunc((area.width() - (n + 1) * spacing) / n),
                  std::trunc((area.height() - (n + 1) * spacing) / n));
}

void CameraLayout::setPreviewWidth(int width)
{
    m_previewSize = QSize(width, static_cast<int>(std::trunc(width / m_aspectRatio)));
    // The cached pixmap has the old size, so it is dropped.
    m_preview.reset();
}

QPixmap CameraLayout::icon(int style, bool selected, int width)
{
    m_selected = selected;
    m_iconStyle = style;
    m_spacing = (style == PanelIcon || style == MenuIcon) ? 0.0 : 2.0;
    setPreviewWidth(width);
    m_preview.emplace(m_previewSize);

    const double s = m_spacing;
    const int w = m_previewSize.width();
    const int h = m_previewSize.height();
    const double margin = style == PanelIcon ? 6.0 : 2.5;
    const double areaW = w - margin;
    const double areaH = h - margin;
    const int n = m_resolution;
    double cw = 0;
    double ch = 0;
    if (n > 0) {
        // Cells are cut to whole pixels, and half of the remainder becomes the offset. For a
        // dialog icon 150 wide with n = 3, cw = trunc((147.5 - 8) / 3) = 46, and the leftover 1.5
        // gives offset trunc(0.75) = 0. Columns then start at x = 3, 51 and 99.
        cw = std::trunc((areaW - (n + 1) * s) / n);
        ch = std::trunc((areaH - (n + 1) * s) / n);
        m_offsetX = static_cast<int>(std::trunc(std::fabs((areaW - cw * n - (n + 1) * s) / 2)));
        m_offsetY = static_cast<int>(std::trunc(std::fabs((areaH - ch * n - (n + 1) * s) / 2)));
    } else {
        m_offsetX = 0;
        m_offsetY = 0;
    }
    m_cellSize = QSizeF(cw, ch);

    m_preview->fill(QColor(QStringLiteral("#000")));
    m_cellPositions.clear();
    QPainter p(&*m_preview);
    const QRect frame(1, 1, w - 2, h - 2);
    QPen cellPen;
    QBrush cellBrush;
    int border = 1;
    switch (style) {
    case DialogIcon:
        p.setPen(QPen(QColor(QStringLiteral("#2c2e2e")), 2));
        p.setBrush(QColor(QStringLiteral("#000")));
        break;
    case PanelIcon: {
        QLinearGradient g(QPointF(std::trunc(frame.center().x()), std::trunc(frame.top())),
                          QPointF(std::trunc(frame.center().x()), std::trunc(frame.bottom())));
        g.setColorAt(0, QColor(QStringLiteral("#32373e")));
        g.setColorAt(0.5, QColor(QStringLiteral("#202227")));
        g.setColorAt(0.51, QColor(QStringLiteral("#131417")));
        g.setColorAt(0.8, QColor(QStringLiteral("#060607")));
        g.setColorAt(0.81, QColor(QStringLiteral("#000")));
        g.setColorAt(1, QColor(QStringLiteral("#000")));
        p.setBrush(g);
        border = 3;
        break;
    }
    case MenuIcon:
        p.setPen(QPen(QColor(QStringLiteral("#fff")), 1));
        p.setBrush(QColor(QStringLiteral("#000")));
        border = 3;
        break;
    default:
        break;
    }
    p.drawRect(frame);

    switch (style) {
    case DialogIcon: {
        cellPen = QPen(QColor(QStringLiteral("#4198ee")), 1);
        break;
    }
    case PanelIcon:
        cellPen = QPen(QColor(selected ? QStringLiteral("#1e89fe") : QStringLiteral("#fff")), 1);
        break;
    case MenuIcon:
        cellPen = QPen(QColor(Qt::white), 2);
        break;
    default:
        break;
    }

    // Dialog cells each get their own corner-to-corner gradient. The other styles keep the brush
    // set for the frame, so panel cells show slices of one gradient running down the whole icon.
    auto drawCell = [&](const QRect& r) {
        if (style == DialogIcon) {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, QColor(QStringLiteral("#8697c4")));
            g.setColorAt(0.5, QColor(QStringLiteral("#093899")));
            g.setColorAt(1, QColor(QStringLiteral("#004bb5")));
            p.setBrush(g);
        }
        if (style == DialogIcon || style == PanelIcon || style == MenuIcon) {
            p.setPen(cellPen);
        }
        p.drawRect(r);
    };

    // Unit cells go first: this loop fills in the positions that the merged cells look up, and the
    // merged cells are then painted over the units they cover.
    for (int r = 1; r <= n; ++r) {
        for (int c = 1; c <= n; ++c) {
            const int x = static_cast<int>(m_offsetX + s + border + (c - 1) * (cw + s));
            const int y = static_cast<int>(m_offsetY + s + border + (r - 1) * (ch + s));
            m_cellPositions.insert(positionKey(c, r), QPoint(x, y));
            drawCell(QRect(x, y, static_cast<int>(cw), static_cast<int>(ch)));
        }
    }
    for (const CameraLayoutCell& m : m_mergedCells) {
        // A merged cell whose position is off the grid has no entry and is drawn from the pixmap's
        // corner.
        const QPoint topLeft = m_cellPositions.value(positionKey(m.position.x(), m.position.y()), QPoint(0, 0));
        // The gaps inside a merged cell belong to it: two units of 46 with spacing 2 give 2 * 46 +
        // 2 = 94.
        const int mw = pixels(m.span.width() * cw + (m.span.width() - 1.0) * s);
        const int mh = pixels(m.span.height() * ch + (m.span.height() - 1.0) * s);
        drawCell(QRect(topLeft.x(), topLeft.y(), mw, mh));
    }
    // The painter has to finish with the pixmap before it is copied out.
    p.end();
    return *m_preview;
}

int CameraLayout::maxResolution()
{
    return s_maxResolution.load();
}

// Layouts that already exist keep their resolution; the new limit counts from the next time one is
// set.
void CameraLayout::setMaxResolution(int resolution)
{
    s_maxResolution.store(resolution);
}

// Earlier cells win, and a dropped cell blocks nothing. On a 4x4 grid with 2x2 cells at (1, 1),
// (2, 2) and (3, 1), the second is dropped for overlapping the first, and the third is kept
// although it overlaps the second. The callback gets the index in the input list and is called
// unchecked, so it must not be empty.
QList<CameraLayoutCell> CameraLayout::fittingCells(int resolution, const QList<CameraLayoutCell>& cells,
                                                   const std::function<void(int index, const char* reason)>& dropped)
{
    QList<CameraLayoutCell> kept;
    for (int i = 0; i < cells.size(); ++i) {
        const CameraLayoutCell& cell = cells.at(i);
        if (!cell.liesWithin(resolution)) {
            dropped(i, "off the grid");
        } else if (std::any_of(kept.cbegin(), kept.cend(), [&](const CameraLayoutCell& k) { return k.overlaps(cell); })) {
            dropped(i, "overlaps an earlier cell");
        } else {
            kept.append(cell);
        }
    }
    return kept;
}

// The context has to match the one the table's names are marked with for their translations to be
// found. Each call creates new uuids, so results of two calls can be matched by operator== but not
// by uuid.
QList<CameraLayout> CameraLayout::predefinedLayouts(const char* context)
{
    QList<CameraLayout> result;
    for (const PredefinedLayout& p : predefinedTable()) {
        CameraLayout layout(p.resolution, QCoreApplication::translate(context, p.name));
        for (const QRect& c : p.cells) {
            layout.addCell(CameraLayoutCell{QPoint(c.x(), c.y()), QSize(c.width(), c.height())});
        }
        result.append(layout);
    }
    return result;
}
