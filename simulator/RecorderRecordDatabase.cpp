/*
 * Works out by arithmetic which hours of a channel are recorded, so the same question with the
 * same clock gets the same answer. HourRecord decides on a single hour, and the day, next-record
 * and coverage questions all walk over it. No method changes the object after construction.
 */
#include "RecorderRecordDatabase.h"

#include <algorithm>

namespace recsim {

RecorderRecordDatabase::RecorderRecordDatabase(int days, std::vector<bool> recordingChannels, int64_t gapFreeFrom)
    : m_days(std::max(0, days)), m_recording(std::move(recordingChannels)), m_gapFreeFrom(gapFreeFrom)
{
}

int64_t RecorderRecordDatabase::FirstDay(int64_t now) const
{
    // Today counts as a day: with 3 days this is midnight two days ago. 0 days is treated as 1
    // here, while Records refuses every channel then.
    return DayStart(now) - static_cast<int64_t>(std::max(1, m_days) - 1) * 86400;
}

bool RecorderRecordDatabase::IsGap(int channel, int64_t hourStart)
{
    const int64_t hour = (hourStart / 3600) % 24;
    const int64_t day = hourStart / 86400;
    // Channel 0 on day 0 has gaps at hours 10 and 21, and a day later at 9 and 20. Hour 23 and the
    // next day's hour 0 give the same remainder, so a gap there lasts two hours.
    return (hour + day + channel) % 11 == 10;
}

int64_t RecorderRecordDatabase::RecordedHourFrom(int64_t hourStart, std::initializer_list<int> channels)
{
    // Each channel has one gap in eleven hours, so a few steps find one for a few
    // channels; eleven or more channels may leave none, and then the first hour is it.
    for (int64_t hour = hourStart; hour < hourStart + 11 * 3600; hour += 3600) {
        bool gap = false;
        for (int channel : channels) {
            gap = gap || IsGap(channel, hour);
        }
        if (!gap) {
            return hour;
        }
    }
    return hourStart;
}

bool RecorderRecordDatabase::Records(int channel) const
{
    return m_days > 0 && channel >= 0 && channel < static_cast<int>(m_recording.size()) && m_recording[channel];
}

bool RecorderRecordDatabase::HourRecord(int channel, int64_t hourStart, int64_t now, RecordSpan& out) const
{
    if (!Records(channel) || hourStart < FirstDay(now) || hourStart > now) {
        return false;
    }
    if (hourStart < m_gapFreeFrom && IsGap(channel, hourStart)) {
        return false;
    }
    const int64_t hour = (hourStart / 3600) % 24;
    out.begin = hourStart;
    // The hour under way ends at now, so its record grows from one question to the next.
    out.end = std::min(hourStart + 3599, now);
    // The order matters where both tests hold: hour 10 of channel 0 gives 3 and 0, and becomes
    // type 2.
    if ((hour + channel) % 7 == 3) {
        out.type = 2;
    } else if ((hour + channel) % 5 == 0) {
        out.type = 4;
    } else {
        out.type = 1;
    }
    return true;
}

std::vector<RecordSpan> RecorderRecordDatabase::RecordsOfDay(int channel, int64_t dayStart, int64_t now) const
{
    std::vector<RecordSpan> out;
    dayStart = DayStart(dayStart);
    for (int h = 0; h < 24; ++h) {
        RecordSpan span;
        if (HourRecord(channel, dayStart + h * 3600, now, span)) {
            out.push_back(span);
        }
    }
    return out;
}

bool RecorderRecordDatabase::NextRecord(int channel, int64_t from, int64_t until, int64_t now, RecordSpan& out) const
{
    if (from > until) {
        return false;
    }
    const int64_t start = std::max(from, FirstDay(now));
    // Rounds down to the full hour, also for times before 1970, so that a record already running
    // at `from` is found.
    for (int64_t hour = start - (((start % 3600) + 3600) % 3600); hour <= until && hour <= now; hour += 3600) {
        RecordSpan span;
        if (HourRecord(channel, hour, now, span) && span.end >= from) {
            if (span.begin > until) {
                return false;
            }
            out = span;
            return true;
        }
    }
    return false;
}

bool RecorderRecordDatabase::DayHasRecords(uint32_t channelMask, int64_t dayStart, int64_t now) const
{
    for (int ch = 0; ch < 32; ++ch) {
        if ((channelMask & (1u << ch)) && !RecordsOfDay(ch, dayStart, now).empty()) {
            return true;
        }
    }
    return false;
}

bool RecorderRecordDatabase::Covers(int channel, int64_t begin, int64_t end, int64_t now) const
{
    RecordSpan span;
    // One record touching the range is enough; gaps inside it do not count against it.
    return begin <= end && NextRecord(channel, begin, end, now, span) && span.begin <= end;
}

}  // namespace recsim
