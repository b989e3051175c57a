/*
 * Gathers the records an interval covers and the disk space they need. collectExportRecords walks
 * the channels and their days, fetches each day through the query and hands it to addDayRecords,
 * which cuts, sums and joins. A false answer means the work was abandoned as stale; after a true
 * one the caller still has to look at tooMany and missing.
 */
#include "ExportRecords.h"

#include "Conversions.h"
#include "TimelineScene.h"

namespace {

QDateTime timeOf(const SdkDateTime& time)
{
    return Conversions::sdkTimeToDateTime(time);
}

}  // namespace

int ExportRecords::count() const
{
    int n = 0;
    for (const auto& entry : records) {
        n += int(entry.second.size());
    }
    return n;
}

QList<QDate> exportDays(const QDateTime& from, const QDateTime& to)
{
    QList<QDate> days;
    if (!from.isValid() || !to.isValid() || to < from) {
        return days;
    }
    const QDate last = to.toUTC().date();
    // Both end days count: 23:30 on the 1st to 00:10 on the 2nd, in UTC, gives two days.
    for (QDate day = from.toUTC().date(); day <= last; day = day.addDays(1)) {
        days.append(day);
    }
    return days;
}

bool collectExportRecords(const std::vector<ChannelFullId>& channels, const QDateTime& from, const QDateTime& to,
                          const DayRecordsQuery& query, const std::function<bool()>& stale, ExportRecords& out,
                          int limit)
{
    const QList<QDate> days = exportDays(from, to);
    qint64 count = 0;
    for (const ChannelFullId& channel : channels) {
        for (const QDate& day : days) {
            if (stale && stale()) {
                return false;
            }
            RecordsList records;
            if (!query || !query(channel, QDateTime(day, QTime(0, 0), Qt::UTC), records)) {
                out.missing.append(qMakePair(channel, day));
                continue;
            }
            RecordsList& into = out.records[channel];
            const std::size_t before = into.size();
            addDayRecords(records, from, to, into, out.need);
            // Growth of the list, not records received: a piece joined to the last one adds
            // nothing to the count.
            count += qint64(into.size()) - qint64(before);
            if (count > limit) {
                out.records.clear();
                out.need = 0;
                out.tooMany = true;
                return !(stale && stale());
            }
        }
        const auto it = out.records.find(channel);
        // operator[] above made an entry even for a channel without overlapping records; it is
        // taken out again.
        if (it != out.records.end() && it->second.empty()) {
            out.records.erase(it);
        }
    }
    return !(stale && stale());
}

void addDayRecords(const RecordsList& day, const QDateTime& from, const QDateTime& to, RecordsList& into,
                   quint64& need)
{
    for (const RecordItem& record : day) {
        const QDateTime begin = timeOf(record.begin);
        const QDateTime end = timeOf(record.end);
        if (!begin.isValid() || !end.isValid() || end < begin || end < from || to < begin) {
            continue;
        }
        // Given the uncut record and added before the join, so a joined piece still brings its
        // share.
        need += TimelineScene::recordSizeWithin(record, from, to);
        RecordItem part = record;
        if (begin < from) {
            part.begin = Conversions::dateTimeToSdkTime(from);
        }
        if (to < end) {
            part.end = Conversions::dateTimeToSdkTime(to);
        }
        if (!into.empty()) {
            // A piece ending 23:59:59 and one beginning 00:00:00 meet through addSecs(1); equal
            // recordBegin and recordEnd show that both come from the same record.
            RecordItem& last = into.back();
            // One file for one record, however many days it spans.
            if (last.cut && part.cut && timeOf(last.recordBegin) == timeOf(part.recordBegin) &&
                timeOf(last.recordEnd) == timeOf(part.recordEnd) &&
                timeOf(last.end).addSecs(1) == timeOf(part.begin)) {
                last.end = part.end;
                continue;
            }
        }
        into.push_back(part);
    }
}
