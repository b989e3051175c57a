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

    // The records of the day that begins at `day`, in the order reported, the
    // implausible ones removed; false when the query failed.
    static bool QueryDayRecords(RSNetConnHandle connection, int channelIndex, const QDateTime& day, RecordsList& out);
    // Removes records whose begin or end year lies outside 2010 to lastYear,
    // logging each and a summary; answers how many went.
    static int RemoveIncorrectRecords(const QDateTime& day, RecordsList& records, int lastYear);
    // The last plausible year: the current year plus one.
    static int LastPlausibleYear();

    // Sets, in out, the day bits of the month's days that hold records on any
    // channel of the mask.
    static void QueryCalendarMonth(RSNetConnHandle connection, int channelMask, int year, int month,
                                   CalendarInfo& out);
    static int DaysInMonth(int year, int month);

    // Starts downloading the record into the file; 0 when the path does not fit
    // the download record or the library refuses.
    static RSNetDownloadHandle StartDownload(RSNetConnHandle connection, int channelIndex, const RecordItem& record,
                                             const std::string& path, RSNetDownloadCallback callback, void* user);
};
