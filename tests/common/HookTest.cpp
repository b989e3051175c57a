// Function redirection in this process, watched through a small library's import slots.

#include "CAPIHook.h"
#include "CrashProbe.h"
#include "Logging.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

// Differs from the parent id the tests expect, so the value alone tells a redirected call from a
// real one.
constexpr pid_t kFakeParent = 424242;

pid_t FakeGetppid()
{
    return kFakeParent;
}

int OtherAnswer()
{
    return 7;
}

// Turns a function into the untyped address that CAPIHook takes and dlsym returns, so the two can
// be compared.
void* Address(pid_t (*function)())
{
    return reinterpret_cast<void*>(function);
}

TEST(CAPIHookTest, RedirectsCallsPointersAndLookUpsOfOtherLibrariesUntilDestroyed)
{
    // Taken before the hook exists, as the reference for calls that must stay real and for the
    // state after the hook is gone.
    const pid_t parent = getppid();
    void* const pointerBefore = probe_getppid_address();
    {
        // The last argument leaves this program's own calls alone. The probe library's call, its
        // stored pointer and its dlsym look-up are each a separate way to reach getppid, and the
        // checks below cover all three.
        CAPIHook hook("libc.so.6", "getppid", Address(&FakeGetppid), false);
        ASSERT_NE(nullptr, hook.GetRealFunction());
        EXPECT_EQ(kFakeParent, probe_getppid());
        EXPECT_EQ(Address(&FakeGetppid), probe_getppid_address());
        EXPECT_EQ(Address(&FakeGetppid), probe_lookup(RTLD_DEFAULT, "getppid"));
        // This program holds the hook code and was left out.
        EXPECT_EQ(parent, getppid());

        // A library loaded while the hook lives is patched as well.
        void* late = probe_load(CRASH_PROBE_LATE);
        ASSERT_NE(nullptr, late) << dlerror();
        const auto lateGetppid = reinterpret_cast<pid_t (*)()>(dlsym(late, "late_getppid"));
        ASSERT_NE(nullptr, lateGetppid);
        EXPECT_EQ(kFakeParent, lateGetppid());
        EXPECT_EQ(kFakeParent, probe_getppid());
    }
    // The hook was destroyed at the end of the block, so the probe must reach the real function
    // again, and its pointer must equal the one noted at the start.
    EXPECT_EQ(parent, probe_getppid());
    EXPECT_EQ(pointerBefore, probe_getppid_address());
    // RTLD_NOLOAD loads nothing and gives a handle just when the library is already present. So
    // the checks run on the same copy that was patched while the hook lived, and the dlclose gives
    // back this one extra reference.
    void* late = dlopen(CRASH_PROBE_LATE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(parent, reinterpret_cast<pid_t (*)()>(dlsym(late, "late_getppid"))());
    dlclose(late);
    // The look-up is no longer redirected either.
    EXPECT_NE(Address(&FakeGetppid), probe_lookup(RTLD_DEFAULT, "getppid"));
}

TEST(CAPIHookTest, IncludeOwnModulePatchesThisProgramToo)
{
    // Has to be read before the hook is made: with the own module included, getppid here answers
    // the fake value too.
    const pid_t parent = getppid();
    {
        CAPIHook hook("libc.so.6", "getppid", Address(&FakeGetppid), true);
        EXPECT_EQ(kFakeParent, getppid());
        EXPECT_EQ(kFakeParent, probe_getppid());
    }
    EXPECT_EQ(parent, getppid());
}

TEST(CAPIHookTest, NextLookUpThroughTheRedirectedDlsymStartsAfterTheCaller)
{
    // RTLD_NEXT searches the libraries after the one that calls dlsym. A redirected dlsym must
    // therefore search from the probe library's place; from the program's place it would find
    // probe_answer in the probe itself.
    CAPIHook hook("libc.so.6", "getppid", Address(&FakeGetppid), false);
    // probe_answer is defined by the probe library itself: nothing after it defines it.
    EXPECT_EQ(nullptr, probe_lookup(RTLD_NEXT, "probe_answer"));
    EXPECT_NE(nullptr, probe_lookup(RTLD_NEXT, "strlen"));
    // Shows that the name can be found in the normal search order, so the null above comes from
    // the starting point.
    EXPECT_NE(nullptr, probe_lookup(RTLD_DEFAULT, "probe_answer"));
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(CAPIHookTest, MissingFunctionLogsOneErrorAndChangesNothing)
{
    const pid_t parent = getppid();
    const struct
    {
        const char* module;
        const char* function;
    } cases[] = {
        {"libc.so.6", "quorel_no_such_function"},
        {"libquorel-not-loaded.so", "getppid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.function);
        const fs::path log = fs::temp_directory_path() / fs::unique_path("quorel-hook-%%%%-%%%%.log");
        SetLogger(std::unique_ptr<Logger>(new Logger(log.string(), LOG_ALL_LEVELS, false)));
        {
            // The first case has a loaded module without the function, the second an existing
            // function in a module that isn't loaded. The own module is included so that the check
            // on this program's getppid means something.
            CAPIHook hook(c.module, c.function, Address(&FakeGetppid), true);
            EXPECT_EQ(nullptr, hook.GetRealFunction());
            EXPECT_EQ(parent, probe_getppid());
            EXPECT_EQ(parent, getppid());
        }
        EXPECT_EQ(parent, probe_getppid());
        SetLogger(nullptr);
        const std::string text = ReadText(log);
        fs::remove(log);
        // Read together, the three counts say that there is one error line, that it comes from
        // CAPIHook and that it ends with the function's name. The text between the brackets is
        // left open.
        EXPECT_EQ(1, CountOf(text, "[ERROR]")) << text;
        EXPECT_EQ(1, CountOf(text, "[ERROR] CAPIHook: [")) << text;
        EXPECT_EQ(1, CountOf(text, "] impossible to find " + std::string(c.function) + "\n")) << text;
    }
}

TEST(CAPIHookTest, PatchedExportIsWhatDlsymAnswers)
{
    void* probe = dlopen(CRASH_PROBE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, probe);
    void* const original = dlsym(probe, "probe_answer");
    ASSERT_EQ(reinterpret_cast<void*>(&probe_answer), original);

    ASSERT_TRUE(CAPIHook::PatchModuleExports(probe, "probe_answer", reinterpret_cast<void*>(&OtherAnswer)));
    EXPECT_EQ(reinterpret_cast<void*>(&OtherAnswer), dlsym(probe, "probe_answer"));
    EXPECT_FALSE(CAPIHook::PatchModuleExports(probe, "probe_not_exported", reinterpret_cast<void*>(&OtherAnswer)));

    // The library stays loaded for the rest of the process, so the export is put back for later
    // tests. The original address had to be fetched before the first patch, since dlsym then
    // answers the replacement.
    ASSERT_TRUE(CAPIHook::PatchModuleExports(probe, "probe_answer", original));
    EXPECT_EQ(original, dlsym(probe, "probe_answer"));
    dlclose(probe);
}

}  // namespace
