// The timeline scene against a stand-in of the timeline service: lines and rows,
// requests and their repetition, answers stale or unknown, records drawn, grown and
// filtered by group, the recorder-clock zones, and the scene's answers about records.

#include "TimelineTestSupport.h"

#include "TimelineDataItem.h"

#include "LogCapture.h"

#include <QGraphicsRectItem>
#include <QSignalSpy>

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>

using namespace timelinetest;

namespace {

const std::string kEndpoint = "tcp://127.0.0.1:7001";

class TimelineSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qRegisterMetaType<ChannelFullId>("ChannelFullId");
        qRegisterMetaType<std::vector<ChannelFullId>>("std::vector<ChannelFullId>");
        qRegisterMetaType<RecordsList>("RecordsList");
        TimelineSceneTiming timing;
        timing.zoneIntervalMs = 10;
        timing.retryFirstMs = 30;
        timing.retryLastMs = 480;
        scene = new TimelineScene(nullptr, timing, clock.clock());
        scene->setTimeBiasQuery([this](const std::string&, int& bias) {
            ++biasQueries;
            bias = recorderBias;
            return biasWorks;
        });
        view.setScene(scene);
        scene->setHost(&view);
        connectService(scene, &service);
        for (int i = 0; i < 5; ++i) {
            channels.append(makeChannel(kEndpoint, "Camera " + std::to_string(i + 1)));
        }
    }
    void TearDown() override
    {
        view.setScene(nullptr);
        delete scene;
    }

    QDateTime today() const { return QDateTime(clock.now().date(), QTime(0, 0), Qt::UTC); }
    ChannelFullId id(int i) const { return channels[i].GetFullId(); }
    // Sets the channels and waits for the service to hold the day's request.
    void start(int count)
    {
        const size_t before = service.requests.size();
        scene->setChannels(channels.mid(0, count), "test");
        const size_t lines = size_t(std::min(count, 4));
        ASSERT_TRUE(waitFor([&] { return service.requests.size() >= before + lines; }));
    }
    // The scene's requests of a whole day for every line since request number `from`, in
    // order; the short retry timer's requests of single lines may come between them.
    std::vector<QDateTime> dayRequestsSince(size_t from) const
    {
        std::vector<QDateTime> days;
        for (size_t i = from; i < service.requests.size(); ++i) {
            if (service.requests[i].dbgFrom == "TimelineScene::doRequestDayRecords") {
                days.push_back(service.requests[i].day);
            }
        }
        return days;
    }
    size_t requestsFor(int line) const
    {
        size_t n = 0;
        for (const auto& r : service.requests) {
            n += std::count(r.channels.begin(), r.channels.end(), id(line));
        }
        return n;
    }
    void deliver(int line, const RecordsList& records, QDateTime day = QDateTime())
    {
        service.answer(id(line), day.isValid() ? day : scene->currentDay(), records);
        QCoreApplication::processEvents();
    }
    int dataItems() const
    {
        int n = 0;
        for (QGraphicsItem* item : scene->items()) {
            n += item->type() == TimelineDataItem::Type ? 1 : 0;
        }
        return n;
    }
    QList<TimelineDataItem*> itemsOfRow(int row) const
    {
        QList<TimelineDataItem*> found;
        for (QGraphicsItem* item : scene->items()) {
            if (item->type() == TimelineDataItem::Type &&
                static_cast<TimelineDataItem*>(item)->rect().top() == row * Timeline::ROW_HEIGHT) {
                found.append(static_cast<TimelineDataItem*>(item));
            }
        }
        return found;
    }

    // Noon of a Tuesday: the recorder's "today" for most cases.
    TestClock clock{utc(2024, 3, 5, 12, 0, 0)};
    int recorderBias = 0;
    bool biasWorks = true;
    int biasQueries = 0;
    FakeTimelineService service;
    HostView view;
    TimelineScene* scene = nullptr;
    QList<ChannelInfo> channels;
};

// Channels past the four lines: their records are kept undrawn and answer whether
// they hold a record at a time, as a line's do; a channel that leaves the lines keeps
// what its line held.
TEST_F(TimelineSceneTest, ChannelsPastTheLinesAreAnsweredFromTheirOwnRecords)
{
    start(5);
    ASSERT_EQ(std::vector<ChannelFullId>{id(4)}, scene->unlinedChannels());
    const QDateTime inside = today().addSecs(5400);
    const QDateTime outside = today().addSecs(3 * 3600);
    // Nothing known yet: nothing held against it.
    EXPECT_TRUE(scene->isUnlinedLoading(id(4)));
    EXPECT_TRUE(scene->lineHasRecordAt(id(4), outside));
    const int drawn = dataItems();
    deliver(4, {record(today().addSecs(3600), today().addSecs(7200), 1)});
    EXPECT_FALSE(scene->isUnlinedLoading(id(4)));
    EXPECT_EQ(4, scene->linesCount());
    EXPECT_EQ(drawn, dataItems());
    EXPECT_TRUE(scene->lineHasRecordAt(id(4), inside));
    EXPECT_FALSE(scene->lineHasRecordAt(id(4), outside));

    // The first channel leaves the lines (the fifth put first): its line's records
    // still answer for it, with no new question.
    deliver(0, {record(today().addSecs(7200), today().addSecs(9000), 1)});
    const size_t asked = service.requests.size();
    QList<ChannelInfo> reordered = {channels[4], channels[1], channels[2], channels[3], channels[0]};
    scene->setChannels(reordered, "test");
    EXPECT_EQ(std::vector<ChannelFullId>{id(0)}, scene->unlinedChannels());
    EXPECT_FALSE(scene->isUnlinedLoading(id(0)));
    EXPECT_TRUE(scene->lineHasRecordAt(id(0), today().addSecs(8000)));
    EXPECT_FALSE(scene->lineHasRecordAt(id(0), outside));
    for (size_t i = asked; i < service.requests.size(); ++i) {
        for (const ChannelFullId& channel : service.requests[i].channels) {
            EXPECT_NE(id(0), channel);
        }
    }
}

TEST_F(TimelineSceneTest, KeepsFourLinesInRowsOf22AndDrawsRecordsTenHigh)
{
    QSignalSpy listChanged(scene, SIGNAL(channelsListChanged(std::vector<ChannelFullId>)));
    QSignalSpy lines(scene, SIGNAL(updateLinesExpected(QList<Timeline::LineUpdateInfo>)));
    start(5);
    EXPECT_EQ(scene->linesCount(), 4);
    ASSERT_EQ(listChanged.count(), 1);
    // The fifth channel has no line; its records are asked for after the lines'.
    ASSERT_EQ(service.requests.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(service.requests[i].channels, std::vector<ChannelFullId>{id(i)});
        EXPECT_EQ(service.requests[i].day, today());
        EXPECT_EQ(service.requests[i].dbgFrom, "TimelineScene::requestDayRecords");
    }
    EXPECT_EQ(service.requests[4].channels, std::vector<ChannelFullId>{id(4)});
    EXPECT_EQ(service.requests[4].day, today());
    EXPECT_EQ(service.channelLists.size(), 1u);

    for (int i = 0; i < 4; ++i) {
        deliver(i, {record(today().addSecs(3600), today().addSecs(7200), 1)});
    }
    for (int i = 0; i < 4; ++i) {
        const QList<TimelineDataItem*> row = itemsOfRow(i);
        ASSERT_EQ(row.size(), 1) << i;
        EXPECT_EQ(row[0]->rect(), QRectF(today().toSecsSinceEpoch() + 3600, 22 * i, 3600, 10));
        ASSERT_NE(row[0]->parentItem(), nullptr);
        EXPECT_EQ(static_cast<QGraphicsRectItem*>(row[0]->parentItem())->rect(),
                  QRectF(today().toSecsSinceEpoch(), 22 * i, 86400, 22));
    }
    EXPECT_EQ(scene->parentRect(), QRectF(today().toSecsSinceEpoch(), 0, 86400, 88));
    // The rows of the control bar: four, each with its line.
    ASSERT_GT(lines.count(), 0);
    const auto info = lines.last().at(0).value<QList<Timeline::LineUpdateInfo>>();
    ASSERT_EQ(info.size(), 4);
    EXPECT_TRUE(info[3].valid);
    EXPECT_TRUE(info[3].hasRecords);
    EXPECT_EQ(info[3].name, "Camera 4");
    EXPECT_EQ(info[3].channelId, channels[3].id);
}

TEST_F(TimelineSceneTest, ReorderedChannelsMoveTheirLinesWithoutAskingAgain)
{
    start(3);
    for (int i = 0; i < 3; ++i) {
        deliver(i, {record(today().addSecs(100 * (i + 1)), today().addSecs(100 * (i + 1) + 50), 1)});
    }
    const size_t asked = service.requests.size();
    QSignalSpy listChanged(scene, SIGNAL(channelsListChanged(std::vector<ChannelFullId>)));
    scene->setChannels({channels[2], channels[0], channels[1]}, "test");
    ASSERT_EQ(listChanged.count(), 1);
    const auto ids = listChanged.at(0).at(0).value<std::vector<ChannelFullId>>();
    EXPECT_EQ(ids, (std::vector<ChannelFullId>{id(2), id(0), id(1)}));
    spin(50);
    EXPECT_EQ(service.requests.size(), asked);
    // Channel 2's record (begin + 300 s) now lies in row 0, channel 0's in row 1.
    EXPECT_EQ(itemsOfRow(0).at(0)->start(), today().toSecsSinceEpoch() + 300);
    EXPECT_EQ(itemsOfRow(1).at(0)->start(), today().toSecsSinceEpoch() + 100);
    EXPECT_EQ(itemsOfRow(2).at(0)->start(), today().toSecsSinceEpoch() + 200);
}

TEST_F(TimelineSceneTest, ARenamedChannelsRowTakesTheNewNameAndNothingElseMoves)
{
    start(3);
    for (int i = 0; i < 3; ++i) {
        deliver(i, {record(today().addSecs(100 * (i + 1)), today().addSecs(100 * (i + 1) + 50), 1)});
    }
    const size_t asked = service.requests.size();
    const int records = scene->recordsCount();
    QSignalSpy listChanged(scene, &TimelineScene::channelsListChanged);
    QSignalSpy lines(scene, &TimelineScene::updateLinesExpected);

    // The client's record of channel 1 under a new name; then the same record again
    // (the client reports every channel after each status round); then a channel
    // without a line.
    ChannelInfo renamed = channels[1];
    renamed.chan.set_name("Hall <b>2</b>");
    struct Case {
        ChannelInfo channel;
        int rowUpdates;
    };
    const Case cases[] = {{renamed, 1}, {renamed, 0}, {channels[4], 0}};
    for (const Case& c : cases) {
        lines.clear();
        scene->updateChannel(c.channel);
        EXPECT_EQ(lines.count(), c.rowUpdates) << c.channel.chan.name();
    }
    scene->updateChannel(renamed);
    scene->updateLines(-1);
    ASSERT_GT(lines.count(), 0);
    const auto info = lines.last().at(0).value<QList<Timeline::LineUpdateInfo>>();
    ASSERT_EQ(info.size(), 4);
    EXPECT_EQ(info[0].name, "Camera 1");
    EXPECT_EQ(info[1].name, "Hall <b>2</b>");
    EXPECT_TRUE(info[1].hasRecords);
    EXPECT_FALSE(info[1].loading);
    EXPECT_EQ(info[2].name, "Camera 3");
    EXPECT_FALSE(info[3].valid);
    EXPECT_EQ(scene->linesCount(), 3);
    EXPECT_EQ(scene->recordsCount(), records);
    EXPECT_EQ(listChanged.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.requests.size(), asked);
}

TEST_F(TimelineSceneTest, StaleAnswersAreDroppedAndTheDayAskedAgain)
{
    view.selectionEnabled = true;
    start(2);
    const QDateTime yesterday = today().addDays(-1);
    const size_t before = service.requests.size();
    scene->setCurrentDay(yesterday.date());
    scene->setCurrentDay(today().date());
    ASSERT_TRUE(waitFor([&] { return dayRequestsSince(before).size() >= 2; }));
    EXPECT_EQ(dayRequestsSince(before), (std::vector<QDateTime>{yesterday, today()}));
    const size_t asked = service.requests.size();
    deliver(0, {record(yesterday.addSecs(60), yesterday.addSecs(120), 1)}, yesterday);
    EXPECT_EQ(scene->recordsCount(), 0);
    ASSERT_TRUE(waitFor([&] { return !dayRequestsSince(asked).empty(); }));
    EXPECT_EQ(dayRequestsSince(asked), std::vector<QDateTime>{today()});

    // The same day chosen again: cleared and asked again, without dayChanged.
    deliver(0, {record(today().addSecs(60), today().addSecs(120), 1)});
    EXPECT_EQ(scene->recordsCount(), 1);
    QSignalSpy dayChanged(scene, SIGNAL(dayChanged(QDateTime)));
    scene->setCurrentDay(today().date());
    EXPECT_EQ(scene->recordsCount(), 0);
    EXPECT_EQ(dataItems(), 0);
    EXPECT_EQ(dayChanged.count(), 0);
    ASSERT_TRUE(waitFor([&] { return dayRequestsSince(asked).size() == 2; }));
    EXPECT_EQ(dayRequestsSince(asked), (std::vector<QDateTime>{today(), today()}));
}

TEST_F(TimelineSceneTest, ADayDroppedByTheBusyServiceIsRecovered)
{
    view.selectionEnabled = true;
    start(2);
    service.busy = true;  // at work on today's request
    const QDateTime yesterday = today().addDays(-1);
    scene->setCurrentDay(yesterday.date());
    // The scene's short retry may ask again, and be dropped again, before this looks.
    ASSERT_TRUE(waitFor([&] { return service.droppedRequests >= 1; }));
    service.busy = false;
    // Today's answers arrive for a scene that shows yesterday: stale, so yesterday is asked again.
    deliver(0, {record(today().addSecs(60), today().addSecs(120), 1)}, today());
    ASSERT_TRUE(waitFor([&] { return service.requests.back().day == yesterday; }));
    deliver(0, {record(yesterday.addSecs(60), yesterday.addSecs(120), 4)});
    deliver(1, {record(yesterday.addSecs(60), yesterday.addSecs(180), 2)});
    EXPECT_EQ(scene->recordsCount(), 2);
    EXPECT_TRUE(scene->isDataReady());
}

TEST_F(TimelineSceneTest, AGrowingRecordIsStretchedInPlace)
{
    start(1);
    const QDateTime begin = today().addSecs(3600);
    deliver(0, {record(today().addSecs(60), today().addSecs(600), 1), record(begin, begin.addSecs(60), 1)});
    ASSERT_EQ(dataItems(), 2);
    deliver(0, {record(today().addSecs(60), today().addSecs(600), 1), record(begin, begin.addSecs(900), 1)});
    ASSERT_EQ(dataItems(), 2);
    EXPECT_EQ(itemsOfRow(0).size(), 2);
    double longest = 0;
    for (TimelineDataItem* item : itemsOfRow(0)) {
        longest = std::max(longest, item->width());
    }
    EXPECT_EQ(longest, 900);
    // A new record after it is added; a record beginning inside an alarm-free normal
    // record is a record of its own, not a stretch of the one below it.
    deliver(0, {record(today().addSecs(60), today().addSecs(600), 1), record(begin, begin.addSecs(900), 1),
                record(begin.addSecs(100), begin.addSecs(200), 2)});
    EXPECT_EQ(dataItems(), 3);
    // A list that no longer fits the held one redraws the line.
    deliver(0, {record(today().addSecs(30), today().addSecs(40), 4), record(begin, begin.addSecs(950), 1),
                record(begin.addSecs(100), begin.addSecs(200), 2)});
    EXPECT_EQ(dataItems(), 3);
    bool motion = false;
    for (TimelineDataItem* item : itemsOfRow(0)) {
        motion = motion || item->recordType() == 4;
    }
    EXPECT_TRUE(motion);
    // A shorter list redraws too.
    deliver(0, {record(begin, begin.addSecs(950), 1)});
    EXPECT_EQ(dataItems(), 1);
}

TEST_F(TimelineSceneTest, RecordsTheRecorderGetsWrongAreDroppedWithAWarning)
{
    LogCapture log;
    start(1);
    const QDateTime tomorrow = today().addDays(1);
    deliver(0, {record(today().addSecs(-60), today().addSecs(60), 1),            // begins the day before
                record(tomorrow.addSecs(-60), tomorrow.addSecs(60), 1),          // ends the day after
                record(today().addSecs(500), today().addSecs(400), 2),          // begin after end
                record(today().addSecs(1000), today().addSecs(1000), 0),        // a point: counts, no drawing
                record(today().addSecs(2000), today().addSecs(2100), 0)});      // kind 0: invisible item
    EXPECT_EQ(scene->recordsCount(), 2);
    EXPECT_EQ(dataItems(), 1);
    EXPECT_TRUE(scene->lineHasRecords(0));
    int dropped = 0;
    for (const std::string& line : log.Lines()) {
        dropped += line.find("Record dropped: day=[00:00:00 05-03-2024]") != std::string::npos &&
                   line.find("TL_DATA") != std::string::npos && line.find("WARN") != std::string::npos;
    }
    EXPECT_EQ(dropped, 3);
}

TEST_F(TimelineSceneTest, EmptyLinesAreAskedAgainOnTheDoublingSchedule)
{
    start(2);
    deliver(0, {});                                                      // empty: stays among the asked
    deliver(1, {record(today().addSecs(60), today().addSecs(120), 1)});  // records: not asked again
    // 3, 9, 21, 45 and 93 seconds after the channels were set (here milliseconds / 100)...
    ASSERT_TRUE(waitFor([&] { return requestsFor(0) == 6; }));
    for (size_t i = 2; i < service.requests.size(); ++i) {
        EXPECT_EQ(service.requests[i].dbgFrom, "TimelineScene::requestDayRecords");
    }
    // ...then never: the next wait would be 96 s (960 ms here).
    spin(1500);
    EXPECT_EQ(requestsFor(0), 6u);
    EXPECT_EQ(requestsFor(1), 1u);
}

// Answers still on the way when a tab's change takes lines away (to fewer lines, or to
// none) are dropped quietly; a channel that comes back takes its answers again.
TEST_F(TimelineSceneTest, AnswersForLinesTakenAwayAreDroppedWithoutAnError)
{
    LogCapture log;
    start(3);
    scene->setChannels(channels.mid(0, 1), "test");
    service.answer(id(1), today(), {record(today().addSecs(5), today().addSecs(9), 1)});
    scene->setChannels({}, "test");
    service.answer(id(0), today(), {record(today().addSecs(5), today().addSecs(9), 1)});
    service.answer(id(2), today(), {record(today().addSecs(5), today().addSecs(9), 1)});
    QCoreApplication::processEvents();
    EXPECT_LT(log.Find("NOT FOUND"), 0);
    EXPECT_EQ(scene->recordsCount(), 0);

    scene->setChannels(channels.mid(2, 1), "test");
    service.answer(id(2), scene->currentDay(), {record(today().addSecs(60), today().addSecs(120), 1)});
    QCoreApplication::processEvents();
    EXPECT_EQ(scene->lineChannel(0), id(2));
    EXPECT_EQ(scene->recordsCount(), 1);
    EXPECT_LT(log.Find("NOT FOUND"), 0);
}

TEST_F(TimelineSceneTest, UnknownChannelIsLoggedAndGroupsHideWithoutAsking)
{
    LogCapture log;
    start(1);
    const ChannelInfo stranger = makeChannel("tcp://127.0.0.1:7999", "Stranger");
    service.answer(stranger.GetFullId(), today(), {record(today().addSecs(5), today().addSecs(9), 1)});
    QCoreApplication::processEvents();
    EXPECT_GE(log.Find("Timeline: Channel [" + uuidText(stranger.id) +
                       "|tcp://127.0.0.1:7999] NOT FOUND: day=[00:00:00 05-03-2024]: 1 records"),
              0);

    deliver(0, {record(today().addSecs(60), today().addSecs(120), 1), record(today().addSecs(200), today().addSecs(300), 4),
                record(today().addSecs(400), today().addSecs(500), 0x7270), record(today().addSecs(600), today().addSecs(700), 3)});
    const size_t asked = service.requests.size();
    auto visibleKinds = [&] {
        std::vector<int> kinds;
        for (TimelineDataItem* item : itemsOfRow(0)) {
            if (item->isVisible()) {
                kinds.push_back(item->recordType());
            }
        }
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    };
    const struct {
        Timeline::RecordsGroup group;
        std::vector<int> kinds;
    } cases[] = {
        {Timeline::RECORDS_GROUP_NORMAL, {1}},
        {Timeline::RECORDS_GROUP_MOTION, {4}},
        {Timeline::RECORDS_GROUP_ALARM, {0x7270}},
        {Timeline::RECORDS_GROUP_ALL, {1, 3, 4, 0x7270}},
    };
    for (const auto& c : cases) {
        scene->showRecordsGroup(c.group);
        EXPECT_EQ(visibleKinds(), c.kinds) << c.group;
    }
    spin(20);
    EXPECT_EQ(service.requests.size(), asked);
    // Colours by kind; kind 3 has none of its own and is drawn black.
    for (TimelineDataItem* item : itemsOfRow(0)) {
        const QColor expected = item->recordType() == 1 ? QColor("#78CB54")
                                : item->recordType() == 4 ? QColor("#0000FF")
                                : item->recordType() == 3 ? QColor("#000")
                                                          : QColor("#FF0000");
        EXPECT_EQ(item->brush().color(), expected) << item->recordType();
        EXPECT_EQ(item->pen().color(), expected) << item->recordType();
    }
}

TEST_F(TimelineSceneTest, ZonesFollowTheRecordersClockWhileTodayIsShown)
{
    recorderBias = -3600;  // the recorder's clock an hour behind
    view.show();
    start(2);
    deliver(0, {record(today().addSecs(3600), today().addSecs(7200), 1)});
    const double recorderNow = clock.now().toSecsSinceEpoch() - 3600;
    QGraphicsRectItem* fresh = scene->newRecordsZoneItem(0);
    QGraphicsRectItem* forbidden = scene->forbiddenZoneItem(0);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(forbidden, nullptr);
    EXPECT_EQ(fresh->rect(), QRectF(recorderNow, -5, 0, 22));
    EXPECT_EQ(forbidden->rect(), QRectF(recorderNow, -5, today().toSecsSinceEpoch() + 86400 - recorderNow, 22));
    EXPECT_EQ(fresh->brush().color(), QColor(22, 214, 85, 155));
    EXPECT_EQ(fresh->pen().color(), QColor(22, 214, 85, 155));
    EXPECT_EQ(forbidden->brush().color(), QColor(246, 156, 132, 175));
    EXPECT_EQ(scene->newRecordsZoneItem(1), nullptr);  // no records, no zones

    // The zone timer moves the zones with the clock; the offset was asked once.
    clock.advance(30);
    ASSERT_TRUE(waitFor([&] { return fresh->rect().width() == 30; }));
    EXPECT_EQ(biasQueries, 1);
    // The last record ended long before: the data reach the recorder's clock.
    EXPECT_EQ(scene->maxDataTime(ChannelFullId()).toSecsSinceEpoch(), qint64(recorderNow + 30));
    EXPECT_EQ(scene->maxRecordTime(ChannelFullId()), today().addSecs(7200));
    // Open and closed ranges.
    const auto range = scene->newRecordsZoneRange();
    EXPECT_EQ(range, std::make_pair(recorderNow, recorderNow + 30));
    EXPECT_FALSE(scene->isInNewRecordsZone(range.first));
    EXPECT_TRUE(scene->isInNewRecordsZone(range.first + 1));
    EXPECT_FALSE(scene->isInNewRecordsZone(range.second));
    const auto forbiddenRange = scene->forbiddenForSeekZoneRange();
    EXPECT_TRUE(scene->isInForbiddenForSeekZone(forbiddenRange.first));
    EXPECT_TRUE(scene->isInForbiddenForSeekZone(forbiddenRange.second));
    EXPECT_FALSE(scene->isInForbiddenForSeekZone(forbiddenRange.first - 1));

    // New records of the same day: the new-records zone starts again with no width.
    deliver(0, {record(today().addSecs(3600), today().addSecs(7300), 1)});
    EXPECT_EQ(fresh->rect().width(), 0);

    // Another day has no zones.
    view.selectionEnabled = true;
    scene->setCurrentDay(today().addDays(-2).date());
    deliver(0, {record(today().addDays(-2).addSecs(60), today().addDays(-2).addSecs(120), 1)});
    EXPECT_FALSE(fresh->isVisible());
    EXPECT_EQ(scene->newRecordsZoneRange(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(scene->forbiddenForSeekZoneRange(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(biasQueries, 1);
}

TEST_F(TimelineSceneTest, AFailingRecorderIsAskedAgainOnlyAfterABackOff)
{
    biasWorks = false;
    view.show();
    start(1);
    deliver(0, {record(today().addSecs(60), today().addSecs(120), 1)});
    EXPECT_EQ(scene->newRecordsZoneItem(0), nullptr);
    const int first = biasQueries;
    EXPECT_EQ(first, 1);
    spin(100);  // many zone ticks at the same time: no new question
    deliver(0, {record(today().addSecs(60), today().addSecs(130), 1)});
    EXPECT_EQ(biasQueries, first);
    clock.advance(5);
    deliver(0, {record(today().addSecs(60), today().addSecs(140), 1)});
    EXPECT_EQ(biasQueries, first);  // the line holds records: no load, no zones asked
    int bias = 0;
    EXPECT_FALSE(scene->serverTimeBias(kEndpoint, bias));
    EXPECT_EQ(biasQueries, first + 1);
    clock.advance(9);  // the back-off doubled to 10 s
    EXPECT_FALSE(scene->serverTimeBias(kEndpoint, bias));
    EXPECT_EQ(biasQueries, first + 1);
    clock.advance(1);
    biasWorks = true;
    EXPECT_TRUE(scene->serverTimeBias(kEndpoint, bias));
    EXPECT_EQ(biasQueries, first + 2);
}

// The records loaded before midnight lack the day's last seconds: past midnight the
// zone of new records runs to the day's last second, and the day's records are asked
// for again; the records that come after midnight are the day's last, and the zones go.
TEST_F(TimelineSceneTest, TheRecordersClockCrossingMidnightAsksForTheDayAgainAndThenHidesTheZones)
{
    clock.set(utc(2024, 3, 5, 23, 59, 50));
    view.show();
    start(1);
    deliver(0, {record(today().addSecs(60), today().addSecs(120), 1)});
    QGraphicsRectItem* fresh = scene->newRecordsZoneItem(0);
    ASSERT_NE(fresh, nullptr);
    const size_t asked = service.requests.size();
    const QDateTime day = today();
    clock.advance(20);
    ASSERT_TRUE(waitFor([&] { return service.requests.size() > asked; }));
    EXPECT_EQ(day, service.requests.back().day);
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(day.addSecs(86399), scene->maxDataTime(ChannelFullId()));
    EXPECT_FALSE(scene->areCurrentDayRecordsFinal());
    deliver(0, {record(day.addSecs(60), day.addSecs(86399), 1)}, day);
    ASSERT_TRUE(waitFor([&] { return !fresh->isVisible(); }));
    EXPECT_TRUE(scene->areCurrentDayRecordsFinal());
    EXPECT_FALSE(scene->forbiddenZoneItem(0)->isVisible());
    EXPECT_EQ(scene->newRecordsZoneRange(), std::make_pair(0.0, 0.0));
    // And back before midnight (a clock stepped back): the zones stay within the day.
    clock.advance(-30);
    ASSERT_TRUE(waitFor([&] { return fresh->isVisible(); }));
    EXPECT_GE(fresh->rect().left(), today().toSecsSinceEpoch());
    EXPECT_LE(scene->forbiddenZoneItem(0)->rect().right(), today().toSecsSinceEpoch() + 86400);
}

TEST_F(TimelineSceneTest, NextAndPreviousEvents)
{
    start(2);
    const QDateTime a = today().addSecs(1000);
    const QDateTime b = today().addSecs(2000);
    const QDateTime c = today().addSecs(3000);
    deliver(0, {record(a, a.addSecs(100), 1), record(b, b.addSecs(100), 1), record(b, b.addSecs(50), 2),
                record(c, c.addSecs(100), 4)});
    QSignalSpy blocks(scene, SIGNAL(dataBlockChanged(int, bool, bool)));
    const struct {
        QDateTime position;
        bool forward;
        QDateTime expected;  // invalid: no event that way
    } cases[] = {
        {a, true, b.addSecs(1)},           // exactly at a begin: the following one
        {b, true, c.addSecs(1)},           // two records beginning together are one event
        {b.addSecs(1), false, a.addSecs(1)},  // back from a begin + 1 s: the one before
        {a.addSecs(1), false, QDateTime()},
        {c, true, QDateTime()},
    };
    for (const auto& k : cases) {
        view.position = k.position;
        blocks.clear();
        scene->moveNextEvent(0, k.forward);
        ASSERT_EQ(blocks.count(), 1);
        EXPECT_EQ(blocks.at(0).at(2).toBool(), !k.expected.isValid());
        if (k.expected.isValid()) {
            EXPECT_EQ(view.position, k.expected);
        } else {
            EXPECT_EQ(view.position, k.position);
        }
    }
    // A line without records: last is true.
    blocks.clear();
    scene->moveNextEvent(1, true);
    ASSERT_EQ(blocks.count(), 1);
    EXPECT_TRUE(blocks.at(0).at(2).toBool());
}

// The size an export asks of a record: its declared size, that of the whole record as
// the recorder knows it, in proportion to its seconds within the interval.
TEST_F(TimelineSceneTest, TheSizeAskedOfARecordIsItsPartWithinTheInterval)
{
    const QDateTime from = today().addSecs(36000);
    const QDateTime to = from.addSecs(999);  // 1000 seconds, both ends within
    const auto cut = [](RecordItem r, const QDateTime& wholeBegin, const QDateTime& wholeEnd) {
        r.cut = true;
        r.recordBegin = Conversions::dateTimeToSdkTime(wholeBegin);
        r.recordEnd = Conversions::dateTimeToSdkTime(wholeEnd);
        return r;
    };
    const struct {
        const char* what;
        RecordItem record;
        quint64 asked;
    } cases[] = {
        {"within", record(from.addSecs(10), from.addSecs(109), 1, 5000), 5000},
        {"its second half within", record(from.addSecs(-100), from.addSecs(99), 1, 5000), 2500},
        {"covering the interval", record(from.addSecs(-1000), to.addSecs(1000), 1, 3000), 1000},
        {"touching by its end", record(from.addSecs(-999), from, 1, 1000), 1},
        {"ending before", record(from.addSecs(-999), from.addSecs(-1), 1, 1000), 0},
        {"cut to the day from a record of two days",
         cut(record(today(), to.addSecs(1000), 1, 1000), today().addSecs(-62000), to.addSecs(1000)), 10},  // of 100000 s
        {"declared 0", record(from, to, 1, 0), 0},
        {"declared 0xFFFFFFFF, half within", record(from.addSecs(500), to.addSecs(500), 1, 0xFFFFFFFFu),
         0xFFFFFFFFull / 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.asked, TimelineScene::recordSizeWithin(c.record, from, to)) << c.what;
    }
}

TEST_F(TimelineSceneTest, RecordsInAnInterval)
{
    start(2);
    const QDateTime from = today().addSecs(10000);
    const QDateTime to = today().addSecs(11000);
    deliver(0, {record(from.addSecs(-500), from, 1, 11),                // touches by its end
                record(to, to.addSecs(500), 1, 12),                       // touches by its begin
                record(from.addSecs(-100), from.addSecs(-1), 1, 13)});    // ends before
    deliver(1, {record(from.addSecs(-50), to.addSecs(50), 4, 0xFFFFFFFFu),  // covers the interval
                record(from.addSecs(10), from.addSecs(20), 2, 0xFFFFFFFFu)});
    std::map<ChannelFullId, RecordsList> taken;
    quint64 total = 7;
    EXPECT_EQ(scene->collectRecordsInInterval(from, to, taken, total), 4);
    EXPECT_EQ(taken[id(0)].size(), 2u);
    EXPECT_EQ(taken[id(1)].size(), 2u);
    // Of each record, the part within: one second of the two that touch, 1001 of the
    // 1101 seconds of the one that covers, the short one whole.
    EXPECT_EQ(total, 11u / 501 + 12u / 501 + 0xFFFFFFFFull * 1001 / 1101 + 0xFFFFFFFFull);
    total = 7;
    EXPECT_EQ(scene->collectRecordsInInterval(QDateTime(), to, taken, total), 0);
    EXPECT_EQ(total, 7u);

    EXPECT_TRUE(scene->hasRecordsInInterval(from, to, id(1)));
    EXPECT_FALSE(scene->hasRecordsInInterval(to, from, id(1)));
    EXPECT_TRUE(scene->hasRecordAt(from.addSecs(15)));
    EXPECT_FALSE(scene->hasRecordAt(today().addSecs(60000)));
    EXPECT_EQ(scene->nearestRecordEdge(today().addSecs(20000), false), to.addSecs(499));
}

}  // namespace
