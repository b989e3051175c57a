// The event panel inside the main window: where it sits, the menu's event button and
// its own buttons, the window modes without side panels, and the alarms of a logged-in
// simulated recorder listed in it.

#include "AlarmEventSource.h"
#include "CentralPanel.h"
#include "Client.h"
#include "EventPanel.h"
#include "EventTable.h"
#include "MenuPanel.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RsServerProxy.h"
#include "TabPanel.h"
#include "WindowTestSupport.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

QPushButton* buttonOf(QWidget* owner, const char* name)
{
    QPushButton* button = owner->findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(nullptr, button) << name;
    return button;
}

void click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

}  // namespace

TEST_F(WindowTest, EventPanelOpensBesideTheViewsFromTheMenuButtonAndFollowsItsButtons)
{
    MainWindow& w = loggedIn();
    EventPanel* panel = w.eventPanel();
    ASSERT_NE(nullptr, panel);
    QPushButton* menuButton = buttonOf(w.menuPanel(), "eventButton");
    QWidget* work = panel->findChild<QWidget*>(QStringLiteral("workFrame"));
    auto* pages = panel->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    ASSERT_TRUE(menuButton && work && pages);

    // Hidden at first, and the menu's button says so: its first click opens the panel.
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(menuButton->isChecked());
    const int viewsWidth = w.centralPanel()->width();
    click(menuButton);
    EXPECT_TRUE(menuButton->isChecked());
    ASSERT_TRUE(waitFor([&] { return panel->isVisible() && w.centralPanel()->width() < viewsWidth; }));
    EXPECT_TRUE(work->isVisible());
    EXPECT_TRUE(buttonOf(panel, "eventShotButton")->isChecked());
    EXPECT_EQ(1, pages->currentIndex());
    // Right of the views, from the tab bar's top down to the timeline.
    const QRect views = w.centralPanel()->geometry();
    EXPECT_GE(panel->geometry().left(), views.right());
    EXPECT_LE(panel->geometry().top(), w.tabPanel()->geometry().top());
    EXPECT_GE(panel->geometry().bottom(), views.bottom());
    EXPECT_GE(work->width(), 265);

    // The pages follow their buttons.
    click(buttonOf(panel, "eventTableButton"));
    EXPECT_EQ(0, pages->currentIndex());
    click(buttonOf(panel, "eventShotButton"));
    EXPECT_EQ(1, pages->currentIndex());

    // The size button folds the work area to the bar and opens it again.
    QPushButton* size = buttonOf(panel, "sizeButton");
    click(size);
    EXPECT_FALSE(size->isChecked());
    EXPECT_FALSE(work->isVisible());
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(waitFor([&] { return panel->width() < 40; }));
    click(size);
    EXPECT_TRUE(work->isVisible());

    // Mini mode has no side panels; back in Normal the panel returns.
    w.showMiniMode();
    EXPECT_FALSE(panel->isVisible());
    w.showNormal();
    EXPECT_TRUE(panel->isVisible());

    // Its close button hides it and unchecks the menu's button; the menu opens it again
    // with its work area, and closes it.
    click(size);
    click(buttonOf(panel, "closeButton"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(menuButton->isChecked());
    click(menuButton);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(work->isVisible());
    click(menuButton);
    EXPECT_FALSE(panel->isVisible());
    w.showMiniMode();
    w.showNormal();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(WindowTest, AlarmsOfTheUsersRecorderAreListedInTheEventPanel)
{
    recsim::RecorderSimulator sim(recsim::Config::Make(2, kRecorderLogin, kRecorderPassword));
    ASSERT_TRUE(sim.Start());
    StoredRecorder stored;
    ASSERT_NO_FATAL_FAILURE(storeRecorder(QStringLiteral("Gate NVR"), sim.Port(), 2,
                                          [](int, ChannelRecord& record) { record.rightLive = true; }, stored));
    MainWindow& w = loggedIn();
    ASSERT_NE(nullptr, w.alarmEventSource());
    Client* client = QuorelApplication::client();
    const std::string endpoint = stored.device.endpoint().toStdString();
    ASSERT_TRUE(waitFor([&] {
        const auto proxy = client->GetServerProxy(endpoint, "test");
        return proxy && proxy->GetServerInfo().IsLoggedIn() && proxy->HasChannels();
    }));
    click(buttonOf(w.menuPanel(), "eventButton"));
    EventTable* table = w.eventPanel()->findChild<EventTable*>(QStringLiteral("eventTable"));
    ASSERT_NE(nullptr, table);

    sim.RaiseAlarm(RSNetAlarmMotion, 0x3, true);
    ASSERT_TRUE(waitFor([&] { return table->model() && table->model()->rowCount() == 3; }));
    QStringList cameras;
    for (int row = 0; row < 2; ++row) {
        const QStringList lines = table->model()->index(row, 0).data().toString().split(QLatin1Char('\n'));
        ASSERT_EQ(3, lines.size()) << row;
        cameras << lines.at(0);
        EXPECT_EQ(QString::fromStdString(client->GetServerProxy(endpoint, "test")->GetServerInfo().GetName()),
                  lines.at(1));
    }
    cameras.sort();
    EXPECT_EQ(2, cameras.size());
    EXPECT_NE(cameras.at(0), cameras.at(1));
    EXPECT_EQ(2, w.eventPanel()->serverNames().size());

    // The end of the alarm adds nothing; the events stay.
    sim.RaiseAlarm(RSNetAlarmMotion, 0x3, false);
    QTest::qWait(3 * AlarmEventSource::BurstMs);
    EXPECT_EQ(3, table->model()->rowCount());
    sim.Stop();
}

// An alarm raised and ended within a few milliseconds: the window takes the start's
// report only after the end has cleared the channels' motion. Each start is still one
// event for every channel, in rounds (it came in 1 of several runs under load before).
TEST_F(WindowTest, AnAlarmThatEndedBeforeTheWindowTookItsStartListsItsEventForEveryChannel)
{
    constexpr int kChannels = 4;
    constexpr uint32_t kMask = (1u << kChannels) - 1;
    recsim::RecorderSimulator sim(recsim::Config::Make(kChannels, kRecorderLogin, kRecorderPassword));
    ASSERT_TRUE(sim.Start());
    StoredRecorder stored;
    ASSERT_NO_FATAL_FAILURE(storeRecorder(QStringLiteral("Gate NVR"), sim.Port(), kChannels,
                                          [](int, ChannelRecord& record) { record.rightLive = true; }, stored));
    MainWindow& w = loggedIn();
    Client* client = QuorelApplication::client();
    const std::string endpoint = stored.device.endpoint().toStdString();
    std::vector<ChannelInfo> channels;
    ASSERT_TRUE(waitForKnownChannels(endpoint, kChannels, channels));
    click(buttonOf(w.menuPanel(), "eventButton"));
    EventTable* table = w.eventPanel()->findChild<EventTable*>(QStringLiteral("eventTable"));
    ASSERT_NE(nullptr, table);

    // The reports as the client sends them, on its own threads, before the window has
    // taken any: by channel number.
    std::array<std::atomic<int>, kChannels> sent{};
    QObject observer;
    QObject::connect(
        &*client, &RsClient::channelAlarm, &observer,
        [&](ChannelFullId id, AlarmType) {
            for (int i = 0; i < kChannels; ++i) {
                if (channels[i] == id) {
                    ++sent[i];
                }
            }
        },
        Qt::DirectConnection);
    const auto motion = [&](int i) { return client->GetChannelById(channels[i].GetFullId()).chan.motion(); };
    // Each camera's events in the panel's table, by name.
    const auto listed = [&] {
        std::map<QString, int> events;
        for (int row = 0; table->model() && row < table->model()->rowCount(); ++row) {
            const QString camera = table->model()->index(row, 0).data().toString().section(QLatin1Char('\n'), 0, 0);
            if (!camera.isEmpty()) {
                ++events[camera];
            }
        }
        return events;
    };

    constexpr int kRounds = 3;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        std::array<int, kChannels> before{};
        for (int i = 0; i < kChannels; ++i) {
            before[i] = sent[i];
        }
        sim.RaiseAlarm(RSNetAlarmMotion, kMask, true);
        sim.RaiseAlarm(RSNetAlarmMotion, kMask, false);
        // This thread takes nothing meanwhile: the start's reports are on their way to it
        // and the end has cleared the motion they would be read by.
        const auto delivered = [&] {
            for (int i = 0; i < kChannels; ++i) {
                if (sent[i] == before[i] || motion(i)) {
                    return false;
                }
            }
            return true;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!delivered() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(delivered()) << "the client did not take the alarm and its end";

        // One event a channel and round, listed in the panel.
        const auto complete = [&] {
            const std::map<QString, int> events = listed();
            if (static_cast<int>(events.size()) != kChannels) {
                return false;
            }
            for (const auto& entry : events) {
                if (entry.second != round) {
                    return false;
                }
            }
            return true;
        };
        EXPECT_TRUE(waitFor(complete, 30000)) << [&] {
            std::string said;
            for (const auto& entry : listed()) {
                said += entry.first.toStdString() + ": " + std::to_string(entry.second) + "; ";
            }
            return said;
        }();
        ASSERT_EQ(static_cast<int>(w.alarmEventSource()->events().size()), kChannels * round);
        // The ends, joined behind the starts, are taken too before the next round.
        ASSERT_TRUE(waitFor([&] {
            for (int i = 0; i < kChannels; ++i) {
                if (sent[i] != 2 * round) {
                    return false;
                }
            }
            return true;
        }));
        QCoreApplication::processEvents();
    }
    sim.Stop();
}
