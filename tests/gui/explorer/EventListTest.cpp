// The event models, the event table and its sorting header with real widgets offscreen.

#include "EventModel.h"
#include "EventTable.h"
#include "EventTableHeader.h"
#include "EventTableModel.h"
#include "EventTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace eventtest;

namespace {

// The list order Gate, Yard, Attic matches no sort: by camera, event name, time or date, in either
// direction, at least two rows change places. A test that compares rows after a sort therefore
// can't pass on an unsorted table.
QList<Event> threeEvents()
{
    return {makeEvent("Motion", "Gate", "DVR-2", at(12, 9, 15, 0)),
            makeEvent("Alarm", "Yard", "192.168.1.10", at(10, 23, 5, 30)),
            makeEvent("Loss", "Attic", "DVR-2", at(11, 14, 0, 45))};
}

// The column of the table's rows in order, without the empty last row.
QStringList columnTexts(const QAbstractItemModel& model, int column, int role = Qt::DisplayRole)
{
    // A model without rows gives an empty list, as 0 + 1 < 0 fails at once; with four rows, rows 0
    // to 2 are read.
    QStringList texts;
    for (int row = 0; row + 1 < model.rowCount(); ++row) {
        texts << model.index(row, column).data(role).toString();
    }
    return texts;
}

QStringList cameras(const QAbstractItemModel& model)
{
    QStringList names;
    for (const QString& cell : columnTexts(model, 0)) {
        names << cell.section(QLatin1Char('\n'), 0, 0);
    }
    return names;
}

}  // namespace

TEST(EventModel, ListsEveryEventWithItsTextsAndPointsAtIt)
{
    EventModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 5);
    const QStringList headers{"Event Name", "Camera", "Server", "Date", "Time"};
    for (int section = 0; section < 5; ++section) {
        EXPECT_EQ(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
    }
    // Section 5 is one past the last column. Roles other than the display role give nothing, even
    // for a valid section.
    EXPECT_FALSE(model.headerData(5, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Vertical headers count from 1 and don't depend on the rows: the model is still empty, yet
    // section 6 answers 7.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1);
    EXPECT_EQ(model.headerData(6, Qt::Vertical).toInt(), 7);

    // The spy has to exist before the call. One reset for the whole list means an attached view
    // rereads it once, not once per event.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setEvents(threeEvents());
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    const QStringList row0{"Motion", "Gate", "DVR-2", "12.03.26", "09:15:00"};
    for (int column = 0; column < 5; ++column) {
        const QModelIndex index = model.index(0, column);
        EXPECT_EQ(index.data().toString(), row0.at(column)) << column;
        // 0x21 is Qt::AlignLeft (0x01) together with Qt::AlignTop (0x20).
        EXPECT_EQ(index.data(Qt::TextAlignmentRole).toInt(), 0x21);
        // Every column of a row carries the event as an untyped pointer under the user role. Code
        // that reads it goes through eventOf, which depends on this exact variant type.
        EXPECT_EQ(index.data(Qt::UserRole).userType(), int(QMetaType::VoidStar));
        const Event* event = EventModel::eventOf(index.data(Qt::UserRole));
        // Must be fatal, since the next line reads through the pointer.
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->cameraName, "Gate");
        EXPECT_FALSE(index.data(Qt::ToolTipRole).isValid());
    }
    EXPECT_EQ(EventModel::eventOf(model.index(2, 4).data(Qt::UserRole))->cameraName, "Attic");
    EXPECT_FALSE(model.data(QModelIndex()).isValid());

    model.setEvents({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(EventTableModel, FourColumnsFromTheEventAndOneEmptyRowLast)
{
    EventModel source;
    EventTableModel proxy;
    proxy.setSourceModel(&source);
    // The extra row is there even without events, so the row count is the source's plus one: 1
    // here, 4 after three events.
    EXPECT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.columnCount(), 4);
    EXPECT_FALSE(proxy.index(0, 0).data().isValid());

    source.setEvents(threeEvents());
    ASSERT_EQ(proxy.rowCount(), 4);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "Gate\nDVR-2\n12.03.2026 09:15:00");
    EXPECT_EQ(proxy.index(0, 1).data().toString(), "Motion");
    // Time and date come as QTime and QDate, not as text, so they compare by value. As text,
    // "12.03.26" would be ordered by its day first.
    EXPECT_EQ(proxy.index(0, 2).data().toTime(), QTime(9, 15, 0));
    EXPECT_EQ(proxy.index(0, 3).data().toDate(), QDate(2026, 3, 12));
    // Other roles are the source's.
    EXPECT_EQ(proxy.index(1, 2).data(Qt::TextAlignmentRole).toInt(), 0x21);
    // The pointer passes through the proxy unchanged, so a row of the table leads to the same
    // event as the source row.
    EXPECT_EQ(EventModel::eventOf(proxy.index(1, 0).data(Qt::UserRole))->cameraName, "Yard");
    // Row 3 has no counterpart in the source, so it must answer with an invalid value and not ask
    // the source for one.
    EXPECT_FALSE(proxy.index(3, 0).data().isValid());
    // Section 4 lies past the four columns. The header model stays without texts because the check
    // boxes in the header carry them.
    for (int section = 0; section < 5; ++section) {
        EXPECT_FALSE(proxy.headerData(section, Qt::Horizontal).isValid());
        EXPECT_FALSE(proxy.headerData(section, Qt::Vertical).isValid());
    }
}

// Each test gets a shown table with three events and sorting enabled but not yet triggered by a
// click. Row 3 is the empty one.
class EventTableSuite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.resize(420, 300);
        table.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        table.setSortingEnabled(true);
        // This has to follow setSortingEnabled, which turns the header's sort indicator on.
        table.horizontalHeader()->setProperty("showSortIndicator", false);
        table.setEvents(threeEvents());
        table.show();
        // Clicks and positions need a window that is really laid out. A fatal failure here keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    // The index is the model column, not the place on screen: camera 0, event 1, time 2, date 3.
    // Columns 2 and 3 are hidden, but their boxes are still shown.
    QCheckBox* box(int column) const
    {
        EventTableHeader* h = table.header();
        return QList<QCheckBox*>{h->cameraSortBox(), h->eventSortBox(), h->timeSortBox(), h->dateSortBox()}.at(column);
    }

    // Camera and event share the upper line, time and date the lower one. The event box starts at
    // the edge of section 1, while the date box follows the width of the time box and ignores the
    // sections. All move left by the scroll offset: with section 0 at 260, the event box is at x =
    // 262 unscrolled and at 222 with an offset of 40.
    void expectBoxesAt(int offset)
    {
        EventTableHeader* h = table.header();
        const int line = h->cameraSortBox()->height() + 2;
        EXPECT_EQ(h->cameraSortBox()->pos(), QPoint(2 - offset, 2));
        EXPECT_EQ(h->eventSortBox()->pos(), QPoint(h->sectionSize(0) - offset + 2, 2));
        EXPECT_EQ(h->timeSortBox()->pos(), QPoint(2 - offset, line));
        EXPECT_EQ(h->dateSortBox()->pos(), QPoint(h->timeSortBox()->width() - offset + 2, line));
    }

    EventTable table;
};

TEST_F(EventTableSuite, ShowsTwoColumnsAndNamesTheSelectedEvent)
{
    // The time and date columns are hidden, not absent, so the table can still be sorted by them.
    EXPECT_TRUE(table.isColumnHidden(2));
    EXPECT_TRUE(table.isColumnHidden(3));
    EXPECT_FALSE(table.isColumnHidden(0));
    EXPECT_EQ(table.horizontalHeader()->minimumSectionSize(), 100);
    EXPECT_EQ(table.horizontalHeader()->defaultSectionSize(), 130);
    EXPECT_EQ(table.model()->rowCount(), 4);

    QSignalSpy chosen(&table, &EventTable::eventSelectionChanged);
    // Selecting a row covers several cells but must signal once. Clearing the selection signals
    // nothing, so the count stays at 1.
    table.selectRow(1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<const Event*>()->cameraName, "Yard");
    table.clearSelection();
    EXPECT_EQ(chosen.count(), 1);

    // A new list replaces the models; selections then come from the new ones.
    table.setEvents({makeEvent("Motion", "Hall", "NVR", at(1, 1, 1, 1))});
    EXPECT_EQ(table.model()->rowCount(), 2);
    // The earlier models go: a feed rebuilds the table for every burst.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The models are children of the table, so a pair left behind by setEvents would raise these
    // counts to two.
    EXPECT_EQ(table.findChildren<EventModel*>().size(), 1);
    EXPECT_EQ(table.findChildren<EventTableModel*>().size(), 1);
    table.selectRow(0);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).value<const Event*>()->cameraName, "Hall");
}

TEST_F(EventTableSuite, BoxesSitOnTheSectionsAfterResizeAndScroll)
{
    EventTableHeader* h = table.header();
    // Partially checked is the state of a box whose column is not the current sort, so all four
    // start with it. The right-to-left direction puts the mark to the right of the text.
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(box(column)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(box(column)->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(box(column)->parentWidget(), h);
    }
    EXPECT_EQ(h->cameraSortBox()->text(), "Camera");
    EXPECT_EQ(h->eventSortBox()->text(), "Event");
    EXPECT_EQ(h->timeSortBox()->text(), "Time");
    EXPECT_EQ(h->dateSortBox()->text(), "Date");
    expectBoxesAt(0);
    // Both lines of boxes lie inside the header.
    EXPECT_LE(h->dateSortBox()->geometry().bottom(), h->height());

    h->resizeSection(0, 260);
    expectBoxesAt(0);
    // A section of 700 is wider than the table's 420, which makes scrolling possible. The event
    // loop must turn before the maximum is read, so that the scroll bar has its new range.
    h->resizeSection(0, 700);
    QCoreApplication::processEvents();
    table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
    // Without a real offset the last check would only repeat the unscrolled one.
    ASSERT_GT(h->offset(), 0);
    expectBoxesAt(h->offset());
}

TEST_F(EventTableSuite, BoxesSortByWhatTheyName)
{
    struct Case {
        int column;
        Qt::SortOrder order;
        QStringList cameras;
    };
    // Gate 12th 09:15, Yard 10th 23:05, Attic 11th 14:00; Alarm < Loss < Motion.
    const Case cases[] = {
        {1, Qt::AscendingOrder, {"Yard", "Attic", "Gate"}},
        {1, Qt::DescendingOrder, {"Gate", "Attic", "Yard"}},
        {0, Qt::AscendingOrder, {"Attic", "Gate", "Yard"}},
        {0, Qt::DescendingOrder, {"Yard", "Gate", "Attic"}},
        {2, Qt::AscendingOrder, {"Gate", "Attic", "Yard"}},
        {3, Qt::AscendingOrder, {"Yard", "Attic", "Gate"}},
        {3, Qt::DescendingOrder, {"Gate", "Attic", "Yard"}},
        {0, Qt::AscendingOrder, {"Attic", "Gate", "Yard"}},
    };
    // The cases share one table and depend on their order. The first click on a box sorts
    // ascending and the second descending; a box returned to after another one starts ascending
    // again, as the last case shows for column 0.
    for (const Case& c : cases) {
        QTest::mouseClick(box(c.column), Qt::LeftButton, Qt::NoModifier, box(c.column)->rect().center());
        EXPECT_EQ(table.header()->sortIndicatorSection(), c.column);
        EXPECT_EQ(table.header()->sortIndicatorOrder(), c.order) << c.column;
        EXPECT_EQ(cameras(*table.model()), c.cameras) << c.column;
        // The clicked box gives up its third state and then switches between two, while the others
        // fall back to partially checked.
        EXPECT_FALSE(box(c.column)->isTristate());
        for (int other = 0; other < 4; ++other) {
            if (other != c.column) {
                EXPECT_EQ(box(other)->checkState(), Qt::PartiallyChecked);
            }
        }
        // The empty row stays last.
        EXPECT_FALSE(table.model()->index(3, 0).data().isValid());
    }
}

TEST_F(EventTableSuite, SectionClickTogglesItsBoxWithoutSorting)
{
    // Sorting by event first gives a known state to compare with: Yard, Attic, Gate, ascending on
    // section 1.
    QTest::mouseClick(box(1), Qt::LeftButton, Qt::NoModifier, box(1)->rect().center());
    const QStringList before = cameras(*table.model());
    const int section = table.header()->sortIndicatorSection();
    const Qt::SortOrder order = table.header()->sortIndicatorOrder();

    EventTableHeader* h = table.header();
    // Five pixels inside the right edge of section 0 and three above the bottom of the header. The
    // click is sent to the viewport, not to a box.
    const QPoint inSection0(h->sectionViewportPosition(0) + h->sectionSize(0) - 5, h->height() - 3);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, inSection0);
    // The first click checks the section's box and returns the box of the sorted column to
    // partially checked; the second only unchecks it.
    EXPECT_EQ(box(0)->checkState(), Qt::Checked);
    EXPECT_EQ(box(1)->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, inSection0);
    EXPECT_EQ(box(0)->checkState(), Qt::Unchecked);
    h->changeSort(1);
    EXPECT_EQ(box(1)->checkState(), Qt::Checked);
    EXPECT_EQ(box(0)->checkState(), Qt::PartiallyChecked);
    // For column 2 the call leaves the box as it was, unlike the call for column 1.
    h->changeSort(2);
    EXPECT_EQ(box(2)->checkState(), Qt::PartiallyChecked);

    // Section, order and rows equal the values saved before the clicks, so only the boxes have
    // changed.
    EXPECT_EQ(h->sortIndicatorSection(), section);
    EXPECT_EQ(h->sortIndicatorOrder(), order);
    EXPECT_EQ(cameras(*table.model()), before);
}
