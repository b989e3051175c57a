#pragma once
// The fixture of the tests of tiles inside the real main window: a simulated
// recorder stored for the admin, who logs in; its channels as the client reports
// them, put into tiles; a tile's context menu and the timeline's calendar driven as
// by hand.

#include "CalendarClick.h"
#include "CalendarPanel.h"
#include "CalendarWidgetEx.h"
#include "CameraIndicatorPanel.h"
#include "CameraMenu.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "Client.h"
#include "MenuPanel.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RsServerProxy.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineView.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

// Closes every modal box that comes up while it lives and counts them: a quick replay
// that finds nothing says so in a box, and a test must go on (or fail) instead of
// waiting on it.
class ModalBoxCloser
{
public:
    ModalBoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++m_closed;
                box->reject();
            }
        });
        m_timer.start(100);
    }
    int closed() const { return m_closed; }

private:
    QTimer m_timer;
    int m_closed = 0;
};

// Opens the tile's context menu as its context-menu request does; `act` works on
// the prepared, shown menu (clicks on its bar hide it, as in the program).
inline void withTileMenu(CameraPanel* tile, const std::function<void(CameraMenu&)>& act)
{
    ModalRunner::ScopedMenuHook hook([&](QMenu& menu, const QPoint& position) -> QAction* {
        menu.popup(position);
        QCoreApplication::processEvents();
        act(dynamic_cast<CameraMenu&>(menu));
        menu.hide();
        return nullptr;
    });
    tile->showContextMenu(QPoint(10, 10));
    QCoreApplication::processEvents();
}

class TileHostTest : public WindowTest
{
protected:
    void TearDown() override
    {
        if (m_controller && m_controller->userSession()->isLogged()) {
            m_controller->logout();
        }
        m_sim.reset();
        WindowTest::TearDown();
    }

    // A day clicked in the timeline's calendar, turned to its month first as by hand;
    // its records loaded.
    static void showDay(TimeLinePanel* panel, const QDate& day)
    {
        CalendarPanel* calendar = panel->calendar();
        CalendarWidgetEx* grid = calendar->calendarWidget();
        TimelineScene* scene = panel->view()->timelineScene();
        if (grid->yearShown() != day.year() || grid->monthShown() != day.month()) {
            grid->setCurrentPage(day.year(), day.month());
        }
        ASSERT_TRUE(waitFor([&] { return calendar->hasRecords(day); }, 30000)) << day.toString().toStdString();
        ASSERT_TRUE(clickCalendarDay(grid, day)) << day.toString().toStdString();
        ASSERT_TRUE(waitFor([&] { return scene->currentDay().date() == day && scene->lineHasRecords(0); }, 30000))
            << day.toString().toStdString();
    }

    // The tile's time stamp as shown, and whether it shows a wait sign.
    static QString stamp(CameraPanel* tile)
    {
        const CameraIndicatorPanel* overlay = tile->existingIndicatorPanel();
        return overlay ? overlay->form().timestampLabel->text() : QString();
    }

    static bool waitSign(CameraPanel* tile)
    {
        const CameraIndicatorPanel* overlay = tile->existingIndicatorPanel();
        return overlay && (overlay->isConnectingAnimationActive() || overlay->isBufferingAnimationActive());
    }

    // The recorder's clock offset that makes its wall clock read `wall` now (a recorder's
    // times are its wall clock's, carried as UTC, as the client reads them).
    static int64_t offsetTo(const QDateTime& wall)
    {
        return wall.toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch();
    }

    // Noon of the date this computer shows in its own zone, as a recorder's wall clock:
    // the day the window's calendar and timeline open on, whatever the hour in UTC.
    static QDateTime localNoon() { return QDateTime(QDate::currentDate(), QTime(12, 0), Qt::UTC); }

    // The recorder's clock set to the noon of the window's today, for tests that move the
    // cursor or the clock by an hour and must stay within that day whenever they run.
    static void atRecordersNoon(recsim::Config& config) { config.clockOffsetSeconds = offsetTo(localNoon()); }

    // The recorder's clock, which the calendar's and the timeline's days follow.
    QDateTime recorderNow(int offsetSecs = 0) const
    {
        return QDateTime::fromSecsSinceEpoch(m_sim->Now() + offsetSecs, Qt::UTC);
    }

    // A simulated recorder of `channels` channels stored for the admin, who logs in;
    // the channels come as the client reports them (stored with every right).
    // `faults` are the recorder's from its start, its login among what they touch.
    // beforeLogin runs once the recorder is up and the window made, before the login.
    MainWindow& loggedInWithRecorder(int channels, const std::function<void(recsim::Config&)>& tune = {},
                                     const recsim::Faults& faults = recsim::Faults(),
                                     const std::function<void(MainWindow&)>& beforeLogin = {})
    {
        recsim::Config config = recsim::Config::Make(channels, kRecorderLogin, kRecorderPassword);
        if (tune) {
            tune(config);
        }
        m_sim.reset(new recsim::RecorderSimulator(config));
        m_sim->SetFaults(faults);
        EXPECT_TRUE(m_sim->Start());
        storeRecorder(QStringLiteral("Sim"), m_sim->Port(), 0, [](int, ChannelRecord&) {}, m_stored);
        MainWindow& w = window();
        if (beforeLogin) {
            beforeLogin(w);
        }
        EXPECT_TRUE(m_controller->login(QStringLiteral("admin"), false, QStringLiteral("adm")));
        const std::string endpoint = m_stored.device.endpoint().toStdString();
        EXPECT_TRUE(waitFor([&] { return QuorelApplication::client()->GetUserRights(endpoint).ptzRight; }));
        return w;
    }

    // The recorder's channel of that index as the client knows it, once the user's
    // stored rights name it; of the fixture's recorder unless another is given.
    ChannelInfo channel(int index, const recsim::RecorderSimulator* recorder = nullptr) const
    {
        ChannelInfo found;
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        std::map<boost::uuids::uuid, ChannelInfo> channels;
        const recsim::RecorderSimulator& of = recorder != nullptr ? *recorder : *m_sim;
        if (const auto proxy = QuorelApplication::client()->GetServerProxy(of.Endpoint(), "test")) {
            proxy->GetDevicesAndChannels(devices, channels);
        }
        for (const auto& entry : channels) {
            if (static_cast<int>(entry.second.chan.index()) == index) {
                found = entry.second;
            }
        }
        ChannelRecord record;
        if (found.id.is_nil() || !m_controller->userSession()->channelRecord(found, record) || !record.rightLive) {
            return ChannelInfo();
        }
        return found;
    }

    // Tile `index` of the view given the recorder's channel `i` (of the fixture's
    // recorder unless another is given).
    CameraPanel* assign(CamerasView* view, int index, int i, const recsim::RecorderSimulator* recorder = nullptr)
    {
        ChannelInfo info;
        EXPECT_TRUE(waitFor([&] {
            info = channel(i, recorder);
            return !info.id.is_nil() && (info.chan.live_stream() || info.chan.playback_stream());
        }));
        EXPECT_TRUE(view->assignCamera(view->cameraAt(index), info, 0, false, true, QStringLiteral("test")));
        return view->cameraAt(index);
    }

    // The first tile of the current tab given the recorder's first channel; null (with
    // the failure said) when the window shows no cameras view.
    CameraPanel* firstTile(MainWindow& w)
    {
        CamerasView* view = w.centralPanel()->currentCamerasView();
        if (!view) {
            ADD_FAILURE() << "no cameras view";
            return nullptr;
        }
        return assign(view, 0, 0);
    }

    // The first tile of the current tab playing the recorder's first channel, the tab
    // then turned to playback; null (with the failure said) when either does not come.
    CameraPanel* tileInPlayback(MainWindow& w)
    {
        CameraPanel* tile = firstTile(w);
        if (!tile) {
            return nullptr;
        }
        if (!waitFor([&] { return tile->isPlaying(); }, 30000)) {
            ADD_FAILURE() << "the tile does not play";
            return nullptr;
        }
        QTest::mouseClick(w.menuPanel()->button("playbackButton"), Qt::LeftButton);
        if (!waitFor([&] { return tile->isPlayback(); })) {
            ADD_FAILURE() << "the tile does not turn to playback";
            return nullptr;
        }
        return tile;
    }

    std::unique_ptr<recsim::RecorderSimulator> m_sim;
    StoredRecorder m_stored;
};
