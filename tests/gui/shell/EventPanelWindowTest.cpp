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
