#pragma once
// The days that hold records: per year twelve 32-bit masks, January first; bit d
// of a month's mask is day d (1-31), bit 0 unused.

#include "QuorelDirurodo.pb.h"

#include <QMetaType>

#include <array>
#include <cstdint>
#include <map>
#include <string>

class CalendarInfo
{
public:
    typedef std::array<uint32_t, 12> Months;

    // ORs the other calendar's masks into this one, adding missing years.
    void Merge(const CalendarInfo& other);
    // Fills the calendar from a message; with replaceAll every year goes first,
    // otherwise only the years the message names are replaced. An entry without
    // exactly twelve masks is skipped (with a WARN) so every year keeps twelve.
    void Assign(const rpc::quorel::TimelineCalendarInfo& message, bool replaceAll);
    // "2018:0,4,...,0, | " per year, ascending; masks as signed 32-bit numbers.
    std::string ToString() const;

    std::map<int32_t, Months> years;
};

Q_DECLARE_METATYPE(CalendarInfo)
