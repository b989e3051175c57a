#pragma once
// The records an export writes: for each chosen channel those of every day the
// interval touches, asked of the recorder day by day as the timeline asks for the one
// day it shows, each cut to the interval. The days whose records could not be had are
// named, so that neither the space needed nor the export leaves them out unsaid.

#include "RecordsList.h"
#include "Types.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QtGlobal>

#include <functional>
#include <map>
#include <vector>

// The most records one export collects. A busy honest site exports a month of its four
// channels at one record a minute (a recorder on motion with its minute of post-record
// starts them no oftener): 4 x 31 x 1440. A recorder that tells more, up to a record a
// second all day, would have the tab hold millions; such an interval is not exported.
constexpr int kMaxExportRecords = 4 * 31 * 24 * 60;

struct ExportRecords
{
    std::map<ChannelFullId, RecordsList> records;
    // What the records need on the disk: each record's declared size in proportion
    // to its seconds within the interval.
    quint64 need = 0;
    // The channels' days whose records could not be had, in the order asked.
    QList<QPair<ChannelFullId, QDate>> missing;
    // The interval holds more records than one export collects: none are kept.
    bool tooMany = false;

    int count() const;
};

// The records of one channel's day as the recorder tells them, cut to the day; false
// when they could not be had.
using DayRecordsQuery = std::function<bool(const ChannelFullId&, const QDateTime& day, RecordsList& out)>;

// The days (UTC dates, as the timeline's days) from the interval's first to its last second.
QList<QDate> exportDays(const QDateTime& from, const QDateTime& to);

// Asks for each channel's days in turn. Gives up, answering false, as soon as stale()
// says the answer is no longer wanted; stops asking once more than `limit` records have
// come, and keeps none of them (tooMany).
bool collectExportRecords(const std::vector<ChannelFullId>& channels, const QDateTime& from, const QDateTime& to,
                          const DayRecordsQuery& query, const std::function<bool()>& stale, ExportRecords& out,
                          int limit = kMaxExportRecords);

// Adds the records of one day that overlap the interval, cut to it; a record the end
// of the day before cut is joined again with its part of this day.
void addDayRecords(const RecordsList& day, const QDateTime& from, const QDateTime& to, RecordsList& into,
                   quint64& need);
