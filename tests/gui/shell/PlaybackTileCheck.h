#pragma once
// What a playback tab's tiles must show at any step, for the window tests and
// their walks: each playback tile shows a picture of the cursor's time, or
// "NO VIDEO" on black where its channel has no record at that time, judged by the
// records the recorders themselves hold, not by what the client made of them.

#include "CameraIndicatorPanel.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "MainWindow.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "ServerInfo.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineView.h"
#include "VideoWidget.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace playbacktiles {

// Whether the widget shows black only (a sample of its pixels, a grid of 16 by 16).
// The tile's picture is black: its video widget, but for the names and the
// time that widget paints over the picture.
inline bool showsBlack(CameraPanel* tile)
{
    VideoWidget* video = tile->videoWidget();
    const QImage image = video->grab().toImage();
    if (image.isNull()) {
        return false;
    }
    QRegion labels;
    if (CameraIndicatorPanel* overlay = tile->existingIndicatorPanel()) {
        labels = overlay->paintedOverPicture().translated(overlay->mapTo(tile, QPoint(0, 0)) -
                                                          video->mapTo(tile, QPoint(0, 0)));
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QPoint at(x * (image.width() - 1) / 15, y * (image.height() - 1) / 15);
            if (labels.contains(at)) {
                continue;
            }
            const QColor c = image.pixelColor(at);
            if (c.red() > 16 || c.green() > 16 || c.blue() > 16) {
                return false;
            }
        }
    }
    return true;
}

// The recorders whose own records judge the tiles: the simulators a test runs (an
// entry may be null, for a recorder stopped meanwhile). A tile's recorder is found by
// the port of its channel's endpoint, so that one reached by a host name is found too.
using Recorders = std::vector<const recsim::RecorderSimulator*>;

inline const recsim::RecorderSimulator* recorderOf(const Recorders& recorders, const ChannelInfo& channel)
{
    const std::string& endpoint = channel.endpoint;
    const std::size_t colon = endpoint.rfind(':');
    if (colon == std::string::npos) {
        return nullptr;
    }
    const std::string port = endpoint.substr(colon + 1);
    for (const recsim::RecorderSimulator* recorder : recorders) {
        if (recorder != nullptr && std::to_string(recorder->Port()) == port) {
            return recorder;
        }
    }
    return nullptr;
}

// What the channel's recorder holds at that time by its own records: a record, none,
// or the edge of one within `marginMs` (where a tile may stand either side; the
// recorder's now is such an edge too, as its last seconds are still being written).
// A day the recorder has dropped since (its oldest goes at its midnight) is judged by
// what it held when it sent its pictures: while they all went before the day went, by
// the records of its last second, where a record is an edge (the tile may keep such a
// picture, or say that nothing is there now); once one went after, by none.
enum class Held { Record, None, Edge };

inline Held heldAt(const recsim::RecorderSimulator& recorder, const ChannelInfo& channel, const QDateTime& time,
                   qint64 marginMs)
{
    using recsim::RecorderRecordDatabase;
    // Both the timeline and the records count the recorder's wall clock as UTC.
    const int64_t at = QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch();
    const int64_t margin = (marginMs + 999) / 1000;
    const int index = static_cast<int>(channel.chan.index());
    const RecorderRecordDatabase& records = recorder.Records();
    const int64_t now = recorder.Now();
    const int64_t firstDay = records.FirstDay(now);
    const bool gone = at < firstDay;
    int64_t asOf = now;
    if (gone) {
        // Its last second held: as far after its start as today's last second is after
        // the oldest day's start.
        asOf = RecorderRecordDatabase::DayStart(at) + (RecorderRecordDatabase::DayStart(now) - firstDay) + 86399;
        int64_t sent = 0;
        if (recorder.LastPlayedOfDay(index, at, sent) && sent > asOf) {
            return Held::None;
        }
    }
    const bool record = records.Covers(index, at, at, asOf);
    const bool around = records.Covers(index, at - margin, at + margin, asOf);
    const bool whole = record && records.Covers(index, at - margin, at - margin, asOf) &&
                       records.Covers(index, at + margin, at + margin, asOf);
    if (whole) {
        return gone ? Held::Edge : Held::Record;
    }
    return around ? Held::Edge : Held::None;
}

// Whether the recorder's link is a slow one: a seek's answer waits there behind the
// pictures the link already carries, and the tile keeps its last picture meanwhile.
inline bool behindASlowLink(const recsim::RecorderSimulator* recorder)
{
    return recorder != nullptr && recorder->GetFaults().linkBytesPerSecond != 0;
}

// Whether the channel's recorder can answer its tile now: it runs, the client is logged
// in to it, it has told the account's rights and they allow the channel's playback, it
// neither refuses nor holds back record plays or the channel's records, and its link
// is not a slow one (whose answers wait behind the pictures it already carries, for
// as long as the streams on it fill it). Otherwise a tile may wait without a picture,
// whatever its recorder holds.
inline bool recorderAnswers(const recsim::RecorderSimulator* recorder, const ChannelInfo& channel)
{
    if (recorder == nullptr) {
        return false;
    }
    const int index = static_cast<int>(channel.chan.index());
    const recsim::Faults faults = recorder->GetFaults();
    if (faults.refuseConnections || faults.stall || faults.refuseRecordPlay || faults.holdRecordPlays ||
        behindASlowLink(recorder) ||
        (index < 32 && (faults.refuseDayRecords & (1u << index)) != 0)) {
        return false;
    }
    RsClient* client = QuorelApplication::client();
    bool loggedIn = false;
    for (const ServerInfo& server : client->GetServers()) {
        loggedIn = loggedIn || (server.GetEndpoint() == channel.endpoint && server.IsLoggedIn());
    }
    return loggedIn && !client->IsUserRightsPending(channel.endpoint) &&
           client->GetUserRights(channel.endpoint).CanPlayback(index);
}

// How the tiles are judged.
struct Judging
{
    // Tiles of a playing tab can stand apart by a position tick and a few pictures:
    // how far a picture may be from the cursor's time.
    qint64 toleranceMs = 3000;
    // How near a record's edge (a gap's or the recorder's now) the cursor may stand for
    // a tile to show either side: a tile takes a moment to leave or join its record.
    // Far smaller than a loose tolerance, so that a tile playing near the recorder's
    // now is still judged once its cursor has left that edge.
    qint64 edgeMs = 5000;
    // Every recorder is expected to answer (a test that has brought them all up): a
    // tile waits without a picture only for the time its caller allows.
    bool strict = false;
};

// Each shown playback tile of the window's current tab, judged by its recorder's own
// records at the cursor's time: where it has a record, a picture within the tolerance
// of the cursor's time; where it has none, "NO VIDEO" on black without a wait sign.
// A tile whose recorder cannot answer now (away, refusing, not yet told its rights) may
// show "NO VIDEO" or "SYNCING..." without a picture meanwhile; one whose recorder
// answers may not, so a caller allows the tiles their settle time by checking again.
// Returns what breaks the rule, tile by tile; empty when it holds.
inline std::string playbackTilesShowTheCursorsTime(MainWindow& w, const Recorders& recorders,
                                                   const Judging& judging = Judging())
{
    CamerasView* view = w.centralPanel()->currentCamerasView();
    if (view == nullptr) {
        return std::string();
    }
    TimelineView* timeline = w.timeLinePanel()->view();
    const QDateTime cursor = timeline->playbackPosition();
    const QString noVideo = QCoreApplication::translate("CameraIndicatorPanel", "NO VIDEO");
    const QString syncing = QCoreApplication::translate("CameraIndicatorPanel", "SYNCING...");
    const std::string at = cursor.toString(Qt::ISODate).toStdString();
    std::ostringstream out;
    for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
        CameraPanel* tile = view->cameraAt(i);
        if (tile == nullptr || !tile->isAssigned() || !tile->isPlayback()) {
            continue;
        }
        const CameraIndicatorPanel* overlay = tile->existingIndicatorPanel();
        const QString stamp = overlay ? overlay->form().timestampLabel->text() : QString();
        const bool waiting =
            overlay && (overlay->isConnectingAnimationActive() || overlay->isBufferingAnimationActive());
        const std::string name = tile->channelName().toStdString();
        const std::string shows = "\"" + stamp.toStdString() + "\"" + (waiting ? " with a wait sign" : "");
        const recsim::RecorderSimulator* recorder = recorderOf(recorders, tile->channel());
        const bool answers = judging.strict || recorderAnswers(recorder, tile->channel());
        if (recorder == nullptr && judging.strict) {
            out << "tile " << i << " (" << name << ") is of no recorder the test runs; ";
            continue;
        }
        const Held held = recorder == nullptr || !cursor.isValid()
                              ? Held::Edge
                              : heldAt(*recorder, tile->channel(), cursor, judging.edgeMs);
        const QDateTime picture = tile->currentTime();
        if (held == Held::None) {
            // Nothing to play: it says so, also while its recorder is away.
            if (stamp != noVideo || (answers && waiting)) {
                out << "tile " << i << " (" << name << ") shows " << shows << " at " << at
                    << ", where it has no record; ";
            }
            if (tile->videoWidget() != nullptr && !showsBlack(tile)) {
                out << "tile " << i << " (" << name << ") shows a picture at " << at << ", where it has no record; ";
            }
            continue;
        }
        const bool withoutPicture = stamp == noVideo || stamp == syncing || stamp.isEmpty();
        if (held == Held::Record && answers && (withoutPicture || !picture.isValid())) {
            out << "tile " << i << " (" << name << ") shows " << shows
                << (picture.isValid() ? "" : " without a picture") << " at " << at << ", where it has a record; ";
            continue;
        }
        if (withoutPicture) {
            continue;
        }
        if (!picture.isValid()) {
            out << "tile " << i << " (" << name << ") shows " << shows << " without a picture; ";
        } else if (cursor.isValid() && !behindASlowLink(recorder) &&
                   std::llabs(picture.msecsTo(cursor)) > judging.toleranceMs) {
            out << "tile " << i << " (" << name << ") shows " << picture.toString(Qt::ISODate).toStdString()
                << " at " << at << "; ";
        }
    }
    return out.str();
}

// What a recorder holds of the channels of a mask (bit n: channel n) up to `until`,
// in seconds of its wall clock read as UTC: the end of its latest record, cut there,
// and the begin of the first record of that record's day; both 0 when it holds none.
// PLAYBACK opens as after a start on that day, five minutes before that end, or at that
// first record where it comes later.
struct LatestHeld {
    int64_t end = 0;
    int64_t dayFirst = 0;
};

inline LatestHeld latestHeld(const recsim::RecorderSimulator& recorder, uint32_t channels, int64_t until)
{
    using recsim::RecorderRecordDatabase;
    const RecorderRecordDatabase& records = recorder.Records();
    const int64_t now = recorder.Now();
    const int64_t last = std::min(now, until);
    for (int64_t day = RecorderRecordDatabase::DayStart(last); day >= records.FirstDay(now); day -= 86400) {
        LatestHeld held;
        for (int channel = 0; channel < 32; ++channel) {
            if ((channels & (1u << channel)) == 0) {
                continue;
            }
            for (const recsim::RecordSpan& span : records.RecordsOfDay(channel, day, now)) {
                if (span.begin <= last) {
                    held.end = std::max(held.end, std::min(span.end, last));
                    held.dayFirst = held.dayFirst == 0 ? span.begin : std::min(held.dayFirst, span.begin);
                }
            }
        }
        if (held.end != 0) {
            return held;
        }
    }
    return LatestHeld();
}

}  // namespace playbacktiles
