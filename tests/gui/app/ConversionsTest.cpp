/*
 * Pins down how times pass between the SDK's date record, QDateTime and boost's ptime, and how
 * they are checked, shifted and turned into text; the later tests cover file names, uuid text and
 * display patterns. Most tests walk a table of inputs and expected results, built with two small
 * helpers that make a record or a UTC time from plain numbers. The validity checks end the process
 * when they fail, so those run in death tests, once against the console output and once against a
 * log file. The tests do not depend on each other's order.
 */
#include "Conversions.h"
#include "Logging.h"
#include "QuorelDateTime.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/uuid/string_generator.hpp>

#include <QDir>
#include <QFile>

#include <cstring>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// The casts narrow silently, so arguments have to fit a 16-bit year and 8-bit other fields.
// Nothing checks them as a date, which lets the tests build records such as month 13 or hour 24.
SdkDateTime record(int year, int month, int day, int hour, int minute, int second)
{
    SdkDateTime r;
    r.year = static_cast<uint16_t>(year);
    r.month = static_cast<uint8_t>(month);
    r.day = static_cast<uint8_t>(day);
    r.hour = static_cast<uint8_t>(hour);
    r.minute = static_cast<uint8_t>(minute);
    r.second = static_cast<uint8_t>(second);
    return r;
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Compares every byte of the two structs, so padding and any member that record() does not assign
// count as well as the six fields.
bool sameRecord(const SdkDateTime& a, const SdkDateTime& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(SdkDateTimeToQDateTime, ConvertsRecordsThatFormADate)
{
    struct Case {
        SdkDateTime in;
        QDateTime out;
    };
    const Case cases[] = {
        {record(2017, 3, 5, 14, 7, 9), utc(2017, 3, 5, 14, 7, 9)},
        {record(18, 1, 2, 3, 4, 5), utc(2018, 1, 2, 3, 4, 5)},     // short years count from 2000
        {record(0, 6, 1, 0, 0, 0), utc(2000, 6, 1, 0, 0, 0)},
        {record(99, 12, 31, 23, 59, 59), utc(2099, 12, 31, 23, 59, 59)},
        {record(100, 1, 1, 0, 0, 0), utc(100, 1, 1, 0, 0, 0)},      // from 100 on, as it is
        {record(1970, 1, 1, 0, 0, 1), utc(1970, 1, 1, 0, 0, 1)},
        {record(2024, 2, 29, 12, 0, 0), utc(2024, 2, 29, 12, 0, 0)},
    };
    for (const Case& c : cases) {
        const QDateTime got = Conversions::sdkTimeToDateTime(c.in);
        // QDateTime's == compares the moment and not the time spec, so the spec needs its own
        // check on the next line.
        EXPECT_EQ(got, c.out) << c.out.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(got.timeSpec(), Qt::UTC);
        EXPECT_TRUE(Conversions::isValidUtc(got));
    }
}

TEST(SdkDateTimeToQDateTime, RecordsThatFormNoDateGiveAnInvalidTime)
{
    const SdkDateTime cases[] = {
        record(0, 0, 0, 0, 0, 0),            // an empty record
        record(2018, 0, 10, 1, 2, 3),        // month 0
        record(2018, 13, 10, 1, 2, 3),       // month 13
        record(2018, 2, 30, 1, 2, 3),        // no such day
        record(2018, 2, 0, 1, 2, 3),
        record(2018, 2, 3, 24, 0, 0),        // hour out of range
        record(2018, 2, 3, 1, 60, 0),
        record(2018, 2, 3, 1, 0, 60),
        record(1970, 1, 1, 0, 0, 0),         // the epoch stands for no time
    };
    for (const SdkDateTime& c : cases) {
        const QDateTime got = Conversions::sdkTimeToDateTime(c);
        // Asks Conversions::isValid and not QDateTime::isValid, because 1970-01-01 00:00:00 is a
        // proper QDateTime that still counts as no time here. The int casts make the 8-bit fields
        // print as numbers and not as characters.
        EXPECT_FALSE(Conversions::isValid(got)) << c.year << "-" << int(c.month) << "-" << int(c.day);
        EXPECT_EQ(Conversions::sdkTimeToStdString(c), "");
    }
}

TEST(SdkDateTimeFromQDateTime, TakesFieldsAsTheyAreAndZeroesInvalidTimes)
{
    // The record has no field for milliseconds, and they are cut, not rounded: 14:07:09.999 gives
    // second 9, not 10.
    EXPECT_TRUE(sameRecord(Conversions::dateTimeToSdkTime(utc(2017, 3, 5, 14, 7, 9, 999)),
                           record(2017, 3, 5, 14, 7, 9)));
    // no zone conversion: a local time keeps its wall-clock fields
    const QDateTime local(QDate(2020, 7, 1), QTime(23, 30, 0), Qt::LocalTime);
    EXPECT_TRUE(sameRecord(Conversions::dateTimeToSdkTime(local), record(2020, 7, 1, 23, 30, 0)));
    EXPECT_TRUE(sameRecord(Conversions::dateTimeToSdkTime(QDateTime()), SdkDateTime()));
    // round trip through the record
    const QDateTime t = utc(2031, 11, 30, 1, 2, 3);
    EXPECT_EQ(Conversions::sdkTimeToDateTime(Conversions::dateTimeToSdkTime(t)), t);
}

TEST(SdkDateTimeAndPtime, ConvertBothWaysAndMapSpecialValues)
{
    using namespace boost::posix_time;
    using boost::gregorian::date;
    // The fraction of 44.987654 s is there to be lost: both the record and the QDateTime made from
    // this value must end at second 44.
    const ptime t(date(2019, 4, 7), hours(22) + minutes(33) + seconds(44) + microseconds(987654));
    EXPECT_TRUE(sameRecord(Conversions::ptimeToSdkTime(t), record(2019, 4, 7, 22, 33, 44)));
    for (const ptime& special : {ptime(not_a_date_time), ptime(neg_infin), ptime(pos_infin)}) {
        EXPECT_TRUE(sameRecord(Conversions::ptimeToSdkTime(special), SdkDateTime()));
        EXPECT_TRUE(Conversions::ptimeToDateTime(special).isNull());
    }

    // Short years work differently here than in sdkTimeToDateTime: 49 becomes 2049, but 50 throws,
    // where the other conversion takes 99 as 2099. Boost dates begin at year 1400, and its errors
    // for a bad year or month derive from std::out_of_range, so callers have to expect an
    // exception and not a special value.
    EXPECT_EQ(Conversions::sdkTimeToPtime(record(49, 1, 2, 3, 4, 5)),
              ptime(date(2049, 1, 2), hours(3) + minutes(4) + seconds(5)));
    EXPECT_EQ(Conversions::sdkTimeToPtime(record(2050, 1, 2, 3, 4, 5)),
              ptime(date(2050, 1, 2), hours(3) + minutes(4) + seconds(5)));
    EXPECT_THROW(Conversions::sdkTimeToPtime(record(50, 1, 2, 3, 4, 5)), std::out_of_range);
    EXPECT_THROW(Conversions::sdkTimeToPtime(record(2018, 0, 2, 3, 4, 5)), std::out_of_range);

    EXPECT_TRUE(Conversions::dateTimeToPtime(QDateTime()).is_not_a_date_time());
    EXPECT_EQ(Conversions::dateTimeToPtime(utc(2019, 4, 7, 22, 33, 44, 500)),
              ptime(date(2019, 4, 7), hours(22) + minutes(33) + seconds(44)));
    EXPECT_EQ(Conversions::ptimeToDateTime(t), utc(2019, 4, 7, 22, 33, 44));
    EXPECT_EQ(Conversions::ptimeToDateTime(t).timeSpec(), Qt::UTC);
}

TEST(DateTimeValidity, EpochSecondIsInvalidAndRangesNeedOrder)
{
    struct Case {
        QDateTime t;
        bool valid;
        bool utc;
    };
    // The whole first second of the epoch counts as invalid: 0 and 999 ms fail, 1000 ms passes.
    // The year 100 lies far before the epoch and passes, so the rule is not about the sign. A
    // default QDateTime has local time as its spec, hence false in both columns.
    const Case cases[] = {
        {QDateTime(), false, false},
        {Conversions::fromMSecs(0, Qt::UTC), false, true},
        {Conversions::fromMSecs(999, Qt::UTC), false, true},
        {Conversions::fromMSecs(1000, Qt::UTC), true, true},
        {utc(100, 1, 1, 0, 0, 0), true, true},            // outside the 32-bit range, still valid
        {QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::LocalTime), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Conversions::isValid(c.t), c.valid) << c.t.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(Conversions::isUtc(c.t), c.utc);
        EXPECT_EQ(Conversions::isValidUtc(c.t), c.valid && c.utc);
    }
    const QDateTime a = utc(2020, 1, 1, 0, 0, 0);
    const QDateTime b = utc(2020, 1, 1, 0, 0, 1);
    EXPECT_TRUE(Conversions::isValidUtcRange(a, b));
    // A range may be empty: equal ends are in order, and only a left end after the right one
    // fails.
    EXPECT_TRUE(Conversions::isValidUtcRange(a, a));
    EXPECT_FALSE(Conversions::isValidUtcRange(b, a));
    EXPECT_FALSE(Conversions::isValidRange(QDateTime(), b));
    // The check functions return true when they pass; what they do otherwise is tested in the
    // death tests below.
    EXPECT_TRUE(Conversions::checkValidUtc(a));
    EXPECT_TRUE(Conversions::checkValidUtcRange(a, b));
}

TEST(DateTimeValidityDeathTest, FailedChecksEndTheProcessWithTheirDetail)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The line number is part of the expected message, so a check that reports another number
    // fails this test.
    EXPECT_DEATH(Conversions::checkValid(QDateTime()), "Assertion failed: res, file Conversions, line 293: pos=");
    EXPECT_DEATH(Conversions::checkUtc(QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3), Qt::LocalTime)),
                 "line 279: pos=01:02:03 01-01-2020");
    // The pattern is a regular expression, so the bar is escaped; bare, it would mean "or" and one
    // half alone would match. Dates print day first: 02-01-2020 is 2 January, which lies after the
    // right end.
    EXPECT_DEATH(Conversions::checkValidUtcRange(utc(2020, 1, 2, 0, 0, 0), utc(2020, 1, 1, 0, 0, 0)),
                 "line 333: left=00:00:00 02-01-2020\\|right=00:00:00 01-01-2020");
}

// A failed check must reach the program's log file, not only the console: the
// log is what an operator sends in after a crash.
TEST(DateTimeValidityDeathTest, FailedChecksAreWrittenToTheProgramLog)
{
    // Forked at the statement (no threads run here), so the child writes where the test reads.
    const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    // Built before the fork, so parent and child share one path with the parent's pid in it. A
    // child that ran the program anew would put its own pid in the name and write to another file.
    const QString path = QDir::temp().filePath(QStringLiteral("appconv-fatal-%1.log").arg(getpid()));
    const struct {
        std::function<void()> fail;
        const char* line;
    } cases[] = {
        {[] { Conversions::checkValid(QDateTime()); },
         "[FATAL] Assertion failed: res, file Conversions, line 293: pos="},
        {[] { Conversions::addMSecsUtc(utc(2020, 1, 1, 0, 0, 0).toLocalTime(), 1); },
         "[FATAL] Assertion failed: dt.timeSpec() == Qt::UTC, file Conversions, line 104"},
        {[] { QuorelDateTime(utc(2020, 1, 1, 0, 0, 0), QVariant(2.5)).toString(); },
         "[FATAL] Assertion failed: 0, file Converter, line 28"},
    };
    for (const auto& c : cases) {
        // A log left by the case before must not be there to satisfy the search below.
        QFile::remove(path);
        EXPECT_DEATH(
            {
                SetLogger(std::make_unique<Logger>(path.toStdString(), LOG_ALL_LEVELS, false));
                c.fail();
            },
            "");
        QFile log(path);
        // EXPECT and not ASSERT, so that a failure still lets the other cases run and the file and
        // the flag be put back at the end. The text is read after the child has died, so it must
        // have reached the file before the process ended.
        EXPECT_TRUE(log.open(QIODevice::ReadOnly)) << c.line;
        EXPECT_TRUE(log.readAll().contains(c.line)) << c.line;
    }
    QFile::remove(path);
    GTEST_FLAG_SET(death_test_style, previousStyle);
}

TEST(DateTimeArithmetic, BuildsAndShiftsTimes)
{
    const qint64 ms = 1488722829123LL;  // 2017-03-05 14:07:09.123 UTC
    const QDateTime t = Conversions::fromMSecs(ms, Qt::UTC);
    EXPECT_EQ(t, utc(2017, 3, 5, 14, 7, 9, 123));
    EXPECT_EQ(t.timeSpec(), Qt::UTC);
    EXPECT_EQ(Conversions::fromTime_t(1488722829u, Qt::UTC), utc(2017, 3, 5, 14, 7, 9));
    // Fractions of a millisecond are cut towards zero: .1239 s gives 123 ms, and -1.9999 s gives
    // -1999 ms, where rounding down would give -2000.
    EXPECT_EQ(Conversions::fromSecs(1488722829.1239, Qt::UTC), t);
    EXPECT_EQ(Conversions::fromSecs(-1.9999, Qt::UTC).toMSecsSinceEpoch(), -1999);
    EXPECT_EQ(Conversions::fromMSecsToUtc(ms), t);
    EXPECT_EQ(Conversions::fromMSecsToUtc(ms).timeSpec(), Qt::UTC);
    // Offsets are subtracted, here and in applyOffset: plus one hour turns 14:07 into 13:07, and
    // minus one minute turns 14:07 into 14:08.
    EXPECT_EQ(Conversions::fromMSecsMinusOffset(ms, 3600000), utc(2017, 3, 5, 13, 7, 9, 123));
    EXPECT_EQ(Conversions::applyOffset(t, -60000), utc(2017, 3, 5, 14, 8, 9, 123));
    // Carries into the next second: 123 + 877 = 1000 ms.
    EXPECT_EQ(Conversions::addMSecsUtc(t, 877), utc(2017, 3, 5, 14, 7, 10));
    EXPECT_EQ(Conversions::addSecs(t, 60), utc(2017, 3, 5, 14, 8, 9, 123));
    EXPECT_EQ(Conversions::subSecs(t, 60), utc(2017, 3, 5, 14, 6, 9, 123));
    EXPECT_DOUBLE_EQ(Conversions::toSecs(t), 1488722829.123);
    const QDateTime soon = Conversions::currentUtcPlusSecs(3600);
    EXPECT_EQ(soon.timeSpec(), Qt::UTC);
    EXPECT_GT(soon, QDateTime::currentDateTimeUtc());
}

TEST(DateTimeDisplay, ShortAndLongTextsWithOffsets)
{
    const QDateTime t = utc(2017, 3, 5, 14, 7, 9);
    // The flag picks the short text, which leaves out the year. The last argument is an offset in
    // milliseconds that is subtracted before formatting, so 3600000 shows 13:07:09 and -3600000
    // shows 15:07:09.
    EXPECT_EQ(Conversions::dateTimeToString(t, true, 0), "05/03 14:07:09");
    EXPECT_EQ(Conversions::dateTimeToString(t, false, 0), "14:07:09 05-03-2017");
    EXPECT_EQ(Conversions::dateTimeToString(t, true, 3600000), "05/03 13:07:09");
    EXPECT_EQ(Conversions::dateTimeToString(t, false, 3600000), "13:07:09 05-03-2017");
    EXPECT_EQ(Conversions::dateTimeToStdString(t, true, -3600000), "05/03 15:07:09");
    EXPECT_EQ(Conversions::dateTimeToString(QDateTime(), true, 0), "");
    // An invalid time stays an empty text even with an offset to apply.
    EXPECT_EQ(Conversions::dateTimeToString(QDateTime(), true, 3600000), "");

    EXPECT_EQ(Conversions::dateToString(QDate(2017, 3, 5), false, 0), "00:00:00 05-03-2017");
    // A date counts as its midnight, so subtracting one minute lands on 23:59:00 of the day
    // before.
    EXPECT_EQ(Conversions::dateToStdString(QDate(2017, 3, 5), true, 60000), "04/03 23:59:00");
    EXPECT_EQ(Conversions::msecsToString(1488722829999.9, false), "14:07:09 05-03-2017");
    // A negative count reads like zero; the test compares the two texts and does not fix what they
    // are.
    EXPECT_EQ(Conversions::msecsToStdString(-5.0, false), Conversions::msecsToStdString(0.0, false));
    EXPECT_EQ(Conversions::secsToString(1488722829, true), "05/03 14:07:09");
    EXPECT_EQ(Conversions::secsToStdString(1488722829.9, true), "05/03 14:07:09");
    EXPECT_EQ(Conversions::sdkTimeToStdString(record(17, 3, 5, 14, 7, 9), true), "05/03 14:07:09");
}

TEST(FileNames, NineCharactersBecomeUnderscoresAndNoNameIsHidden)
{
    // Each forbidden character becomes one underscore, so the length stays and "::" gives two.
    // Only a dot in first place is replaced: ".." becomes "_." and "Hof." is kept. Different names
    // can end up the same, as "a:b" and "a*b" would.
    const std::pair<QString, QString> cases[] = {
        {"a:b*c/d", "a_b_c_d"},
        {"<>:\"\\?*|/", "_________"},
        {"Camera 01 - 2017.03.05", "Camera 01 - 2017.03.05"},
        {"", ""},
        {QString::fromUtf8("Kanäle::Hof"), QString::fromUtf8("Kanäle__Hof")},
        // A leading dot would hide the file from the operator's file manager.
        {".Hof", "_Hof"},
        {"./Hof", "__Hof"},
        {"..", "_."},
        {"Hof.", "Hof."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitizeFileName(c.first), c.second) << c.first.toStdString();
    }
}

TEST(UuidText, LowercaseGroupsBothWays)
{
    // Boost's generator takes braces and capitals, while the text form has neither, and reading
    // that text back refuses braces.
    const boost::uuids::uuid id = boost::uuids::string_generator()("{0123ABCD-4567-89ab-cdef-0123456789AB}");
    const std::string text = boost::lexical_cast<std::string>(id);
    EXPECT_EQ(text, "0123abcd-4567-89ab-cdef-0123456789ab");
    EXPECT_EQ(boost::lexical_cast<boost::uuids::uuid>(text), id);
    // The third text has the right length of 36, but a digit where the first dash belongs.
    for (const char* bad : {"", "0123abcd", "0123abcd45670-89ab-cdef-0123456789ab",
                            "{0123abcd-4567-89ab-cdef-0123456789ab}", "0123abcd-4567-89ab-cdef-0123456789ab0",
                            "0123abcd-4567-89ab-cdef-0123456789zz"}) {
        EXPECT_THROW(boost::lexical_cast<boost::uuids::uuid>(std::string(bad)), boost::bad_lexical_cast) << bad;
    }
}

TEST(QuorelDateTimeFormat, LocalePatternsGainSecondsAndMilliseconds)
{
    // The milliseconds go right after the seconds, whether "ss" or "s", and before a trailing AP.
    // A pattern without seconds gets ":ss.z" at its very end, even behind the AP.
    const std::pair<QString, QString> cases[] = {
        {"h:mm:ss AP", "h:mm:ss.z AP"},
        {"h:mm AP", "h:mm AP:ss.z"},
        {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm:ss.z"},
        {"d/M/yy H:m:s", "d/M/yy H:m:s.z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuorelDateTime::withMilliseconds(c.first), c.second) << c.first.toStdString();
    }
    for (int format : {4, 5, 6}) {
        EXPECT_TRUE(QuorelDateTime::systemFormat(format).contains(".z"));
    }
}

TEST(QuorelDateTimeFormat, ToStringUsesStoredPatternOrLocaleFormat)
{
    const QDateTime t = utc(2017, 3, 5, 14, 7, 9, 450);
    // A pattern of the caller's own is used as it stands: no seconds or milliseconds are added to
    // it.
    const QuorelDateTime own(t, QString("yyyy-MM-dd hh:mm"));
    EXPECT_EQ(own.toString(), "2017-03-05 14:07");
    EXPECT_EQ(own.dateTime(), t);

    // A number in place of a text selects the locale format. A value of neither kind, such as the
    // 2.5 in the log test above, ends the process in toString().
    const QuorelDateTime system(t, 4);
    EXPECT_EQ(system.toString(), t.toString(QuorelDateTime::systemFormat(4)));
    // Matches whether the 450 ms are printed as .45 or as .450.
    EXPECT_TRUE(system.toString().contains(":09.45")) << system.toString().toStdString();
}
