#include "OsServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::string KernelThreadName(std::uint32_t threadId)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(OsServicesTest, KernelThreadNameIsCutToFifteenBytesOnACharacterBoundary)
{
    const std::pair<std::string, std::string> cases[] = {
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"a name longer than fifteen", "a name longer t"},
        {"fourteen bytes\xc3\xa4tail", "fourteen bytes"},  // a two-byte character straddles the cut
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string seen;
        std::thread([&] {
            os::SetKernelThreadName(c.first);
            seen = KernelThreadName(os::CurrentThreadId());
        }).join();
        EXPECT_EQ(c.second, seen) << c.first;
    }
}

TEST(OsServicesTest, ProcessesAndUsers)
{
    std::vector<std::uint32_t> ids;
    ASSERT_TRUE(os::ListProcessIds(ids));
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), os::CurrentProcessId()));
    EXPECT_EQ("test_platform_os", os::ProcessExecutableName(os::CurrentProcessId()));
    EXPECT_EQ("", os::ProcessExecutableName(0x7FFFFFF0u));

    uid_t owner = 0;
    ASSERT_TRUE(os::ProcessOwner(os::CurrentProcessId(), owner));
    EXPECT_EQ(::geteuid(), owner);
    EXPECT_FALSE(os::ProcessOwner(0x7FFFFFF0u, owner));
    EXPECT_EQ("3999999999", os::UserName(3999999999u)) << "no passwd entry: the number";
    EXPECT_EQ(os::UserName(::geteuid()), os::CurrentUserName());
}

TEST(OsServicesTest, StartProcessReportsAMissingProgram)
{
    EXPECT_FALSE(os::StartProcess({}));
    EXPECT_FALSE(os::StartProcess({"quorel-no-such-program-anywhere"}));
    EXPECT_TRUE(os::StartProcess({"true"}));
}

TEST(OsServicesTest, SystemFigures)
{
    os::OsVersion version;
    ASSERT_TRUE(os::QueryOsVersion(version));
    EXPECT_EQ("Linux", version.systemName);
    EXPECT_GT(version.major, 0);
    EXPECT_FALSE(os::HostName().empty());
    std::int64_t installed = 0;
    EXPECT_TRUE(os::InstallationTime(installed));
    EXPECT_GT(installed, 0);
    EXPECT_GT(os::SystemCpuSeconds(), 0.0);
    EXPECT_GE(os::ThreadCpuSeconds(), 0.0);
    unsigned char mac[6];
    EXPECT_FALSE(os::LookupNeighbour("", "127.0.0.1", mac));
    EXPECT_FALSE(os::LookupNeighbour("203.0.113.7", "127.0.0.1", mac)) << "no interface carries the source";
}

}  // namespace
