/*
 * Fills in a query, lets the network library hand back its answer item by item, and checks what
 * came before the callers use it. The callbacks get a small answer struct through the query's user
 * pointer; it lives on the stack of the querying method, so the callbacks must have run by the
 * time the library call returns. A day's records pass two filters in a fixed order, first for
 * valid times and then for overlap with the day. A month's days are checked on arrival and become
 * bits in the calendar. No state is kept between calls except the log throttle.
 */
#include "RsRecordQuery.h"

#include "Conversions.h"
#include "LogThrottle.h"
#include "Logging.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

const char* const kClass = "RECORDS";

// One day's answer as it comes: the records up to the bound, and how many came past it.
struct DayAnswer {
    RecordsList* records;
    long long leftOut;
};

// Appends one reported record. Items past the bound are only counted, so a flood cannot grow the
// list further, and the caller logs the count once after the query.
void OnRecord(const void* item, void* user)
{
    LOG_ASSERT(user != nullptr && "records");
    if (item == nullptr) {
        return;
    }
    DayAnswer& answer = *static_cast<DayAnswer*>(user);
    if (answer.records->size() >= std::size_t(RsRecordQuery::MAX_DAY_RECORDS)) {
        ++answer.leftOut;
        return;
    }
    RecordItem record;
    // The raw copy below relies on this equality: the library's item fills exactly the leading
    // RECORD_ENTRY_SIZE bytes of a RecordItem.
    static_assert(RECORD_ENTRY_SIZE == sizeof(RSNetRecordItem), "one record layout");
    std::memcpy(static_cast<void*>(&record), item, RECORD_ENTRY_SIZE);
    answer.records->push_back(record);
}

bool IsDateTime(const SdkDateTime& t)
{
    // The month is checked before DaysInMonth is asked; 29 February 2023 fails because that month
    // has 28 days.
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= RsRecordQuery::DaysInMonth(t.year, t.month) &&
           t.hour < 24 && t.minute < 60 && t.second < 60;
}

// Tuples compare from the left, so year decides before month and so on down to the second:
// 2024-01-31 23:59:59 comes before 2024-02-01 00:00:00.
std::tuple<int, int, int, int, int, int> Fields(const SdkDateTime& t)
{
    return std::make_tuple(int(t.year), int(t.month), int(t.day), int(t.hour), int(t.minute), int(t.second));
}

// Prints the fields as they stand, without a date conversion, so that an impossible date such as
// month 13 still shows in the log as it was received.
std::string FieldsText(const SdkDateTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", int(t.year), int(t.month), int(t.day),
                  int(t.hour), int(t.minute), int(t.second));
    return text;
}

// One answer may bring a day's worth of bad records: the log keeps some of them.
LogThrottle& IncorrectRecordLines()
{
    // Being static, this one throttle is shared by both filters, which draw on the same allowance
    // of lines.
    static LogThrottle throttle(20, std::chrono::seconds(1));
    return throttle;
}

// One month's answer as it comes, and the years a day of it may have.
struct MonthAnswer {
    CalendarInfo* calendar;
    int lastYear;
    int dropped;
};

void OnDay(const void* dayRecord, void* user)
{
    LOG_ASSERT(user != nullptr && "calendar");
    if (dayRecord == nullptr) {
        return;
    }
    RSNetDayRecord day;
    std::memcpy(&day, dayRecord, sizeof day);
    MonthAnswer& answer = *static_cast<MonthAnswer*>(user);
    if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31 ||
        day.year < RsRecordQuery::FIRST_PLAUSIBLE_YEAR || day.year > answer.lastYear) {
        ++answer.dropped;
        return;
    }
    CalendarInfo* calendar = answer.calendar;
    // A year gets its entry when its first accepted day arrives, so years without records do not
    // appear.
    auto it = calendar->years.find(day.year);
    if (it == calendar->years.end()) {
        it = calendar->years.emplace(day.year, CalendarInfo::Months{}).first;
    }
    // Months count from 0 and days from bit 1: 5 March sets bit 5 (0x20) of element 2. Day 31
    // takes the top bit, and a day reported twice changes nothing.
    it->second[day.month - 1] |= uint32_t(1) << day.day;
}

// Copies the bytes as they are, so both date-time types must keep the same field layout.
RSNetDateTime NetTime(const SdkDateTime& t)
{
    RSNetDateTime out;
    std::memcpy(&out, &t, sizeof out);
    return out;
}

}  // namespace

int RsRecordQuery::LastPlausibleYear()
{
    // With the clock in 2027 this gives 2030, in 2031 it gives 2032. The fixed floor keeps a clock
    // that is set too early from making current records implausible.
    return std::max(LAST_PLAUSIBLE_YEAR_AT_LEAST, QDateTime::currentDateTimeUtc().date().year() + 1);
}

// Gregorian rule: 2000 and 2024 are leap years, 1900 is not. A month outside 1 to 12 gives 0,
// which QueryCalendarMonth takes as the sign to ask nothing.
int RsRecordQuery::DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Appends to out without clearing it, so records already there count towards the bound and pass
// through the filters too. After a failed query the records that did arrive stay in out
// unfiltered; go by the result.
bool RsRecordQuery::QueryDayRecords(RSNetConnHandle connection, int channelIndex, const QDateTime& day,
                                    RecordsList& out)
{
    RSNetRecordQuery query;
    std::memset(&query, 0, sizeof query);
    query.kind = RSNET_QUERY_DAY_RECORDS;
    query.channel = uint32_t(channelIndex);
    const SdkDateTime first = Conversions::dateTimeToSdkTime(day);
    SdkDateTime last = first;
    last.hour = 23;
    last.minute = 59;
    last.second = 59;
    query.begin = NetTime(first);
    query.end = NetTime(last);
    query.typeFilter = -1;
    query.recordCallback = &OnRecord;
    DayAnswer answer{&out, 0};
    query.user = &answer;
    const bool ok = RSNetQueryRecordEx(connection, &query) != 0;
    if (answer.leftOut != 0) {
        Logger::Log(LOG_ERROR, kClass, "Request_Date=%s: the answer holds more records than a day can, %d left out",
                    Conversions::dateTimeToStdString(day, true), answer.leftOut);
    }
    if (ok && !out.empty()) {
        // This must come first: KeepToDay compares and cuts times on the assumption that they are
        // real dates with begin not after end.
        RemoveIncorrectRecords(day, out, LastPlausibleYear());
        KeepToDay(day, first, last, out);
    }
    return ok;
}

int RsRecordQuery::KeepToDay(const QDateTime& day, const SdkDateTime& dayFirst, const SdkDateTime& dayLast,
                             RecordsList& records)
{
    const std::string dayText = Conversions::dateTimeToStdString(day, true);
    const auto outside = std::remove_if(records.begin(), records.end(), [&](const RecordItem& record) {
        // Both limits are inclusive: a record that ends at exactly 00:00:00 of the day still
        // touches it and stays.
        if (Fields(record.end) < Fields(dayFirst) || Fields(dayLast) < Fields(record.begin)) {
            IncorrectRecordLines().Log(LOG_ERROR, kClass, "Record outside the day: Request_Date=%s | Rec.Begin=%s | Rec.End=%s ",
                                       dayText, FieldsText(record.begin), FieldsText(record.end));
            return true;
        }
        return false;
    });
    // remove_if has only moved the kept records to the front, in their order; the count is taken
    // before erase makes the iterators invalid.
    const int removed = int(records.end() - outside);
    records.erase(outside, records.end());
    if (removed != 0) {
        Logger::Log(LOG_INFO, kClass, "FOUND & REMOVE %d records outside the day", removed);
    }
    for (RecordItem& record : records) {
        const bool early = Fields(record.begin) < Fields(dayFirst);
        const bool late = Fields(dayLast) < Fields(record.end);
        if (!early && !late) {
            continue;
        }
        // The record's own times are saved at the first cut only, since a second pass would
        // overwrite them with times already cut. A record from 23:50 the evening before to 00:10
        // then begins at 00:00:00, with 23:50 kept in recordBegin.
        if (!record.cut) {
            record.cut = true;
            record.recordBegin = record.begin;
            record.recordEnd = record.end;
        }
        if (early) {
            record.begin = dayFirst;
        }
        if (late) {
            record.end = dayLast;
        }
    }
    return removed;
}

int RsRecordQuery::RemoveIncorrectRecords(const QDateTime& day, RecordsList& records, int lastYear)
{
    const auto plausible = [lastYear](int year) { return year >= FIRST_PLAUSIBLE_YEAR && year <= lastYear; };
    const std::string dayText = Conversions::dateTimeToStdString(day, true);
    const auto kept = std::remove_if(records.begin(), records.end(), [&](const RecordItem& record) {
        if (!plausible(record.begin.year) || !plausible(record.end.year)) {
            IncorrectRecordLines().Log(LOG_ERROR, kClass,
                                       "Incorrect Record: Request_Date=%s | Rec.Begin.Year=%d | Rec.End.Year=%d ",
                                       dayText, int(record.begin.year), int(record.end.year));
            return true;
        }
        // Begin equal to end passes, as times have whole seconds and a record may begin and end
        // within the same one.
        if (!IsDateTime(record.begin) || !IsDateTime(record.end) || Fields(record.end) < Fields(record.begin)) {
            IncorrectRecordLines().Log(LOG_ERROR, kClass, "Incorrect Record: Request_Date=%s | Rec.Begin=%s | Rec.End=%s ",
                                       dayText, FieldsText(record.begin), FieldsText(record.end));
            return true;
        }
        return false;
    });
    const int removed = int(records.end() - kept);
    records.erase(kept, records.end());
    if (removed != 0) {
        Logger::Log(LOG_INFO, kClass, "FOUND & REMOVE %d INCORRECT records", removed);
    }
    return removed;
}

// Adds day bits to out and clears none, so the answers of several queries can be gathered in one
// calendar.
void RsRecordQuery::QueryCalendarMonth(RSNetConnHandle connection, int channelMask, int year, int month,
                                       CalendarInfo& out)
{
    const int days = DaysInMonth(year, month);
    if (days == 0) {
        return;
    }
    RSNetRecordQuery query;
    std::memset(&query, 0, sizeof query);
    query.kind = RSNET_QUERY_MONTH_DAYS;
    // The same field carries a channel index in the day query but a mask of channels here.
    query.channel = uint32_t(channelMask);
    query.begin.year = uint16_t(year);
    query.begin.month = uint8_t(month);
    query.begin.day = 1;
    // The end takes over year and month from the begin: February 2024 is asked from 2024-02-01
    // 00:00:00 to 2024-02-29 23:59:59.
    query.end = query.begin;
    query.end.day = uint8_t(days);
    query.end.hour = 23;
    query.end.minute = 59;
    query.end.second = 59;
    query.dayCallback = &OnDay;
    MonthAnswer answer{&out, LastPlausibleYear(), 0};
    query.user = &answer;
    RSNetQueryRecordEx(connection, &query);
    if (answer.dropped != 0) {
        Logger::Log(LOG_ERROR, kClass, "Request_Month=%04d-%02d: %d days that are no plausible dates left out", year,
                    month, answer.dropped);
    }
}

RSNetDownloadHandle RsRecordQuery::StartDownload(RSNetConnHandle connection, int channelIndex,
                                                 const RecordItem& record, const std::string& path,
                                                 RSNetDownloadCallback callback, void* user)
{
    RSNetDownloadRecord download;
    std::memset(&download, 0, sizeof download);
    // A path as long as the buffer is refused too, because one byte must remain for the
    // terminating zero that the memset above has left there.
    if (path.empty() || path.size() >= sizeof download.pathText) {
        // A cut path would write somewhere else.
        Logger::Log(LOG_ERROR, kClass, "download path does not fit (%d bytes): %s", path.size(), path);
        return 0;
    }
    // The times asked for, not the record's own: a record the day's answer
    // cut from one of many days would otherwise be years of pictures.
    RSNetRecordItem item;
    // Takes the leading library part of the record, with begin and end as KeepToDay may have cut
    // them.
    std::memcpy(&item, &record, sizeof item);
    download.channel = channelIndex;
    download.record = &item;
    std::memcpy(download.pathText, path.data(), path.size());
    download.path = download.pathText;
    download.callback = callback;
    download.user = user;
    download.two = 2;
    return RSNetStartDownloadRecord(connection, &download);
}
