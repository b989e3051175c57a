// The display adjustment dialog of a tile: its sliders' start, a reset that
// emits nothing, and closing on the removal of its own channel only.

#include "CameraDisplayConfigDialog.h"
#include "ClientMetaTypes.h"
#include "ControlsTestSupport.h"
#include "SliderEx.h"

#include <QPushButton>
#include <QSignalSpy>

#include <boost/uuid/random_generator.hpp>

using namespace cameratest;

TEST_F(ControlsSuite, DisplayConfigStartsAtZeroResetsSilentlyAndClosesOnlyForItsChannel)
{
    registerClientMetaTypes();
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(2));
    ASSERT_TRUE(Login(sim));
    CameraPanel* tile = MakeTile();
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 1), 0, false));
    CameraDisplayConfigDialog dialog(nullptr, tile);
    dialog.show();
    std::vector<QSignalSpy*> spies;
    for (SliderEx* slider : {dialog.brightnessSlider(), dialog.contrastSlider(), dialog.saturationSlider()}) {
        EXPECT_EQ(slider->value(), 0);
        EXPECT_EQ(slider->minimum(), -100);
        EXPECT_EQ(slider->maximum(), 100);
        EXPECT_EQ(slider->valueText(), QStringLiteral("0"));
        // Moves the slider off zero so that the reset has something to undo. The spy is attached
        // afterwards and does not count this change.
        slider->setValue(40);
        spies.push_back(new QSignalSpy(slider, &SliderEx::valueChanged));
    }
    dialog.resetButton()->click();
    // Going from 40 back to 0 would normally emit valueChanged, so a count of zero means the reset
    // suppresses it.
    for (size_t i = 0; i < spies.size(); ++i) {
        EXPECT_EQ(spies[i]->count(), 0) << i;
        delete spies[i];
    }
    EXPECT_EQ(dialog.brightnessSlider()->value(), 0);
    Grab(dialog, QStringLiteral("display_config"));

    const ChannelInfo own = tile->channel();
    // Each of these two signals matches in one half only: first the endpoint with a foreign id,
    // then the id with a foreign endpoint. The dialog must compare both.
    emit client->channelRemoved(own.endpoint, boost::uuids::random_generator()());
    emit client->channelRemoved("127.0.0.1:1", own.id);
    // Gives a wrongly triggered close time to happen before visibility is checked.
    Spin(50);
    EXPECT_TRUE(dialog.isVisible());
    emit client->channelRemoved(own.endpoint, own.id);
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
