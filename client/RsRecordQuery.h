#pragma once
// The recorder queries behind the timeline, the calendar and the export: the
// records of one channel for one day, the days with records of a month, and the
// start of a record download. Each blocks its caller for as long as the network
// call lasts.

#include "CalendarInfo.h"
#include "RSNet.h"
#include "RecordsList.h"

#include <QDateTime>

#include <string>

class RsRecordQuery
{
public:
    // Records dated before this year are implausible.
    static constexpr int FIRST_PLAUSIBLE_YEAR = 2010;
    // The last plausible year is this one at least, later the year after the current one.
    static constexpr int LAST_PLAUSIBLE_YEAR_AT_LEAST = 2030;
    // The most records one day's answer can hold. A record's times have whole
    // seconds and a record that has begun lasts into the second it began in, so
    // the records of one channel, which follow each other, begin at most once a
    // second; a day has at most 25 hours (the day the clock is set back). More
    // than that is a faulty recorder: the records past it are left out.
    static constexpr int MAX_DAY_RECORDS = 25 * 3600;

    // The records of the day that begins at `day`, in the order reported, at
    // most MAX_DAY_RECORDS, the incorrect ones and those that do not touch the
    // day removed, the rest cut to the day; false when the query failed.
    static bool QueryDayRecords(RSNetConnHandle connection, int channelIndex, const QDateTime& day, RecordsList& out);
    // Removes the incorrect records: a begin or end year outside 2010 to
    // lastYear, a begin or end that is no date and time of day (month 13, the
    // 31st of April, 24:00:00), or a begin after the end. Logs each (in floods
    // only some, with a count of the rest) and a summary; answers how many went.
    static int RemoveIncorrectRecords(const QDateTime& day, RecordsList& records, int lastYear);
    // The last plausible year: 2030, or the year after the current one when that is later.
    static int LastPlausibleYear();
    // Keeps the records that overlap the day from its first to its last
    // second, in order, and cuts the ends of those that run past it to the
    // day, remembering their own (RecordItem::Whole). Logs those left out
    // (in floods only some) and a summary; answers how many went.
    static int KeepToDay(const QDateTime& day, const SdkDateTime& first, const SdkDateTime& last,
                         RecordsList& records);

    // Sets, in out, the day bits of the month's days that hold records on any
    // channel of the mask; days of implausible years (as for records) are left out.
    static void QueryCalendarMonth(RSNetConnHandle connection, int channelMask, int year, int month,
                                   CalendarInfo& out);
    static int DaysInMonth(int year, int month);

    // Starts downloading the record, from its begin to its end as given, into
    // the file; 0 when the path does not fit the download record or the
    // library refuses.
    static RSNetDownloadHandle StartDownload(RSNetConnHandle connection, int channelIndex, const RecordItem& record,
                                             const std::string& path, RSNetDownloadCallback callback, void* user);
};
