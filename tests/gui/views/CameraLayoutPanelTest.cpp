// The layout panel with real widgets and the user's layouts in the test database:
// the buttons and heights, choosing a layout, reset, the dialog and the pop-up menu.

#include "CameraLayoutDialog.h"
#include "CameraLayoutPanel.h"
#include "CameraPanelButton.h"
#include "LayoutSessionFixture.h"
#include "LayoutTestSupport.h"
#include "MessageDialog.h"
#include "ModalRunner.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace LayoutTest;

namespace {

// Tests that store no layouts themselves rely on the inherited session starting with eleven: one
// clicks the button at index 10, another expects a list of 11.
class CameraLayoutPanelTest : public LayoutSessionFixture
{
protected:
    // Takes a zero-based index, while the object names count from one: index 10 finds "layout11".
    // findChild returns null when there is no such child.
    CameraPanelButton* button(CameraLayoutPanel& panel, int index)
    {
        return panel.findChild<CameraPanelButton*>(QStringLiteral("layout%1").arg(index + 1));
    }
    // Equality of CameraLayout ignores the uuid, so comparing lists of layouts would not notice
    // one rebuilt with new identities. Comparing the uuids in order does.
    QList<QUuid> uuids(const QList<CameraLayout>& layouts)
    {
        QList<QUuid> out;
        for (const CameraLayout& l : layouts) {
            out << l.uuid();
        }
        return out;
    }
};

TEST_F(CameraLayoutPanelTest, ButtonsAndHeights)
{
    // The edit button takes the last slot of the last row of six, so n layouts need n / 6 + 1
    // rows: 5 fit in one row, 6 need a second. The height is 18 plus 53 a row: 71 for one, 124 for
    // two, 336 for six.
    const struct {
        int layouts;
        int rows;
        int height;
    } cases[] = {{0, 1, 71}, {5, 1, 71}, {6, 2, 124}, {11, 2, 124}, {35, 6, 336}};
    for (const auto& c : cases) {
        std::unique_ptr<CameraLayoutPanel> panel;
        // Before a login the session's lists are empty.
        UserSession notLogged(0);
        if (c.layouts == 0) {
            panel = std::make_unique<CameraLayoutPanel>(&notLogged);
        } else {
            storeLayoutCount(c.layouts);
            panel = std::make_unique<CameraLayoutPanel>(&session);
        }
        QSignalSpy heights(panel.get(), &CameraLayoutPanel::heightChanged);
        panel->show();
        EXPECT_EQ(c.height, panel->height()) << c.layouts;
        // Called once the spy is connected, so that a signal is certain to be recorded. Showing
        // the panel may have added earlier ones, hence the check of the last.
        panel->updateDynamicHeight();
        ASSERT_FALSE(heights.isEmpty());
        EXPECT_EQ(c.height, heights.last().at(0).toInt());
        QPushButton* edit = panel->findChild<QPushButton*>(QStringLiteral("layoutEdit"));
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(QStringLiteral("LayoutPanelButton"), edit->property("class").toString());
        EXPECT_TRUE(edit->isVisible());
        QGridLayout* grid = qobject_cast<QGridLayout*>(panel->layout());
        ASSERT_NE(nullptr, grid);
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(edit), &row, &column, &rs, &cs);
        EXPECT_EQ(c.rows - 1, row) << c.layouts;
        EXPECT_EQ(5, column);
        const QList<CameraLayout> layouts = panel->layouts();
        for (int i = 0; i < CameraLayoutPanel::MAX_LAYOUTS; ++i) {
            CameraPanelButton* b = button(*panel, i);
            ASSERT_NE(nullptr, b) << i;
            // Whole rows are shown, less the slot of the edit button. With 6 layouts 2 * 6 - 1 =
            // 11 buttons are visible: the first 6 enabled with a picture and an id, the other 5
            // blank.
            const bool shown = i < c.rows * 6 - 1;
            EXPECT_EQ(shown, b->isVisible()) << c.layouts << " button " << i;
            if (!shown) {
                continue;
            }
            EXPECT_EQ(i < c.layouts, b->isEnabled()) << c.layouts << " button " << i;
            EXPECT_EQ(i < c.layouts, !b->icon().isNull()) << c.layouts << " button " << i;
            EXPECT_EQ(i < c.layouts ? layouts.at(i).uuid().toString() : QString(), b->property("id").toString());
        }
        if (c.layouts == 11) {
            savePng(panel.get(), QStringLiteral("panel_11"));
        }
    }
}

TEST_F(CameraLayoutPanelTest, PressedPictureWhileHeld)
{
    CameraLayoutPanel panel(&session);
    panel.show();
    CameraPanelButton* b = button(panel, 0);
    const QImage normal = b->normalIcon().pixmap(58, 46).toImage();
    const QImage pressed = b->pressedIcon().pixmap(58, 46).toImage();
    // If the two pictures were the same, the checks on press and release below would prove
    // nothing.
    EXPECT_NE(normal, pressed);
    EXPECT_TRUE(hasColour(pressed, qRgb(0x1e, 0x89, 0xfe)));
    QTest::mousePress(b, Qt::LeftButton);
    EXPECT_EQ(pressed, b->icon().pixmap(58, 46).toImage());
    QTest::mouseRelease(b, Qt::LeftButton);
    EXPECT_EQ(normal, b->icon().pixmap(58, 46).toImage());
}

TEST_F(CameraLayoutPanelTest, ChangeLayoutByUuid)
{
    CameraLayoutPanel panel(&session);
    panel.show();
    QStringList events;
    // Both signals write to one list, so the comparisons check their order too: layoutChanged
    // comes before triggered.
    QObject::connect(&panel, &CameraLayoutPanel::layoutChanged, [&](const CameraLayout& layout, const QUuid& view) {
        events << QStringLiteral("layout %1 %2").arg(layout.name(), view.isNull() ? QStringLiteral("null") : view.toString());
    });
    QObject::connect(&panel, &CameraLayoutPanel::triggered, [&] { events << QStringLiteral("triggered"); });

    // From the panel's own button.
    QTest::mouseClick(button(panel, 10), Qt::LeftButton);
    EXPECT_EQ(QStringList({QStringLiteral("layout 4x4 with 3 x (2x2) null"), QStringLiteral("triggered")}), events);
    events.clear();
    // From a tile's camera menu: its view's uuid goes along.
    const QUuid view = QUuid::createUuid();
    panel.changeLayout(panel.layouts().at(1).uuid().toString(), view);
    EXPECT_EQ(QStringList({QStringLiteral("layout 4 cameras (2x2) %1").arg(view.toString()), QStringLiteral("triggered")}), events);
    events.clear();
    // An id no layout has does nothing.
    panel.changeLayout(QUuid::createUuid().toString());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(CameraLayoutPanelTest, ResetShowsPredefinedUntilTheNextSessionUpdate)
{
    CameraLayoutPanel panel(&session);
    const QList<QUuid> stored = uuids(panel.layouts());
    // One string of the uuids in id order, so a row added, removed or given another uuid shows up
    // in the comparison after the reset.
    const QString before = TestDatabase::scalar(QStringLiteral("SELECT string_agg(\"Uuid\", ',' ORDER BY id) FROM public.\"ViewLayouts\"")).toString();
    {
        QStringList seen;
        // The hook plays the user for the dialog that resetLayouts() opens. It is in force for its
        // scope, so the block has to enclose the call.
        ModalRunner::ScopedDialogHook hook([&](QDialog& dialog) {
            MessageDialog& message = static_cast<MessageDialog&>(dialog);
            seen << message.findChild<QLabel*>(QStringLiteral("titleLabel"))->text()
                 << message.findChild<QLabel*>(QStringLiteral("messageLabel"))->text()
                 << message.findChild<QPushButton*>(QStringLiteral("destructButton"))->text();
            message.reject();
            return message.result();
        });
        panel.resetLayouts();
        EXPECT_EQ(QStringList({QStringLiteral("Layouts"), QStringLiteral("Do you really want to reset all layouts to default?"),
                               QStringLiteral("Reset")}),
                  seen);
    }
    EXPECT_EQ(stored, uuids(panel.layouts()));
    {
        ModalRunner::ScopedDialogHook hook([](QDialog& dialog) {
            static_cast<MessageDialog&>(dialog).destruct();
            return dialog.result();
        });
        panel.resetLayouts();
    }
    ASSERT_EQ(11, panel.layouts().size());
    const QList<CameraLayout> predefined = CameraLayout::predefinedLayouts();
    for (int i = 0; i < 11; ++i) {
        // Equality leaves out the name, so that is checked by itself. The uuids can't be matched
        // against this list, because another call of predefinedLayouts() makes new ones.
        EXPECT_EQ(predefined.at(i).name(), panel.layouts().at(i).name());
        EXPECT_EQ(predefined.at(i), panel.layouts().at(i));
        EXPECT_FALSE(stored.contains(panel.layouts().at(i).uuid()));
    }
    EXPECT_EQ(before, TestDatabase::scalar(QStringLiteral("SELECT string_agg(\"Uuid\", ',' ORDER BY id) FROM public.\"ViewLayouts\"")).toString());
    // The reset lives in the panel alone: the stored uuids are unchanged, and taking the session's
    // list again brings them back.
    panel.updateForUserSession(&session);
    EXPECT_EQ(stored, uuids(panel.layouts()));
}

TEST_F(CameraLayoutPanelTest, AfterTheDialogThePanelShowsItsList)
{
    CameraLayoutPanel panel(&session);
    CameraLayout current(4, QStringLiteral("current"));
    panel.saveCurrentLayout(current);
    QPushButton* edit = panel.findChild<QPushButton*>(QStringLiteral("layoutEdit"));

    // The dialog gets the panel's list and current layout; a layout saved there is
    // on the panel afterwards.
    {
        ModalRunner::ScopedDialogHook hook([&](QDialog& dialog) {
            CameraLayoutDialog* layouts = qobject_cast<CameraLayoutDialog*>(&dialog);
            EXPECT_NE(nullptr, layouts);
            if (layouts) {
                EXPECT_EQ(11, layouts->layouts().size());
                // Saves first and rejects afterwards: the new layout has to reach the panel even
                // though the dialog ends as rejected.
                layouts->findChild<QPushButton*>(QStringLiteral("saveBtn"))->click();
                layouts->reject();
            }
            return 0;
        });
        edit->click();
        // The dialog opens once the click is over.
        EXPECT_EQ(11, panel.layouts().size());
        // Runs the deferred opening while the hook still exists. Moved past the block, the dialog
        // would open with no hook to answer it.
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(12, panel.layouts().size());
    EXPECT_EQ(QStringLiteral("New Layout"), panel.layouts().last().name());
    // Holds although the names differ, since equality looks at grid and cells: the entry is the
    // plain 4 by 4 grid handed over as current.
    EXPECT_EQ(current, panel.layouts().last());
    EXPECT_TRUE(button(panel, 11)->isEnabled());

    // Cancelled: the panel takes the dialog's list as it was handed in (here the
    // predefined list of a reset, with its uuids).
    {
        ModalRunner::ScopedDialogHook hook([](QDialog& dialog) {
            static_cast<MessageDialog&>(dialog).destruct();
            return dialog.result();
        });
        panel.resetLayouts();
    }
    // These uuids are not the session's, so a panel that reloaded the session's list on cancel
    // would fail the comparison below.
    const QList<QUuid> reset = uuids(panel.layouts());
    {
        ModalRunner::ScopedDialogHook hook([](QDialog& dialog) {
            dialog.reject();
            return 0;
        });
        panel.openCameraLayoutDialog();
    }
    EXPECT_EQ(reset, uuids(panel.layouts()));
}

TEST_F(CameraLayoutPanelTest, PopupMenuHidesOnTriggered)
{
    QWidget owner;
    // The panel is created with owner as its parent, and the menu has the same parent, so both go
    // when owner does and need no delete.
    CameraLayoutPanel* panel = new CameraLayoutPanel(&session, &owner);
    QMenu* menu = CameraLayoutPanel::createMenu(panel, &owner);
    EXPECT_EQ(QStringLiteral("layoutMenu"), menu->objectName());
    EXPECT_EQ(&owner, menu->parent());
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_TRUE(panel->isVisible());
    savePng(menu, QStringLiteral("panel_popup"));
    // changeLayout() emits triggered, which hides the menu. No pass of the event loop follows, so
    // the hiding has to happen within the call.
    panel->changeLayout(panel->layouts().at(0).uuid().toString());
    EXPECT_FALSE(menu->isVisible());
}

}  // namespace
