#pragma once
// The main window with a simulated recorder of four channels stored for the logged-in
// admin, and what the database holds for the session's tabs against what those tabs
// show in live.

#include "CamerasView.h"
#include "Client.h"
#include "MenuPanel.h"
#include "TabPanel.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsServerProxy.h"
#include "WindowTestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

class RecorderWindowTest : public WindowTest
{
protected:
    void TearDown() override
    {
        WindowTest::TearDown();
        m_sim.reset();
    }

    // A simulated recorder with `channels` channels and the admin logged in with the
    // window built; once the client knows the recorder's channels, active, they are
    // stored with every right.
    MainWindow& withRecorder(int channels = 4, int waitMs = 20000)
    {
        m_sim.reset(new recsim::RecorderSimulator(recsim::Config::Make(channels, kRecorderLogin, kRecorderPassword)));
        EXPECT_TRUE(m_sim->Start());
        storeRecorder(QStringLiteral("Sim"), m_sim->Port(), 0, [](int, ChannelRecord&) {}, m_stored);
        MainWindow& w = loggedIn();
        storeKnownChannels(channels, m_stored, m_channels, waitMs);
        return w;
    }

    ChannelInfo channel(int i) const { return m_channels.at(i); }

    // For the next case of a table: no window, no recorder, a fresh database.
    void restart()
    {
        TearDown();
        m_stored = StoredRecorder();
        m_channels.clear();
        SetUp();
    }

    void revoke(int i, const char* right)
    {
        ASSERT_TRUE(TestDatabase::run(QStringLiteral("UPDATE public.\"Channels\" SET \"%1\" = false WHERE id = %2")
                                          .arg(QLatin1String(right))
                                          .arg(m_stored.channelIds[i])));
        m_controller->userSession()->updateUserDevices(false);
    }


    std::unique_ptr<recsim::RecorderSimulator> m_sim;
    StoredRecorder m_stored;
    std::vector<ChannelInfo> m_channels;
};

// The entry of the tab menu chosen on the tab at index, with the name dialog answered.
inline void chooseInTabMenu(MainWindow& w, int index, const QString& entry, const QString& answer = QString())
{
    TabPanel* tabs = w.tabPanel();
    ModalRunner::ScopedMenuHook menuHook([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions()) {
            if (a->isVisible() && a->text() == entry) {
                return a;
            }
        }
        ADD_FAILURE() << "no entry " << entry.toStdString();
        return nullptr;
    });
    ModalRunner::ScopedDialogHook dialogHook([&](QDialog& d) {
        d.findChild<QLineEdit*>()->setText(answer);
        d.accept();
        return static_cast<int>(QDialog::Accepted);
    });
    tabs->showTabContextMenu(tabs->tabBar()->tabRect(index).center());
}

inline void clickModeButton(MainWindow& w, const char* name)
{
    auto* button = w.menuPanel()->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(nullptr, button) << name;
    button->click();
}

namespace storedtabs {

// A view as the comparison sees it: its name, layout, expanded tile and the channel
// of each tile.
inline QString describe(const ViewInfo& info)
{
    QStringList cameras;
    std::set<std::tuple<int, std::string, std::string>> sorted;
    for (const ViewCameraInfo& c : info.cameras) {
        sorted.insert(std::make_tuple(c.position, c.channel.endpoint, boost::uuids::to_string(c.channel.id)));
    }
    for (const auto& c : sorted) {
        cameras << QStringLiteral("%1:%2/%3")
                       .arg(std::get<0>(c))
                       .arg(QString::fromStdString(std::get<1>(c)), QString::fromStdString(std::get<2>(c)));
    }
    QStringList cells;
    for (const CameraLayoutCell& cell : info.layout.cells) {
        cells << QStringLiteral("%1,%2+%3x%4")
                     .arg(cell.position.x())
                     .arg(cell.position.y())
                     .arg(cell.span.width())
                     .arg(cell.span.height());
    }
    return QStringLiteral("'%1' %2x%2 [%3] expanded %4 {%5}")
        .arg(info.name)
        .arg(info.layout.resolution)
        .arg(cells.join(QLatin1Char(' ')))
        .arg(info.expandedCameraIndex)
        .arg(cameras.join(QLatin1Char(' ')));
}

// Empty when the user's stored tabs ("Views" and "ViewCameras", read afresh) are
// exactly the panel's tabs and additional monitors as each shows after a return to
// LIVE; otherwise the first difference. The alarm tab and export tabs are never stored.
inline QString differences(const CentralPanel* views, int userId)
{
    QMap<QUuid, ViewRecord> stored;
    if (!DatabaseManager::loadTabViews(userId, stored)) {
        return QStringLiteral("the stored tabs could not be read");
    }
    QList<const CamerasView*> shown;
    for (int i = 0; i < views->count(); ++i) {
        const auto* view = qobject_cast<const CamerasView*>(views->widget(i));
        if (view && !view->isAlarmViewState()) {
            shown << view;
        }
    }
    for (const CamerasView* mon : views->additionalMonitors()) {
        shown << mon;
    }
    for (const CamerasView* view : shown) {
        const ViewInfo live = view->liveViewInfo();
        if (!stored.contains(view->id())) {
            return QStringLiteral("tab %1 is not stored").arg(describe(live));
        }
        const QString want = describe(live);
        const QString have = describe(UserSession::toViewInfo(stored.take(view->id())));
        if (want != have) {
            return QStringLiteral("tab shows %1 in live, stored %2").arg(want, have);
        }
    }
    if (!stored.isEmpty()) {
        return QStringLiteral("stored tab %1 is no tab").arg(describe(UserSession::toViewInfo(stored.first())));
    }
    return QString();
}

// Rows of views that are gone: cameras and view layouts whose view is no more.
inline int orphanRows()
{
    return TestDatabase::scalar(
               QStringLiteral("SELECT (SELECT count(*) FROM public.\"ViewCameras\" vc WHERE NOT EXISTS "
                              "(SELECT 1 FROM public.\"Views\" v WHERE v.id = vc.\"ViewId\")) + "
                              "(SELECT count(*) FROM public.\"ViewLayouts\" l WHERE NOT l.\"IsTemplate\" AND NOT EXISTS "
                              "(SELECT 1 FROM public.\"Views\" v WHERE v.id = l.\"ViewId\"))"))
        .toInt();
}

}  // namespace storedtabs
