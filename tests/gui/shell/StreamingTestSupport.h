#pragma once
// What streams against what somebody can see, for the main window's tests: the
// channels whose pictures the client receives now, the channels of the tiles on
// screen (the current tab's, the export tab's, the event panel's and the shown
// monitor windows'), the tiles that stream out of sight, and the live previews a
// simulated recorder serves. Only tiles somebody can see stream: once the
// recorders are up and the tiles have settled, streamingChannels() equals
// seenChannels() and unseenStreamingTiles() is empty.

#include "CameraConnection.h"
#include "CameraPanel.h"
#include "Client.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsClientStreamService.h"
#include "Types.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <boost/uuid/uuid_io.hpp>

#include <set>
#include <string>

// The channels the client's stream service feeds to some tile now.
inline std::set<ChannelFullId> streamingChannels()
{
    std::set<ChannelFullId> out;
    RsClient* client = QuorelApplication::client();
    if (client == nullptr || !client->GetStreamService()) {
        return out;
    }
    for (const auto& player : client->GetStreamService()->GetVideoPlayers()) {
        if (player.first && player.first->GetVideoSource()) {
            out.insert(player.second.channel.GetFullId());
        }
    }
    return out;
}

// The channels of the tiles on screen: every camera tile that holds a channel and
// is visible with all its parents, in any window of the process.
inline std::set<ChannelFullId> seenChannels()
{
    std::set<ChannelFullId> out;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* tile = qobject_cast<CameraPanel*>(widget);
        if (tile != nullptr && tile->isVisible() && !tile->channel().id.is_nil()) {
            out.insert(tile->channel().GetFullId());
        }
    }
    return out;
}

// The tiles out of sight whose connection plays a stream, named by channel, for a
// failure message; empty when the rule holds.
inline QStringList unseenStreamingTiles()
{
    QStringList out;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* tile = qobject_cast<CameraPanel*>(widget);
        if (tile == nullptr || tile->isVisible() || !tile->connection() || tile->connection()->currentUri().empty()) {
            continue;
        }
        out << QStringLiteral("%1 %2").arg(QString::fromStdString(tile->channel().endpoint),
                                           QString::fromStdString(boost::uuids::to_string(tile->channel().id)));
    }
    return out;
}

// The channel numbers whose live preview the recorder serves now.
inline std::set<int> openPreviewChannels(const recsim::RecorderSimulator& sim)
{
    std::set<int> out;
    for (const recsim::StreamEntry& entry : sim.Previews().Open()) {
        out.insert(entry.channel);
    }
    return out;
}
