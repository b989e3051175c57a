/*
 * Keeps one day of recordings for a list of channels and draws them as rows of bars, with seconds
 * since the epoch as x and the row number times the row height as y. Choosing channels or a day
 * emits dayRequested; each answer returns through channelDataAdd, which filters it, stores it,
 * redraws the line, recomputes the rectangles and emits dataUpdated. Channels past the row limit
 * get no row, but their records are held in m_unlined. A line stands on m_currentDay, so a day
 * must be set before a line is added. One timer asks again for lines without records at growing
 * intervals, another refreshes the server time zones while a view is visible.
 */
#include "TimelineScene.h"

#include "TimelineDataItem.h"
#include "TimelineSceneHost.h"

#include "Conversions.h"
#include "Logging.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QTimerEvent>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char* const LOG_TL_DATA = "TL_DATA";
const char* const LOG_TL_SCENE = "TL_SCENE";

std::string uuidText(const boost::uuids::uuid& id)
{
    return boost::lexical_cast<std::string>(id);
}

// The recorder's record as it came, also when it forms no valid time.
std::string rawTimeText(const SdkDateTime& t)
{
    // An ordinary time takes 19 characters plus the terminator. The widths in the format are
    // minimums, so odd field values can make the text longer; snprintf then cuts it at 31
    // characters.
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.year), unsigned(t.month),
                  unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
    return text;
}

// Seconds since the epoch as a double, the unit of the scene's x axis, so the result serves
// directly as a coordinate.
double recordBegin(const RecordItem& record)
{
    return Conversions::sdkTimeToDateTime(record.begin).toMSecsSinceEpoch() / 1000.0;
}

double recordEnd(const RecordItem& record)
{
    return Conversions::sdkTimeToDateTime(record.end).toMSecsSinceEpoch() / 1000.0;
}

double daySecs(const QDateTime& day)
{
    return day.toMSecsSinceEpoch() / 1000.0;
}

// The end is left out on purpose of the comparison: a record still being written comes again with
// the same begin and type but a later end. updateLineRecords compares the ends itself where they
// must not differ.
bool sameRecord(const RecordItem& a, const RecordItem& b)
{
    return recordBegin(a) == recordBegin(b) && a.type == b.type;
}

}  // namespace

TimelineScene::TimelineScene(QObject* parent, const TimelineSceneTiming& timing, Timeline::Clock clock)
    : QGraphicsScene(parent)
    , m_timing(timing)
    , m_clock(std::move(clock))
{
    m_zoneTimerId = startTimer(m_timing.zoneIntervalMs, Qt::CoarseTimer);
    initRecordTypeBrushes();
    // Clearing comes before the connections, so nothing it emits reaches the scene's own slots
    // during construction.
    doClear(true, QStringLiteral("CTOR"));
    connect(this, &TimelineScene::dataUpdated, this, &TimelineScene::checkDataReadyForPlayback);
    connect(this, qOverload<QDateTime>(&TimelineScene::dayRequested), this, &TimelineScene::updateParentItems);
    connect(this, &TimelineScene::dataRectChanged, this, &TimelineScene::updateMaxServerTime);
}

TimelineScene::~TimelineScene()
{
    killTimer(m_zoneTimerId);
    if (m_retryTimerId != 0) {
        killTimer(m_retryTimerId);
    }
    // Only the line structures are deleted here. The row items were added to the scene, and
    // QGraphicsScene deletes them in its own destructor.
    qDeleteAll(m_lineList);
    m_lineList.clear();
}

// Fills the table that addDataItem looks up by record type. A type without an entry is drawn with
// the black default brush and pen set at the end.
void TimelineScene::initRecordTypeBrushes()
{
    auto solid = [this](int kind, const char* colour) {
        const QColor c(colour);
        m_recordTypeBrushes.insert(kind, std::make_pair(QBrush(c, Qt::SolidPattern), QPen(c)));
    };
    // Type 0 gets neither fill nor outline; without this entry it would fall back to the black
    // default.
    m_recordTypeBrushes.insert(0, std::make_pair(QBrush(Qt::NoBrush), QPen(Qt::NoPen)));
    solid(1, "#78CB54");
    solid(4, "#0000FF");
    solid(128, "#0000FF");
    for (int kind : {2, 8, 16, 32, 64, 256, 512, 0x7270}) {
        solid(kind, "#FF0000");
    }
    m_defaultBrush = QBrush(QColor("#000"), Qt::SolidPattern);
    m_defaultPen = QPen(QColor("#000"));
}

void TimelineScene::updateForUserSession(UserSession*) {}

quint64 TimelineScene::recordSize(const RecordItem& record)
{
    return record.reserved1;
}

// The share of a record's size that falls between from and to, taken as evenly spread over its
// seconds. For a record from 10:00:00 to 10:00:09 that is its own whole, with size 1000 and a
// window from 10:00:05 to 10:00:20, the seconds 05 to 09 count: 1000 * 5 / 10 = 500.
quint64 TimelineScene::recordSizeWithin(const RecordItem& record, const QDateTime& from, const QDateTime& to)
{
    const auto secs = [](const SdkDateTime& time) { return Conversions::sdkTimeToDateTime(time).toSecsSinceEpoch(); };
    const RecordItem whole = record.Whole();
    // Seconds counted as the download counts them: both ends within.
    const qint64 wholeSeconds = secs(whole.end) - secs(whole.begin) + 1;
    const qint64 first = std::max(secs(record.begin), from.toSecsSinceEpoch());
    const qint64 last = std::min(secs(record.end), to.toSecsSinceEpoch());
    // A whole record without a positive length would make the division below meaningless, and last
    // before first means that record and window don't overlap.
    if (wholeSeconds <= 0 || last < first) {
        return 0;
    }
    // Capped at the whole length, so the share can't exceed the record's full size.
    const quint64 within = quint64(std::min(last - first + 1, wholeSeconds));
    // Multiplied before dividing, because integer division first would round most of the share
    // away.
    return recordSize(record) * within / quint64(wholeSeconds);
}

// ---------------------------------------------------------------- the day

QDate TimelineScene::firstDay() const
{
    // Without a known day with records the timeline opens on today, by the local date.
    if (m_lastDayWithRecords.isValid()) {
        return m_lastDayWithRecords;
    }
    return m_clock().toLocalTime().date();
}

void TimelineScene::forgetDay()
{
    // Lines stand on a day and would keep it: they go first, with the channels given
    // past them, whatever the tabs that gave them left behind.
    if (!m_lineList.isEmpty() || !m_unlined.empty()) {
        setChannels(QList<ChannelInfo>(), QStringLiteral("forgetDay"));
    }
    // Reset after setChannels, because that call tries to choose a day itself when none is set and
    // reads the last day with records to do so.
    m_currentDay = QDateTime();
    m_lastDayWithRecords = QDate();
}

void TimelineScene::setCurrentDay(const QDate& day)
{
    setCurrentDay(day, false, QStringLiteral("Calendar"));
}

// Chooses a day only when none is set yet; a day already shown stays.
void TimelineScene::setCurrentDay(const QString& dbgFrom)
{
    if (m_currentDay.isValid()) {
        return;
    }
    // The digit in the log text tells where the day came from: 1 for the last day with records, 2
    // for today.
    const QString from = dbgFrom + (m_lastDayWithRecords.isValid() ? QStringLiteral("1") : QStringLiteral("2"));
    setCurrentDay(firstDay(), false, from);
}

// An unforced change is ignored unless a host is attached and has its selection enabled. Asking
// for the day already shown is not a no-op: its records are cleared and requested again.
void TimelineScene::setCurrentDay(const QDate& day, bool forced, const QString& dbgFrom)
{
    // Days are held as midnight in UTC. There is no daylight-saving jump on that axis, so every
    // row can have the same width, and two days can be compared as plain QDateTime values.
    const QDateTime midnight(day, QTime(0, 0), Qt::UTC);
    if (!midnight.isValid()) {
        Logger::Log(LOG_WARN, LOG_TL_SCENE, "No valid day to show (from %s)", dbgFrom.toStdString());
        return;
    }
    if (!forced && !(m_host && m_host->isSelectionEnabled())) {
        return;
    }
    Logger::Log(LOG_DEBUG, LOG_TL_SCENE, "setCurrentDay: %s (from %s)", Conversions::dateToStdString(day),
                dbgFrom.toStdString());
    if (midnight != m_currentDay) {
        adoptDay(midnight);
        clearAllLinesData();
    }
    doRequestDayRecords(midnight);
}

// Sets the day and announces it but requests nothing. setChannels uses it alone, as the request
// for new lines follows there at the end.
void TimelineScene::adoptDay(const QDateTime& day)
{
    m_currentDay = day;
    emit dayChanged(day);
}

void TimelineScene::setLastDayWithRecords(const QDate& day)
{
    // An invalid date keeps the day remembered before. The call below then takes the remembered
    // day only if no day is shown, so a new value doesn't move the user away from the current one.
    if (day.isValid()) {
        m_lastDayWithRecords = day;
    }
    setCurrentDay(QStringLiteral("setLastDayWithRecords"));
}

// Drops everything held for the lines and the unlined channels and asks for all of them in one
// request.
void TimelineScene::doRequestDayRecords(const QDateTime& day)
{
    clearAllLinesData();
    std::vector<ChannelFullId> ids;
    for (LineData* line : m_lineList) {
        ids.push_back(line->channelId);
        // Set after clearAllLinesData, which resets the flag for each line.
        line->loading = true;
    }
    for (auto& unlined : m_unlined) {
        unlined.second = UnlinedRecords();
        ids.push_back(unlined.first);
    }
    updateLines(-1);
    m_dataReady = false;
    emit dayRequested(ids, day, QStringLiteral("TimelineScene::doRequestDayRecords"));
    // This overload drives updateParentItems, which moves the row rectangles to the requested day;
    // the one above carries the channels to ask for.
    emit dayRequested(day);
}

// Asks for a single line again. With clearOldData false the bars stay on screen until the answer
// comes, and updateLineRecords can then extend them instead of drawing them anew. Only channels
// with a row can be asked for this way.
void TimelineScene::requestDayRecords(const ChannelFullId& channel, bool clearOldData)
{
    if (!m_currentDay.isValid()) {
        return;
    }
    if (clearOldData) {
        clearLineData(channel);
    }
    const int index = lineIndex(channel);
    if (index < 0) {
        Logger::Log(LOG_ERROR, LOG_TL_SCENE, "No line to request: chan=%s", uuidText(channel.first));
        return;
    }
    m_lineList[index]->loading = true;
    m_dataReady = false;
    emit dayRequested({channel}, m_currentDay, QStringLiteral("TimelineScene::requestDayRecords"));
}

// Returns whether anything was requested; the retry timer stops when the answer is false.
bool TimelineScene::requestChannelsData(bool onlyEmpty)
{
    bool requested = false;
    // The loop runs over a copy of the list, since each request emits a signal whose receivers may
    // run at once. The copy holds the same LineData pointers, so receivers must not delete lines.
    const QList<LineData*> lines = m_lineList;
    for (LineData* line : lines) {
        // A line whose answer held no records counts as empty too, so the retries ask for it
        // again.
        if (onlyEmpty && !line->records.empty()) {
            continue;
        }
        if (!m_currentDay.isValid()) {
            break;
        }
        requestDayRecords(line->channelId, false);
        requested = true;
    }
    if (requested) {
        updateLines(-1);
    }
    return requested;
}

// Starts the retries from the shortest interval, whatever step an earlier series had reached.
void TimelineScene::restartRetryTimer()
{
    if (m_retryTimerId != 0) {
        killTimer(m_retryTimerId);
    }
    m_retryInterval = m_timing.retryFirstMs;
    m_retryTimerId = startTimer(m_retryInterval, Qt::CoarseTimer);
}

// Asks again for the empty lines and doubles the wait each time. With a first interval of 1000 ms
// and a last of 8000 ms it fires after 1000, 2000, 4000 and 8000 ms; the next wait, 16000, is over
// the limit and the series ends. It also ends as soon as there is nothing to ask for.
void TimelineScene::retryTimerFired()
{
    // QObject timers repeat until they are killed, so the old one has to go before one with the
    // longer interval is started.
    killTimer(m_retryTimerId);
    m_retryTimerId = 0;
    if (!requestChannelsData(true)) {
        m_retryInterval = 0;
        return;
    }
    const int next = m_retryInterval * 2;
    if (next > m_timing.retryLastMs) {
        m_retryInterval = 0;
        return;
    }
    m_retryInterval = next;
    m_retryTimerId = startTimer(m_retryInterval, Qt::CoarseTimer);
}

void TimelineScene::timerEvent(QTimerEvent* event)
{
    // startTimer gives a nonzero id on success, so an m_retryTimerId of 0, meaning no retry is
    // pending, doesn't match a running timer here.
    if (event->timerId() == m_retryTimerId) {
        retryTimerFired();
    } else if (event->timerId() == m_zoneTimerId) {
        // While no view is visible the zones are left as they are; the next tick after one is
        // shown brings them up to date.
        if (isAnyViewVisible()) {
            updateAllServerTimeZones();
            updateMaxServerTime();
        }
    } else {
        QGraphicsScene::timerEvent(event);
    }
}

void TimelineScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // The view handles the mouse; the scene passes it on.
    event->ignore();
}

// ---------------------------------------------------------------- lines

void TimelineScene::setChannels(const QList<ChannelInfo>& channelsList, const QString&)
{
    // Tried first because addLine asserts a valid day. It leaves the day unset when the host's
    // selection is off, which the branch below makes up for.
    setCurrentDay(QStringLiteral("channelAdd"));
    // The first n channels get a row; those after them go to setUnlinedChannels.
    const int n = std::min(channelsList.size(), Timeline::MAX_TIMELINE_CHANNELS);
    if (!m_currentDay.isValid() && n > 0) {
        // Lines need a day: the view's selection is off, so the first day is taken here.
        adoptDay(QDateTime(firstDay(), QTime(0, 0), Qt::UTC));
    }
    bool changed = false;
    bool needData = false;
    bool renamed = false;
    // What the lines that may leave hold of the day, so that their channels' pictures
    // are held against it at once.
    std::map<ChannelFullId, UnlinedRecords> known = m_unlined;
    for (const LineData* line : m_lineList) {
        // Only a line that has its answer for the current day is worth keeping. One still loading
        // or on another day has nothing that could spare a request.
        if (!line->loading && m_currentDay.isValid() && line->day == m_currentDay) {
            UnlinedRecords& held = known[line->channelId];
            held.loading = false;
            held.day = line->day;
            held.records = line->records;
            // A visible zone of new records begins where writing is still going on, so its left
            // edge becomes writtenFrom; 0 stands for no such zone.
            held.writtenFrom = line->newRecordsZoneItem && line->newRecordsZoneItem->isVisible()
                                   ? line->newRecordsZoneItem->rect().left()
                                   : 0;
        }
    }
    // After step i the rows 0 to i match the wanted order. With lines A, B, C and the list C, A,
    // the first step moves C to the top, giving C, A, B; the second finds A in place; B is left
    // over and removed below.
    for (int i = 0; i < n; ++i) {
        const ChannelInfo& channel = channelsList[i];
        LOG_ASSERT(!channel.id.is_nil());
        if (i < m_lineList.size()) {
            if (m_lineList[i]->channelId == channel.GetFullId()) {
                m_lineList[i]->channel = channel;
                // Set for each line that keeps its row, without comparing names; it leads to a
                // refresh of the rows when nothing else changed.
                renamed = true;
                continue;
            }
            const int at = lineIndex(channel.GetFullId());
            if (at >= 0) {
                moveLine(at, i);
            } else {
                addLine(channel, i);
                needData = true;
            }
        } else {
            addLine(channel, -1);
            needData = true;
        }
        changed = true;
    }
    // The loop above has moved the wanted lines to the front, so whatever lies past n is surplus.
    // The removals skip their own updates, as doAllUpdates runs once for all of them.
    while (m_lineList.size() > n) {
        removeLine(m_lineList.last()->channelId, false);
        changed = true;
    }
    LOG_ASSERT(m_lineList.size() <= Timeline::MAX_TIMELINE_CHANNELS);
    // Asked for after the lines' own records, which are drawn.
    const std::vector<ChannelFullId> ask = setUnlinedChannels(channelsList, n, known);
    if (changed) {
        std::vector<ChannelFullId> ids;
        for (const LineData* line : m_lineList) {
            ids.push_back(line->channelId);
        }
        emit channelsListChanged(ids);
        doAllUpdates(needData);
    } else if (renamed) {
        updateLines(-1);
    }
    if (!ask.empty() && m_currentDay.isValid()) {
        emit dayRequested(ask, m_currentDay, QStringLiteral("TimelineScene::setChannels"));
    }
    // Each call begins a new series of retries, also when the list stayed the same, so lines that
    // are still empty are asked for again.
    restartRetryTimer();
}

void TimelineScene::updateChannel(const ChannelInfo& channel)
{
    const int index = lineIndex(channel.GetFullId());
    if (index < 0) {
        return;
    }
    LineData* line = m_lineList[index];
    const bool renamed = line->channel.chan.name() != channel.chan.name();
    line->channel = channel;
    // The client reports every channel after each status round; only a new name
    // changes what the rows show.
    if (renamed) {
        updateLines(-1);
    }
}

// Gives -1 for a channel without a row. Callers test for it or pass it on to clearLine, which
// ignores it.
int TimelineScene::lineIndex(const ChannelFullId& id) const
{
    for (int i = 0; i < m_lineList.size(); ++i) {
        if (m_lineList[i]->channelId == id) {
            return i;
        }
    }
    return -1;
}

// Makes the container for one row's bars and zones; it paints nothing itself. The item stays at
// position 0,0 and only its rectangle is set, so its children use scene coordinates directly.
QGraphicsRectItem* TimelineScene::createParentItem(int row)
{
    auto* item = new QGraphicsRectItem();
    item->setPen(Qt::NoPen);
    item->setBrush(Qt::NoBrush);
    item->setFlag(QGraphicsItem::ItemHasNoContents);
    setParentItemRect(item, row, m_currentDay);
    addItem(item);
    return item;
}

// Changes the row's own rectangle only. The children don't follow, which is why moveLine shifts
// them one by one.
void TimelineScene::setParentItemRect(QGraphicsRectItem* item, int row, const QDateTime& day)
{
    Conversions::checkValidUtc(day);
    const double start = daySecs(day);
    item->setRect(start, row * Timeline::ROW_HEIGHT, Timeline::DAY_SECONDS, Timeline::ROW_HEIGHT);
}

void TimelineScene::addLine(const ChannelInfo& channel, int row)
{
    LOG_ASSERT(m_currentDay.isValid());
    // The channel is wanted again, so its answers must no longer be dropped as those of a departed
    // one.
    m_departedChannels.erase(channel.GetFullId());
    auto* line = new LineData();
    line->endpoint = channel.endpoint;
    line->channelId = channel.GetFullId();
    line->channel = channel;
    // The list size before the append is the index the new line will have, so the row starts at
    // the bottom.
    line->parentItem = createParentItem(m_lineList.size());
    LOG_ASSERT(line->parentItem != nullptr);
    m_lineList.append(line);
    // Inserting is done as append and move, so moveLine alone has to know how to push the other
    // rows down.
    if (row >= 0) {
        moveLine(m_lineList.size() - 1, row);
    }
    updateSceneRect();
    updateLines(-1);
}

// Moves a line and shifts the rows between by one to close the gap. With four lines, moving 3 to 1
// takes rows 1 and 2 down by one row height and the moved row up by two. Equal or out-of-range
// indexes change nothing.
void TimelineScene::moveLine(int from, int to)
{
    const int count = m_lineList.size();
    if (count == 0 || from == to || from < 0 || to < 0 || from >= count || to >= count) {
        return;
    }
    auto shift = [](QGraphicsRectItem* row, double dy) {
        row->setRect(row->rect().translated(0, dy));
        for (QGraphicsItem* child : row->childItems()) {
            // The zones are plain rectangle items. The cast compares the item's type, so a data
            // item with its own type fails here and is handled in the other branch.
            if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(child)) {
                rect->setRect(rect->rect().translated(0, dy));
            } else if (child->type() == TimelineDataItem::Type) {
                auto* data = static_cast<TimelineDataItem*>(child);
                data->setRect(data->rect().translated(0, dy));
            }
        }
    };
    if (from < to) {
        for (int i = from + 1; i <= to; ++i) {
            shift(m_lineList[i]->parentItem, -Timeline::ROW_HEIGHT);
        }
    } else {
        for (int i = to; i < from; ++i) {
            shift(m_lineList[i]->parentItem, Timeline::ROW_HEIGHT);
        }
    }
    shift(m_lineList[from]->parentItem, double(to - from) * Timeline::ROW_HEIGHT);
    // The list is reordered last, because the shifts above address the rows by their old indexes.
    m_lineList.move(from, to);
}

void TimelineScene::removeLine(const ChannelFullId& id, bool update)
{
    if (id.first.is_nil() || m_lineList.isEmpty()) {
        return;
    }
    const int index = lineIndex(id);
    if (index < 0) {
        return;
    }
    // Taking the line to the end first closes the gap in the rows above it, and takeLast then
    // removes the right one.
    moveLine(index, m_lineList.size() - 1);
    LineData* line = m_lineList.takeLast();
    // Requests may still be under way; this lets channelDataAdd drop their answers quietly instead
    // of logging an unknown channel as an error.
    m_departedChannels.insert(line->channelId);
    // removeItem hands ownership back to the caller. Deleting the row item also deletes its
    // children, the bars and zones.
    removeItem(line->parentItem);
    delete line->parentItem;
    // id may refer into this very line, as setChannels passes the last line's channelId, so it
    // must not be read after this.
    delete line;
    repaintViews();
    if (update) {
        doAllUpdates(false);
    }
}

// ---------------------------------------------------------------- records

RecordsList TimelineScene::acceptedRecords(const QDateTime& day, const RecordsList& records) const
{
    // Keeps the records that lie fully within the day, in the order received. A record crossing
    // midnight is dropped, not cut: one from 23:50 to 00:00 of the next day passes, one from 23:50
    // to 00:05 doesn't.
    const double dayStart = daySecs(day);
    const double dayEnd = dayStart + Timeline::DAY_SECONDS;
    RecordsList accepted;
    accepted.reserve(records.size());
    for (const RecordItem& record : records) {
        const QDateTime begin = Conversions::sdkTimeToDateTime(record.begin);
        const QDateTime end = Conversions::sdkTimeToDateTime(record.end);
        const bool fits = begin.isValid() && end.isValid() && recordBegin(record) >= dayStart &&
                          recordEnd(record) <= dayEnd && begin <= end;
        if (!fits) {
            Logger::Log(LOG_WARN, LOG_TL_DATA, "Record dropped: day=[%s] record=[%s--%s] kind=%d",
                        Conversions::dateToStdString(day.date()), rawTimeText(record.begin),
                        rawTimeText(record.end), int(record.type));
            continue;
        }
        accepted.push_back(record);
    }
    return accepted;
}

// An answer carries a channel's complete list for the day and replaces what was held, so an empty
// list is a valid answer that ends the loading state.
void TimelineScene::channelDataAdd(ChannelFullId channel, QDateTime day, RecordsList records)
{
    if (channel.first.is_nil()) {
        Logger::Log(LOG_WARN, LOG_TL_DATA, "Records without a channel dropped: %d records", int(records.size()));
        return;
    }
    if (!m_currentDay.isValid()) {
        return;
    }
    if (day != m_currentDay) {
        // An answer to an earlier day: the current day is asked again as a whole.
        doRequestDayRecords(m_currentDay);
        return;
    }
    // Taken before the new records are stored, as it would otherwise be false for the first answer
    // too. Records of unlined channels don't count.
    const bool firstData = recordsCount() == 0;
    const int index = lineIndex(channel);
    if (index < 0 && m_unlined.count(channel) != 0) {
        unlinedDataAdd(channel, day, records);
        return;
    }
    if (index < 0 && m_departedChannels.count(channel) != 0) {
        Logger::Log(LOG_DEBUG, LOG_TL_DATA, "Records of a channel no longer on the timeline dropped: [%s|%s] day=[%s]",
                    uuidText(channel.first), channel.second, Conversions::dateToStdString(day.date()));
        return;
    }
    if (index < 0) {
        Logger::Log(LOG_ERROR, LOG_TL_DATA, "Timeline: Channel [%s|%s] NOT FOUND: day=[%s]: %d records",
                    uuidText(channel.first), channel.second, Conversions::dateToStdString(day.date()),
                    int(records.size()));
        return;
    }
    const RecordsList accepted = acceptedRecords(day, records);
    LineData* line = m_lineList[index];
    // Read before the records go in: they decide the line's zones. A recorder whose
    // clock is not known yet goes by this computer's.
    line->final = lineClock(*line) >= day.addSecs(Timeline::DAY_SECONDS);
    // A line already showing records of this day is patched so that its bars stay. An earlier
    // empty answer counts as no data, and the line is then loaded as new.
    const bool lineHadDay = !line->records.empty() && line->day == day;
    if (lineHadDay) {
        updateLineRecords(index, day, accepted);
    } else {
        loadLineRecords(index, day, accepted);
    }
    line->loading = false;
    updateSceneRect();
    updateLines(-1);
    // One line's answer is enough to set this; others may still be loading.
    m_dataReady = true;
    // Runs checkDataReadyForPlayback at once, so it has to come after the records and rectangles
    // are in place.
    emit dataUpdated();

    if (firstData && !accepted.empty()) {
        // A cursor that had no place was placed, and sent, as the records were drawn; one
        // still on another day goes to this one, and the pictures with it.
        if (m_host && m_host->playbackPosition().date() != day.date()) {
            m_host->resetPlaybackPosition(QStringLiteral("channelDataAdd::setPlaybackPosition::doUpdatePlaybackPosition"));
        }
        emit firstDataLoaded();
    } else if (!accepted.empty() && !lineHadDay && m_host) {
        // The lines answer one by one, each recorder at its own pace: a cursor placed
        // by default before the last of them stands before the latest record of those
        // that had answered. A line's later answers (records asked again) leave it: the
        // tiles were sent where it stands.
        m_host->followLatestRecord(QStringLiteral("channelDataAdd::followLatestRecord"));
    }
    emit dayDataLoaded(day.date());
    if (m_host && m_exportViewQuery && m_exportViewQuery()) {
        m_host->showSelection(true);
    }
}

// Rebuilds the set of channels without a row from those past the first lines entries and returns
// the ones whose records must be requested.
std::vector<ChannelFullId> TimelineScene::setUnlinedChannels(const QList<ChannelInfo>& channelsList, int lines,
                                       const std::map<ChannelFullId, UnlinedRecords>& known)
{
    std::map<ChannelFullId, UnlinedRecords> unlined;
    std::vector<ChannelFullId> ask;
    for (int i = lines; i < channelsList.size(); ++i) {
        const ChannelFullId id = channelsList[i].GetFullId();
        // Channels without an id, channels that have a row and repeated entries are passed over.
        if (id.first.is_nil() || lineIndex(id) >= 0 || unlined.count(id) != 0) {
            continue;
        }
        const auto held = known.find(id);
        // Records held for the current day are reused without a request. An entry still loading is
        // kept too, and not requested a second time if it was already unlined. Anything else
        // starts with a fresh entry and is requested.
        if (held != known.end() && (held->second.loading || held->second.day == m_currentDay)) {
            unlined[id] = held->second;
            if (!held->second.loading || m_unlined.count(id) != 0) {
                continue;
            }
        } else {
            unlined[id] = UnlinedRecords();
        }
        ask.push_back(id);
    }
    // Both maps are sorted by the same key, so walking them in step compares the sets. The size
    // test comes first and keeps b from running past its end.
    bool same = unlined.size() == m_unlined.size();
    for (auto a = unlined.begin(), b = m_unlined.begin(); same && a != unlined.end(); ++a, ++b) {
        same = a->first == b->first;
    }
    // A channel that got a row is still on the timeline; only one that has neither a row nor an
    // unlined entry is remembered as departed.
    for (const auto& entry : m_unlined) {
        if (unlined.count(entry.first) == 0 && lineIndex(entry.first) < 0) {
            m_departedChannels.insert(entry.first);
        }
    }
    for (const auto& entry : unlined) {
        m_departedChannels.erase(entry.first);
    }
    // Replaced before the signal, so a receiver that calls unlinedChannels sees the new set.
    m_unlined = std::move(unlined);
    if (!same) {
        std::vector<ChannelFullId> ids;
        for (const auto& entry : m_unlined) {
            ids.push_back(entry.first);
        }
        emit unlinedChannelsChanged(ids);
    }
    return ask;
}

// Stores an answer for a channel without a row. The caller has checked that the entry exists; the
// lookup here would otherwise create one.
void TimelineScene::unlinedDataAdd(const ChannelFullId& channel, const QDateTime& day, const RecordsList& records)
{
    UnlinedRecords& held = m_unlined[channel];
    held.records = acceptedRecords(day, records);
    held.day = day;
    held.loading = false;
    held.writtenFrom = 0;
    int bias = 0;
    if (serverTimeBias(channel.second, bias)) {
        // The bias turns this computer's time into the recorder's, and the recorder's date decides
        // whether the day is still being recorded.
        const QDateTime now = m_clock().addSecs(bias);
        if (QDateTime(now.date(), QTime(0, 0), Qt::UTC) == day) {
            // Rounded down, so the second now running counts as still being written.
            held.writtenFrom = std::floor(now.toMSecsSinceEpoch() / 1000.0);
        }
    } else {
        // Without the recorder's clock nothing tells which of the day's last seconds
        // are still being written: today's records are taken as running on.
        const QDateTime now = m_clock();
        // A day ahead of this computer's date counts as well, since a recorder further east may
        // have reached it already.
        if (QDateTime(now.date(), QTime(0, 0), Qt::UTC) <= day && !held.records.empty()) {
            held.writtenFrom = recordEnd(held.records.back());
        }
    }
    emit dataUpdated();
}

std::vector<ChannelFullId> TimelineScene::unlinedChannels() const
{
    std::vector<ChannelFullId> ids;
    for (const auto& entry : m_unlined) {
        ids.push_back(entry.first);
    }
    return ids;
}

bool TimelineScene::isUnlinedLoading(const ChannelFullId& id) const
{
    const auto held = m_unlined.find(id);
    return held != m_unlined.end() && held->second.loading;
}

// The line's extent comes from the front and back records without a search, so the list must be in
// time order. Zero marks a line without records, which recalcRects leaves out of the data
// rectangle.
void TimelineScene::setLineRecords(LineData* line, const RecordsList& records, const QDateTime& day)
{
    line->records = records;
    line->day = day;
    line->firstRecordTime = records.empty() ? 0 : recordBegin(records.front());
    line->lastRecordTime = records.empty() ? 0 : recordEnd(records.back());
}

// Old bars are not removed here, so the line must have none when this is called.
void TimelineScene::loadLineRecords(int index, const QDateTime& day, const RecordsList& records)
{
    LineData* line = m_lineList[index];
    setLineRecords(line, records, day);
    if (!line->parentItem) {
        line->parentItem = createParentItem(index);
    }
    // The row must be in place before the bars are made, because addDataItem takes their top from
    // its rectangle.
    setParentItemRect(line->parentItem, index, day);
    addRecords(records, line->parentItem);
    createServerTimeZones(index);
}

// Returns the number of bars drawn, which is less than the number of records when some have no
// length.
int TimelineScene::addRecords(const RecordsList& records, QGraphicsRectItem* rowItem)
{
    int made = 0;
    for (const RecordItem& record : records) {
        const double begin = recordBegin(record);
        const double end = recordEnd(record);
        if (begin == end) {
            continue;  // counts as a record, draws nothing
        }
        addDataItem(rowItem, begin, end, int(record.type));
        ++made;
    }
    return made;
}

TimelineDataItem* TimelineScene::addDataItem(QGraphicsRectItem* rowItem, double begin, double end, int kind)
{
    const QRectF rect(begin, rowItem->rect().top(), end - begin, Timeline::RECORD_HEIGHT);
    const auto style = m_recordTypeBrushes.find(kind);
    const QBrush brush = style != m_recordTypeBrushes.end() ? style->first : m_defaultBrush;
    const QPen pen = style != m_recordTypeBrushes.end() ? style->second : m_defaultPen;
    auto* item = new TimelineDataItem(rect, kind, pen, brush, rowItem);
    // Records lie below the line's zones, which are made later and drawn over them.
    item->setZValue(-1);
    // Applied at creation, so bars that arrive while a group is selected are hidden at once if
    // they don't belong to it.
    applyRecordsGroup(item);
    return item;
}

void TimelineScene::applyRecordsGroup(TimelineDataItem* item) const
{
    item->setVisible(Timeline::isRecordInGroup(item->recordType(), m_recordsGroup));
}

QList<TimelineDataItem*> TimelineScene::lineDataItems(int index) const
{
    QList<TimelineDataItem*> items;
    if (index < 0 || index >= m_lineList.size() || !m_lineList[index]->parentItem) {
        return items;
    }
    // The zones are children of the same row, so the bars are picked out by type.
    for (QGraphicsItem* child : m_lineList[index]->parentItem->childItems()) {
        if (child->type() == TimelineDataItem::Type) {
            items.append(static_cast<TimelineDataItem*>(child));
        }
    }
    return items;
}

void TimelineScene::removeLineDataItems(int index)
{
    // lineDataItems returns a list of its own, so deleting bars, which takes them out of the row's
    // children, doesn't disturb the loop.
    for (TimelineDataItem* item : lineDataItems(index)) {
        delete item;
    }
}

// Brings a line up to date while keeping its bars. If it holds A 1-5 and B 6-8 and the answer is A
// 1-5, B 6-9, C 10-12, then A is untouched, B's bar is stretched to 9 and C gets a new one. A
// shorter list or a changed earlier record leads to a full redraw.
void TimelineScene::updateLineRecords(int index, const QDateTime& day, const RecordsList& records)
{
    LineData* line = m_lineList[index];
    LOG_ASSERT(line->parentItem != nullptr);
    const size_t held = line->records.size();
    // The held records but the last (which may have grown) must come again unchanged;
    // otherwise the recorder's list changed under us and the line is drawn anew.
    bool fits = records.size() >= held;
    for (size_t i = 0; fits && i + 1 < held; ++i) {
        fits = sameRecord(line->records[i], records[i]) && recordEnd(line->records[i]) == recordEnd(records[i]);
    }
    if (held > 0 && fits) {
        fits = sameRecord(line->records[held - 1], records[held - 1]);
    }
    if (!fits) {
        removeLineDataItems(index);
        addRecords(records, line->parentItem);
    } else {
        const QList<TimelineDataItem*> items = lineDataItems(index);
        // Starts at the last held record, the only one of the old ones that may have grown.
        for (size_t i = held == 0 ? 0 : held - 1; i < records.size(); ++i) {
            const RecordItem& record = records[i];
            const double begin = recordBegin(record);
            const double end = recordEnd(record);
            if (begin == end) {
                continue;
            }
            TimelineDataItem* found = nullptr;
            for (TimelineDataItem* item : items) {
                if (item->start() == begin && item->recordType() == int(record.type)) {
                    found = item;
                    break;
                }
            }
            // The last held record can lack a bar: while it had no length nothing was drawn for
            // it, and it gets its first bar now.
            if (!found) {
                addDataItem(line->parentItem, begin, end, int(record.type));
            } else if (qint64(found->end()) != qint64(end)) {
                found->setEnd(end);
            }
        }
    }
    setLineRecords(line, records, day);
    line->lastServerTime = line->serverTime;
    updateServerTimeZones(index);
}

void TimelineScene::showRecordsGroup(Timeline::RecordsGroup group)
{
    LOG_ASSERT(group >= Timeline::RECORDS_GROUP_ALL && group <= Timeline::RECORDS_GROUP_ALARM);
    m_recordsGroup = group;
    // Bars are only shown or hidden. The records and the data rectangle stay the same, and the
    // stored group is applied to bars made later.
    for (QGraphicsItem* item : items()) {
        if (item->type() == TimelineDataItem::Type) {
            applyRecordsGroup(static_cast<TimelineDataItem*>(item));
        }
    }
}

void TimelineScene::updateParentItems(QDateTime day)
{
    LOG_ASSERT(day.isValid());
    for (int i = 0; i < m_lineList.size(); ++i) {
        if (m_lineList[i]->parentItem) {
            setParentItemRect(m_lineList[i]->parentItem, i, day);
        }
    }
}

// ---------------------------------------------------------------- rectangles and clearing

bool TimelineScene::isEmpty() const
{
    return m_lineList.isEmpty() && recordsCount() == 0;
}

int TimelineScene::recordsCount() const
{
    int count = 0;
    for (const LineData* line : m_lineList) {
        count += int(line->records.size());
    }
    return count;
}

void TimelineScene::updateSceneRect()
{
    // recalcRects asserts a valid day, which need not be set while there are no lines.
    if (m_lineList.isEmpty() && recordsCount() == 0) {
        return;
    }
    recalcRects();
    updateMaxServerTime();
    double left = 0;
    double right = 0;
    // Records that all begin and end in one second (a recorder in the first second of
    // its day) give the data rectangle no width, but they are records: the day gets the
    // margins that let its ends scroll clear of the line names.
    if (m_host && !m_dataRect.isNull() && m_dataRect.left() > 0) {
        // The margins are 200 pixels on the left and 100 on the right at the widest zoom,
        // converted to seconds. At 0.01 pixels per second that makes 20000 and 10000 seconds. A
        // zoom that isn't positive leaves them at zero.
        const double z = m_host->maxOutZoom() > 0 ? m_host->maxOutZoom() : m_host->zoom();
        if (z > 0) {
            left = 200 / z;
            right = 100 / z;
        }
    }
    // No update of the whole scene here: the bars report their own changes. While such an
    // update waits for delivery the scene records no change of any item, and a paint of
    // any part of the view meanwhile (the cursor, the control bar's mask) drops it, so
    // a line's records drawn in the same turn as another's never reached the screen.
    setSceneRect(m_parentRect.adjusted(-left, 0, right, 0));
}

// Recomputes the rectangle of all rows and the one spanned by the records, and returns whether
// either changed. The second reaches from the earliest first record to the latest last one, and in
// height over the rows that have records.
bool TimelineScene::recalcRects()
{
    LOG_ASSERT(m_currentDay.isValid());
    double parentLeft = 0, parentRight = 0, parentTop = 0, parentBottom = 0;
    double dataLeft = 0, dataRight = 0, dataTop = 0, dataBottom = 0;
    bool anyParent = false;
    bool anyData = false;
    for (int i = 0; i < m_lineList.size(); ++i) {
        LineData* line = m_lineList[i];
        LOG_ASSERT(line->parentItem != nullptr);
        setParentItemRect(line->parentItem, i, m_currentDay);
        const QRectF row = line->parentItem->rect();
        // The first row sets the values instead of being compared with them, since the starting
        // zeros would win each minimum.
        if (!anyParent) {
            parentLeft = row.left(), parentRight = row.right(), parentTop = row.top(), parentBottom = row.bottom();
            anyParent = true;
        } else {
            parentLeft = std::min(parentLeft, row.left());
            parentRight = std::max(parentRight, row.right());
            parentTop = std::min(parentTop, row.top());
            parentBottom = std::max(parentBottom, row.bottom());
        }
        // Leaves out lines without records: setLineRecords marks them with 0 and clearLine with
        // -1.
        if (line->firstRecordTime > 0 && line->lastRecordTime > 0) {
            if (!anyData) {
                dataLeft = line->firstRecordTime, dataRight = line->lastRecordTime;
                dataTop = row.top(), dataBottom = row.bottom();
                anyData = true;
            } else {
                dataLeft = std::min(dataLeft, line->firstRecordTime);
                dataRight = std::max(dataRight, line->lastRecordTime);
                dataTop = std::min(dataTop, row.top());
                dataBottom = std::max(dataBottom, row.bottom());
            }
        }
    }
    auto makeRect = [](bool any, double l, double t, double r, double b) {
        if (!any || l <= 0 || r <= 0) {
            return QRectF();
        }
        return QRectF(QPointF(l, t), QPointF(r, b));
    };
    const QRectF parentRect = makeRect(anyParent, parentLeft, parentTop, parentRight, parentBottom);
    const QRectF dataRect = makeRect(anyData, dataLeft, dataTop, dataRight, dataBottom);
    if (!parentRect.isNull()) {
        const double dayStart = daySecs(m_currentDay);
        // Comparing doubles exactly works here because whole seconds of this size are represented
        // without rounding.
        LOG_ASSERT(parentRect.left() == dayStart);
        LOG_ASSERT(parentRect.right() == dayStart + Timeline::DAY_SECONDS);
    }
    const bool parentChanged = parentRect != m_parentRect;
    const bool dataChanged = dataRect != m_dataRect;
    m_parentRect = parentRect;
    m_dataRect = dataRect;
    // Emitted after both members are stored, as updateMaxServerTime and other receivers run on the
    // new state.
    if (dataChanged) {
        emit dataRectChanged(m_dataRect);
    }
    return parentChanged || dataChanged;
}

// Resets the rectangles, zones and server time; with full it also drops the lines, the unlined
// channels and all items. The current day is left alone, and forgetDay resets that.
void TimelineScene::doClear(bool full, const QString& dbgFrom)
{
    m_dataRect = QRectF();
    m_parentRect = QRectF();
    m_maxServerTime = 0;
    m_newRecordsZoneRange = {0, 0};
    m_forbidForSeekZone = {0, 0};
    m_lastDayWithRecords = QDate();
    m_dataReady = true;
    if (full) {
        // Answers still under way for these channels are to be dropped quietly when they arrive.
        for (const LineData* line : m_lineList) {
            m_departedChannels.insert(line->channelId);
        }
        qDeleteAll(m_lineList);
        m_lineList.clear();
        if (!m_unlined.empty()) {
            for (const auto& entry : m_unlined) {
                m_departedChannels.insert(entry.first);
            }
            m_unlined.clear();
            emit unlinedChannelsChanged(std::vector<ChannelFullId>());
        }
        // Deletes all items of the scene, including rows and zones the lines pointed to, so the
        // lines are dropped beforehand.
        clear();
        repaintViews();
        updateLines(-1);
        if (m_host) {
            m_host->clear(true, dbgFrom + QStringLiteral("-->TLSCENE: doClear"));
        }
    }
}

void TimelineScene::repaintViews()
{
    // A removed row lies below the scene's new, lower rect, and the scene reports only
    // what lies within that rect as changed: its bars would stay on screen until the
    // next scroll or zoom.
    for (QGraphicsView* shown : views()) {
        shown->viewport()->update();
    }
}

void TimelineScene::doAllUpdates(bool requestData)
{
    // Losing the last line amounts to a full clear, which also resets the host.
    if (m_lineList.isEmpty()) {
        doClear(true, QStringLiteral("TLSCENE:doAllUpdates"));
    } else {
        updateLines(-1);
    }
    updateSceneRect();
    // Requested last, when the rows and the scene rectangle already fit the new list.
    if (requestData) {
        requestChannelsData(false);
    }
    emit dataUpdated();
}

void TimelineScene::clearLine(int index)
{
    if (index < 0 || index >= m_lineList.size()) {
        return;
    }
    LineData* line = m_lineList[index];
    // The zones are hidden, not deleted: the line keeps its pointers to them, and the loop below
    // spares them for the same reason.
    if (line->newRecordsZoneItem) {
        line->newRecordsZoneItem->hide();
    }
    if (line->forbidForSeekZoneItem) {
        line->forbidForSeekZoneItem->hide();
    }
    if (line->parentItem) {
        for (QGraphicsItem* child : line->parentItem->childItems()) {
            if (child != line->newRecordsZoneItem && child != line->forbidForSeekZoneItem) {
                delete child;
            }
        }
    }
    line->records.clear();
    // Clearing ends the loading state, so a caller that requests records must set the flag
    // afterwards.
    line->loading = false;
    // Negative values fail the test for positive times in recalcRects, so the line no longer adds
    // to the data rectangle.
    line->firstRecordTime = -1.0;
    line->lastRecordTime = -1.0;
    line->serverTime = 0;
    line->lastServerTime = 0;
    line->final = false;
    line->askedAtDayEnd = false;
    emit dataUpdated();
}

void TimelineScene::clearLineData(const ChannelFullId& id)
{
    LOG_ASSERT(!id.first.is_nil());
    // A channel without a row gives -1, which clearLine ignores.
    clearLine(lineIndex(id));
}

void TimelineScene::clearAllLinesData()
{
    for (int i = 0; i < m_lineList.size(); ++i) {
        clearLine(i);
    }
}

// ---------------------------------------------------------------- the control bar's rows

int TimelineScene::currentRowIndex() const
{
    return m_host ? m_host->currentRowIndex() : 0;
}

bool TimelineScene::isAnyViewVisible() const
{
    for (const QGraphicsView* view : views()) {
        if (view->isVisible()) {
            return true;
        }
    }
    return false;
}

void TimelineScene::updateLines(int firstLine)
{
    if (views().isEmpty()) {
        return;
    }
    const int first = firstLine == -1 ? currentRowIndex() : firstLine;
    LOG_ASSERT(first >= 0);
    QList<Timeline::LineUpdateInfo> info;
    for (int i = 0; i < Timeline::MAX_TIMELINE_CHANNELS; ++i) {
        Timeline::LineUpdateInfo entry;
        entry.index = i;
        const int row = first + i;
        if (row < m_lineList.size()) {
            const LineData* line = m_lineList[row];
            entry.valid = true;
            entry.name = QString::fromStdString(line->channel.chan.name());
            entry.loading = line->loading;
            entry.hasRecords = !line->records.empty();
            entry.endpoint = QString::fromStdString(line->endpoint);
            entry.channelId = line->channelId.first;
        }
        info.append(entry);
    }
    emit updateLinesExpected(info);
}

int TimelineScene::firstVisibleLineY() const
{
    const int row = currentRowIndex();
    if (row < 0 || row >= m_lineList.size()) {
        return 0;
    }
    // Row 0 gives two row heights and row 1 three, so the 0 returned above is distinct from the
    // position of an existing line.
    return row * Timeline::ROW_HEIGHT + 2 * Timeline::ROW_HEIGHT;
}

void TimelineScene::checkDataReadyForPlayback()
{
    // The timeline's times are the recorders' wall-clock times read as UTC; today's
    // midnight is taken on the same axis.
    const QDateTime today(m_clock().date(), QTime(0, 0), Qt::UTC);
    const QDateTime tomorrow = today.addDays(1);
    const ChannelFullId all;
    const QDateTime first = minDataTime(all);
    const QDateTime last = maxRecordTime(all);
    bool has = false;
    // Without a valid time at both ends the result stays false.
    if (first.isValid() && last.isValid() && first <= last) {
        has = (first <= today && today <= last) || (first <= tomorrow && tomorrow <= last);
    }
    emit todayDataChanged(has);
    emit dataReadyForPlayback(hasData(all), false);
}
