#pragma once
// Checks that hold after every step an operator takes in the main window, for the
// window tests and the random walks through it. Each answers with an empty text
// when the rule holds and otherwise says what breaks it.
//
//   dockPanelsBreach   the dock panels follow the decision: the PTZ or fisheye panel
//                      shows only for the selected tile of a live tab (no alarm view)
//                      whose recorder is configured, by the user's right and the
//                      setting "vs_show_ptz_panel", the fisheye panel for a fisheye
//                      channel, the PTZ panel for any other;
//   playButtonBreach   the timeline's play button, as shown, says playing on a
//                      playback tab only while a recorder of the tab's cameras is
//                      logged in;
//   tabSignsBreach     each tab's icon is the sign of its kind unless an export runs
//                      in it;
//   controlsBreach     the controls agree with what plays: both of the above, and a
//                      tile's quick-replay button is checked exactly while the tile
//                      plays back; every shown tile with a camera shows its status
//                      text (its time, "NO VIDEO" or the busy sign), its camera's
//                      name and its recorder's, as the settings ask, whatever its
//                      size.

#include "CameraIndicatorPanel.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "Client.h"
#include "ExportView.h"
#include "FisheyePanel.h"
#include "LeftPanel.h"
#include "MainWindow.h"
#include "PtzPanel.h"
#include "QuorelApplication.h"
#include "RsServerProxy.h"
#include "SkinPaths.h"
#include "TabPanel.h"
#include "TimeLinePanel.h"
#include "UserSession.h"

#include <QIcon>

#include <set>
#include <QImage>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>

namespace truth {

// The channels of the tiles a tab shows (under paging, the page's; of an expanded
// tile, its own).
inline std::set<ChannelFullId> shownTileChannels(const CamerasView* view)
{
    std::set<ChannelFullId> out;
    for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
        const CameraPanel* tile = view->cameraAt(i);
        if (tile && !tile->channel().id.is_nil()) {
            out.insert(tile->channel().GetFullId());
        }
    }
    return out;
}

inline QString dockPanelsBreach(MainWindow& w, const UserSession& session)
{
    CentralPanel* views = w.centralPanel();
    const ViewRole role = views->currentViewRole();
    const CamerasView* view = views->currentCamerasView();
    const bool live = (role == VIEW_ROLE_LIVE || role == VIEW_ROLE_MONITOR_LIVE) && view && !view->isAlarmViewState();
    CameraPanel* tile = live ? view->selectedCamera() : nullptr;
    const ChannelInfo channel = tile ? tile->channel() : ChannelInfo();
    Client* client = QuorelApplication::client();
    const bool configured =
        !channel.id.is_nil() && client && client->GetServerProxy(channel.endpoint, "truth checks") != nullptr;
    // The test recorders report their cameras' kinds after each login: until that
    // report, the kind is not known and neither panel is offered.
    bool loggedIn = false;
    if (configured) {
        for (const ServerInfo& server : client->GetServers()) {
            loggedIn = loggedIn || (server.GetEndpoint() == channel.endpoint && server.IsLoggedIn());
        }
    }
    const bool kindKnown = channel.chan.has_fisheye() || !loggedIn;
    const bool offered = configured && kindKnown && session.userRights().ptz &&
                         session.setting(QStringLiteral("vs_show_ptz_panel")).toBool();
    const bool fisheye = channel.chan.fisheye();
    const bool ptzShown = !w.leftPanel()->ptzPanel()->isHidden();
    const bool fisheyeShown = !w.leftPanel()->fisheyePanel()->isHidden();
    QStringList wrong;
    if (ptzShown != (offered && !fisheye)) {
        wrong << QStringLiteral("PTZ panel %1").arg(ptzShown ? QStringLiteral("shown") : QStringLiteral("hidden"));
    }
    if (fisheyeShown != (offered && fisheye)) {
        wrong << QStringLiteral("fisheye panel %1").arg(fisheyeShown ? QStringLiteral("shown") : QStringLiteral("hidden"));
    }
    if (fisheyeShown && w.leftPanel()->fisheyePanel()->camera() != tile) {
        wrong << QStringLiteral("fisheye panel steers another tile");
    }
    if (wrong.isEmpty()) {
        return QString();
    }
    return wrong.join(QStringLiteral(", ")) +
           QStringLiteral(" (tab role %1, tile %2, channel %3%4%5)")
               .arg(static_cast<int>(role))
               .arg(view && tile ? view->selectedCameraIndex() : -1)
               .arg(channel.id.is_nil() ? QStringLiteral("none") : QString::fromStdString(channel.chan.name()))
               .arg(fisheye ? QStringLiteral(", fisheye") : kindKnown ? QString() : QStringLiteral(", kind unknown"))
               .arg(channel.id.is_nil() || configured ? QString() : QStringLiteral(", recorder gone"));
}

inline QImage iconPicture(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The timeline's play button, as the operator sees it, shows playing on a playback
// tab only while a recorder of the tab's cameras is logged in.
inline QString playButtonBreach(MainWindow& w)
{
    CentralPanel* views = w.centralPanel();
    const ViewRole role = views->currentViewRole();
    const QPushButton* play = w.timeLinePanel()->findChild<QPushButton*>(QStringLiteral("playButton"));
    const CamerasView* shown = views->currentCamerasView();
    if (play && play->isChecked() && shown && (role == VIEW_ROLE_PLAYBACK || role == VIEW_ROLE_MONITOR_PLAYBACK) &&
        !shown->activeChannels().isEmpty()) {
        bool canPlay = false;
        for (const ChannelFullId& channel : shown->activeChannels()) {
            const auto proxy = QuorelApplication::client()->GetServerProxy(channel.second, "truth checks");
            canPlay = canPlay || (proxy && proxy->GetServerInfo().IsLoggedIn());
        }
        if (!canPlay) {
            return QStringLiteral("play shows playing while no recorder of the tab is logged in");
        }
    }
    return QString();
}

// Each tab's icon is the sign of its kind; the busy spinner turns only on an export
// tab whose export runs.
inline QString tabSignsBreach(MainWindow& w)
{
    CentralPanel* views = w.centralPanel();
    TabPanel* tabs = w.tabPanel();
    QStringList wrong;
    for (int i = 0; i < tabs->tabBar()->count() && i < views->count(); ++i) {
        const auto* exportView = qobject_cast<const ExportView*>(views->widget(i));
        const bool exporting = exportView && exportView->isExportRunning();
        if (tabs->animatedTabs().contains(i)) {
            if (!exporting) {
                wrong << QStringLiteral("tab %1 animated with no export running").arg(i);
            }
            continue;
        }
        const int role = views->isAlarmView(i) ? VIEW_ROLE_ALARM : views->viewRole(i);
        const QIcon sign(skinPath + QStringLiteral("icons/tabpanel/") + TabPanel::viewRoleIconName(role) +
                         QStringLiteral("_view.png"));
        if (iconPicture(sign) != iconPicture(tabs->tabBar()->tabIcon(i))) {
            wrong << QStringLiteral("tab %1 does not show the sign of its kind (role %2)").arg(i).arg(role);
        }
    }
    return wrong.join(QStringLiteral("; "));
}

inline QString controlsBreach(MainWindow& w, const UserSession& session)
{
    CentralPanel* views = w.centralPanel();
    QStringList wrong;
    const QString play = playButtonBreach(w);
    if (!play.isEmpty()) {
        wrong << play;
    }
    if (const CamerasView* view = views->currentCamerasView()) {
        const auto on = [&](const char* name) { return session.setting(QLatin1String(name)).toBool(); };
        for (int i = 0; i < view->camerasCount(); ++i) {
            CameraPanel* tile = view->cameraAt(i);
            CameraIndicatorPanel* overlay = tile ? tile->indicatorPanel() : nullptr;
            if (!overlay || tile->isEmpty() || !tile->isVisible()) {
                continue;
            }
            const CameraIndicatorPanel::Form& f = overlay->form();
            if (f.quickPlaybackButton->isVisibleTo(overlay) && f.quickPlaybackButton->isChecked() != tile->isPlayback()) {
                wrong << QStringLiteral("tile %1: quick replay %2 while it plays %3")
                             .arg(i)
                             .arg(f.quickPlaybackButton->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"))
                             .arg(tile->isPlayback() ? QStringLiteral("back") : QStringLiteral("live"));
            }
            const bool status = f.timestampLabel->isVisibleTo(overlay) || f.deviceBusyLabel->isVisibleTo(overlay);
            if (on("vs_show_timestamp") && !status) {
                wrong << QStringLiteral("tile %1 (%2 wide) shows no status").arg(i).arg(tile->width());
            }
            if (on("vs_show_camera") && !f.cameraNameLabel->isVisibleTo(overlay)) {
                wrong << QStringLiteral("tile %1 (%2 wide) shows no camera name").arg(i).arg(tile->width());
            }
            if (on("vs_show_server") && !f.serverNameLabel->isVisibleTo(overlay)) {
                wrong << QStringLiteral("tile %1 (%2 wide) shows no recorder").arg(i).arg(tile->width());
            }
        }
    }
    const QString signs = tabSignsBreach(w);
    if (!signs.isEmpty()) {
        wrong << signs;
    }
    return wrong.join(QStringLiteral("; "));
}

}  // namespace truth
