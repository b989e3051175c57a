/*
 * Checks the rules of the layout value type: a grid size clamped to a shared maximum, merged cells
 * kept in the order given, and a uuid as identity. Cells are turned into text and compared with
 * tables, so their order counts as well as their content. The stored forms, the drawn icons and
 * the filter for cells that fit a grid are tested on the same kind of cell list. The maximum is
 * static state that the fixture sets back around a test, and tests that draw need the application
 * object first.
 */
#include "CameraLayout.h"
#include "DatabaseRecords.h"
#include "ViewInfo.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <limits>

namespace {

// A two by two cell at column 1, row 3 becomes "(1,3)2x2". Nothing is sorted, so a change of order
// alters the text; an empty list gives an empty string.
QString cellsText(const QList<CameraLayoutCell>& cells)
{
    QStringList parts;
    for (const CameraLayoutCell& c : cells) {
        parts << QStringLiteral("(%1,%2)%3x%4").arg(c.position.x()).arg(c.position.y()).arg(c.span.width()).arg(c.span.height());
    }
    return parts.join(QLatin1Char(' '));
}

// Lives for the rest of the process: the offscreen platform does not free its
// screens when the application object goes.
void EnsureGuiApplication()
{
    // QGuiApplication refers to argc and argv for as long as it lives, so both are static. The
    // static pointer lets later calls reuse the one instance.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    ASSERT_TRUE(app);
}

class CameraLayoutTest : public ::testing::Test
{
protected:
    // The maximum belongs to the class, not to a layout. Without the reset, a test that lowers it
    // to 6 would change the outcome of those after it.
    void SetUp() override { CameraLayout::setMaxResolution(8); }
    void TearDown() override { CameraLayout::setMaxResolution(8); }
};

TEST_F(CameraLayoutTest, ResolutionIsClampedToTheCurrentMaximum)
{
    const struct {
        int requested;
        int max;
        int expected;
    } cases[] = {{0, 8, 1}, {-3, 8, 1}, {1, 8, 1}, {9, 8, 8}, {9, 6, 6}, {6, 6, 6}};
    for (const auto& c : cases) {
        CameraLayout::setMaxResolution(c.max);
        EXPECT_EQ(c.expected, CameraLayout(c.requested, QStringLiteral("x")).resolution()) << c.requested;
    }
    // A record gets the same clamp, 8 down to 6, but its cells are taken as they are: (7,7)2x2
    // stays in the list though it lies outside a 6 by 6 grid.
    CameraLayout::setMaxResolution(6);
    ViewLayoutRecord record;
    record.uuid = QUuid::createUuid();
    record.resolution = 8;
    ViewLayoutCellRecord cell;
    cell.position = QPoint(7, 7);
    cell.width = 2;
    cell.height = 2;
    record.cells.append(cell);
    const CameraLayout stored(record);
    EXPECT_EQ(6, stored.resolution());
    EXPECT_EQ(record.uuid, stored.uuid());
    EXPECT_EQ(QStringLiteral("(7,7)2x2"), cellsText(stored.mergedCells()));
}

TEST_F(CameraLayoutTest, PredefinedLayoutsListTheirCellsInReadingOrder)
{
    const QList<CameraLayout> layouts = CameraLayout::predefinedLayouts();
    ASSERT_EQ(11, layouts.size());
    // Name, grid and merged cells of each, in their order.
    const struct { const char* name; int resolution; const char* merged; } table[] = {
        {"One camera", 1, ""},
        {"4 cameras (2x2)", 2, ""},
        {"9 cameras (3x3)", 3, ""},
        {"16 cameras (4x4)", 4, ""},
        {"25 cameras (5x5)", 5, ""},
        {"36 cameras (6x6)", 6, ""},
        {"3x3 with 2x2", 3, "(1,1)2x2"},
        {"4x4 with 3x3", 4, "(1,1)3x3"},
        {"4x4 with 2x2", 4, "(1,1)2x2"},
        {"4x4 with 2 x (2x2)", 4, "(1,1)2x2 (3,1)2x2"},
        {"4x4 with 3 x (2x2)", 4, "(1,1)2x2 (3,1)2x2 (1,3)2x2"},
    };
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(QLatin1String(table[i].name), layouts[i].name()) << i;
        EXPECT_EQ(table[i].resolution, layouts[i].resolution()) << i;
        EXPECT_EQ(QLatin1String(table[i].merged), cellsText(layouts[i].mergedCells())) << i;
    }
    // A merged cell takes its area off the grid and counts as one: 4x4 with 3 x (2x2) has 16 - 12
    // + 3 = 7 cells, 3x3 with 2x2 has 9 - 4 + 1 = 6.
    const int counts[] = {1, 4, 9, 16, 25, 36, 6, 8, 13, 10, 7};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(counts[i], layouts[i].cellsCount()) << i;
        EXPECT_EQ(counts[i], layouts[i].cells().size()) << i;
        EXPECT_FALSE(layouts[i].uuid().isNull());
        EXPECT_FALSE(layouts[i].isNull());
    }
    EXPECT_EQ(QStringLiteral("4x4 with 3 x (2x2)"), layouts[10].name());
    // cells() lists the merged cells first, in their own order, then the free squares row by row
    // as 1x1.
    EXPECT_EQ(QStringLiteral("(1,1)2x2 (3,1)2x2 (1,3)2x2 (3,3)1x1 (4,3)1x1 (3,4)1x1 (4,4)1x1"), cellsText(layouts[10].cells()));
    EXPECT_EQ(QStringLiteral("(1,1)2x2 (3,1)1x1 (3,2)1x1 (1,3)1x1 (2,3)1x1 (3,3)1x1"), cellsText(layouts[6].cells()));
    // The uuids are new on a further call, so a predefined layout can't be found again by its uuid
    // in a later list.
    EXPECT_NE(layouts[0].uuid(), CameraLayout::predefinedLayouts()[0].uuid());

    CameraLayout one(3, QStringLiteral("x"));
    // A 1x1 cell replaces the free square it covers, 9 - 1 + 1 = 9, and must not be listed twice.
    one.addCell(CameraLayoutCell{QPoint(2, 2), QSize(1, 1)});
    EXPECT_EQ(9, one.cells().size());
    EXPECT_EQ(9, one.cellsCount());

    // Null differs from a layout asked for with size 0, which is clamped to 1 and so has a cell.
    const CameraLayout null;
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.cells().isEmpty());
    EXPECT_EQ(0, null.cellsCount());
}

TEST_F(CameraLayoutTest, EqualityComparesGridAndCellsInOrderOnly)
{
    EXPECT_TRUE(CameraLayout(1, QStringLiteral("New Layout")) == CameraLayout::predefinedLayouts()[0]);
    CameraLayout a(4, QStringLiteral("a"));
    CameraLayout b(4, QStringLiteral("b"));
    a.addCell(CameraLayoutCell{QPoint(1, 1), QSize(2, 2)});
    a.addCell(CameraLayoutCell{QPoint(3, 1), QSize(2, 2)});
    b.addCell(CameraLayoutCell{QPoint(3, 1), QSize(2, 2)});
    b.addCell(CameraLayoutCell{QPoint(1, 1), QSize(2, 2)});
    // The same two cells in another order make the layouts unequal; taking over a's list as it
    // stands makes them equal.
    EXPECT_TRUE(a != b);
    b.clearCells();
    b.addCells(a.mergedCells());
    EXPECT_TRUE(a == b);

    // setResolution keeps the cells; setResolutionAndName drops them and makes a new identity.
    const QUuid before = a.uuid();
    // Shrinking to 2 leaves the cell at (3,1) in the list, now outside the grid, so cells need not
    // fit after setResolution().
    a.setResolution(2);
    EXPECT_EQ(2, a.mergedCells().size());
    EXPECT_EQ(before, a.uuid());
    a.setResolutionAndName(3, QStringLiteral("c"));
    EXPECT_TRUE(a.mergedCells().isEmpty());
    EXPECT_NE(before, a.uuid());
}

TEST_F(CameraLayoutTest, ConvertsToAndFromTheStoredForms)
{
    CameraLayout l(4, QStringLiteral("mine"));
    l.addCell(CameraLayoutCell{QPoint(2, 1), QSize(3, 2)});
    const ViewLayoutInfo info = l.toViewLayoutInfo();
    EXPECT_EQ(4, info.resolution);
    EXPECT_EQ(l.uuid(), info.uuid);
    const CameraLayout fromInfo(info);
    EXPECT_TRUE(fromInfo == l);
    // Equality skips uuid and name, so a conversion that lost either would still pass the check
    // above.
    EXPECT_EQ(l.uuid(), fromInfo.uuid());
    EXPECT_EQ(QStringLiteral("mine"), fromInfo.name());

    const ViewLayoutRecord record = l.toViewLayoutRecord();
    EXPECT_EQ(-1, record.id);
    ASSERT_EQ(1, record.cells.size());
    EXPECT_EQ(-1, record.cells[0].id);
    EXPECT_EQ(3, record.cells[0].width);
    EXPECT_EQ(2, record.cells[0].height);
    EXPECT_TRUE(CameraLayout(record) == l);

    const ViewInfo view;
    EXPECT_EQ(-1, view.expandedCameraIndex);
    EXPECT_EQ(-1, view.monitorScreenIndex);
    EXPECT_EQ(-1, view.tabIndex);
    EXPECT_EQ(MONITOR_NONE, view.monitorType);
    const ViewCameraInfo camera;
    EXPECT_EQ(-1, camera.position);
    EXPECT_EQ(-1, camera.streamType);
}

TEST_F(CameraLayoutTest, IconsPlaceTheirCellsByStyle)
{
    EnsureGuiApplication();

    struct Case {
        int style;
        int width;
        int resolution;
        QSize picture;
        QSize cell;
        QList<int> xs;
        QList<int> ys;
    };
    // Cells step by their size plus the gap. Panel: (58 - 6) / 2 = 26, so the columns start at 3
    // and 29. Dialog: 46 plus a gap of 2 gives 3, 51, 99. Menu: 147.5 / 4 = 36.875 is cut to 36,
    // giving 4, 40, 76, 112.
    const Case cases[] = {
        {CameraLayout::PanelIcon, 58, 2, QSize(58, 46), QSize(26, 20), {3, 29}, {3, 23}},
        {CameraLayout::DialogIcon, 150, 3, QSize(150, 120), QSize(46, 36), {3, 51, 99}, {3, 41, 79}},
        {CameraLayout::MenuIcon, 150, 4, QSize(150, 120), QSize(36, 29), {4, 40, 76, 112}, {3, 32, 61, 90}},
    };
    for (const Case& c : cases) {
        CameraLayout l(c.resolution, QStringLiteral("x"));
        // icon() has to run first: previewSize() and cellPositions() take neither style nor width
        // and answer for the icon drawn before.
        const QPixmap icon = l.icon(c.style, false, c.width);
        EXPECT_EQ(c.picture, icon.size()) << c.style;
        EXPECT_EQ(c.picture, l.previewSize());
        EXPECT_EQ(c.cell, l.cellSize(QSizeF(c.picture.width() - (c.style == CameraLayout::PanelIcon ? 6.0 : 2.5),
                                            c.picture.height() - (c.style == CameraLayout::PanelIcon ? 6.0 : 2.5)),
                                     c.style == CameraLayout::DialogIcon ? 2.0 : 0.0).toSize()) << c.style;
        const QMap<QString, QPoint> positions = l.cellPositions();
        for (int i = 0; i < c.resolution; ++i) {
            // The keys are column and row, counted from one: "2 1" is the second column of the
            // first row.
            EXPECT_EQ(c.xs[i], positions.value(QStringLiteral("%1 1").arg(i + 1)).x()) << c.style << " column " << i;
            EXPECT_EQ(c.ys[i], positions.value(QStringLiteral("1 %1").arg(i + 1)).y()) << c.style << " row " << i;
        }
    }
    // A selected panel icon outlines its cells in the highlight colour.
    CameraLayout two(2, QStringLiteral("x"));
    const QImage normal = two.icon(CameraLayout::PanelIcon, false, 58).toImage();
    const QImage selected = two.icon(CameraLayout::PanelIcon, true, 58).toImage();
    // The point (10,3) lies on the top edge of the first cell, which starts at (3,3) and is 26
    // wide, so it shows the outline and not the inside.
    EXPECT_EQ(QColor(QStringLiteral("#fff")).rgb(), normal.pixel(10, 3));
    EXPECT_EQ(QColor(QStringLiteral("#1e89fe")).rgb(), selected.pixel(10, 3));
    // A null layout renders its frame only.
    CameraLayout null;
    EXPECT_EQ(QSize(150, 120), null.icon(CameraLayout::DialogIcon, false, 150).size());
    EXPECT_TRUE(null.cellPositions().isEmpty());
}

// A layout stores whatever cells it is given, also the values of a damaged row:
// counting, listing, containment and the icon stay defined for the extremes of an
// int (the count is then meaningless but within an int), and no such cell fits a grid.
TEST_F(CameraLayoutTest, CellsWithExtremeValuesStayDefined)
{
    EnsureGuiApplication();
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // The count is 16 minus the areas plus the number of added cells, held to the range of int.
    // Position plays no part: 2x2 at the largest position gives 16 - 4 + 1 = 13. Two negative
    // sides make a positive area and end at kMin; one makes a negative area, which adds, and ends
    // at kMax. A thousand areas of nearly 2^62 would overflow even a 64-bit sum, so clamping the
    // final value alone is not enough.
    const struct {
        const char* name;
        CameraLayoutCell cell;
        int copies;
        int count;  // of a 4 by 4 grid with the cell added copies times
    } cases[] = {
        {"largest span", {QPoint(1, 1), QSize(kMax, kMax)}, 1, kMin},
        {"largest position", {QPoint(kMax, kMax), QSize(2, 2)}, 1, 13},
        {"largest position and span", {QPoint(kMax, kMax), QSize(kMax, kMax)}, 1, kMin},
        {"smallest position", {QPoint(kMin, kMin), QSize(kMax, kMax)}, 1, kMin},
        {"smallest span", {QPoint(1, 1), QSize(kMin, kMin)}, 1, kMin},
        {"negative span", {QPoint(1, 1), QSize(kMin, 1)}, 1, kMax},
        {"mixed signs", {QPoint(kMin, kMax), QSize(kMax, kMin)}, 1, kMax},
        {"many largest spans", {QPoint(1, 1), QSize(kMax, kMax)}, 1000, kMin},
    };
    // An ordinary cell that fits the grid. The results of contains() and overlaps() are dropped
    // below, as the point is that their arithmetic must not overflow, which is undefined for a
    // signed int.
    const CameraLayoutCell plain{QPoint(2, 2), QSize(2, 2)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraLayout layout(4, QStringLiteral("x"));
        for (int i = 0; i < c.copies; ++i) {
            layout.addCell(c.cell);
        }
        EXPECT_EQ(c.count, layout.cellsCount());
        EXPECT_GE(layout.cells().size(), c.copies);
        (void)c.cell.contains(plain);
        (void)plain.contains(c.cell);
        (void)c.cell.contains(c.cell);
        (void)c.cell.overlaps(plain);
        (void)plain.overlaps(c.cell);
        EXPECT_FALSE(c.cell.liesWithin(4));
        EXPECT_EQ(QSize(150, 120), layout.icon(CameraLayout::DialogIcon, false, 150).size());

        QList<int> dropped;
        const QList<CameraLayoutCell> kept = CameraLayout::fittingCells(
            4, {c.cell, plain, c.cell}, [&dropped](int index, const char*) { dropped.append(index); });
        // The indexes refer to the list passed in. A dropped cell doesn't block a later one, even
        // where it would cover it, as the largest span at index 0 does with the plain cell.
        EXPECT_EQ(QList<int>({0, 2}), dropped);
        EXPECT_EQ(QStringLiteral("(2,2)2x2"), cellsText(kept));
    }
}

// Only cells inside the grid and clear of the ones kept before them fit it.
TEST_F(CameraLayoutTest, FittingCellsAreInsideTheGridAndApart)
{
    // The far end of a cell counts: (3,1)2x1 reaches column 4 of a grid of 3. In the overlap case
    // (2,2)2x2 is dropped because the first cell holds square (2,2); (3,3)2x2 meets that dropped
    // cell but not the first, so it is kept.
    const struct {
        const char* name;
        int resolution;
        QList<CameraLayoutCell> cells;
        QString kept;
        QStringList reasons;
    } cases[] = {
        {"predefined cells", 4, {{QPoint(1, 1), QSize(2, 2)}, {QPoint(3, 1), QSize(2, 2)}}, "(1,1)2x2 (3,1)2x2", {}},
        {"the whole grid", 3, {{QPoint(1, 1), QSize(3, 3)}}, "(1,1)3x3", {}},
        {"past the right edge", 3, {{QPoint(3, 1), QSize(2, 1)}}, "", {"off the grid"}},
        {"past the bottom", 3, {{QPoint(1, 3), QSize(1, 2)}}, "", {"off the grid"}},
        {"column 0", 3, {{QPoint(0, 1), QSize(1, 1)}}, "", {"off the grid"}},
        {"no width", 3, {{QPoint(1, 1), QSize(0, 1)}}, "", {"off the grid"}},
        {"negative height", 3, {{QPoint(1, 3), QSize(1, -1)}}, "", {"off the grid"}},
        {"a grid of none", 0, {{QPoint(1, 1), QSize(1, 1)}}, "", {"off the grid"}},
        {"overlap keeps the first", 4,
         {{QPoint(1, 1), QSize(2, 2)}, {QPoint(2, 2), QSize(2, 2)}, {QPoint(3, 3), QSize(2, 2)}},
         "(1,1)2x2 (3,3)2x2", {"overlaps an earlier cell"}},
        {"the same cell twice", 2, {{QPoint(1, 1), QSize(1, 1)}, {QPoint(1, 1), QSize(1, 1)}}, "(1,1)1x1",
         {"overlaps an earlier cell"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList reasons;
        const QList<CameraLayoutCell> kept = CameraLayout::fittingCells(
            c.resolution, c.cells, [&reasons](int, const char* reason) { reasons << QString::fromLatin1(reason); });
        EXPECT_EQ(c.kept, cellsText(kept));
        EXPECT_EQ(c.reasons, reasons);
        CameraLayout layout(std::max(c.resolution, 1), QStringLiteral("x"));
        layout.addCells(kept);
        // The count goes by area, so it matches the list when the cells fit. The dropped (3,1)2x1
        // would give 9 - 2 + 1 = 8, taking off a square that the grid of 3 doesn't have.
        EXPECT_EQ(layout.cellsCount(), layout.cells().size());
    }
}

} // namespace
