// The enumeration setters of the protocol classes are inline: they are compiled into the
// units that call them. This unit is built as a release-type caller (NDEBUG) with none of
// the library's options, as the program's own units are, and its setters still check.

#include "QuorelDirurodo.pb.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef NDEBUG
#error "this test stands for a caller built for release: it must be compiled with NDEBUG"
#endif

namespace {

struct SetterRow {
    const char* what;
    std::function<void(int)> set;  // the setter, given the value as a plain number
    int declared;                  // the value declared last: set without a word
    int undeclared;                // the first value past it: stops the process
    const char* check;
};

TEST(ProtocolCallerChecksDeathTest, EnumerationSettersInAReleaseCallerStopOnAnUndeclaredValue)
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    using namespace rpc::quorel;
    const SetterRow rows[] = {
        {"a channel's record type",
         [](int v) { Channel().set_record(static_cast<RecordType>(v)); }, ARCHIVE_RECORD_TYPE_EVENT,
         ARCHIVE_RECORD_TYPE_EVENT + 1, "RecordType_IsValid"},
        {"a decimation",
         [](int v) { ChannelRecordParams().set_record_spatial(static_cast<Decimation>(v)); }, Decimation_MAX,
         Decimation_MAX + 1, "Decimation_IsValid"},
        {"a stream type, whose values begin at 1",
         [](int v) { VideoConnectionParams().set_live_stream_type(static_cast<StreamType>(v)); }, STREAM_TYPE_SUB, 0,
         "StreamType_IsValid"},
        {"an export status", [](int v) { ExportFileNotReadyResponse().set_status(static_cast<ExportStatus>(v)); },
         ExportStatus_MAX, ExportStatus_MAX + 1, "ExportStatus_IsValid"},
    };
    for (const SetterRow& row : rows) {
        SCOPED_TRACE(row.what);
        row.set(row.declared);
        EXPECT_DEATH(row.set(row.undeclared), row.check);
    }
}

}  // namespace
