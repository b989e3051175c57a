// The fisheye panel on a real fisheye tile (the recorder client against a
// simulated recorder whose channel is a fisheye camera): the mode number each
// mount and button sends, which buttons each mount shows and how they are
// laid out, the default at the first showing, a destroyed tile, and that the
// mode and the tile's mouse reports reach the tile's player as sent.

#include "CameraConnection.h"
#include "CameraTestSupport.h"
#include "FisheyePanel.h"
#include "TilePlayer.h"
#include "RsPlayHooks.h"
#include "RsVideoOutputSink.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTest>

using namespace cameratest;

namespace {

class FisheyePanelTest : public ClientSuite
{
protected:
    void SetUp() override
    {
        ClientSuite::SetUp();
        recsim::Config config = Recorder(2);
        config.channels[1].fisheye = true;
        sim = &StartRecorder(config);
        ASSERT_TRUE(Login(*sim));
        panel.reset(new FisheyePanel());
    }

    void TearDown() override
    {
        panel.reset();
        ClientSuite::TearDown();
    }

    CameraPanel* FisheyeTile()
    {
        CameraPanel* tile = MakeTile(400, 300);
        EXPECT_TRUE(tile->assignChannel(Channel(*sim, 1), 0, false));
        EXPECT_TRUE(WaitPlaying(tile));
        EXPECT_TRUE(tile->isFisheye());
        return tile;
    }

    QPushButton* Mount(int mount) const
    {
        const FisheyePanel::Form& f = panel->form();
        switch (mount) {
        case FisheyePanel::MOUNT_CEILING: return f.orientCeilingBtn;
        case FisheyePanel::MOUNT_DESKTOP: return f.orientDesktopBtn;
        case FisheyePanel::MOUNT_WALL: return f.orientWallBtn;
        default: return f.orientTiltBtn;
        }
    }

    // The rows of mode buttons as laid out, and the height of the spacer below them.
    std::vector<std::vector<QString>> Rows(int& spacerHeight) const
    {
        std::vector<std::vector<QString>> rows;
        auto* outer = qobject_cast<QHBoxLayout*>(panel->form().workFrame->layout());
        EXPECT_NE(outer, nullptr);
        if (outer == nullptr || outer->count() != 3) {
            return rows;
        }
        auto* lines = qobject_cast<QVBoxLayout*>(outer->itemAt(1)->layout());
        EXPECT_NE(lines, nullptr);
        for (int i = 0; lines != nullptr && i < lines->count(); ++i) {
            QLayoutItem* item = lines->itemAt(i);
            if (QLayout* row = item->layout()) {
                rows.emplace_back();
                for (int k = 0; k < row->count(); ++k) {
                    if (QWidget* w = row->itemAt(k)->widget()) {
                        rows.back().push_back(w->objectName());
                    }
                }
            } else if (QSpacerItem* spacer = item->spacerItem()) {
                spacerHeight = spacer->sizeHint().height();
            }
        }
        return rows;
    }

    recsim::RecorderSimulator* sim = nullptr;
    std::unique_ptr<FisheyePanel> panel;
};

TEST_F(FisheyePanelTest, EachMountAndButtonSendsItsModeToTheTileAndItsPlayer)
{
    CameraPanel* tile = FisheyeTile();
    panel->setCamera(tile);
    EXPECT_EQ(panel->mode(), 0) << "the first tile gets the ceiling's fisheye view";
    EXPECT_EQ(tile->fisheyeMode(), 0);

    const struct {
        int mount;
        int button;
        int mode;     // sent
        bool shown;   // the mount shows the button
    } cases[] = {
        {FisheyePanel::MOUNT_CEILING, 5, 4, true},    // panorama 180
        {FisheyePanel::MOUNT_DESKTOP, 5, 17, true},
        {FisheyePanel::MOUNT_WALL, 5, 25, false},     // hidden: the mount's first number
        {FisheyePanel::MOUNT_TILT, 5, 33, false},
        {FisheyePanel::MOUNT_WALL, 4, 28, true},      // 4 PTZ
        {FisheyePanel::MOUNT_TILT, 12, 40, true},     // fisheye + 8 PTZ
        {FisheyePanel::MOUNT_CEILING, 3, 5, true},    // 2 PTZ, the ceiling's alone
        {FisheyePanel::MOUNT_DESKTOP, 3, 13, false},
        {FisheyePanel::MOUNT_CEILING, 13, 0, false},  // panorama, the wall's and tilt's
        {FisheyePanel::MOUNT_TILT, 15, 38, true},
        {FisheyePanel::MOUNT_DESKTOP, 10, 22, true},  // panorama 360 + 8 PTZ
        {FisheyePanel::MOUNT_WALL, 1, 26, true},      // VR
    };
    const RSPlayHandle player = PlayerOf(tile);
    ASSERT_NE(player, 0u);
    panel->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mount " << c.mount << " button " << c.button);
        Mount(c.mount)->setChecked(true);
        EXPECT_EQ(!panel->form().turn[c.button]->isHidden(), c.shown);
        emit panel->form().turn[c.button]->pressed();
        EXPECT_EQ(panel->mode(), c.mode);
        EXPECT_EQ(tile->fisheyeMode(), c.mode);
        rsplay::PlayerState state;
        ASSERT_TRUE(rsplay::GetPlayerState(player, state));
        EXPECT_EQ(state.fishMode, c.mode);
    }
}

TEST_F(FisheyePanelTest, MountsShowTheirButtonsInRowsOfFourAndAChangeOfMountSendsNothing)
{
    CameraPanel* tile = FisheyeTile();
    panel->show();
    panel->setCamera(tile);
    EXPECT_EQ(tile->fisheyeMode(), 0);
    QTest::mouseClick(panel->form().turn[6], Qt::LeftButton);  // panorama 360
    ASSERT_EQ(tile->fisheyeMode(), 3);

    const struct {
        int mount;
        std::vector<std::vector<QString>> rows;
        int spacer;
    } cases[] = {
        {FisheyePanel::MOUNT_CEILING,
         {{"turn00Btn_eye", "turn01Btn_vr", "turn02Btn_cylinder", "turn03Btn_2ptz"},
          {"turn04Btn_4ptz", "turn05Btn_pano180", "turn06Btn_pano360", "turn07Btn_pano360_1ptz"},
          {"turn08Btn_pano360_3ptz", "turn09Btn_pano360_6ptz", "turn10Btn_pano360_8ptz", "turn11Btn_fisheye_3ptz"},
          {"turn12Btn_fisheye_8ptz"}},
         5},
        {FisheyePanel::MOUNT_DESKTOP,
         {{"turn00Btn_eye", "turn01Btn_vr", "turn02Btn_cylinder", "turn04Btn_4ptz"},
          {"turn05Btn_pano180", "turn06Btn_pano360", "turn07Btn_pano360_1ptz", "turn08Btn_pano360_3ptz"},
          {"turn09Btn_pano360_6ptz", "turn10Btn_pano360_8ptz", "turn11Btn_fisheye_3ptz", "turn12Btn_fisheye_8ptz"}},
         100},
        {FisheyePanel::MOUNT_WALL,
         {{"turn00Btn_eye", "turn01Btn_vr", "turn04Btn_4ptz", "turn11Btn_fisheye_3ptz"},
          {"turn12Btn_fisheye_8ptz", "turn13Btn_pano", "turn14Btn_pano_3ptz", "turn15Btn_pano_8ptz"}},
         100},
        {FisheyePanel::MOUNT_TILT,
         {{"turn00Btn_eye", "turn01Btn_vr", "turn04Btn_4ptz", "turn11Btn_fisheye_3ptz"},
          {"turn12Btn_fisheye_8ptz", "turn13Btn_pano", "turn14Btn_pano_3ptz", "turn15Btn_pano_8ptz"}},
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mount " << c.mount);
        Mount(c.mount)->setChecked(true);
        int spacer = -1;
        EXPECT_EQ(Rows(spacer), c.rows);
        EXPECT_EQ(spacer, c.spacer);
        int shown = 0;
        for (QPushButton* b : panel->form().turn) {
            shown += b->isHidden() ? 0 : 1;
        }
        EXPECT_EQ(size_t(shown), c.rows.size() * 4 - (4 - c.rows.back().size()));
        EXPECT_EQ(tile->fisheyeMode(), 3) << "a mount alone sends nothing";
        EXPECT_EQ(panel->mode(), 3);
    }
    // The check states survive hiding and showing, and a second showing sends nothing.
    panel->hide();
    panel->show();
    EXPECT_TRUE(Mount(FisheyePanel::MOUNT_TILT)->isChecked());
    EXPECT_TRUE(panel->form().turn[6]->isChecked());
    EXPECT_EQ(tile->fisheyeMode(), 3);
}

TEST_F(FisheyePanelTest, FirstShowingWithATileSendsTheDefaultAndLaterTilesGetNothing)
{
    CameraPanel* first = FisheyeTile();
    // Without a tile a press changes only the check states.
    emit panel->form().turn[1]->pressed();
    EXPECT_EQ(panel->mode(), FisheyePanel::kNoMode);
    // Before the panel is shown the tile is kept; the default goes out at once
    // while no mode was sent.
    panel->form().orientWallBtn->setChecked(true);
    panel->setCamera(first);
    EXPECT_TRUE(panel->form().orientCeilingBtn->isChecked());
    EXPECT_TRUE(panel->form().turn[0]->isChecked());
    EXPECT_EQ(first->fisheyeMode(), 0);
    panel->show();
    EXPECT_EQ(first->fisheyeMode(), 0);

    // Another tile gets nothing until a mode button is pressed.
    first->setFisheyeMode(4);
    CameraPanel* second = FisheyeTile();
    panel->setCamera(second);
    EXPECT_EQ(second->fisheyeMode(), FisheyePanel::kNoMode);
    EXPECT_EQ(first->fisheyeMode(), 4);
    emit panel->form().turn[4]->pressed();
    EXPECT_EQ(second->fisheyeMode(), 6);
    EXPECT_EQ(first->fisheyeMode(), 4);

    // A panel shown first with no tile checks the default and sends nothing.
    FisheyePanel fresh;
    fresh.form().orientDesktopBtn->setChecked(true);
    fresh.show();
    EXPECT_TRUE(fresh.form().orientCeilingBtn->isChecked());
    EXPECT_EQ(fresh.mode(), FisheyePanel::kNoMode);
}

TEST_F(FisheyePanelTest, ADestroyedTileIsNeverTouched)
{
    CameraPanel* tile = FisheyeTile();
    panel->show();
    panel->setCamera(tile);
    ASSERT_EQ(panel->mode(), 0);
    tiles.clear();  // the tile goes
    EXPECT_EQ(panel->camera(), nullptr);
    emit panel->form().turn[1]->pressed();
    EXPECT_EQ(panel->mode(), 0) << "nothing was sent";
    panel->selectMode(28);
    EXPECT_TRUE(panel->form().orientWallBtn->isChecked());
    EXPECT_TRUE(panel->form().turn[4]->isChecked());
    panel->selectMode(41);  // no such mode: nothing changes
    EXPECT_TRUE(panel->form().turn[4]->isChecked());
}

TEST_F(FisheyePanelTest, TileMouseReportsReachThePlayerAsFractions)
{
    CameraPanel* tile = FisheyeTile();
    const RSPlayHandle player = PlayerOf(tile);
    ASSERT_NE(player, 0u);
    tile->setFisheyeMode(26);  // VR: interactive
    const struct {
        int kind;
        float x, y, delta;
    } cases[] = {
        {2, 0.25f, 0.75f, 0.0f},
        {0, 0.3125f, 0.5f, 0.0f},
        {1, 0.5f, 0.5f, 120.0f},
        {1, 0.5f, 0.5f, -240.0f},
    };
    for (const auto& c : cases) {
        tile->sendFisheyeMouseEvent(c.kind, c.x, c.y, c.delta);
        rsplay::PlayerState state;
        ASSERT_TRUE(rsplay::GetPlayerState(player, state));
        EXPECT_TRUE(state.fishControlled);
        EXPECT_EQ(state.fishControl.command, c.kind);
        EXPECT_FLOAT_EQ(state.fishControl.values[0], c.x);
        EXPECT_FLOAT_EQ(state.fishControl.values[1], c.y);
        EXPECT_FLOAT_EQ(state.fishControl.values[2], c.delta);
    }
}

}  // namespace
