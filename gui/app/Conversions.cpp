/*
 * Moves times between recorder records, Boost times, epoch counts and QDateTime, and turns them
 * into display text. Absent times travel as values: an invalid QDateTime maps to Boost's
 * not_a_date_time and back, and prints as an empty text. The validity tests answer with a bool,
 * while their check forms end the process through failCheck. The text functions all end in
 * dateTimeToString, the std::string ones by converting its result. Nothing here keeps state
 * between calls, so no order of calls is needed.
 */
#include "Conversions.h"

#include "Logging.h"

#include <QRegularExpression>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// In Qt formats MM is the month and mm the minutes, so the case matters; hh without an AM/PM mark
// counts 0 to 23.
const char* const kShortFormat = "dd/MM hh:mm:ss";
const char* const kLongFormat = "hh:mm:ss dd-MM-yyyy";

// Ends the process: these checks guard the program's own invariants, never outside data.
[[noreturn]] void failCheck(const QString& detail)
{
    FailAssertion(detail.toUtf8().constData());
}

// Offset 0 prints the time in its own time spec. An invalid time prints as nothing, so a failure
// message can end right after "pos=".
QString longText(const QDateTime& dateTime)
{
    return Conversions::dateTimeToString(dateTime, false, 0);
}

// True for not_a_date_time and for both infinities, none of which has calendar fields to read.
bool isSpecial(const boost::posix_time::ptime& time)
{
    return time.is_special();
}

// Truncates toward zero into a signed 64-bit count, saturating instead of
// overflowing (NaN counts as 0).
qint64 truncateToInt64(double value)
{
    // Must come first: NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // Doubles this large are 1024 apart, and this limit is the last one below 2^63. Casting 2^63
    // or more to qint64 is undefined, so such values stop here.
    if (value >= 9.2233720368547748e18) {
        return std::numeric_limits<qint64>::max();
    }
    if (value <= -9.2233720368547758e18) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(value);
}

}  // namespace

namespace Conversions {

QDateTime sdkTimeToDateTime(const SdkDateTime& sdkTime)
{
    const int year = sdkTime.year < 100 ? sdkTime.year + 2000 : sdkTime.year;
    const QDate date(year, sdkTime.month, sdkTime.day);
    const QTime time(sdkTime.hour, sdkTime.minute, sdkTime.second);
    if (!date.isValid() || !time.isValid()) {
        return QDateTime();
    }
    // The record carries no zone; its fields are taken as UTC.
    QDateTime result(date, time, Qt::UTC);
    // This is the namespace's own isValid, stricter than QDateTime's: a record of 1970-01-01
    // 00:00:00 is a real date but comes back as absent.
    if (!isValid(result)) {
        return QDateTime();
    }
    return result;
}

// Copies the clock fields as they stand in the argument's own time spec, without converting. Pass
// UTC, because sdkTimeToDateTime reads the fields back as UTC. Milliseconds are dropped.
SdkDateTime dateTimeToSdkTime(const QDateTime& dateTime)
{
    SdkDateTime result;
    if (!dateTime.isValid()) {
        return result;
    }
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    result.year = static_cast<uint16_t>(date.year());
    result.month = static_cast<uint8_t>(date.month());
    result.day = static_cast<uint8_t>(date.day());
    result.hour = static_cast<uint8_t>(time.hour());
    result.minute = static_cast<uint8_t>(time.minute());
    result.second = static_cast<uint8_t>(time.second());
    return result;
}

SdkDateTime ptimeToSdkTime(const boost::posix_time::ptime& time)
{
    SdkDateTime result;
    if (isSpecial(time)) {
        return result;
    }
    const boost::gregorian::date date = time.date();
    // Splits one microsecond count: 13:05:09 is 47109000000, giving hour 13, minute 785 % 60 = 5
    // and second 47109 % 60 = 9. The hour needs no remainder because a time of day stays below 24
    // hours.
    const int64_t us = time.time_of_day().total_microseconds();
    result.year = static_cast<uint16_t>(date.year());
    result.month = static_cast<uint8_t>(date.month());
    result.day = static_cast<uint8_t>(date.day());
    result.hour = static_cast<uint8_t>(us / 3600000000LL);
    result.minute = static_cast<uint8_t>((us / 60000000LL) % 60);
    result.second = static_cast<uint8_t>((us / 1000000LL) % 60);
    return result;
}

boost::posix_time::ptime sdkTimeToPtime(const SdkDateTime& sdkTime)
{
    const int year = sdkTime.year < 50 ? sdkTime.year + 2000 : sdkTime.year;
    const boost::gregorian::date date(static_cast<unsigned short>(year), sdkTime.month, sdkTime.day);
    return boost::posix_time::ptime(date, boost::posix_time::hours(sdkTime.hour) +
                                              boost::posix_time::minutes(sdkTime.minute) +
                                              boost::posix_time::seconds(sdkTime.second));
}

// Fields are copied without a zone conversion and milliseconds are left out, so a trip through
// ptimeToDateTime returns the whole second, marked as UTC.
boost::posix_time::ptime dateTimeToPtime(const QDateTime& dateTime)
{
    if (!dateTime.isValid()) {
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    }
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    const boost::gregorian::date date(static_cast<unsigned short>(d.year()),
                                      static_cast<unsigned short>(d.month()),
                                      static_cast<unsigned short>(d.day()));
    return boost::posix_time::ptime(date, boost::posix_time::hours(t.hour()) +
                                              boost::posix_time::minutes(t.minute()) +
                                              boost::posix_time::seconds(t.second()));
}

QDateTime ptimeToDateTime(const boost::posix_time::ptime& time)
{
    if (isSpecial(time)) {
        return QDateTime();
    }
    const boost::gregorian::date date = time.date();
    const boost::posix_time::time_duration tod = time.time_of_day();
    return QDateTime(QDate(date.year(), date.month(), date.day()),
                     QTime(static_cast<int>(tod.hours()), static_cast<int>(tod.minutes()),
                           static_cast<int>(tod.seconds())),
                     Qt::UTC);
}

// The division truncates toward zero, so -999 to 999 ms all give 0 and are refused; 1000 ms gives
// 1 and passes.
bool isValid(const QDateTime& dateTime)
{
    // The first second after the epoch counts 0 seconds and stands for "no time".
    return dateTime.isValid() && dateTime.toMSecsSinceEpoch() / 1000 != 0;
}

bool isUtc(const QDateTime& dateTime)
{
    return dateTime.timeSpec() == Qt::UTC;
}

bool isValidUtc(const QDateTime& dateTime)
{
    return isValid(dateTime) && isUtc(dateTime);
}

// Equal ends are accepted, so a range may have zero length.
bool isValidRange(const QDateTime& left, const QDateTime& right)
{
    return isValid(left) && isValid(right) && left <= right;
}

bool isValidUtcRange(const QDateTime& left, const QDateTime& right)
{
    return isValidUtc(left) && isValidUtc(right) && left <= right;
}

bool checkValid(const QDateTime& dateTime)
{
    if (!isValid(dateTime)) {
        failCheck(QStringLiteral("res, file Conversions, line 293: pos=%1").arg(longText(dateTime)));
    }
    return true;
}

bool checkUtc(const QDateTime& dateTime)
{
    if (!isUtc(dateTime)) {
        failCheck(QStringLiteral("res, file Conversions, line 279: pos=%1").arg(longText(dateTime)));
    }
    return true;
}

// checkValid returns only on success, so the UTC check always follows it, and a time failing both
// is reported as not valid.
bool checkValidUtc(const QDateTime& dateTime)
{
    return checkValid(dateTime) && checkUtc(dateTime);
}

bool checkValidRange(const QDateTime& left, const QDateTime& right)
{
    // Each end is checked before the order, so a bad end is reported by itself and not as a
    // reversed range.
    checkValid(left);
    checkValid(right);
    if (!(left <= right)) {
        failCheck(QStringLiteral("res, file Conversions, line 319: left=%1|right=%2")
                      .arg(longText(left), longText(right)));
    }
    return true;
}

bool checkValidUtcRange(const QDateTime& left, const QDateTime& right)
{
    checkValidUtc(left);
    checkValidUtc(right);
    if (!(left <= right)) {
        failCheck(QStringLiteral("res, file Conversions, line 333: left=%1|right=%2")
                      .arg(longText(left), longText(right)));
    }
    return true;
}

QDateTime fromMSecs(qint64 msecs, Qt::TimeSpec spec)
{
    QDateTime result;
    // The spec has to be set before the count: setting it afterwards would keep the clock fields
    // and thereby move the instant.
    result.setTimeSpec(spec);
    result.setMSecsSinceEpoch(msecs);
    return result;
}

QDateTime fromTime_t(uint secs, Qt::TimeSpec spec)
{
    QDateTime result;
    result.setTimeSpec(spec);
    result.setSecsSinceEpoch(secs);
    return result;
}

// Keeps whole milliseconds, cutting the rest toward zero: 1.9996 s becomes 1999 ms. NaN gives the
// epoch.
QDateTime fromSecs(double secs, Qt::TimeSpec spec)
{
    return fromMSecs(truncateToInt64(secs * 1000.0), spec);
}

QDateTime fromMSecsToUtc(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toUTC();
}

// A positive offset moves the time back: 7200000 ms with an offset of 3600000 gives 01:00:00 on 1
// January 1970.
QDateTime fromMSecsMinusOffset(qint64 msecs, qint64 offsetMs)
{
    const QDateTime result = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).addMSecs(-offsetMs);
    if (result.timeSpec() != Qt::UTC) {
        failCheck(QStringLiteral("dt.timeSpec() == Qt::UTC, file Conversions, line 85"));
    }
    return result;
}

// Works from the epoch count, so the argument may have any time spec; the result is UTC with its
// clock shifted.
QDateTime applyOffset(const QDateTime& dateTime, qint64 offsetMs)
{
    return fromMSecsMinusOffset(dateTime.toMSecsSinceEpoch(), offsetMs);
}

QDateTime addMSecsUtc(const QDateTime& dateTime, qint64 msecs)
{
    // addMSecs keeps the time spec, so a local time passed in ends the process below.
    const QDateTime result = dateTime.addMSecs(msecs);
    if (result.timeSpec() != Qt::UTC) {
        failCheck(QStringLiteral("dt.timeSpec() == Qt::UTC, file Conversions, line 104"));
    }
    return result;
}

QDateTime addSecs(const QDateTime& dateTime, int secs)
{
    return dateTime.addSecs(secs);
}

QDateTime subSecs(const QDateTime& dateTime, int secs)
{
    // Widened before the sign change, since negating the smallest int would overflow.
    return dateTime.addSecs(-static_cast<qint64>(secs));
}

QDateTime currentUtcPlusSecs(int secs)
{
    return QDateTime::currentDateTimeUtc().addSecs(secs);
}

// The milliseconds survive as a fraction: 1500 ms gives 1.5.
double toSecs(const QDateTime& dateTime)
{
    return static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0;
}

QString dateTimeToString(const QDateTime& dateTime, bool shortFormat, qint64 offsetMs)
{
    // Tests QDateTime's own validity only, so the epoch, which isValid refuses, still prints as a
    // date.
    if (!dateTime.isValid()) {
        return QString();
    }
    const QString format = QString::fromLatin1(shortFormat ? kShortFormat : kLongFormat);
    // Without an offset the time is printed in its own spec; any other offset goes through
    // applyOffset and prints in UTC.
    if (offsetMs == 0) {
        return dateTime.toString(format);
    }
    return applyOffset(dateTime, offsetMs).toString(format);
}

// The date stands for its midnight in UTC, so a positive offset shows the day before: 3600000 ms
// gives 23:00:00.
QString dateToString(const QDate& date, bool shortFormat, qint64 offsetMs)
{
    return dateTimeToString(QDateTime(date, QTime(0, 0, 0), Qt::UTC), shortFormat, offsetMs);
}

QString msecsToString(double msecs, bool shortFormat)
{
    // An unsigned count of milliseconds: negative input is clamped to 0 rather
    // than wrapped.
    const qint64 count = msecs > 0 ? truncateToInt64(msecs) : 0;
    return dateTimeToString(fromMSecs(count, Qt::UTC), shortFormat, 0);
}

// Unlike msecsToString, negative counts are kept and show times before 1970.
QString secsToString(qint64 secs, bool shortFormat)
{
    return dateTimeToString(fromMSecs(secs * 1000, Qt::UTC), shortFormat, 0);
}

std::string dateTimeToStdString(const QDateTime& dateTime, bool shortFormat, qint64 offsetMs)
{
    return dateTimeToString(dateTime, shortFormat, offsetMs).toStdString();
}

std::string dateToStdString(const QDate& date, bool shortFormat, qint64 offsetMs)
{
    return dateToString(date, shortFormat, offsetMs).toStdString();
}

std::string msecsToStdString(double msecs, bool shortFormat)
{
    return msecsToString(msecs, shortFormat).toStdString();
}

std::string secsToStdString(double secs, bool shortFormat)
{
    return secsToString(truncateToInt64(secs), shortFormat).toStdString();
}

std::string sdkTimeToStdString(const SdkDateTime& sdkTime, bool shortFormat)
{
    return dateTimeToStdString(sdkTimeToDateTime(sdkTime), shortFormat, 0);
}

}  // namespace Conversions

// Each forbidden character gets its own "_", so the length stays the same: "a::b" becomes "a__b".
// Different texts can end up equal, as "a/b" and "a:b" do, so the result is no unique key.
QString sanitizeFileName(const QString& text)
{
    // Built once, on the first call. The four backslashes reach the pattern as two, which match a
    // single backslash.
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"\\\\?*|/]"));
    QString result = text;
    result.replace(forbidden, QStringLiteral("_"));
    // A name with a leading dot is hidden: a channel named ".Hof" would export out of sight.
    if (result.startsWith(QLatin1Char('.'))) {
        // Only the first dot changes: "..a" becomes "_.a". An empty text fails the test above, so
        // index 0 exists here.
        result[0] = QLatin1Char('_');
    }
    return result;
}
