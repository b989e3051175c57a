// The layout editor with real widgets: gestures through the viewport, the unwrap
// button, the context menu, writing back and the pixels drawn.

#include "CLGraphicsProxyWidget.h"
#include "CameraLayoutEditor.h"
#include "CameraLayoutEditorCell.h"
#include "CameraLayoutEditorScene.h"
#include "DatabaseRecords.h"
#include "LayoutTestSupport.h"
#include "ModalRunner.h"
#include "ShellTestSupport.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace LayoutTest;

namespace {

// 607 pixels give cells of 100 by 100 in a 6 by 6 grid: (607 - 7) / 6.
const int SIZE = 607;

// Columns and rows count from 1. Cells lie one pixel apart after a one pixel edge, so they repeat
// every cell + 1 pixels: centre(2, 2) is 1 + 101 + 50 = 152 in both directions.
QPoint centre(int column, int row, int cell = 100)
{
    return QPoint(1 + (column - 1) * (cell + 1) + cell / 2, 1 + (row - 1) * (cell + 1) + cell / 2);
}

// Returns either the merged fields or the plain grid cells, from the bottom of the stacking order
// upwards. The grid cells under a field stay in the scene and are still counted among the plain
// ones.
QList<CameraLayoutEditorCell*> cells(CameraLayoutEditor& editor, bool fields)
{
    QList<CameraLayoutEditorCell*> out;
    for (QGraphicsItem* item : editor.scene()->items(Qt::AscendingOrder)) {
        // The scene also holds items of other kinds, such as the button proxies and the rubber
        // band. The type has to be checked first because static_cast checks nothing at run time.
        if (item->type() == CameraLayoutEditorCell::Type) {
            CameraLayoutEditorCell* cell = static_cast<CameraLayoutEditorCell*>(item);
            if (cell->isField() == fields) {
                out.append(cell);
            }
        }
    }
    return out;
}

CameraLayoutEditorCell* gridCell(CameraLayoutEditor& editor, int column, int row)
{
    return editor.editorScene()->gridCell(QPoint(column, row));
}

// Turns the merged fields into one line such as "(3,1) 2x2", column and row first, then width by
// height. Order matters in the comparison, and a failure shows both lists in readable form.
QString describe(const QList<CameraLayoutCell>& merged)
{
    QStringList parts;
    for (const CameraLayoutCell& c : merged) {
        parts << QStringLiteral("(%1,%2) %3x%4").arg(c.position.x()).arg(c.position.y()).arg(c.span.width()).arg(c.span.height());
    }
    return parts.join(QStringLiteral(", "));
}

// The rectangles are in grid units, not pixels: QRect(4, 1, 2, 2) is a field at column 4, row 1,
// covering columns 4 to 5 and rows 1 to 2. The fields are added in the order given, which decides
// which one wins an overlap.
CameraLayout layoutWith(int resolution, const QList<QRect>& merged)
{
    CameraLayout layout(resolution, QStringLiteral("test"));
    for (const QRect& r : merged) {
        layout.addCell(CameraLayoutCell{r.topLeft(), r.size()});
    }
    return layout;
}

// The button is not a graphics item itself but sits in a proxy that is a child of the field.
// Returns null when the field has no such proxy.
QPushButton* unwrapButton(CameraLayoutEditorCell* field)
{
    for (QGraphicsItem* child : field->childItems()) {
        if (auto* proxy = dynamic_cast<CLGraphicsProxyWidget*>(child)) {
            return qobject_cast<QPushButton*>(proxy->widget());
        }
    }
    return nullptr;
}

// The same search, but it returns the proxy, which carries the position in the field and receives
// the hover events.
CLGraphicsProxyWidget* proxyOf(CameraLayoutEditorCell* field)
{
    for (QGraphicsItem* child : field->childItems()) {
        if (auto* proxy = dynamic_cast<CLGraphicsProxyWidget*>(child)) {
            return proxy;
        }
    }
    return nullptr;
}

class CameraLayoutEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useProgramSkin();
        // A static setting shared by all layouts, so it is set before any layout is made. Stored
        // layouts with a larger grid are clamped to it.
        CameraLayout::setMaxResolution(6);
        editor.setIconsPath(skinPath + QStringLiteral("/icons/dialogs/cameralayout/"));
        // The size is set before showing and the grid loaded after the window is exposed, since a
        // resize rebuilds the grid and the tests count on cells of 100 pixels.
        editor.resize(SIZE, SIZE);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.loadLayout(CameraLayout(6, QStringLiteral("grid")));
    }
    QWidget* viewport() { return editor.viewport(); }

    // Declared before the editor, so it is built first and destroyed last and is there for the
    // whole life of the editor.
    TestLog log;
    CameraLayoutEditor editor;
};

TEST_F(CameraLayoutEditorTest, DragMergesCellsIntoOneField)
{
    // Both directions of the drag make the same field; the rectangle is normalised.
    const struct {
        QPoint from, to;
    } cases[] = {{centre(2, 2), centre(3, 4)}, {centre(3, 4), centre(2, 2)}};
    for (const auto& c : cases) {
        editor.loadLayout(CameraLayout(6, QStringLiteral("grid")));
        // Created after loading, so that it counts just the signals of the gesture.
        QSignalSpy changed(&editor, &CameraLayoutEditor::changed);
        drag(viewport(), c.from, c.to);
        const QList<CameraLayoutEditorCell*> fields = cells(editor, true);
        ASSERT_EQ(1, fields.size());
        CameraLayoutEditorCell* field = fields.first();
        EXPECT_EQ(QPoint(2, 2), field->position());
        // From column 2 to 3 and from row 2 to 4, both ends included, makes 2 wide and 3 high.
        EXPECT_EQ(QSize(2, 3), field->span());
        EXPECT_EQ(gridCell(editor, 2, 2)->pos(), field->pos());
        // A field also covers the gaps between its cells: 2 * 100 + 1 = 201 wide and 3 * 100 + 2 =
        // 302 high.
        EXPECT_EQ(QSizeF(201, 302), field->size());
        EXPECT_EQ(1, changed.count());
        EXPECT_TRUE(editor.cellsChanged());
        // The unwrap button sits at the top right, 1 pixel inside, 2 below the top.
        CLGraphicsProxyWidget* proxy = proxyOf(field);
        ASSERT_NE(nullptr, proxy);
        EXPECT_EQ(QStringLiteral("unwrapButton"), proxy->widget()->objectName());
        EXPECT_EQ(QStringLiteral("UnwrapButton"), proxy->widget()->property("class").toString());
        // The place is worked out from the field's bounding rectangle and the proxy's own size, so
        // the button keeps its distance from the right edge whatever the width of the field.
        EXPECT_DOUBLE_EQ(field->boundingRect().right() - proxy->size().width() - 1, proxy->pos().x());
        EXPECT_DOUBLE_EQ(field->boundingRect().top() + 2, proxy->pos().y());
        // No highlight and no rubber band stay behind.
        EXPECT_EQ(nullptr, editor.editorScene()->rubberBand());
        for (CameraLayoutEditorCell* cell : cells(editor, false)) {
            EXPECT_FALSE(cell->isHighlighted());
        }
    }
    // The caption counts the grid positions the field covers.
    const QImage picture = viewport()->grab().toImage();
    EXPECT_TRUE(hasColour(picture, qRgb(0x64, 0x64, 0x64)));
    savePng(viewport(), QStringLiteral("editor_field"));
}

TEST_F(CameraLayoutEditorTest, GesturesThatMakeNothing)
{
    // The field covers columns 4 to 5 and rows 1 to 2. The first drag moves 60 pixels each way but
    // stays in one cell, and the second takes in (3,1) to (4,2), of which (4,1) and (4,2) lie
    // under the field.
    editor.loadLayout(layoutWith(6, {QRect(4, 1, 2, 2)}));
    QSignalSpy changed(&editor, &CameraLayoutEditor::changed);
    const struct {
        const char* what;
        QPoint from, to;
    } cases[] = {
        {"within one cell, the band shown", centre(2, 2) - QPoint(30, 30), centre(2, 2) + QPoint(30, 30)},
        {"taking in a cell under a field", centre(3, 1), centre(4, 2)},
    };
    for (const auto& c : cases) {
        drag(viewport(), c.from, c.to);
        // The one field is the loaded one. The refused drag must neither add a second nor swallow
        // the first.
        EXPECT_EQ(1, cells(editor, true).size()) << c.what;
        EXPECT_EQ(nullptr, editor.editorScene()->rubberBand()) << c.what;
        for (CameraLayoutEditorCell* cell : cells(editor, false)) {
            EXPECT_FALSE(cell->isHighlighted()) << c.what;
        }
    }
    EXPECT_EQ(0, changed.count());
}

TEST_F(CameraLayoutEditorTest, PressInTheMarginActsOnlyNearACell)
{
    // 352 pixels: cells of (352 - 7) / 6 = 57, so the grid ends at 1 + 6 * 58 = 349 and a
    // margin is left to the right.
    editor.resize(352, 352);
    editor.loadLayout(CameraLayout(6, QStringLiteral("grid")));
    const int cell = editor.cellSize().width();
    // Worked out from the real cell size, so the two start points keep their distance from the
    // grid: with cells of 57 pixels it is 349, and the drags start at x = 351 and x = 361.
    const int gridEnd = 1 + 6 * (cell + 1);
    const struct {
        const char* what;
        int x;
        bool makes;
    } cases[] = {
        {"2 px right of the grid", gridEnd + 2, true},
        {"12 px right of the grid", gridEnd + 12, false},
    };
    for (const auto& c : cases) {
        editor.loadLayout(CameraLayout(6, QStringLiteral("grid")));
        // The drag starts at the height of the first row and ends in the cell at column 4, row 3.
        // When the near start counts as column 6, a single field comes out of it.
        drag(viewport(), QPoint(c.x, 1 + cell / 2), centre(4, 3, cell));
        EXPECT_EQ(c.makes ? 1 : 0, cells(editor, true).size()) << c.what;
    }
}

TEST_F(CameraLayoutEditorTest, GridSizeRefusedBelowTheFields)
{
    editor.loadLayout(layoutWith(6, {QRect(4, 1, 2, 1)}));
    QSignalSpy resolution(&editor, &CameraLayoutEditor::resolutionChanged);
    editor.changeLayoutResolution(4);
    ASSERT_EQ(1, resolution.count());
    // The field ends in column 5, so a grid of 4 cannot hold it. The signal carries the smallest
    // size that would do, 5, and the grid itself stays at 6.
    EXPECT_EQ(5, resolution.at(0).at(0).toInt());
    EXPECT_EQ(6, editor.resolution());
    EXPECT_EQ(36, cells(editor, false).size());

    resolution.clear();
    editor.changeLayoutResolution(5);
    // A size that is accepted sends no signal here; the caller asked for it and needs no
    // correction.
    EXPECT_EQ(0, resolution.count());
    EXPECT_EQ(5, editor.resolution());
    EXPECT_EQ(25, cells(editor, false).size());
    ASSERT_EQ(1, cells(editor, true).size());
    // The field comes from the loaded layout, so it is there again after the grid was rebuilt with
    // 25 cells.
    EXPECT_EQ(QPoint(4, 1), cells(editor, true).first()->position());
}

TEST_F(CameraLayoutEditorTest, MergesLostOnRebuildKeptAfterSave)
{
    const struct {
        const char* what;
        std::function<void(CameraLayoutEditor&)> rebuild;
    } cases[] = {
        {"resize", [](CameraLayoutEditor& e) { e.resize(SIZE + 20, SIZE + 20); }},
        {"grid size", [](CameraLayoutEditor& e) { e.changeLayoutResolution(6); }},
        {"Reset fields", [](CameraLayoutEditor& e) {
             // The menu is answered by the hook in place of a user. Index 1 is "Reset fields",
             // after "Unwrap fields" at index 0.
             ModalRunner::ScopedMenuHook hook([](QMenu& menu, const QPoint&) { return menu.actions().at(1); });
             QContextMenuEvent event(QContextMenuEvent::Mouse, centre(5, 5), e.viewport()->mapToGlobal(centre(5, 5)));
             QApplication::sendEvent(e.viewport(), &event);
         }},
    };
    for (const auto& c : cases) {
        for (bool saved : {false, true}) {
            // The resize case leaves the editor 20 pixels larger. Without going back first, its
            // second round would ask for the size it already has, and nothing would be rebuilt.
            editor.resize(SIZE, SIZE);
            editor.loadLayout(CameraLayout(6, QStringLiteral("grid")));
            drag(viewport(), centre(1, 1), centre(2, 2));
            ASSERT_EQ(1, cells(editor, true).size()) << c.what;
            if (saved) {
                // Saving writes the drawn fields into the layout. A rebuild draws from the layout,
                // so the merge comes back with this step and is lost without it.
                editor.saveLayout();
            }
            c.rebuild(editor);
            EXPECT_EQ(saved ? 1 : 0, cells(editor, true).size()) << c.what << (saved ? " after save" : "");
            EXPECT_FALSE(editor.cellsChanged()) << c.what;
        }
    }
}

TEST_F(CameraLayoutEditorTest, NewLayoutsAreNumberedAndFresh)
{
    // An editor of its own, because the number in the name is counted per editor and has to start
    // at 1 here.
    CameraLayoutEditor fresh;
    QSignalSpy names(&fresh, &CameraLayoutEditor::nameChanged);
    fresh.newLayout();
    const CameraLayout first = fresh.layout();
    fresh.newLayout();
    const CameraLayout second = fresh.layout();
    EXPECT_EQ(QStringLiteral("New Layout 1"), first.name());
    EXPECT_EQ(QStringLiteral("New Layout 2"), second.name());
    for (const CameraLayout& l : {first, second}) {
        EXPECT_EQ(6, l.resolution());
        EXPECT_TRUE(l.mergedCells().isEmpty());
        EXPECT_FALSE(l.isNull());
        EXPECT_FALSE(l.uuid().isNull());
    }
    // Each new layout gets a uuid of its own. With a shared one, saving the second would overwrite
    // the first in the dialog.
    EXPECT_NE(first.uuid(), second.uuid());
    ASSERT_EQ(2, names.count());
    EXPECT_EQ(QStringLiteral("New Layout 2"), names.at(1).at(0).toString());
}

TEST_F(CameraLayoutEditorTest, WriteBackGivesFieldsLastAddedFirst)
{
    editor.loadLayout(layoutWith(6, {QRect(1, 1, 2, 2), QRect(3, 1, 2, 2)}));
    editor.setLayoutName(QStringLiteral("renamed"));
    editor.saveLayout();
    // Fields are written back in the reverse of the order in which they were added, so a load
    // followed by a save turns the list round. Compare in this order after a save.
    EXPECT_EQ(QStringLiteral("(3,1) 2x2, (1,1) 2x2"), describe(editor.layout().mergedCells()));
    EXPECT_EQ(QStringLiteral("renamed"), editor.layoutName());
}

TEST_F(CameraLayoutEditorTest, FieldsTheViewsCannotTakeAreLeftOut)
{
    // A stored 8 by 8 layout is clamped to 6; its field at column 7 lies off the grid.
    ViewLayoutRecord record;
    record.uuid = QUuid::createUuid();
    record.name = QStringLiteral("stored");
    record.resolution = 8;
    ViewLayoutCellRecord offGrid;
    // Width 2 from column 7 covers columns 7 and 8, which fits the stored grid of 8 but lies
    // wholly outside the clamped one.
    offGrid.position = QPoint(7, 1);
    offGrid.width = 2;
    offGrid.height = 1;
    ViewLayoutCellRecord inside;
    // Rows 5 and 6 are the last two of the clamped grid, so this field just fits and must be kept.
    inside.position = QPoint(1, 5);
    inside.width = 2;
    inside.height = 2;
    record.cells = {offGrid, inside};

    // In the overlap case the first two fields share cell (2, 2), so the one added first stays and
    // the second is left out. In the edge case, a field 2 wide at column 6 would need a column 7.
    const struct {
        const char* what;
        CameraLayout layout;
        QString kept;
    } cases[] = {
        {"clamped grid", CameraLayout(record), QStringLiteral("(1,5) 2x2")},
        {"overlap", layoutWith(6, {QRect(1, 1, 2, 2), QRect(2, 2, 2, 2), QRect(5, 5, 1, 2)}),
         QStringLiteral("(5,5) 1x2, (1,1) 2x2")},
        {"reaching past the edge", layoutWith(6, {QRect(6, 6, 2, 1), QRect(1, 1, 1, 2)}), QStringLiteral("(1,1) 1x2")},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a warning from the case before cannot satisfy the checks
        // below.
        log.clear();
        editor.loadLayout(c.layout);
        // Saving writes back what the scene took in, so the kept fields can be read from the
        // layout.
        editor.saveLayout();
        EXPECT_EQ(c.kept, describe(editor.layout().mergedCells())) << c.what;
        EXPECT_TRUE(log.text().contains(QStringLiteral("left out"))) << c.what;
        EXPECT_TRUE(log.text().contains(QStringLiteral("WARN"))) << c.what << log.text().toStdString();
    }

    // A field unwrapped without writing back, then the grid made smaller: the stored
    // field lies beyond the new grid and is not written again.
    editor.loadLayout(layoutWith(6, {QRect(5, 1, 2, 1)}));
    unwrapButton(cells(editor, true).first())->click();
    // The size is accepted although the layout still holds a field in columns 5 to 6, because that
    // field was unwrapped and is no longer in the scene.
    editor.changeLayoutResolution(4);
    EXPECT_EQ(4, editor.resolution());
    EXPECT_TRUE(cells(editor, true).isEmpty());
    editor.saveLayout();
    EXPECT_TRUE(editor.layout().mergedCells().isEmpty());
}

TEST_F(CameraLayoutEditorTest, UnwrapByButtonFreesTheField)
{
    editor.loadLayout(layoutWith(6, {QRect(1, 1, 2, 2), QRect(4, 4, 3, 3)}));
    QSignalSpy changed(&editor, &CameraLayoutEditor::changed);
    // A QPointer turns null by itself when the object is destroyed, so it can tell a field taken
    // out of the scene from one really deleted.
    QPointer<CameraLayoutEditorCell> field = cells(editor, true).first();
    const QPoint position = field->position();
    unwrapButton(field)->click();
    EXPECT_EQ(1, changed.count());
    ASSERT_EQ(1, cells(editor, true).size());
    EXPECT_NE(position, cells(editor, true).first()->position());
    // The field leaves the scene at once but is still alive. The button that was clicked belongs
    // to it, and deleting both during the click would destroy the sender in the middle of its own
    // signal.
    EXPECT_EQ(nullptr, field->scene());
    EXPECT_FALSE(editor.cellsChanged());
    // No event loop runs here to carry out deferred deletes, so they are sent by hand before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(field.isNull());
}

TEST_F(CameraLayoutEditorTest, ContextMenu)
{
    editor.loadLayout(layoutWith(6, {QRect(4, 4, 2, 2)}));
    const QString icons = editor.iconsPath();
    // Both icons are brought to the same size and pixel format, so that comparing the images
    // compares what is drawn.
    auto iconImage = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    struct Seen {
        QStringList texts;
        bool unwrapEnabled = false;
        bool resetEnabled = false;
        QImage unwrapIcon;
        QString menuClass;
    };
    // Opens the menu at a viewport position, notes how it looks and picks the action with the
    // given index. A negative index closes it without a choice.
    auto open = [&](const QPoint& at, int choose, Seen& seen) {
        ModalRunner::ScopedMenuHook hook([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions()) {
                seen.texts << a->text();
            }
            seen.unwrapEnabled = menu.actions().at(0)->isEnabled();
            seen.resetEnabled = menu.actions().at(1)->isEnabled();
            seen.unwrapIcon = iconImage(menu.actions().at(0)->icon());
            seen.menuClass = menu.property("class").toString();
            return choose < 0 ? nullptr : menu.actions().at(choose);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
        // sendEvent() returns after the event was handled, so the menu has come and gone and the
        // local variables the hook captured are still valid.
        QApplication::sendEvent(viewport(), &event);
    };

    Seen overCell;
    open(centre(1, 1), -1, overCell);
    EXPECT_EQ(QStringList({QStringLiteral("Unwrap fields"), QStringLiteral("Reset fields")}), overCell.texts);
    EXPECT_EQ(QStringLiteral("ContextMenu"), overCell.menuClass);
    EXPECT_FALSE(overCell.unwrapEnabled);
    EXPECT_FALSE(overCell.resetEnabled);
    EXPECT_EQ(iconImage(QIcon(icons + QStringLiteral("/minus_disabled.png"))), overCell.unwrapIcon);
    // Two null images would compare equal, so the check above means something just when an icon
    // was really loaded.
    EXPECT_FALSE(overCell.unwrapIcon.isNull());

    // A merge enables "Reset fields"; over a field "Unwrap fields" unwraps only that one.
    drag(viewport(), centre(1, 1), centre(2, 2));
    // The loaded field and the merged one. Unwrapping over (5, 5) must then leave the merged one
    // at (1, 1), not clear both.
    ASSERT_EQ(2, cells(editor, true).size());
    Seen overField;
    open(centre(5, 5), 0, overField);
    EXPECT_TRUE(overField.unwrapEnabled);
    EXPECT_TRUE(overField.resetEnabled);
    EXPECT_EQ(iconImage(QIcon(icons + QStringLiteral("/minus_normal.png"))), overField.unwrapIcon);
    EXPECT_NE(overField.unwrapIcon, overCell.unwrapIcon);
    ASSERT_EQ(1, cells(editor, true).size());
    EXPECT_EQ(QPoint(1, 1), cells(editor, true).first()->position());

    // Moves and unwraps alone leave "Reset fields" disabled.
    editor.loadLayout(layoutWith(6, {QRect(4, 4, 2, 2)}));
    unwrapButton(cells(editor, true).first())->click();
    Seen afterUnwrap;
    open(centre(1, 1), -1, afterUnwrap);
    // Unwrapping does not set the flag that a merge sets, so there is nothing for "Reset fields"
    // to act on.
    EXPECT_FALSE(afterUnwrap.resetEnabled);
}

TEST_F(CameraLayoutEditorTest, HoverOnUnwrapButtonPreviewsTheUnwrap)
{
    editor.loadLayout(layoutWith(6, {QRect(2, 2, 2, 2)}));
    CameraLayoutEditorCell* field = cells(editor, true).first();
    CLGraphicsProxyWidget* proxy = proxyOf(field);
    const QList<QPoint> under = {QPoint(2, 2), QPoint(3, 2), QPoint(2, 3), QPoint(3, 3)};

    // Column 3 starts at 1 + 2 * 101 = 203 and the outline is drawn one pixel further in, at 204.
    // Row 2 starts at 102, so y = 150 is about half way down the cell.
    const QPoint underField(204, 150); // grid cell (3, 2)'s left outline, beneath the field
    const QRgb before = viewport()->grab().toImage().pixel(underField);
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    // The event goes straight to the proxy, so the test does not depend on where the real mouse
    // pointer is.
    editor.scene()->sendEvent(proxy, &enter);
    EXPECT_DOUBLE_EQ(0.7, field->opacity());
    // A child normally takes on its parent's opacity. The button must stay fully opaque while its
    // field fades to 0.7.
    EXPECT_DOUBLE_EQ(1.0, proxy->effectiveOpacity());
    for (CameraLayoutEditorCell* cell : cells(editor, false)) {
        EXPECT_EQ(under.contains(cell->position()), cell->isHighlighted()) << cell->position().x() << "," << cell->position().y();
    }
    // The highlighted outline now shows through the faded field. The picture after the leave event
    // must have the first colour again.
    EXPECT_NE(before, viewport()->grab().toImage().pixel(underField));
    savePng(viewport(), QStringLiteral("editor_unwrap_hover"));

    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    editor.scene()->sendEvent(proxy, &leave);
    EXPECT_DOUBLE_EQ(1.0, field->opacity());
    for (CameraLayoutEditorCell* cell : cells(editor, false)) {
        EXPECT_FALSE(cell->isHighlighted());
    }
    EXPECT_EQ(before, viewport()->grab().toImage().pixel(underField));
}

TEST_F(CameraLayoutEditorTest, DroppingAField)
{
    // The offsets are in pixels, with 101 per cell. (232, 10) is nearest to two columns right and
    // none down, giving (3, 1). (323, 202) snaps to (4, 3), where the field would cover columns 4
    // to 5 and rows 3 to 4 and so meet the other one in cell (5, 4).
    const struct {
        const char* what;
        QPoint by;
        QPoint expected;
        bool moved;
    } cases[] = {
        {"nearest to a free cell", QPoint(2 * 101 + 30, 10), QPoint(3, 1), true},
        {"onto the other field's place", QPoint(4 * 101, 3 * 101), QPoint(1, 1), false},
        {"overlapping the other field after the snap", QPoint(3 * 101 + 20, 2 * 101), QPoint(1, 1), false},
        {"back onto its own place", QPoint(20, 20), QPoint(1, 1), false},
    };
    for (const auto& c : cases) {
        editor.loadLayout(layoutWith(6, {QRect(1, 1, 2, 2), QRect(5, 4, 2, 2)}));
        CameraLayoutEditorCell* field = nullptr;
        for (CameraLayoutEditorCell* f : cells(editor, true)) {
            if (f->position() == QPoint(1, 1)) {
                field = f;
            }
        }
        ASSERT_NE(nullptr, field);
        QSignalSpy moved(field, &CameraLayoutEditorCell::cellMoved);
        QSignalSpy changed(&editor, &CameraLayoutEditor::changed);
        // Gripped in its lower left cell, away from the unwrap button at the top right, which
        // would take the press for itself.
        const QPoint from = centre(1, 2);
        press(viewport(), from);
        move(viewport(), from + c.by / 2, Qt::LeftButton);
        move(viewport(), from + c.by, Qt::LeftButton);
        // While dragged, the field is raised above the other one, which rests at 2. It has to come
        // back to 2 on release, whether the drop was taken or refused.
        EXPECT_DOUBLE_EQ(100, field->zValue()) << c.what;
        release(viewport(), from + c.by);
        EXPECT_EQ(c.expected, field->position()) << c.what;
        // A refused drop puts the field back exactly on its old grid cell, so its pixel position
        // agrees with its grid position in each case.
        EXPECT_EQ(gridCell(editor, c.expected.x(), c.expected.y())->pos(), field->pos()) << c.what;
        EXPECT_EQ(c.moved ? 1 : 0, moved.count()) << c.what;
        EXPECT_EQ(c.moved ? 1 : 0, changed.count()) << c.what;
        EXPECT_DOUBLE_EQ(2, field->zValue()) << c.what;
    }
}

TEST_F(CameraLayoutEditorTest, DraggedFieldStaysInside)
{
    editor.loadLayout(layoutWith(6, {QRect(1, 1, 2, 2)}));
    CameraLayoutEditorCell* field = cells(editor, true).first();
    const QRectF area = editor.sceneRect();
    press(viewport(), centre(1, 1));
    // 3000 pixels go far beyond the 607 pixel editor, so the field has to be held back at the
    // lower right edge, and by the next move at the upper left.
    move(viewport(), centre(1, 1) + QPoint(3000, 3000), Qt::LeftButton);
    const QRectF placed(field->pos(), field->size());
    EXPECT_LE(placed.right(), area.right() + 1);
    EXPECT_LE(placed.bottom(), area.bottom() + 1);
    EXPECT_GE(placed.left(), area.left());
    move(viewport(), centre(1, 1) - QPoint(3000, 3000), Qt::LeftButton);
    EXPECT_GE(field->pos().x(), area.left());
    EXPECT_GE(field->pos().y(), area.top());
    release(viewport(), centre(1, 1) - QPoint(3000, 3000));
    // Held at the upper left corner, the field snaps to the cell it came from, so the long way
    // round leaves its position unchanged.
    EXPECT_EQ(QPoint(1, 1), field->position());
}

TEST_F(CameraLayoutEditorTest, PixelsOfCellsAndRubberBand)
{
    editor.loadLayout(CameraLayout(6, QStringLiteral("grid")));
    // The outline of grid cell (1, 1) lies on its bounding rectangle, from (2, 2).
    QImage picture = viewport()->grab().toImage();
    EXPECT_EQ(QColor(QStringLiteral("#646464")).rgb(), picture.pixel(2, 50));
    EXPECT_EQ(QColor(Qt::black).rgb(), picture.pixel(1, 50));

    // While selecting: the band's outline, its translucent fill over the black gap,
    // and the highlighted outlines of the cells it takes in.
    press(viewport(), centre(1, 1));
    move(viewport(), centre(2, 2), Qt::LeftButton);
    move(viewport(), centre(2, 2), Qt::LeftButton);
    QGraphicsRectItem* band = editor.editorScene()->rubberBand();
    ASSERT_NE(nullptr, band);
    EXPECT_EQ(QColor(0, 114, 191, 77), band->brush().color());
    EXPECT_EQ(QColor(QStringLiteral("#0072bf")), band->pen().color());
    // Higher than a dragged field at 100 and a resting one at 2, so the band is drawn above both.
    EXPECT_DOUBLE_EQ(200, band->zValue());
    picture = viewport()->grab().toImage();
    savePng(viewport(), QStringLiteral("editor_selecting"));
    EXPECT_TRUE(hasColour(picture, qRgb(0x00, 0x72, 0xbf)));
    const QColor gap = picture.pixelColor(102, 80); // the black gap between columns 1 and 2, inside the band
    // Over black the band leaves its colour times its opacity of 77 in 255: green 114 * 77 / 255 =
    // 34 and blue 191 * 77 / 255 = 57. The tolerance of 2 allows for rounding in the blending.
    EXPECT_NEAR(0, gap.red(), 2);
    EXPECT_NEAR(114 * 77 / 255, gap.green(), 2);
    EXPECT_NEAR(191 * 77 / 255, gap.blue(), 2);
    // Columns 1 to 2 by rows 1 to 2 make four cells, which are selected and highlighted while the
    // button is still down.
    EXPECT_EQ(4, editor.editorScene()->selectedCells().size());
    EXPECT_TRUE(gridCell(editor, 2, 2)->isHighlighted());
    release(viewport(), centre(2, 2));

    // The outline of a highlighted cell, seen without the band over it.
    gridCell(editor, 6, 6)->setHighlighted(true);
    picture = viewport()->grab().toImage();
    // One pixel in from the left edge and half way down: the cell starts at 1 + 5 * 101 = 506, so
    // the point is (507, 556).
    const QPointF corner = gridCell(editor, 6, 6)->pos() + QPointF(1, 50);
    EXPECT_EQ(QColor(QStringLiteral("#1C80EC")).rgb(), picture.pixel(corner.toPoint()));
}

TEST(CameraLayoutEditorCellTest, NeedsItsEditor)
{
    // A null editor is refused in the constructor by an exception, so no cell object comes into
    // being without its editor.
    EXPECT_THROW(CameraLayoutEditorCell(nullptr, QPoint(1, 1), 0, QSize(1, 1)), std::bad_alloc);
}

}  // namespace
