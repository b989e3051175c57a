/*
 * Supplies the explorer tests with hand-made values, lookups and a ready suite. A test sets fields
 * of the suite's `queries`, and the model reads them through the ExplorerViewQueries interface
 * whenever it asks about the current view. The helpers build server and channel values that no
 * real recorder stands behind, and find tree items by their shown text. SetUp wires the model to
 * the answers, and TearDown drops it before the base suite ends.
 */
#pragma once
// What the explorer tree tests share beside the recorder dialogs' suite: the tab
// host's answers set by a test, item values made by hand, and icon comparison with
// the skin's picture files.

#include "DeviceTestSupport.h"
#include "ExplorerItem.h"
#include "ExplorerModel.h"
#include "ExplorerViewQueries.h"
#include "SkinPaths.h"

#include <boost/uuid/random_generator.hpp>

#include <QImage>
#include <QStandardItem>

#include <set>

namespace explorertest {

// The tab host's answers, as a test sets them.
class FakeViewQueries : public ExplorerViewQueries
{
public:
    bool isChannelRestricted(const ChannelInfo& channel, bool, ViewRole role) override
    {
        // An explicit role wins over `current`. With `current` live and no role given, even a
        // channel listed in `playbackRestricted` is free; asked for playback, the same channel is
        // restricted.
        const ViewRole asked = role == VIEW_ROLE_NONE ? current : role;
        return (asked == VIEW_ROLE_PLAYBACK || asked == VIEW_ROLE_MONITOR_PLAYBACK) &&
               playbackRestricted.count(channel.chan.name()) > 0;
    }
    bool isActiveChannel(const ChannelInfo& channel) override { return active.contains(channel.GetFullId()); }
    ViewRole currentViewRole() override { return current; }
    bool isExportViewFull() override { return exportFull; }
    bool isLiveView() override { return current == VIEW_ROLE_LIVE || current == VIEW_ROLE_MONITOR_LIVE; }
    bool isPlaybackLimitActive() override { return playbackLimit; }
    bool hasCurrentCamerasView() override { return current != VIEW_ROLE_EXPORT && current != VIEW_ROLE_NONE; }

    ViewRole current = VIEW_ROLE_LIVE;
    // Holds channel names, so two channels sharing a name are restricted together.
    std::set<std::string> playbackRestricted;
    ChannelFullIdList active;
    bool exportFull = false;
    bool playbackLimit = false;
};

inline ServerInfo server(const std::string& name, int port, int connection, int authentication)
{
    ServerInfo info;
    info.connection =
        ServerConnectionInfoEx("127.0.0.1", port, "", "", name, "operator", "pw-x", 0, CONNECTION_METHOD_IP);
    info.stateConnection = connection;
    info.stateAuthentication = authentication;
    // The id is random, so two calls with equal arguments give servers with different ids.
    info.id = boost::uuids::random_generator()();
    return info;
}

// liveStream: -1 absent, 0 false, 1 true.
inline ChannelInfo channel(const ServerInfo& owner, const std::string& name, bool active = true, int liveStream = 1)
{
    ChannelInfo ch;
    ch.endpoint = owner.GetEndpoint();
    ch.id = boost::uuids::random_generator()();
    ch.chan.set_name(name);
    ch.chan.set_index(0);
    // The sixteen raw bytes of the id, not its printed form.
    ch.chan.set_id(std::string(ch.id.begin(), ch.id.end()));
    ch.chan.set_device_id(std::string(16, '\0'));
    ch.chan.set_description(std::string());
    ch.chan.set_permission(0);
    ch.chan.set_motion(false);
    ch.chan.set_record(rpc::quorel::ARCHIVE_RECORD_TYPE_NONE);
    ch.chan.set_live_picture_uri(std::string());
    ch.chan.set_playback_stream(true);
    ch.chan.set_active(active);
    // With -1 the setter is not called at all, which keeps "absent" apart from an explicit false.
    if (liveStream >= 0) {
        ch.chan.set_live_stream(liveStream == 1);
    }
    return ch;
}

inline bool iconIs(const QIcon& icon, const QString& file)
{
    const QImage expected = QIcon(skinPath + QStringLiteral("icons/explorer/") + file).pixmap(16).toImage();
    // Two null images compare equal, so without the null check a missing picture file would match
    // an empty icon.
    return !expected.isNull() && icon.pixmap(16).toImage() == expected;
}

inline QStandardItem* itemNamed(const ExplorerModel& model, const QString& text)
{
    // Searches every level and stops at the first hit, so a repeated text gives only one of its
    // items; an empty model gives null.
    const QModelIndexList hits =
        model.match(model.index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    return hits.isEmpty() ? nullptr : model.itemFromIndex(hits.first());
}

// The admin logged in, and the explorer's model over the admin's client with the
// answers above.
class ExplorerModelSuite : public devtest::DeviceSuite
{
protected:
    void SetUp() override
    {
        DeviceSuite::SetUp();
        controller = loginAdmin();
        model.reset(new ExplorerModel(controller, nullptr));
        model->setViewQueries(&queries);
    }
    void TearDown() override
    {
        // The model goes first, while the controller and `queries` it was given still exist.
        model.reset();
        DeviceSuite::TearDown();
    }

    boost::shared_ptr<UiController> controller;
    FakeViewQueries queries;
    std::unique_ptr<ExplorerModel> model;
};

}  // namespace explorertest
