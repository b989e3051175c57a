#pragma once
// The records of a simulated recorder, derived from the clock rather than
// stored: for each recording channel, one record per hour over the last days
// up to now: mostly continuous recording, some hours of motion or alarm
// recording, and now and then an hour without any record. From the hour before
// the recorder came up on, it records without a gap: what an operator or a test
// asks of "the last seconds" is there at any time of day.
// Times are the recorder's wall-clock seconds since 1970, read as UTC.

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

namespace recsim {

struct RecordSpan {
    int64_t begin = 0;  // first second
    int64_t end = 0;    // last second, included
    uint32_t type = 1;  // 1 normal, 2 alarm, 4 motion
};

class RecorderRecordDatabase {
public:
    // now: the recorder's clock at the time of the question.
    // Hours that begin at or after gapFreeFrom are never gaps.
    RecorderRecordDatabase(int days, std::vector<bool> recordingChannels,
                           int64_t gapFreeFrom = std::numeric_limits<int64_t>::max());

    std::vector<RecordSpan> RecordsOfDay(int channel, int64_t dayStart, int64_t now) const;
    // The first record that ends at or after `from` and begins no later than `until`.
    bool NextRecord(int channel, int64_t from, int64_t until, int64_t now, RecordSpan& out) const;
    // Whether any channel of the mask has a record on that day.
    bool DayHasRecords(uint32_t channelMask, int64_t dayStart, int64_t now) const;
    bool Covers(int channel, int64_t begin, int64_t end, int64_t now) const;
    // Whether the channel records at all: one that does goes on recording after now.
    bool Records(int channel) const;

    // The start of the first day that can hold records; nothing lies before it
    // or after now, so a question about a longer time looks at this span only.
    int64_t FirstDay(int64_t now) const;

    static int64_t DayStart(int64_t t) { return t - (((t % 86400) + 86400) % 86400); }
    // Whether the hour that begins at hourStart is one of the channel's gaps (hours the
    // recorder did not record). They move with the day, so "noon yesterday" is recorded
    // on some days and not on others.
    static bool IsGap(int channel, int64_t hourStart);
    // The first hour from hourStart on that none of the channels left as a gap.
    static int64_t RecordedHourFrom(int64_t hourStart, std::initializer_list<int> channels);

private:
    bool HourRecord(int channel, int64_t hourStart, int64_t now, RecordSpan& out) const;

    int m_days;
    std::vector<bool> m_recording;
    int64_t m_gapFreeFrom;
};

}  // namespace recsim
