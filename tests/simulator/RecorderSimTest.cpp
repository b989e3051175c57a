// The simulated recorder's own parts: the derived record database and the
// pictures it draws.

#include "RecorderPictureSource.h"
#include "RecorderRecordDatabase.h"
#include "RecorderSimulator.h"

#include <QDateTime>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using recsim::RecorderRecordDatabase;
using recsim::RecordSpan;

// 2026-03-15 10:30:00 UTC
constexpr int64_t kNow = 1773570600;
constexpr int64_t kToday = kNow - (10 * 3600 + 30 * 60);

TEST(RecorderRecordDatabaseTest, DaysHoldHourlyRecordsWithinTheWindowOnly)
{
    const RecorderRecordDatabase db(3, {true, true, false});
    struct Case {
        const char* what;
        int channel;
        int64_t day;
        bool expectRecords;
    } cases[] = {
        {"today", 0, kToday, true},
        {"two days ago", 1, kToday - 2 * 86400, true},
        {"three days ago is outside the window", 0, kToday - 3 * 86400, false},
        {"tomorrow", 0, kToday + 86400, false},
        {"channel that does not record", 2, kToday, false},
        {"no such channel", 7, kToday, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto records = db.RecordsOfDay(c.channel, c.day, kNow);
        EXPECT_EQ(!records.empty(), c.expectRecords);
        EXPECT_EQ(db.DayHasRecords(1u << c.channel, c.day, kNow), c.expectRecords);
        int64_t previousEnd = c.day - 1;
        for (const RecordSpan& r : records) {
            EXPECT_GT(r.begin, previousEnd);  // ordered, never overlapping
            EXPECT_LE(r.begin, r.end);
            EXPECT_EQ(RecorderRecordDatabase::DayStart(r.begin), RecorderRecordDatabase::DayStart(c.day));
            EXPECT_LE(r.end, kNow);
            EXPECT_TRUE(r.type == 1 || r.type == 2 || r.type == 4);
            previousEnd = r.end;
        }
    }
    // A whole past day: nearly every hour, some gaps, all three kinds.
    const auto yesterday = db.RecordsOfDay(0, kToday - 86400, kNow);
    EXPECT_GE(yesterday.size(), 20u);
    EXPECT_LT(yesterday.size(), 24u);
    // Today ends at the recorder's clock.
    const auto today = db.RecordsOfDay(1, kToday, kNow);
    EXPECT_EQ(today.back().end, kNow);
}

TEST(RecorderRecordDatabaseTest, NextRecordSkipsGapsAndStopsAtTheLimit)
{
    const RecorderRecordDatabase db(7, {true});
    const auto records = db.RecordsOfDay(0, kToday - 86400, kNow);
    ASSERT_GE(records.size(), 2u);
    RecordSpan span;
    // From inside a record: that record.
    ASSERT_TRUE(db.NextRecord(0, records[0].begin + 10, kNow, kNow, span));
    EXPECT_EQ(span.begin, records[0].begin);
    // From a gap: the next record.
    for (size_t i = 1; i < records.size(); ++i) {
        if (records[i].begin > records[i - 1].end + 1) {
            ASSERT_TRUE(db.NextRecord(0, records[i - 1].end + 1, kNow, kNow, span));
            EXPECT_EQ(span.begin, records[i].begin);
            EXPECT_FALSE(db.NextRecord(0, records[i - 1].end + 1, records[i].begin - 1, kNow, span));
            break;
        }
    }
    EXPECT_FALSE(db.NextRecord(0, kNow + 1, kNow + 7200, kNow, span));
    // Past the limit, even inside a record: nothing.
    EXPECT_FALSE(db.NextRecord(0, records[0].begin + 10, records[0].begin + 9, kNow, span));
    EXPECT_TRUE(db.Covers(0, records[0].begin, records[0].begin + 9, kNow));
    EXPECT_FALSE(db.Covers(0, kToday - 30 * 86400, kToday - 30 * 86400 + 9, kNow));
}

QImage Decode(const recsim::Jpeg& jpeg)
{
    // Qt keeps data for each thread it adopts until the thread ends.
    QImage image;
    std::thread([&] { image = QImage::fromData(jpeg->data(), static_cast<int>(jpeg->size()), "JPEG"); }).join();
    return image;
}

// The tests ask for "noon yesterday"; the gaps move with the day, so on some days noon
// is one of them. Over eleven days every residue of the gap rule comes round once.
TEST(RecorderRecordDatabaseTest, TheRecordedHourFromNoonIsRecordedOnEveryDay)
{
    const RecorderRecordDatabase db(20, {true, true, true});
    const int64_t now = 20800 * int64_t(86400) + 6 * 3600;
    bool noonWasAGap = false;
    for (int64_t daysBack = 1; daysBack <= 11; ++daysBack) {
        const int64_t noon = RecorderRecordDatabase::DayStart(now) - daysBack * 86400 + 12 * 3600;
        noonWasAGap = noonWasAGap || RecorderRecordDatabase::IsGap(0, noon) || RecorderRecordDatabase::IsGap(1, noon);
        const int64_t hour = RecorderRecordDatabase::RecordedHourFrom(noon, {0, 1});
        EXPECT_LE(noon, hour);
        EXPECT_LT(hour, noon + 3 * 3600);
        for (int channel : {0, 1}) {
            EXPECT_TRUE(db.Covers(channel, hour, hour + 60, now)) << "days back " << daysBack << " channel " << channel;
        }
    }
    EXPECT_TRUE(noonWasAGap);
}

// Eleven channels take every residue of the gap rule, so in any hour one of them would
// have a gap. From the hour before the recorder started on there is none: a quick replay
// of the last seconds finds its record whatever the hour of the run.
TEST(RecorderRecordDatabaseTest, NoGapFromTheHourBeforeTheRecorderStarted)
{
    const int64_t gapFreeFrom = kToday + 9 * 3600;
    const RecorderRecordDatabase db(2, std::vector<bool>(11, true), gapFreeFrom);
    const RecorderRecordDatabase old(2, std::vector<bool>(11, true));
    int gapsBefore = 0;
    for (int channel = 0; channel < 11; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_TRUE(db.Covers(channel, gapFreeFrom, kNow, kNow));
        for (int64_t hour = kToday; hour < gapFreeFrom; hour += 3600) {
            EXPECT_EQ(db.Covers(channel, hour, hour + 3599, kNow), old.Covers(channel, hour, hour + 3599, kNow));
            gapsBefore += RecorderRecordDatabase::IsGap(channel, hour) ? 1 : 0;
        }
    }
    EXPECT_GT(gapsBefore, 0);
}

TEST(RecorderSimulatorTest, ARecorderKeepsTheOperatorsDayWhereItIsNotUtcs)
{
    // A zone whose date is not UTC's right now: twelve hours west in UTC's morning,
    // fourteen east in its afternoon.
    const char* const old = std::getenv("TZ");
    const std::string kept = old ? old : "";
    const auto restore = [&] {
        old ? ::setenv("TZ", kept.c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    };
    ::setenv("TZ", QDateTime::currentDateTimeUtc().time().hour() < 12 ? "<-12>12" : "<+14>-14", 1);
    ::tzset();
    const recsim::RecorderSimulator sim(recsim::Config::Make(2, "admin", ""));
    const QDate operatorsDay = QDate::currentDate();
    const QDate utcDay = QDateTime::currentDateTimeUtc().date();
    restore();

    // The client opens the operator's day first: the recorder has recorded on it.
    const auto text = [](const QDate& day) { return day.toString(Qt::ISODate).toStdString(); };
    ASSERT_NE(text(operatorsDay), text(utcDay));
    EXPECT_EQ(text(operatorsDay), text(QDateTime::fromSecsSinceEpoch(sim.Now(), Qt::UTC).date()));
    EXPECT_TRUE(sim.Records().DayHasRecords(0x3, RecorderRecordDatabase::DayStart(sim.Now()), sim.Now()));
}

TEST(RecorderPictureSourceTest, RendersEachSecondOnceAndTellsChannelsAndSecondsApart)
{
    recsim::RecorderPictureSource pictures(60, 16);
    recsim::Jpeg a = pictures.Picture(0, "Gate", 704, 576, kNow);
    recsim::Jpeg again = pictures.Picture(0, "Gate", 704, 576, kNow);
    EXPECT_EQ(a.get(), again.get());
    EXPECT_EQ(pictures.RenderCount(), 1u);
    recsim::Jpeg nextSecond = pictures.Picture(0, "Gate", 704, 576, kNow + 1);
    recsim::Jpeg otherChannel = pictures.Picture(1, "Yard", 704, 576, kNow);
    recsim::Jpeg sub = pictures.Picture(0, "Gate", 352, 288, kNow);
    EXPECT_NE(*a, *nextSecond);
    EXPECT_NE(*a, *otherChannel);
    EXPECT_EQ(Decode(a).size(), QSize(704, 576));
    EXPECT_EQ(Decode(sub).size(), QSize(352, 288));
    // The cache stays within its capacity.
    for (int s = 0; s < 40; ++s) {
        pictures.Picture(2, "Hall", 176, 144, kNow + s);
    }
    const uint64_t renders = pictures.RenderCount();
    pictures.Picture(0, "Gate", 704, 576, kNow);
    EXPECT_EQ(pictures.RenderCount(), renders + 1);
}

// The largest difference of one colour of one pixel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// Recorded pictures are put together from a few rendered ones, yet each shows
// what a picture rendered for its own second shows (its date and time, the
// moving block's place) at every size, and no second looks like the next.
TEST(RecorderPictureSourceTest, RecordedPicturesShowTheirOwnSecondFromAFewRenders)
{
    const QSize sizes[] = {{704, 576}, {352, 288}, {176, 144}, {1280, 720}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        recsim::RecorderPictureSource pictures(60, 16);
        const auto w = uint16_t(size.width());
        const auto h = uint16_t(size.height());
        QImage before;
        // Across a minute's change, an hour's and a day's.
        const int64_t starts[] = {kToday + 86400 - 25, kNow - 5};
        for (int64_t start : starts) {
            for (int64_t second = start; second < start + 30; ++second) {
                SCOPED_TRACE(second);
                const QImage recorded = Decode(pictures.Recorded(3, "Gate", w, h, second));
                ASSERT_EQ(recorded.size(), size);
                const auto live = std::make_shared<const std::vector<uint8_t>>(
                    recsim::RecorderPictureSource::Render(3, "Gate", w, h, second, 60));
                EXPECT_LE(LargestDifference(recorded, Decode(live)), 24);
                if (!before.isNull()) {
                    EXPECT_GT(LargestDifference(recorded, before), 100);
                }
                before = recorded;
            }
        }
        EXPECT_LE(pictures.RenderCount(), uint64_t(recsim::RecorderPictureSource::kRecordedLoop + 1));
        EXPECT_EQ(pictures.Recorded(3, "Gate", w, h, kNow), pictures.Recorded(3, "Gate", w, h, kNow))
            << "a record play's frames of one second share one picture";
    }
}

// Reels are kept for a bounded number of channels and sizes; a renamed channel
// gets pictures with its new name.
TEST(RecorderPictureSourceTest, ReelsStayWithinTheirCapacityAndFollowARename)
{
    recsim::RecorderPictureSource pictures(60, 16, 2);
    pictures.Recorded(0, "Gate", 352, 288, kNow);
    const uint64_t oneReel = pictures.RenderCount();
    pictures.Recorded(0, "Gate", 352, 288, kNow + 20);
    EXPECT_EQ(pictures.RenderCount(), oneReel) << "the loop's picture is kept";
    pictures.Recorded(1, "Yard", 352, 288, kNow);
    pictures.Recorded(2, "Hall", 352, 288, kNow);
    pictures.Recorded(1, "Yard", 352, 288, kNow + 10);
    EXPECT_EQ(pictures.RenderCount(), 3 * oneReel);
    pictures.Recorded(0, "Gate", 352, 288, kNow);
    EXPECT_EQ(pictures.RenderCount(), 4 * oneReel) << "the least recently used reel was dropped";

    const QImage renamed = Decode(pictures.Recorded(0, "Garden", 352, 288, kNow));
    const auto live = std::make_shared<const std::vector<uint8_t>>(
        recsim::RecorderPictureSource::Render(0, "Garden", 352, 288, kNow, 60));
    EXPECT_LE(LargestDifference(renamed, Decode(live)), 24);
}

}  // namespace
