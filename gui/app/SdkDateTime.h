#pragma once
// The recorder's date-time record as the network library exchanges it: eight
// bytes, little-endian, in the recorder's own clock (no time zone).

#include <cstddef>
#include <cstdint>

struct SdkDateTime {
    uint16_t year = 0;    // full year, or 0-99 meaning 2000-2099 on older recorders
    uint8_t month = 0;    // 1-12
    uint8_t day = 0;      // 1-31
    uint8_t hour = 0;     // 0-23
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t reserved = 0;  // never read; written as 0
};

static_assert(sizeof(SdkDateTime) == 8, "the recorder's date-time record is 8 bytes");
static_assert(offsetof(SdkDateTime, month) == 2, "month at 2");
static_assert(offsetof(SdkDateTime, second) == 6, "second at 6");
