// The timeline scene's answers about its records and the zones that follow the
// recorders' clocks while today is shown.

#include "TimelineScene.h"

#include "TimelineDataItem.h"
#include "TimelineSceneHost.h"

#include "Conversions.h"
#include "Logging.h"

#include <QGraphicsRectItem>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Answers questions about the records shown on the timeline and moves the two zones that follow
// each recorder's clock. Some answers come from the record lists of the lines, others from
// hit-testing the drawn items, whose x is a time in seconds. The recorders' clock offsets are kept
// in a shared cache, and recorderNow turns them into a position on the day's axis or says that a
// line has no zone. createServerTimeZones and updateServerTimeZones place the zones of single
// lines. updateMaxServerTime has to run after them, since it folds the visible zones into the
// shared ranges that the zone tests and maxDataTime read.
const QColor NEW_RECORDS_ZONE_COLOUR(22, 214, 85, 155);
const QColor FORBIDDEN_ZONE_COLOUR(246, 156, 132, 175);
// The zones reach this far above the row's top.
constexpr double ZONE_RISE = 5;

// Gives the x of a time in the scene: seconds since the epoch, with milliseconds kept as a
// fraction. One unit of width is therefore one second.
double secsOf(const QDateTime& time)
{
    return time.toMSecsSinceEpoch() / 1000.0;
}

double recordSecs(const SdkDateTime& time)
{
    return secsOf(Conversions::sdkTimeToDateTime(time));
}

// A null item counts as not shown. Qt also reports an item as invisible when its parent is hidden,
// so a zone on a hidden row reads as absent here.
bool isShown(const QGraphicsRectItem* item)
{
    return item && item->isVisible();
}

}  // namespace

// For all lines a valid day is required as well as at least one record; for one channel only its
// line's own list decides.
bool TimelineScene::hasData(const ChannelFullId& id) const
{
    if (id.first.is_nil()) {
        return !m_lineList.isEmpty() && m_currentDay.isValid() && recordsCount() > 0;
    }
    return lineHasRecords(id);
}

bool TimelineScene::lineHasRecords(int index) const
{
    LOG_ASSERT(index >= 0);
    // Only a row past the last line is answered with false; a negative one breaks the precondition
    // above.
    return index < m_lineList.size() && !m_lineList[index]->records.empty();
}

ChannelFullId TimelineScene::lineChannel(int index) const
{
    return index >= 0 && index < m_lineList.size() ? m_lineList[index]->channelId : ChannelFullId();
}

QDateTime TimelineScene::lineDay(int index) const
{
    return index >= 0 && index < m_lineList.size() && !m_lineList[index]->records.empty() ? m_lineList[index]->day
                                                                                          : QDateTime();
}

bool TimelineScene::lineHasRecords(const ChannelFullId& id) const
{
    const int index = lineIndex(id);
    return index >= 0 && lineHasRecords(index);
}

bool TimelineScene::isLoading(const ChannelFullId& id) const
{
    if (id.first.is_nil()) {
        return std::any_of(m_lineList.begin(), m_lineList.end(), [](const LineData* line) { return line->loading; });
    }
    const int index = lineIndex(id);
    return index >= 0 && m_lineList[index]->loading;
}

// For all lines the answer is the left edge of the data rectangle. For one channel it is the
// stored start of its first record, a field that begins at -1, so check that the line has records
// before relying on the result. A channel without a line gives an invalid time.
QDateTime TimelineScene::minDataTime(const ChannelFullId& id) const
{
    if (id.first.is_nil()) {
        return Conversions::fromSecs(m_dataRect.left(), Qt::UTC);
    }
    const int index = lineIndex(id);
    return index < 0 ? QDateTime() : Conversions::fromSecs(m_lineList[index]->firstRecordTime, Qt::UTC);
}

QDateTime TimelineScene::maxRecordTime(const ChannelFullId& id) const
{
    if (id.first.is_nil()) {
        return Conversions::fromSecs(m_dataRect.right(), Qt::UTC);
    }
    const int index = lineIndex(id);
    return index < 0 ? QDateTime() : Conversions::fromSecs(m_lineList[index]->lastRecordTime, Qt::UTC);
}

// Unlike maxRecordTime this reaches up to the recorder's present moment: while the zone of new
// records is shown, its right edge lies where the recorder's clock stood at the last update.
// Without a visible zone the end of the last record is used. For all lines the value is the one
// left by the last updateMaxServerTime.
QDateTime TimelineScene::maxDataTime(const ChannelFullId& id) const
{
    if (id.first.is_nil()) {
        return Conversions::fromSecs(m_maxServerTime, Qt::UTC);
    }
    const int index = lineIndex(id);
    if (index < 0) {
        return QDateTime();
    }
    const LineData* line = m_lineList[index];
    if (isShown(line->newRecordsZoneItem)) {
        return Conversions::fromSecs(line->newRecordsZoneItem->rect().right(), Qt::UTC);
    }
    return Conversions::fromSecs(line->lastRecordTime, Qt::UTC);
}

bool TimelineScene::isInNewRecordsZone(double x) const
{
    // A range that starts at 0 is the mark for "no zone", set by updateMaxServerTime.
    if (!hasData(ChannelFullId()) || m_newRecordsZoneRange.first == 0 || x <= 0) {
        return false;
    }
    // Both bounds are exclusive, so a zone just created, which has no width yet, contains no
    // point.
    return m_newRecordsZoneRange.first < x && x < m_newRecordsZoneRange.second;
}

bool TimelineScene::isInForbiddenForSeekZone(double x) const
{
    if (!hasData(ChannelFullId()) || m_forbidForSeekZone.first == 0 || x <= 0) {
        return false;
    }
    // The shared range is only renewed by updateMaxServerTime, while updateServerTimeZones may
    // already have hidden the zones. Looking at the items themselves keeps an outdated range from
    // blocking a seek.
    bool anyShown = false;
    for (const LineData* line : m_lineList) {
        anyShown = anyShown || isShown(line->forbidForSeekZoneItem);
    }
    return anyShown && m_forbidForSeekZone.first <= x && x <= m_forbidForSeekZone.second;
}

bool TimelineScene::hasRecordAt(const QDateTime& time) const
{
    const double x = secsOf(time);
    // The strip is one second wide and as high as all the data, so a record on any line counts.
    const QRectF strip(x, m_dataRect.top(), 1, m_dataRect.height());
    for (QGraphicsItem* item : items(strip, Qt::IntersectsItemShape)) {
        // The hit test also returns rows and zones, which must not pass for records.
        if (item->type() == TimelineDataItem::Type) {
            return true;
        }
    }
    return false;
}

bool TimelineScene::hasRecordsInInterval(const QDateTime& from, const QDateTime& to, const ChannelFullId& id) const
{
    // An empty or reversed interval holds nothing, and it would also give the strip below no width
    // or a negative one.
    if (!from.isValid() || !to.isValid() || !(from < to)) {
        return false;
    }
    double top = m_dataRect.top();
    double height = m_dataRect.height();
    if (!id.first.is_nil()) {
        const int index = lineIndex(id);
        if (index < 0) {
            Logger::Log(LOG_ERROR, "TL_CHANS", "Couldn't find line: chan=%s lines=%d",
                        boost::lexical_cast<std::string>(id.first), m_lineList.size());
            return false;
        }
        // Rows are stacked from y = 0 at a fixed height, so the line's index alone gives the band
        // to search.
        top = index * Timeline::ROW_HEIGHT;
        height = Timeline::ROW_HEIGHT;
    }
    const QRectF strip(QPointF(secsOf(from), top), QPointF(secsOf(to), top + height));
    for (QGraphicsItem* item : items(strip, Qt::IntersectsItemShape)) {
        if (item->type() == TimelineDataItem::Type) {
            return true;
        }
    }
    return false;
}

int TimelineScene::collectRecordsInInterval(const QDateTime& from, const QDateTime& to,
                                            std::map<ChannelFullId, RecordsList>& records, quint64& totalSize) const
{
    // On this early return totalSize keeps the caller's value; it is only set to zero once both
    // times are valid. The map is never cleared, so records are appended to whatever it already
    // holds.
    if (!from.isValid() || !to.isValid()) {
        return 0;
    }
    totalSize = 0;
    const double f = secsOf(from);
    const double t = secsOf(to);
    int taken = 0;
    for (const LineData* line : m_lineList) {
        for (const RecordItem& record : line->records) {
            const double begin = recordSecs(record.begin);
            const double end = recordSecs(record.end);
            if (begin > end) {
                continue;  // never held: such records are dropped on arrival
            }
            // Three ways to overlap, bounds included. With an interval of 100 to 200, a record of
            // 150 to 300 begins inside, one of 50 to 120 ends inside, and one of 50 to 300 has
            // neither edge inside but covers it all. Without the third test the long record would
            // be missed.
            const bool beginIn = f <= begin && begin <= t;
            const bool endIn = f <= end && end <= t;
            const bool covers = begin <= f && t <= end;
            if (beginIn || endIn || covers) {
                records[line->channelId].push_back(record);
                // The whole record goes into the list, but only its share within the interval
                // counts towards the size.
                totalSize += recordSizeWithin(record, from, to);
                ++taken;
            }
        }
    }
    return taken;
}

// Searches the part of the data rectangle on one side of the time and returns a point one second
// inside the nearest record there. With records of 100 to 120 and 200 to 260 and a time of 150,
// forward gives 201 and backward gives 119.
QDateTime TimelineScene::nearestRecordEdge(const QDateTime& time, bool forward) const
{
    if (m_dataRect.isEmpty()) {
        return QDateTime();
    }
    const double x = secsOf(time);
    QRectF cut = m_dataRect;
    if (forward) {
        // Clamping to the rectangle's edge keeps the cut from turning inside out when the time
        // lies outside the data.
        cut.setLeft(std::min(x, m_dataRect.right()));
    } else {
        cut.setRight(std::max(x, m_dataRect.left()));
    }
    // The search starts from the far edge, so any record found nearer replaces it. If the value
    // has not moved at the end, there is no record edge to go to.
    const double start = forward ? m_dataRect.right() : m_dataRect.left();
    double value = start;
    for (QGraphicsItem* item : items(cut, Qt::IntersectsItemShape)) {
        if (item->type() != TimelineDataItem::Type) {
            continue;
        }
        const auto* data = static_cast<const TimelineDataItem*>(item);
        value = forward ? std::min(value, data->start()) : std::max(value, data->end());
    }
    if (value == start) {
        return QDateTime();
    }
    // The extra second puts the result within the record rather than on its boundary.
    return Conversions::fromSecs(value + (forward ? 1 : -1), Qt::UTC);
}

// Jumps the playback cursor to the start of the next or previous record on one line. The index
// counts from the first visible row, and the signal carries that same index back. Its last
// argument is true when no jump was made: no host, no such row, or no record in that direction.
void TimelineScene::moveNextEvent(int lineIndexInBar, bool forward)
{
    const int row = currentRowIndex() + lineIndexInBar;
    if (!m_host || row < 0 || row >= m_lineList.size()) {
        emit dataBlockChanged(lineIndexInBar, forward, true);
        return;
    }
    const double p = std::floor(secsOf(m_host->playbackPosition()));
    // A jump lands one second after a record's start, so going back the reference is moved one
    // second earlier to meet that start, which is then skipped. With records starting at 100 and
    // 200 and the cursor at 201, the reference is 200, the record at 200 is passed over and the
    // cursor goes to 101. Without the shift, going back would return to 201 again and again.
    const double r = forward ? p : p - 1;
    double previous = -std::numeric_limits<double>::infinity();
    double next = std::numeric_limits<double>::infinity();
    for (const TimelineDataItem* item : lineDataItems(row)) {
        const double left = item->start();
        if (left == r) {
            continue;
        }
        if (left < r) {
            previous = std::max(previous, left);
        } else {
            next = std::min(next, left);
        }
    }
    const double target = forward ? next : previous;
    // Still infinite means that no record starts on that side of the cursor.
    if (std::isinf(target)) {
        emit dataBlockChanged(lineIndexInBar, forward, true);
        return;
    }
    m_host->setPlaybackPosition(Conversions::fromSecs(target + 1, Qt::UTC),
                                QStringLiteral("moveNextEvent:::setPlaybackPosition:::auxUpdatePlaybackPosition"));
    emit dataBlockChanged(lineIndexInBar, forward, false);
}

// ---------------------------------------------------------------- the recorders' clocks

bool TimelineScene::serverTimeBias(const std::string& endpoint, int& bias)
{
    // A kept offset is returned without any question to the recorder, however old it is;
    // forgetServerTimeBias is what makes it go.
    const auto cached = m_serverTimeBias.find(endpoint);
    if (cached != m_serverTimeBias.end()) {
        bias = cached.value();
        return true;
    }
    const QDateTime now = m_clock();
    // The first question for an endpoint creates an entry with an invalid next try and no
    // back-off, so it passes the check below at once.
    BiasRetry& retry = m_biasRetry[endpoint];
    if (retry.nextTry.isValid() && now < retry.nextTry) {
        return false;
    }
    int value = 0;
    if (m_timeBiasQuery && m_timeBiasQuery(endpoint, value)) {
        m_serverTimeBias.insert(endpoint, value);
        // This destroys the entry that retry refers to, so retry must not be used after this line.
        m_biasRetry.remove(endpoint);
        bias = value;
        return true;
    }
    // The wait doubles with each failure up to the limit. With the default timing it runs 5, 10,
    // 20, 40, 80 and 160 seconds, then stays at 300, since 320 would exceed the limit.
    retry.backoffMs = retry.backoffMs == 0 ? m_timing.biasRetryFirstMs
                                           : std::min(retry.backoffMs * 2, m_timing.biasRetryLastMs);
    retry.nextTry = now.addMSecs(retry.backoffMs);
    Logger::Log(LOG_INFO, "TL_ZONES", "Recorder clock of %s unknown; asked again in %d ms", endpoint,
                retry.backoffMs);
    return false;
}

QDateTime TimelineScene::localAxisNow() const
{
    // The day's axis is the recorders' wall clock read as UTC: here the local one.
    const QDateTime local = m_clock().toLocalTime();
    // The date and time digits are kept and only the zone is relabelled, without conversion: 14:30
    // on the local clock becomes 14:30 UTC, which can be compared with the day shown.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

// Uses only what the cache holds and never asks the recorder, so it may be called from const
// queries at no cost. An unknown offset falls back to this computer's clock.
QDateTime TimelineScene::lineClock(const LineData& line) const
{
    const auto bias = m_serverTimeBias.find(line.endpoint);
    return bias != m_serverTimeBias.end() ? m_clock().addSecs(bias.value()) : localAxisNow();
}

// One recorder whose clock is behind keeps the day open for the whole scene. Without lines the
// local clock decides, and without a day the answer is no.
bool TimelineScene::isCurrentDayOver() const
{
    if (!m_currentDay.isValid()) {
        return false;
    }
    const QDateTime end = m_currentDay.addSecs(Timeline::DAY_SECONDS);
    if (m_lineList.isEmpty()) {
        return localAxisNow() >= end;
    }
    for (const LineData* line : m_lineList) {
        if (lineClock(*line) < end) {
            return false;
        }
    }
    return true;
}

bool TimelineScene::areCurrentDayRecordsFinal() const
{
    if (!isCurrentDayOver()) {
        return false;
    }
    for (const LineData* line : m_lineList) {
        // Records drawn for another day do not count, even if they were final for that day. A
        // scene without lines passes the loop and is final as soon as the day is over.
        if (!line->final || line->day != m_currentDay) {
            return false;
        }
    }
    return true;
}

bool TimelineScene::lineHasRecordAt(const ChannelFullId& id, const QDateTime& time) const
{
    const int index = lineIndex(id);
    if (index < 0) {
        const auto held = m_unlined.find(id);
        // Whatever is not known yet is answered with true, so that a missing answer is not taken
        // for a missing record.
        if (held == m_unlined.end() || held->second.loading || held->second.day != m_currentDay ||
            !m_currentDay.isValid()) {
            return true;
        }
        if (!time.isValid()) {
            return !held->second.records.empty();
        }
        const double x = secsOf(time);
        // From this moment on the recorder may have been writing records that the answer could not
        // include, so their absence proves nothing. A value of 0 means the day was not the
        // recorder's today.
        if (held->second.writtenFrom > 0 && x >= held->second.writtenFrom) {
            return true;
        }
        for (const RecordItem& record : held->second.records) {
            // The record's last second counts in full: one of 100 to 110 covers 110.9 but no
            // longer 111. The same rule is used for channels with a line below.
            if (recordSecs(record.begin) <= x && x < recordSecs(record.end) + 1) {
                return true;
            }
        }
        return false;
    }
    const LineData* line = m_lineList[index];
    if (line->loading || line->day != m_currentDay || !m_currentDay.isValid()) {
        return true;
    }
    if (!time.isValid()) {
        // No cursor: no line has a record on the day; this one has its answer.
        return !line->records.empty();
    }
    const double x = secsOf(time);
    for (const RecordItem& record : line->records) {
        if (recordSecs(record.begin) <= x && x < recordSecs(record.end) + 1) {
            return true;
        }
    }
    // Records still being written lie in the zone of new records.
    return isShown(line->newRecordsZoneItem) && line->newRecordsZoneItem->rect().left() <= x &&
           x <= line->newRecordsZoneItem->rect().right();
}

bool TimelineScene::knownServerTimeBias(const std::string& endpoint, int& bias) const
{
    const auto cached = m_serverTimeBias.find(endpoint);
    if (cached == m_serverTimeBias.end()) {
        return false;
    }
    bias = cached.value();
    return true;
}

// Dropping the back-off along with the offset lets the next serverTimeBias ask at once. Until then
// lineClock reads this computer's clock for the recorder.
void TimelineScene::forgetServerTimeBias(const std::string& endpoint)
{
    m_serverTimeBias.remove(endpoint);
    m_biasRetry.remove(endpoint);
}

void TimelineScene::serverTimeBiasArrived(const std::string& endpoint)
{
    // The waiting time has to go first, otherwise serverTimeBias would refuse to ask before it ran
    // out.
    m_biasRetry.remove(endpoint);
    int bias = 0;
    if (serverTimeBias(endpoint, bias) && isAnyViewVisible()) {
        // The order matters: the zones are moved first, then the shared ranges are computed from
        // their new rectangles.
        updateAllServerTimeZones();
        updateMaxServerTime();
    }
}

// Gives the recorder's present moment as an x on the day shown, or false when the line should have
// no zones: its clock is unknown, or the day is not its today. It goes through serverTimeBias and
// so may put a question to the recorder, unlike lineClock.
bool TimelineScene::recorderNow(const LineData& line, double& now)
{
    int bias = 0;
    if (!serverTimeBias(line.endpoint, bias)) {
        return false;
    }
    const QDateTime recorderTime = m_clock().addSecs(bias);
    const QDateTime dayEnd = m_currentDay.addSecs(Timeline::DAY_SECONDS);
    if (recorderTime >= dayEnd && !line.final && line.day == m_currentDay && m_currentDay.isValid()) {
        // The day ended after its records came: the recorder holds the ones of its
        // last minutes, which the line has not. Until they come the zone runs to the
        // day's last second, and the pictures may go there.
        now = secsOf(dayEnd) - 1;
        return true;
    }
    // Only today by the recorder's clock has zones; once its clock left the day they go.
    if (QDateTime(recorderTime.date(), QTime(0, 0), Qt::UTC) != m_currentDay) {
        return false;
    }
    // Whole seconds, like the value for an ended day above, which is its last second.
    now = std::floor(secsOf(recorderTime));
    return true;
}

// Null stands both for a row that does not exist and for zones not created yet. A hidden zone is
// still returned, so callers that care must check its visibility.
QGraphicsRectItem* TimelineScene::newRecordsZoneItem(int index) const
{
    return index >= 0 && index < m_lineList.size() ? m_lineList[index]->newRecordsZoneItem : nullptr;
}

QGraphicsRectItem* TimelineScene::forbiddenZoneItem(int index) const
{
    return index >= 0 && index < m_lineList.size() ? m_lineList[index]->forbidForSeekZoneItem : nullptr;
}

// Places a line's zones afresh at the recorder's present moment. Lines without records, or whose
// recorder gives no moment on this day, are left as they are.
void TimelineScene::createServerTimeZones(int index)
{
    LOG_ASSERT(index >= 0 && index < m_lineList.size());
    LineData* line = m_lineList[index];
    double now = 0;
    if (!lineHasRecords(index) || !recorderNow(*line, now)) {
        return;
    }
    line->serverTime = now;
    // This is the left edge of the zone of new records: what the recorder writes from here on is
    // not in the records already held.
    line->lastServerTime = now;
    const double dayEnd = secsOf(m_currentDay) + Timeline::DAY_SECONDS;
    const double top = line->parentItem->rect().top() - ZONE_RISE;
    // The pointer is taken by reference so that a new item is stored in the line. Existing items
    // are reused and shown again, since updateServerTimeZones only hides them; the row item is
    // their parent and owns them.
    auto zone = [&](QGraphicsRectItem*& item, const QColor& colour) {
        if (!item) {
            item = new QGraphicsRectItem(line->parentItem);
            item->setPen(QPen(colour));
            item->setBrush(QBrush(colour, Qt::SolidPattern));
        }
        item->show();
    };
    zone(line->newRecordsZoneItem, NEW_RECORDS_ZONE_COLOUR);
    zone(line->forbidForSeekZoneItem, FORBIDDEN_ZONE_COLOUR);
    // The zone of new records starts with no width and grows with later updates, while the other
    // covers the rest of the day. At second 50000 of the day, the first is 50000 to 50000 and the
    // second 50000 to 86400.
    line->newRecordsZoneItem->setRect(now, top, 0, Timeline::ROW_HEIGHT);
    line->forbidForSeekZoneItem->setRect(now, top, dayEnd - now, Timeline::ROW_HEIGHT);
}

// Moves the zones along with the recorder's clock, or hides them when recorderNow gives no moment.
// It creates none: a line whose zones were never made is left alone.
void TimelineScene::updateServerTimeZones(int index)
{
    LOG_ASSERT(index >= 0 && index < m_lineList.size());
    LineData* line = m_lineList[index];
    if (!line->newRecordsZoneItem || !line->forbidForSeekZoneItem) {
        return;
    }
    double now = 0;
    if (lineHasRecords(index) && recorderNow(*line, now)) {
        // The held records lack what was written since they came, so they are asked for once more
        // when the clock reaches the day's last second. The flag is raised before the request,
        // because later updates find the same last second and would otherwise repeat it.
        if (!line->final && !line->askedAtDayEnd && now >= secsOf(m_currentDay) + Timeline::DAY_SECONDS - 1) {
            line->askedAtDayEnd = true;
            requestDayRecords(line->channelId, false);
        }
        const double dayStart = secsOf(m_currentDay);
        line->serverTime = now;
        // A clock stepped back, or a line loaded before midnight: the zone stays in the day.
        line->lastServerTime = std::min(std::max(line->lastServerTime, dayStart), now);
        const double top = line->parentItem->rect().top() - ZONE_RISE;
        // The left edge stays where it was while the right one follows the clock. Zones created at
        // second 50000 and updated at 50060 give 50000 to 50060 here and 50060 to 86400 for the
        // forbidden one.
        line->newRecordsZoneItem->setRect(line->lastServerTime, top, now - line->lastServerTime,
                                          Timeline::ROW_HEIGHT);
        QRectF forbidden = line->forbidForSeekZoneItem->rect();
        // Moving the left edge keeps the right one, which stays at the end of the day as set on
        // creation.
        forbidden.setLeft(now);
        forbidden.setTop(top);
        // Needed after setTop, which keeps the bottom edge and so changes the height.
        forbidden.setHeight(Timeline::ROW_HEIGHT);
        line->forbidForSeekZoneItem->setRect(forbidden);
        line->newRecordsZoneItem->show();
        line->forbidForSeekZoneItem->show();
    } else {
        line->newRecordsZoneItem->hide();
        line->forbidForSeekZoneItem->hide();
        line->serverTime = 0;
        line->lastServerTime = 0;
    }
}

// Only the items move here; the shared ranges stay as they were until updateMaxServerTime runs.
void TimelineScene::updateAllServerTimeZones()
{
    for (int i = 0; i < m_lineList.size(); ++i) {
        updateServerTimeZones(i);
    }
}

// Merges the visible zones of all lines into the two shared ranges and the latest time. Hidden
// zones are passed over, so a line whose recorder has left the day adds nothing.
void TimelineScene::updateMaxServerTime()
{
    bool anyZone = false;
    double minLeft = 0, maxLeft = 0, maxRight = 0, maxForbidden = 0;
    for (const LineData* line : m_lineList) {
        if (!isShown(line->newRecordsZoneItem)) {
            continue;
        }
        const QRectF zone = line->newRecordsZoneItem->rect();
        const double forbidden = line->forbidForSeekZoneItem ? line->forbidForSeekZoneItem->rect().right() : 0;
        if (!anyZone) {
            minLeft = maxLeft = zone.left();
            maxRight = zone.right();
            maxForbidden = forbidden;
            anyZone = true;
        } else {
            minLeft = std::min(minLeft, zone.left());
            maxLeft = std::max(maxLeft, zone.left());
            maxRight = std::max(maxRight, zone.right());
            maxForbidden = std::max(maxForbidden, forbidden);
        }
    }
    if (!anyZone) {
        m_newRecordsZoneRange = {0, 0};
        m_forbidForSeekZone = {0, 0};
        // Asked of the records, not of the data rectangle: records that all begin and end
        // in one second (a recorder in the first second of its day) give it no width, and
        // it reads as empty. No record and no zone: no latest time either, not the one of
        // a day shown before.
        if (!hasData(ChannelFullId())) {
            m_maxServerTime = 0;
            return;
        }
    }
    // The latest time is the later of the last record's end and the furthest recorder clock, so a
    // recorder ahead of its records extends it.
    m_maxServerTime = anyZone ? std::max(m_dataRect.right(), maxRight) : m_dataRect.right();
    if (anyZone) {
        // With zones of 100 to 160 and 130 to 150 and the forbidden ones ending at 500, the first
        // range becomes 100 to 160 and the second 130 to 500. The second starts at the latest left
        // edge among the zones of new records, so the two can overlap.
        m_newRecordsZoneRange = {minLeft, maxRight};
        m_forbidForSeekZone = {maxLeft, maxForbidden};
    } else {
        m_newRecordsZoneRange = {0, 0};
        m_forbidForSeekZone = {0, 0};
    }
}
