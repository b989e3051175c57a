#pragma once
// The records of one channel for one day, as the recorder reports them.

#include "SdkDateTime.h"

#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <vector>

// One recording: 28 bytes, copied unchanged from what the recorder delivers.
struct RecordItem {
    uint32_t reserved0 = 0;  // carried unchanged
    SdkDateTime begin;
    SdkDateTime end;
    uint32_t type = 0;       // record kind bits
    uint32_t reserved1 = 0;  // carried unchanged
};

static_assert(sizeof(RecordItem) == 28, "a record entry is 28 bytes");
static_assert(offsetof(RecordItem, begin) == 4, "begin at 4");
static_assert(offsetof(RecordItem, end) == 12, "end at 12");
static_assert(offsetof(RecordItem, type) == 20, "type at 20");

typedef std::vector<RecordItem> RecordsList;

Q_DECLARE_METATYPE(RecordsList)
