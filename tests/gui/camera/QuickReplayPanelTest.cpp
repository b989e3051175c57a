// The quick-replay panel with a logged-in operator: the intervals of the
// user's settings, the order of its two signals, new settings taken up, and a
// negative interval (per-user data) that a click must not act on.

#include "ControlsTestSupport.h"
#include "QuickReplayPanel.h"

#include <QPushButton>
#include <QSignalSpy>

using namespace cameratest;

namespace {

class QuickReplay : public ControlsSuite
{
protected:
    void Set(const char* name, int value)
    {
        ASSERT_TRUE(DatabaseManager::updateSetting(session().userId(), QString::fromLatin1(name), value));
        session().updateUserSettings(false);
    }
};

}  // namespace

TEST_F(QuickReplay, ButtonsEmitTheirIntervalsAfterTriggeredAndFollowNewSettings)
{
    QuickReplayPanel panel(controller, nullptr);
    std::vector<QString> order;
    QObject::connect(&panel, &QuickReplayPanel::triggered, [&] { order.push_back(QStringLiteral("triggered")); });
    QObject::connect(&panel, &QuickReplayPanel::timeRelSelected,
                     [&](uint secs) { order.push_back(QString::number(secs)); });
    const char* const texts[] = {"-15 seconds", "-30 seconds", "-60 seconds"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(panel.button(i)->text(), QString::fromLatin1(texts[i]));
        panel.button(i)->click();
    }
    EXPECT_EQ(order, (std::vector<QString>{"triggered", "15", "triggered", "30", "triggered", "60"}));
    EXPECT_FALSE(panel.button(3)->isVisibleTo(&panel));
    EXPECT_FALSE(panel.button(4)->isVisibleTo(&panel));

    Set("qp_btn_interval2", 45);
    Set("qp_btn_interval3", -5);
    panel.updateForUserSession(&session());
    order.clear();
    panel.button(1)->click();
    panel.button(2)->click();
    EXPECT_EQ(panel.button(1)->text(), QStringLiteral("-45 seconds"));
    EXPECT_EQ(order, (std::vector<QString>{"triggered", "45", "triggered"}));
}
