// The event panel with real widgets offscreen under the program's skin, and its
// feed from the real recorder client with simulated recorders on loopback.

#include "AlarmEventSource.h"
#include "CameraIndicatorPanel.h"
#include "CameraTestSupport.h"
#include "EventCameraPanel.h"
#include "EventModel.h"
#include "EventPanel.h"
#include "EventTable.h"
#include "EventTestSupport.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <limits>
#include <memory>

using namespace cameratest;
using namespace eventtest;

namespace {

// Every panel holds a camera tile, and a tile needs the client.
class EventSuite : public cameratest::ClientSuite
{
protected:
    // The panel's tile needs the client and the source was built on it, so both go before the base
    // class tears down.
    void TearDown() override
    {
        panel.reset();
        source.reset();
        cameratest::ClientSuite::TearDown();
    }

    // A second call destroys the earlier panel, so a reference from the first one must not be used
    // afterwards.
    EventPanel& makePanel()
    {
        panel.reset(new EventPanel);
        return *panel;
    }

    // Finds a widget at any depth by its object name, so renaming one in the panel breaks these
    // tests. The check is not fatal: a missing widget is reported with its name, but the caller
    // still gets null.
    template <typename W>
    W* child(const char* name) const
    {
        W* found = panel->findChild<W*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Gives one "event@server" text per shown row, from columns 0 and 2 of the list's model, for
    // example "Motion@DVR-2". A list that has no model yet counts as empty.
    QStringList listed() const
    {
        QStringList names;
        const QAbstractItemModel* model = child<QListView>("eventShotList")->model();
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
            names << model->index(row, 0).data().toString() + QLatin1Char('@') +
                         model->index(row, 2).data().toString();
        }
        return names;
    }

    // Needs a panel that has been given events, because serverMenu() is null until then.
    QStringList menuTexts() const
    {
        QStringList texts;
        for (QAction* action : panel->serverMenu()->actions()) {
            texts << action->text();
        }
        return texts;
    }

    std::unique_ptr<EventPanel> panel;
    std::unique_ptr<AlarmEventSource> source;
};

// DVR-2 appears twice, to be named once in the menu, and its name is contained in DVR-22, which
// shows whether a filter compares whole names or parts of them.
QList<Event> twoServers()
{
    return {makeEvent("Motion", "Gate", "DVR-2", at(12, 9, 15, 0)),
            makeEvent("Alarm", "Yard", "192.168.1.10", at(10, 23, 5, 30)),
            makeEvent("Loss", "Attic", "DVR-2", at(11, 14, 0, 45)),
            makeEvent("Motion", "Roof", "DVR-22", at(11, 15, 0, 0))};
}

}  // namespace

using EventPanelSuite = EventSuite;

TEST_F(EventPanelSuite, StartsHiddenOnTheShotsPageWithItsTexts)
{
    EventPanel& p = makePanel();
    EXPECT_TRUE(p.isHidden());
    EXPECT_TRUE(child<QFrame>("workFrame")->isHidden());
    EXPECT_TRUE(child<QPushButton>("sizeButton")->isChecked());
    // Page 1 holds the shots and page 0 the statistics table.
    EXPECT_EQ(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    EXPECT_EQ(child<QLabel>("title")->text(), "EVENT PANEL");
    EXPECT_EQ(child<QPushButton>("eventTableButton")->text(), "EVENT STATISTICS");
    EXPECT_EQ(child<QPushButton>("eventShotButton")->text(), "EVENT SHOTS");
    EXPECT_EQ(child<QLabel>("serverFilterLabel")->text(), "Text");
    // The menu comes with the first list of events, so callers must expect null before that.
    EXPECT_EQ(p.serverMenu(), nullptr);
    EXPECT_EQ(p.size(), QSize(265, 300));

    // Nothing to step through or filter yet.
    p.showNextServer();
    p.showPrevServer();
    // The action carries a server name as a menu entry would, but without events it must leave the
    // label alone.
    QAction outside(QStringLiteral("DVR-2"), nullptr);
    p.filterEventByServer(&outside);
    EXPECT_EQ(child<QLabel>("serverFilterLabel")->text(), "Text");

    // The size button opens and closes the work area.
    QSignalSpy toggled(&p, &EventPanel::toggled);
    p.toggle(true);
    EXPECT_FALSE(child<QFrame>("workFrame")->isHidden());
    p.toggle(false);
    EXPECT_TRUE(child<QFrame>("workFrame")->isHidden());
    EXPECT_FALSE(child<QPushButton>("sizeButton")->isChecked());
    // Each call signals once, and the argument is the new state: the second entry carries false.
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggled.at(1).at(0).toBool());

    // The panel already exists when the language changes, so its texts must be set again on the
    // living widgets. Only a difference from the English text is checked, not the translation
    // itself.
    ScopedLanguage german(1);
    ASSERT_TRUE(german.installed());
    EXPECT_NE(child<QLabel>("title")->text(), "EVENT PANEL");
    EXPECT_NE(child<QPushButton>("eventShotButton")->text(), "EVENT SHOTS");
}

TEST_F(EventPanelSuite, ServerMenuFilterAndSteps)
{
    EventPanel& p = makePanel();
    p.setEvents(twoServers());
    // "All Servers" comes first, then each server once in sorted order: four events give three
    // names. The position in this list is also the position in the menu.
    const QStringList names{"All Servers", "192.168.1.10", "DVR-2", "DVR-22"};
    EXPECT_EQ(p.serverNames(), names);
    EXPECT_EQ(menuTexts(), names);
    EXPECT_EQ(p.serverMenu()->objectName(), "subMenu");
    EXPECT_EQ(child<QPushButton>("serverMenuButton")->menu(), p.serverMenu());
    EXPECT_EQ(child<QLabel>("serverFilterLabel")->text(), "All Servers");
    EXPECT_EQ(listed().size(), 4);

    struct Case {
        int action;  // in the menu
        QStringList shown;
    };
    // DVR-2 also lets DVR-22 through, so it shows three of the four events, while DVR-22 shows
    // one. Entry 0 lifts the filter; its text is not searched for in the server names.
    const Case cases[] = {
        {2, {"Motion@DVR-2", "Loss@DVR-2", "Motion@DVR-22"}},  // contains, case-sensitive
        {1, {"Alarm@192.168.1.10"}},
        {3, {"Motion@DVR-22"}},
        {0, {"Motion@DVR-2", "Alarm@192.168.1.10", "Loss@DVR-2", "Motion@DVR-22"}},
    };
    // Each case must filter the full list and not what the previous one left: after DVR-22 has cut
    // it to one row, entry 0 brings back all four.
    for (const Case& c : cases) {
        p.serverMenu()->actions().at(c.action)->trigger();
        EXPECT_EQ(listed(), c.shown) << c.action;
        EXPECT_EQ(child<QLabel>("serverFilterLabel")->text(), names.at(c.action));
    }
    // With -1, which is no menu position, the text alone decides. "dvr" finds nothing because case
    // counts, and "192" is enough to find 192.168.1.10.
    p.filterEventByServer(-1, QStringLiteral("dvr"));
    EXPECT_TRUE(listed().isEmpty());
    p.filterEventByServer(-1, QStringLiteral("192"));
    EXPECT_EQ(listed(), QStringList{"Alarm@192.168.1.10"});

    // Stepping wraps both ways; from a text that is no name, next starts at the first.
    p.showNextServer();
    EXPECT_EQ(child<QLabel>("serverFilterLabel")->text(), "All Servers");
    // One step back from entry 0 lands on entry 3, the last of the four names. The filter moves
    // along with the label.
    p.showPrevServer();
    EXPECT_EQ(child<QLabel>("serverFilterLabel")->text(), "DVR-22");
    EXPECT_EQ(listed(), QStringList{"Motion@DVR-22"});
    p.showNextServer();
    EXPECT_EQ(child<QLabel>("serverFilterLabel")->text(), "All Servers");
    EXPECT_EQ(listed().size(), 4);
    p.showNextServer();
    EXPECT_EQ(child<QLabel>("serverFilterLabel")->text(), "192.168.1.10");
    // Two steps back from entry 1 go through 0 to 3.
    p.showPrevServer();
    p.showPrevServer();
    EXPECT_EQ(child<QLabel>("serverFilterLabel")->text(), "DVR-22");

    // A second list replaces the names and the menu.
    p.setEvents({makeEvent("Motion", "Hall", "NVR", at(1, 1, 1, 1))});
    EXPECT_EQ(p.serverNames(), (QStringList{"All Servers", "NVR"}));
    EXPECT_EQ(menuTexts(), p.serverNames());
    // This is counted before deferred deletions run, so the old menu must already be gone from the
    // panel when setEvents returns. The old models, counted further down, may wait for that flush.
    EXPECT_EQ(p.findChildren<QMenu*>(QStringLiteral("subMenu")).size(), 1);
    // The panel was filtered to DVR-22, which matches nothing in the new list. The event is shown
    // all the same, so the old filter does not outlive the list it came from.
    EXPECT_EQ(listed(), QStringList{"Motion@NVR"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(child<QListView>("eventShotList")->findChildren<EventModel*>().size(), 1);
}

TEST_F(EventPanelSuite, PagesAndTheChosenEvent)
{
    EventPanel& p = makePanel();
    p.setEvents(twoServers());
    QPushButton* tableButton = child<QPushButton>("eventTableButton");
    QPushButton* shotButton = child<QPushButton>("eventShotButton");
    // The table button is checked first, so that the later checks prove toggleView(false) moves
    // the mark to the other button.
    tableButton->setChecked(true);
    p.toggleView(true);
    EXPECT_EQ(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    p.toggleView(false);
    EXPECT_EQ(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    EXPECT_TRUE(shotButton->isChecked());
    EXPECT_FALSE(tableButton->isChecked());

    // The tile has no channel, so neither event reaches an overlay; a null one changes nothing.
    EventCameraPanel* tile = child<EventCameraPanel>("cameraPanel");
    EXPECT_FALSE(tile->assignChannel(ChannelInfo(), 0, true));
    // The event is copied out of a temporary list that ends with this statement. The panel is
    // handed the address of the copy, which lives to the end of the test.
    const Event event = twoServers().first();
    p.setCurrentEvent(&event);
    p.setCurrentEvent(nullptr);
    // existingIndicatorPanel only looks, while indicatorPanel supplies the overlay. Using the
    // second here would hide whether setCurrentEvent had made one.
    EXPECT_EQ(tile->existingIndicatorPanel(), nullptr);
    // Once the tile has its overlay, the chosen event shows on it.
    CameraIndicatorPanel* overlay = tile->indicatorPanel();
    ASSERT_NE(overlay, nullptr);
    p.setCurrentEvent(&event);
    // Null after a real event must not clear the overlay: the labels below still show Gate.
    p.setCurrentEvent(nullptr);
    const QStringList labels{"cameraNameLabel", "serverNameLabel", "eventNameLabel"};
    const QStringList shown{"Gate", "DVR-2", "Motion"};
    for (int i = 0; i < labels.size(); ++i) {
        QLabel* label = overlay->findChild<QLabel*>(labels.at(i));
        ASSERT_NE(label, nullptr) << labels.at(i).toStdString();
        EXPECT_EQ(label->text(), shown.at(i));
    }
    EXPECT_EQ(overlay->shownDateTime(), event.time.dateTime());

    // The list's delegate makes no editors: the items keep their text.
    QListView* list = child<QListView>("eventShotList");
    EXPECT_EQ(list->indexWidget(list->model()->index(0, 0)), nullptr);

    EventTable* table = child<EventTable>("eventTable");
    // Four events and the empty last row. The table was filled by the same setEvents call as the
    // shots list, although its page is not in front.
    EXPECT_EQ(table->model()->rowCount(), 5);
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
}

// The feed: alarms raised at a simulated recorder reach the panel as events.
using AlarmFeedSuite = EventSuite;

TEST_F(AlarmFeedSuite, AlarmStartsBecomeEventsOncePerBurst)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(4));
    // The source is made before the login, so that it is listening when the first alarm is
    // reported.
    source.reset(new AlarmEventSource(client.get()));
    EventPanel& p = makePanel();
    int rebuilds = 0;
    QList<Event> handed;
    // With the panel as context, the connection ends when the panel is destroyed, so a later
    // signal can't write to these locals.
    QObject::connect(source.get(), &AlarmEventSource::eventsChanged, &p, [&](const QList<Event>& events) {
        ++rebuilds;
        handed = events;
        p.setEvents(events);
    });
    ASSERT_TRUE(Login(sim));
    // Logging in must not produce a list by itself; there is no signal to wait for, so some time
    // is simply allowed to pass.
    Spin(300);
    ASSERT_EQ(rebuilds, 0);

    // Channels 1 and 3 (mask bits 0 and 2 are channels 0 and 2).
    sim.RaiseAlarm(RSNetAlarmMotion, 0x5, true);
    ASSERT_TRUE(WaitFor([&] { return rebuilds >= 1 && handed.size() >= 2; }));
    // Three burst intervals leave room for a second, late rebuild to show up. Two channels
    // alarming together must give one list with two events.
    Spin(3 * AlarmEventSource::BurstMs);
    EXPECT_EQ(rebuilds, 1);
    ASSERT_EQ(handed.size(), 2);
    QStringList cameras;
    for (const Event& event : handed) {
        cameras << event.cameraName;
        EXPECT_EQ(event.serverName, "Simulated");
        EXPECT_EQ(event.eventName, "Motion");
        EXPECT_FALSE(event.time.toString().isEmpty());
    }
    // The order in which the two channels report is not relied on.
    cameras.sort();
    EXPECT_EQ(cameras, (QStringList{"Camera 01", "Camera 03"}));
    EXPECT_EQ(p.serverNames(), (QStringList{"All Servers", "Simulated"}));
    EXPECT_EQ(child<EventTable>("eventTable")->model()->rowCount(), 3);

    // The end of the alarm adds nothing.
    sim.RaiseAlarm(RSNetAlarmMotion, 0x5, false);
    // The end of an alarm has no visible result, so only a fixed wait can show that nothing
    // follows.
    Spin(1000);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(source->events().size(), 2);

    p.resize(300, 520);
    p.toggle(true);
    p.show();
    // setChecked sets the mark on the button and toggleView changes the page; the picture shows
    // both.
    child<QPushButton>("eventTableButton")->setChecked(true);
    p.toggleView(true);
    Spin(100);
    grabPicture(p, QStringLiteral("event_panel_statistics"));
    child<QPushButton>("eventShotButton")->setChecked(true);
    p.toggleView(false);
    Spin(100);
    grabPicture(p, QStringLiteral("event_panel_shots"));
}

TEST_F(AlarmFeedSuite, OldestEventsGoPastTheBound)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(4));
    source.reset(new AlarmEventSource(client.get()));
    ASSERT_TRUE(Login(sim));
    // Every report that says the alarm started is one more event (the client's own
    // signal, as its threads send it).
    sim.RaiseAlarm(RSNetAlarmMotion, 0x1, true);
    // The first event must be stored before it is copied, because its id is the base for the ids
    // expected below.
    ASSERT_TRUE(WaitFor([&] { return source->events().size() == 1; }));
    const Event first = source->events().first();
    const ChannelFullId id = Channel(sim, 0).GetFullId();
    // The recorder's own name comes with its channel report, which may follow the alarm.
    ASSERT_TRUE(WaitFor([&] { return client->GetChannelById(id).chan.name() == "Camera 01"; }))
        << client->GetChannelById(id).chan.name();
    // Connected only after the first event has arrived, so this counts only the lists handed on
    // for the signals below.
    int handedOn = 0;
    QObject::connect(source.get(), &AlarmEventSource::eventsChanged, [&] { ++handedOn; });
    // An unknown channel and an end alone add nothing; starts joined while this thread
    // was busy add one event each, as far as the bound reaches.
    emit client->channelAlarm(ChannelFullId(boost::uuids::uuid(), sim.Endpoint()), ALARM_TYPE_MOTION, 1);
    // The last argument is the number of starts joined in one report: 0 stands for an end alone
    // and 1 for a single start.
    emit client->channelAlarm(id, ALARM_TYPE_MOTION, 0);
    const int singles = AlarmEventSource::MaxEvents / 2;
    for (int i = 0; i < singles; ++i) {
        emit client->channelAlarm(id, ALARM_TYPE_MOTION, 1);
    }
    // The largest int must be cut to the bound before events are made from it; otherwise the loop
    // or the ids would run away.
    emit client->channelAlarm(id, ALARM_TYPE_MOTION, std::numeric_limits<int>::max());
    // Ids rise by one per event, and the huge report counts as MaxEvents. With a bound of 100 and
    // a first id of 1, for example, 50 singles and 100 joined starts end at id 151.
    const int last = first.id + singles + AlarmEventSource::MaxEvents;
    ASSERT_TRUE(WaitFor([&] { return handedOn >= 1 && source->events().last().id == last; }));
    const QList<Event> kept = source->events();
    ASSERT_EQ(kept.size(), AlarmEventSource::MaxEvents);
    // The kept ids run without a gap up to the last one. In the same example 52 to 151 remain,
    // exactly 100 events, and the first event and all the singles have been dropped.
    EXPECT_EQ(kept.first().id, last - AlarmEventSource::MaxEvents + 1);
    EXPECT_EQ(kept.last().id, last);
    EXPECT_EQ(kept.last().cameraName, "Camera 01");
}
