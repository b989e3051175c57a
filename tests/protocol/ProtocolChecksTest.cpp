// The protocol library keeps the generated code's checks in every build type. This test
// is compiled with the library's own options, so its release-type build carries
// -DNDEBUG and whatever the library does against it.

#include "QuorelDirurodo.pb.h"

#include <google/protobuf/stubs/logging.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The library's compile options, as the build gave them.
const std::string LIBRARY_OPTIONS = PROTOCOL_COMPILE_OPTIONS;

TEST(ProtocolChecksTest, LibraryUndefinesNdebugInEveryBuildType)
{
    EXPECT_NE(std::string::npos, (" " + LIBRARY_OPTIONS + " ").find(" -UNDEBUG "))
        << "options: " << LIBRARY_OPTIONS;
#ifdef NDEBUG
    ADD_FAILURE() << "built like the library, this test must see no NDEBUG";
#endif
}

TEST(ProtocolChecksDeathTest, EnumerationSetterStopsOnAnUndeclaredValue)
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    rpc::quorel::ChannelRecordParams params;
    params.set_record_spatial(rpc::quorel::DECIMATION_HALF);
    EXPECT_EQ(rpc::quorel::DECIMATION_HALF, params.record_spatial());
    EXPECT_DEATH(params.set_record_spatial(static_cast<rpc::quorel::Decimation>(7)), "Decimation_IsValid");
}

std::vector<std::string>* g_lines = nullptr;

void Capture(google::protobuf::LogLevel, const char*, int, const std::string& message)
{
    if (g_lines)
        g_lines->push_back(message);
}

TEST(ProtocolChecksTest, StringThatIsNoUtf8IsReportedByTheLibrary)
{
    rpc::quorel::DeviceInfo info;
    info.set_name("\xC3\x28 broken");
    std::string bytes;
    info.SerializePartialToString(&bytes);

    std::vector<std::string> lines;
    g_lines = &lines;
    google::protobuf::LogHandler* previous = google::protobuf::SetLogHandler(&Capture);
    rpc::quorel::DeviceInfo decoded;
    decoded.ParsePartialFromString(bytes);
    google::protobuf::SetLogHandler(previous);
    g_lines = nullptr;

    EXPECT_EQ("\xC3\x28 broken", decoded.name());
    bool named = false;
    for (const std::string& line : lines)
        named = named || line.find("rpc.quorel.DeviceInfo.name") != std::string::npos;
    EXPECT_TRUE(named) << lines.size() << " lines";
}

}  // namespace
