/*
 * Keeps a table of recorded days by year: Assign loads it from a protobuf message, Merge unites it
 * with another calendar and ToString prints it.
 */
#include "CalendarInfo.h"

#include "Logging.h"

void CalendarInfo::Merge(const CalendarInfo& other)
{
    for (const auto& year : other.years) {
        auto it = years.find(year.first);
        if (it == years.end()) {
            it = years.emplace(year.first, Months{}).first;
        }
        for (std::size_t m = 0; m < 12; ++m) {
            // Days 1 and 3 (0xA) with days 3 and 4 (0x18) give 0x1A.
            it->second[m] |= year.second[m];
        }
    }
}

void CalendarInfo::Assign(const rpc::quorel::TimelineCalendarInfo& message, bool replaceAll)
{
    if (replaceAll) {
        years.clear();
    }
    for (const rpc::quorel::CalendarInfo& entry : message.calendar()) {
        const int32_t year = static_cast<int32_t>(entry.year());
        if (entry.months_size() != 12) {
            Logger::Log(LOG_WARN, "CalendarInfo", "Calendar of year %d holds %d months, skipped", year,
                        entry.months_size());
            continue;
        }
        Months months{};
        for (int m = 0; m < 12; ++m) {
            months[static_cast<std::size_t>(m)] = entry.months(m);
        }
        // Overwrites the year where Merge would add to it; if a message names a year twice, the
        // later entry wins.
        years[year] = months;
    }
}

std::string CalendarInfo::ToString() const
{
    std::string text;
    for (const auto& year : years) {
        text += std::to_string(year.first) + ":";
        for (uint32_t mask : year.second) {
            // Day 31 is the sign bit, so a month with only that day prints -2147483648.
            text += std::to_string(static_cast<int32_t>(mask)) + ",";
        }
        text += " | ";
    }
    return text;
}
