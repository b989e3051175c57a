#pragma once

// What the timeline's scene, view, ruler and control bar share: the time axis, the
// rows, the record kinds with their groups, the three types that travel in the
// timeline's signals, and the per-tab record of the timeline's settings.
//
// The scene's x coordinate is seconds since the epoch of the recorder's wall-clock
// time, carried as a Qt::UTC QDateTime without any zone conversion; one day is 86400
// units from its midnight. Line i occupies y from i * 22 to i * 22 + 22.
//
// This header stays free of the recorder client's headers: the start-up registers
// RecordsGroup from it.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <boost/uuid/uuid.hpp>

#include <functional>

namespace Timeline {

constexpr int MAX_TIMELINE_CHANNELS = 4;
constexpr int ROW_HEIGHT = 22;
// The band above the lines where the view's ruler lies; the control bar's title and
// playback controls fill the same band, so that its channel rows meet the lines.
constexpr int RULER_BAND_HEIGHT = 75;
constexpr int RECORD_HEIGHT = 10;
constexpr int DAY_SECONDS = 86400;

enum RecordsGroup
{
    RECORDS_GROUP_ALL = 0,
    RECORDS_GROUP_NORMAL = 1,
    RECORDS_GROUP_MOTION = 2,
    RECORDS_GROUP_ALARM = 3,
};

enum ZoomChangeType
{
    ZOOM_CHANGE_LEVEL = 0,     // pixels per second
    ZOOM_CHANGE_POSITION = 1,  // a slider position
    ZOOM_CHANGE_OFFSET = 2,    // added to the slider's position
};

// One row of the control bar: the scene's line at the view's first visible line
// plus index. When valid is false the other fields carry no meaning.
struct LineUpdateInfo {
    int index = 0;
    bool valid = false;
    bool hasRecords = false;
    QString name;
    bool loading = false;
    QString endpoint;
    boost::uuids::uuid channelId{};
};

// Record kinds are compared as whole values, never bit by bit: 29296 is one kind of
// its own, and 4096, 8192 and 16384 are not alarms although their bits are in it.
bool isAlarmRecord(int kind);
bool isMotionRecord(int kind);
bool isNormalRecord(int kind);
// Whether a record of this kind is shown while the group is chosen.
bool isRecordInGroup(int kind, int group);

// The current time as a Qt::UTC QDateTime. The scene, its zones and the ruler read
// the time only through such a clock, so that tests can set it.
using Clock = std::function<QDateTime()>;
Clock systemClock();

}  // namespace Timeline

// The timeline settings of one tab, saved when the tab is left and applied when it
// is shown again.
struct TimelineState {
    QDate day;
    QDateTime visibleStart;
    QDateTime visibleEnd;
    double zoom = 0.0;  // the view's position in its ladder of zoom levels
    QDateTime playbackPosition;
    double playbackSpeed = 1.0;
    bool selectionEnabled = false;
    QDateTime selectionStart;
    QDateTime selectionEnd;
    int recordsGroup = 0;
};

Q_DECLARE_METATYPE(Timeline::RecordsGroup)
Q_DECLARE_METATYPE(Timeline::LineUpdateInfo)
