// The PTZ panel against the real recorder client and a simulated recorder: what
// each button sends, the held direction's repeats, scan, the target kept from
// press to release, the rights checked at each send, and its toggle signal.

#include "ControlsTestSupport.h"
#include "PtzPanel.h"
#include "SpeedControl.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>

using namespace cameratest;

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// One logged command cut down to what the tests compare. The equality lets EXPECT_EQ match it, and
// the stream operator below makes a mismatch readable.
struct Sent {
    uint32_t index;
    uint32_t code;
    uint32_t speed;
    bool start;
    bool operator==(const Sent& o) const
    {
        return index == o.index && code == o.code && speed == o.speed && start == o.start;
    }
};

std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << "(" << s.index << ", " << s.code << ", " << s.speed << ", " << (s.start ? "start" : "stop") << ")";
}

// Turns the recorder's log into comparable entries. words[1] is zero for a start, so command 11
// with words 2, 0, 13 becomes {2, 11, 13, start}.
std::vector<Sent> Log(const recsim::RecorderSimulator& sim)
{
    std::vector<Sent> out;
    for (const recsim::PtzEntry& e : sim.PtzLog()) {
        out.push_back(Sent{e.words[0], e.command, e.words[2], e.words[1] == 0});
    }
    return out;
}

class PtzPanelTest : public ControlsSuite
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the panel is handed the fixture's controller two
        // lines later.
        ControlsSuite::SetUp();
        panel.reset(new PtzPanel());
        panel->setController(controller);
        panel->resize(332, 274);
        panel->show();
    }

    void TearDown() override
    {
        // The reverse of SetUp: the panel goes while the fixture it was connected to still stands.
        panel.reset();
        ControlsSuite::TearDown();
    }

    CameraPanel* TileOn(recsim::RecorderSimulator& sim, int index)
    {
        CameraPanel* tile = MakeTile();
        EXPECT_TRUE(tile->assignChannel(Channel(sim, index), 0, false));
        // The panel keeps the focus, as in the dock: a held button losing it lets go.
        tile->hide();
        QApplication::setActiveWindow(panel.get());
        Spin(20);
        return tile;
    }

    static void Click(QPushButton* button)
    {
        // Press and release follow at once, which gives one start and one stop and leaves no time
        // for a held button's repeats.
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
    }

    bool WaitLog(const recsim::RecorderSimulator& sim, size_t count)
    {
        // Satisfied by count or more entries, so a test that needs an exact number has to compare
        // the size itself afterwards.
        return WaitFor([&] { return sim.PtzLog().size() >= count; });
    }

    std::unique_ptr<PtzPanel> panel;
};

}  // namespace

TEST_F(PtzPanelTest, EachButtonSendsItsCodeWithStartThenStopAtTheShownSpeed)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(3));
    ASSERT_TRUE(Store(sim));
    panel->setSelectedCamera(TileOn(sim, 2));
    const PtzPanel::Form& f = panel->form();
    ASSERT_EQ(f.speedControl->value(), 13);
    const struct {
        QPushButton* button;
        uint32_t code;
    } rows[] = {
        {f.joyUp, 1},          {f.joyDown, 2},         {f.joyLeft, 3},        {f.joyRight, 4},
        {f.zoomInButton, 11},  {f.zoomOutButton, 12},  {f.focusInButton, 13}, {f.focusOutButton, 14},
        {f.lensInButton, 15},  {f.lensOutButton, 16},
    };
    // The log is never emptied, so this is the running total. After the second button it is 4, and
    // that button's start and stop are entries 2 and 3.
    size_t expected = 0;
    for (const auto& row : rows) {
        Click(row.button);
        expected += 2;
        ASSERT_TRUE(WaitLog(sim, expected)) << row.code;
        const std::vector<Sent> log = Log(sim);
        EXPECT_EQ(log[expected - 2], (Sent{2, row.code, 13, true})) << row.button->objectName().toStdString();
        EXPECT_EQ(log[expected - 1], (Sent{2, row.code, 13, false})) << row.button->objectName().toStdString();
    }
    // The speed sent is the one the control shows at that moment; the centre sends nothing.
    f.speedControl->findChild<QSlider*>(QStringLiteral("slider"))->setValue(70);
    // The centre's silence is proved by the click after it: ten buttons left 20 entries, the log
    // must end at exactly 22, and entry 20 must already be the zoom-out start.
    Click(f.joyCenter);
    Click(f.zoomOutButton);
    ASSERT_TRUE(WaitLog(sim, expected + 2));
    const std::vector<Sent> log = Log(sim);
    ASSERT_EQ(log.size(), expected + 2);
    EXPECT_EQ(log[expected], (Sent{2, 12, 70, true}));
}

TEST_F(PtzPanelTest, HeldDirectionSendsStopStartPairsAndAFinalStopScanTogglesTwentyOne)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(2));
    ASSERT_TRUE(Store(sim));
    panel->setSelectedCamera(TileOn(sim, 1));
    QTest::mousePress(panel->form().joyLeft, Qt::LeftButton);
    // The start and two repeats (each a stop and a start).
    ASSERT_TRUE(WaitLog(sim, 5)) << Log(sim).size() << " down " << panel->form().joyLeft->isDown();
    QTest::mouseRelease(panel->form().joyLeft, Qt::LeftButton);
    // Lets the release's stop arrive before the entries are counted; the count is the base for the
    // scan entries below.
    Spin(50);
    const size_t released = Log(sim).size();
    std::vector<Sent> log = Log(sim);
    // A start, some stop and start pairs and the final stop make an even number: with two repeats
    // 1 + 4 + 1 = 6. An odd total would mean that the last stop is not there.
    ASSERT_EQ(released % 2, 0u);
    for (size_t i = 0; i < log.size(); ++i) {
        // Starts sit at even places and stops at odd ones, which also proves that no two starts
        // follow each other without a stop between.
        EXPECT_EQ(log[i], (Sent{1, 3, 13, i % 2 == 0})) << i;
    }

    panel->form().osdButton->click();
    ASSERT_TRUE(panel->form().osdButton->isChecked());
    ASSERT_TRUE(WaitLog(sim, released + 1));
    panel->form().osdButton->click();
    ASSERT_TRUE(WaitLog(sim, released + 2));
    log = Log(sim);
    EXPECT_EQ(log[released], (Sent{1, 21, 13, true}));
    EXPECT_EQ(log[released + 1], (Sent{1, 21, 13, false}));
}

TEST_F(PtzPanelTest, StopReachesThePressedCameraWhateverIsSelectedAtRelease)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(3));
    ASSERT_TRUE(Store(sim));
    CameraPanel* first = TileOn(sim, 0);
    CameraPanel* second = TileOn(sim, 2);
    panel->setSelectedCamera(first);
    QTest::mousePress(panel->form().zoomInButton, Qt::LeftButton);
    // The selection changes while the button is down, so the stop at entry 1 must still carry
    // index 0, the camera of the press.
    panel->setSelectedCamera(second);
    QTest::mouseRelease(panel->form().zoomInButton, Qt::LeftButton);
    // Scan started on the second camera stops there though the first is selected again.
    panel->form().osdButton->click();
    panel->setSelectedCamera(first);
    panel->form().osdButton->click();
    ASSERT_TRUE(WaitLog(sim, 4));
    const std::vector<Sent> log = Log(sim);
    EXPECT_EQ(log[0], (Sent{0, 11, 13, true}));
    EXPECT_EQ(log[1], (Sent{0, 11, 13, false}));
    EXPECT_EQ(log[2], (Sent{2, 21, 13, true}));
    EXPECT_EQ(log[3], (Sent{2, 21, 13, false}));

    // A tile destroyed while selected leaves nothing to send to.
    tiles.clear();
    Click(panel->form().zoomInButton);
    // Nothing can be waited for when nothing should come, so the test gives a stray command time
    // to reach the log and then checks that it still has four entries.
    Spin(100);
    EXPECT_EQ(Log(sim).size(), 4u);
}

TEST_F(PtzPanelTest, WithoutAnyOfTheThreeRightsNothingIsSent)
{
    recsim::Config config = Recorder(2);
    // The mask has a bit for each channel: 0x1 sets bit 0, so channel 1 stays closed to this
    // account at the recorder whatever the user's own rights say.
    config.accounts.at(0).ptzChannels = 0x1u;  // the recorder account may steer channel 0 only
    recsim::RecorderSimulator& sim = StartRecorder(config);
    ASSERT_TRUE(Store(sim));
    CameraPanel* tile0 = TileOn(sim, 0);
    CameraPanel* tile1 = TileOn(sim, 1);
    const struct {
        const char* what;
        bool userPtz;
        bool channelPtz;
        CameraPanel* tile;
    } rows[] = {
        {"user", false, true, tile0},
        {"channel", true, false, tile0},
        {"recorder", true, true, tile1},
    };
    // Each row takes away one of the three rights and leaves the other two. The refused click is
    // followed by an allowed one that serves as a marker, so the test need not guess how long to
    // wait for nothing.
    for (const auto& row : rows) {
        SetUserRights([&](UserRightsRecord& r) { r.ptz = row.userPtz; });
        SetChannelRights(row.tile->channel(), true, row.channelPtz);
        const size_t base = Log(sim).size();
        panel->setSelectedCamera(row.tile);
        Click(panel->form().focusInButton);
        // Allowed again, a command to channel 0 comes first in the log.
        SetUserRights([](UserRightsRecord& r) { r.ptz = true; });
        SetChannelRights(tile0->channel(), true, true);
        panel->setSelectedCamera(tile0);
        Click(panel->form().lensInButton);
        ASSERT_TRUE(WaitLog(sim, base + 2)) << row.what;
        const std::vector<Sent> log = Log(sim);
        // Had the focus click been sent, code 13 would stand at base and the log would hold more
        // than the marker's two entries.
        ASSERT_EQ(log.size(), base + 2) << row.what;
        EXPECT_EQ(log[base], (Sent{0, 15, 13, true})) << row.what;
    }
    // Not merely refused by the recorder: never asked of it.
    EXPECT_TRUE(sim.RightsRefusals().empty());
}

TEST_F(PtzPanelTest, ToggledTrueOnShowFalseOnHide)
{
    // The spy starts after SetUp has shown the panel, so the hide comes first in its list and the
    // show second.
    QSignalSpy spy(panel.get(), &PtzPanel::ptzToggled);
    panel->hide();
    panel->show();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(spy.at(1).at(0).toBool());
    // isVisibleTo leaves the panel's own state out of it: the frame itself must be hidden, even
    // with the panel on screen.
    EXPECT_FALSE(panel->form().presetFrame->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->form().menuFrame->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->form().title->text(), QStringLiteral("PTZ CONTROL"));
    EXPECT_FALSE(Grab(*panel, QStringLiteral("ptz_panel")).isEmpty());
}
