#pragma once
// The records of one channel for one day, as the recorder reports them.

#include "SdkDateTime.h"

#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <vector>

// One recording: first the 28 bytes of the recorder's entry, as it delivers
// them, then what the client keeps beside them.
struct RecordItem {
    uint32_t reserved0 = 0;  // carried unchanged
    SdkDateTime begin;
    SdkDateTime end;
    uint32_t type = 0;       // record kind bits
    uint32_t reserved1 = 0;  // carried unchanged
    // A day's answer shows a record that runs into the day before or the day
    // after cut to the day; the recorder still knows it by its own times. A
    // download asks only for the times shown, or the part of them chosen.
    bool cut = false;
    SdkDateTime recordBegin;  // when cut: the recorder's begin
    SdkDateTime recordEnd;    // when cut: the recorder's end

    // The record as the recorder knows it: its own begin and end.
    RecordItem Whole() const
    {
        RecordItem whole = *this;
        if (cut) {
            whole.begin = recordBegin;
            whole.end = recordEnd;
            whole.cut = false;
        }
        return whole;
    }
};

constexpr std::size_t RECORD_ENTRY_SIZE = 28;  // the recorder's part of a record
static_assert(offsetof(RecordItem, reserved1) + 4 == RECORD_ENTRY_SIZE, "the recorder's entry comes first");
static_assert(offsetof(RecordItem, begin) == 4, "begin at 4");
static_assert(offsetof(RecordItem, end) == 12, "end at 12");
static_assert(offsetof(RecordItem, type) == 20, "type at 20");

typedef std::vector<RecordItem> RecordsList;

Q_DECLARE_METATYPE(RecordsList)
