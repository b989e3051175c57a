// The C entry points: a registry of players by handle, and the hooks.

#include "RSPlay.h"
#include "RsPlayChanges.h"
#include "RsPlayClock.h"
#include "RsPlayHooks.h"
#include "RsPlayer.h"
#include "RsRenderPool.h"
#include "RsWindowSurfaces.h"

#include <memory>
#include <mutex>
#include <unordered_map>

using rsplay::RsPlayer;

namespace {

// The mutex guards the three fields below it. It is held to look up, add or remove players, not
// while a player does its work, so one slow player does not hold up calls to the others.
struct Library {
    std::mutex mutex;
    int initCount = 0;
    // Starts at 1 because RSPlayCreatePlayInstance() returns 0 for failure.
    RSPlayHandle nextHandle = 1;
    std::unordered_map<RSPlayHandle, std::shared_ptr<RsPlayer>> players;
};

Library& Lib()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static Library& lib = *new Library;
    return lib;
}

// The returned share keeps the player alive after the lock is dropped, even if another thread
// destroys its handle in the meantime.
std::shared_ptr<RsPlayer> Find(RSPlayHandle handle)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    auto it = lib.players.find(handle);
    return it == lib.players.end() ? nullptr : it->second;
}

// Takes a snapshot, so callers can go through the players without holding the lock. A player
// removed meanwhile is still a valid object.
std::vector<std::shared_ptr<RsPlayer>> All()
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    std::vector<std::shared_ptr<RsPlayer>> all;
    for (auto& entry : lib.players) {
        all.push_back(entry.second);
    }
    return all;
}

// Runs f on the player with the registry unlocked and passes its result on; an unknown handle
// gives RSPLAY_E_INVALIDARG without f being called.
template <typename F>
uint32_t With(RSPlayHandle handle, F f)
{
    std::shared_ptr<RsPlayer> player = Find(handle);
    return player ? f(*player) : RSPLAY_E_INVALIDARG;
}

}  // namespace

extern "C" {

// Calls are counted, and each needs its own RSPlayDeinitPlayLib(). The three arguments have no
// effect.
uint32_t RSPlayInitPlayLib(int, int, int)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    ++lib.initCount;
    return RSPLAY_OK;
}

// Only the call that brings the count to 0 tears anything down: after two inits the first deinit
// returns RSPLAY_OK and leaves the players running. One call more than there were inits fails.
uint32_t RSPlayDeinitPlayLib(void)
{
    Library& lib = Lib();
    std::unordered_map<RSPlayHandle, std::shared_ptr<RsPlayer>> left;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (lib.initCount == 0) {
            return RSPLAY_E_FAIL;
        }
        if (--lib.initCount > 0) {
            return RSPLAY_OK;
        }
        // Emptying the registry under the lock makes the handles invalid at once, while the
        // players are shut down after it is released.
        left.swap(lib.players);
    }
    // Players nobody destroyed must not outlive the library with their threads.
    for (auto& entry : left) {
        // Dropping the share alone would not do, since a call in progress on another thread may
        // hold one too.
        entry.second->Shutdown();
    }
    left.clear();
    rsplay::RsWindowSurfaces::Instance().Clear();
    // Rouses threads sleeping in WaitForState() so that they look again now that the players are
    // gone.
    rsplay::RsPlayChanges::Instance().Notify();
    return RSPLAY_OK;
}

RSPlayHandle RSPlayCreatePlayInstance(int type)
{
    if (type != RSPLAY_TYPE_PLAYBACK && type != RSPLAY_TYPE_LIVE) {
        return 0;
    }
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Checked under the same lock as the insertion, so a player cannot slip in after the last
    // deinit has emptied the registry.
    if (lib.initCount == 0) {
        return 0;
    }
    // The counter is not reset by a deinit, so a handle kept from before does not name a newer
    // player.
    RSPlayHandle handle = lib.nextHandle++;
    lib.players[handle] = std::make_shared<RsPlayer>(type);
    return handle;
}

// Finding and erasing happen under one lock, so of two threads destroying the same handle one
// succeeds and the other gets RSPLAY_E_INVALIDARG.
uint32_t RSPlayDestroyPlayInstance(RSPlayHandle player)
{
    std::shared_ptr<RsPlayer> found;
    {
        Library& lib = Lib();
        std::lock_guard<std::mutex> lock(lib.mutex);
        auto it = lib.players.find(player);
        if (it == lib.players.end()) {
            return RSPLAY_E_INVALIDARG;
        }
        // Tested before the erase, so a refused player stays registered and can be destroyed later
        // from another thread.
        if (it->second->IsRenderThread()) {
            return RSPLAY_E_FAIL;  // a player cannot end itself from its own callback
        }
        found = it->second;
        lib.players.erase(it);
    }
    // Run with the registry unlocked: the mutex is not recursive, and a callback still under way
    // may be calling an entry point that needs it.
    found->Shutdown();
    rsplay::RsPlayChanges::Instance().Notify();
    return RSPLAY_OK;
}

uint32_t RSPlayStartPlay(RSPlayHandle player)
{
    return With(player, [](RsPlayer& p) { return p.Start(); });
}

uint32_t RSPlayStopPlay(RSPlayHandle player)
{
    return With(player, [](RsPlayer& p) { return p.Stop(); });
}

uint32_t RSPlaySetCallbackMessageEx(RSPlayHandle player, RSPlayMessageCallback callback, void* user)
{
    return With(player, [&](RsPlayer& p) { return p.SetMessageCallback(callback, user); });
}

uint32_t RSPlaySetPlayWnd(RSPlayHandle player, RsWindow window)
{
    return With(player, [&](RsPlayer& p) { return p.AddWindow(window); });
}

uint32_t RSPlayDelPlayWnd(RSPlayHandle player, RsWindow window)
{
    return With(player, [&](RsPlayer& p) { return p.DelWindow(window); });
}

// An unknown handle gives 0 here, as there is no room for an error code.
RsWindow RSPlayGetPlayWnd(RSPlayHandle player)
{
    std::shared_ptr<RsPlayer> p = Find(player);
    return p ? p->PrimaryWindow() : 0;
}

uint32_t RSPlayRegisterDrawFun_s(RSPlayHandle player, RSPlayDrawCallback callback, void* user,
                                 RsWindow window)
{
    return With(player, [&](RsPlayer& p) { return p.SetDrawCallback(callback, user, window); });
}

uint32_t RSPlayHardwareStretch(RSPlayHandle player, int on, RsWindow window)
{
    return With(player, [&](RsPlayer& p) { return p.SetHardwareStretch(on, window); });
}

uint32_t RSPlayRenderActualProportion(RSPlayHandle player, int keep)
{
    return With(player, [&](RsPlayer& p) { return p.SetActualProportion(keep); });
}

uint32_t RSPlayAdjustViewArea(RSPlayHandle player, int left, int right, int top, int bottom)
{
    return With(player, [&](RsPlayer& p) { return p.SetViewArea(left, right, top, bottom); });
}

// The sizes are zeroed before the lookup, so a caller that ignores the error for an unknown handle
// reads 0 by 0 and not stale values.
uint32_t RSPlayGetPlayPicSize(RSPlayHandle player, int* width, int* height)
{
    if (width == nullptr || height == nullptr) {
        return RSPLAY_E_INVALIDARG;
    }
    *width = 0;
    *height = 0;
    return With(player, [&](RsPlayer& p) {
        p.PictureSize(*width, *height);
        return RSPLAY_OK;
    });
}

uint32_t RSPlayInputNetFrame(RSPlayHandle player, const void* frame, uint32_t length)
{
    return With(player, [&](RsPlayer& p) { return p.Input(static_cast<const uint8_t*>(frame), length); });
}

uint32_t RSPlaySetCushionRange(RSPlayHandle player, int on, int milliseconds)
{
    return With(player, [&](RsPlayer& p) { return p.SetCushion(on, milliseconds); });
}

// A result of 0 does not tell an unknown handle from a player that reports 0.
int RSPlayGetListFrameNum(RSPlayHandle player)
{
    std::shared_ptr<RsPlayer> p = Find(player);
    return p ? p->Queued() : 0;
}

uint32_t RSPlayClearFrameBuffer(RSPlayHandle player)
{
    return With(player, [](RsPlayer& p) { return p.ClearQueue(); });
}

uint32_t RSPlaySetPlayMode(RSPlayHandle player, int mode, int param)
{
    return With(player, [&](RsPlayer& p) { return p.SetMode(mode, param); });
}

int RSPlayGetPlayMode(RSPlayHandle player)
{
    std::shared_ptr<RsPlayer> p = Find(player);
    return p ? p->Mode() : 0;
}

uint64_t RSPlayGetCurPlayedTime(RSPlayHandle player)
{
    std::shared_ptr<RsPlayer> p = Find(player);
    return p ? p->ShownTimeUs() : 0;
}

uint32_t RSPlayCapturePicture(RSPlayHandle player, const char* path)
{
    return With(player, [&](RsPlayer& p) { return p.Capture(path); });
}

uint32_t RSPlayOpenSound(RSPlayHandle player)
{
    return With(player, [](RsPlayer& p) { return p.SetSound(true); });
}

uint32_t RSPlayCloseSound(RSPlayHandle player)
{
    return With(player, [](RsPlayer& p) { return p.SetSound(false); });
}

uint32_t RSPlaySetPlayVolume_s(RSPlayHandle player, int volume)
{
    return With(player, [&](RsPlayer& p) { return p.SetVolume(volume); });
}

uint32_t RSPlaySetOsdString(RSPlayHandle player, int line, const RsPlayOsdString* osd)
{
    // The null test has to come before the call, because the text is passed on by dereferencing
    // the pointer.
    if (osd == nullptr || line < 0) {
        return RSPLAY_E_INVALIDARG;
    }
    return With(player, [&](RsPlayer& p) { return p.SetOsd(line, *osd); });
}

uint32_t RSPlayRemoveOsdstring(RSPlayHandle player, int line)
{
    return With(player, [&](RsPlayer& p) { return p.RemoveOsd(line); });
}

uint32_t RSPlayFishSetMode(RSPlayHandle player, int mode)
{
    return With(player, [&](RsPlayer& p) { return p.SetFishMode(mode); });
}

uint32_t RSPlayFishControl(RSPlayHandle player, const RsPlayFishControl* control)
{
    if (control == nullptr) {
        return RSPLAY_E_INVALIDARG;
    }
    return With(player, [&](RsPlayer& p) { return p.SetFishControl(*control); });
}

uint32_t RSPlayRegisterDecCallback(RSPlayHandle, RSPlayDecodeCallback, void*)
{
    return RSPLAY_E_NOTIMPL;
}

uint32_t RSPlaySetNetPlayBufNum(RSPlayHandle, int)
{
    return RSPLAY_E_NOTIMPL;
}

// Draws nothing itself: the rectangle is appended to the context's list for whoever handles that
// list afterwards. A null context is ignored.
void RSPlayFrameRect(RsDrawContext* dc, int left, int top, int right, int bottom, uint32_t rgb)
{
    if (dc == nullptr) {
        return;
    }
    rsplay::FramedRect rect;
    rect.left = rsplay::ClampCoordinate(left);
    rect.top = rsplay::ClampCoordinate(top);
    rect.right = rsplay::ClampCoordinate(right);
    rect.bottom = rsplay::ClampCoordinate(bottom);
    // Keeps the low 24 bits, so 0xFF102030 is stored as 0x102030.
    rect.rgb = rgb & 0xFFFFFFu;
    dc->frames.push_back(rect);
}

}  // extern "C"

namespace rsplay {

bool GetWindowSurface(RsWindow window, Surface& out)
{
    return RsWindowSurfaces::Instance().Get(window, out);
}

void SetWindowSize(RsWindow window, int width, int height)
{
    RsWindowSurfaces::Instance().SetSize(window, width, height);
}

void ForgetWindow(RsWindow window)
{
    RsWindowSurfaces::Instance().Forget(window);
}

void SetWindowListener(RsWindow window, std::function<void()> listener)
{
    RsWindowSurfaces::Instance().SetListener(window, std::move(listener));
}

// Returns false for an unknown handle and then leaves out as it was.
bool GetPlayerState(RSPlayHandle player, PlayerState& out)
{
    std::shared_ptr<RsPlayer> p = Find(player);
    if (!p) {
        return false;
    }
    p->GetState(out);
    return true;
}

RenderStats GetRenderStats()
{
    RenderStats stats;
    stats.threads = RsRenderPool::ThreadCount();
    RsRenderPool::Instance().Stats(stats.turns, stats.turnNs, stats.decodes, stats.decodeNs);
    return stats;
}

int LivePlayerCount()
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return int(lib.players.size());
}

bool IsLibraryInitialised()
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return lib.initCount > 0;
}

// Tests the predicate on a fresh state after each change until it holds or the time is up. An
// unknown handle does not end the wait early; it counts as not yet satisfied.
bool WaitForState(RSPlayHandle player, const std::function<bool(const PlayerState&)>& pred,
                  std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Must be read before the state. A change that lands between the test and the wait then
        // makes WaitPast() return at once; read afterwards, that change would be missed and the
        // thread could sleep until the deadline.
        const uint64_t seen = RsPlayChanges::Instance().Generation();
        PlayerState state;
        if (GetPlayerState(player, state) && pred(state)) {
            return true;
        }
        // Comes after the test, so even a timeout of 0 tries the predicate once, and a change in
        // the last moment still counts.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        RsPlayChanges::Instance().WaitPast(seen, deadline);
    }
}

void UseManualClock(bool manual)
{
    // The clock is switched before the players are woken, so that they work out their next step
    // from the new one.
    RsPlayClock::SetManual(manual);
    for (auto& p : All()) {
        p->Wake();
    }
}

void AdvanceClock(std::chrono::microseconds step)
{
    // The same order matters here: a player woken before the step would still see the old time and
    // could go back to waiting.
    RsPlayClock::Advance(step.count());
    for (auto& p : All()) {
        p->Wake();
    }
}

// Reads the clock that UseManualClock() and AdvanceClock() act on, in microseconds.
int64_t ClockNowUs()
{
    return RsPlayClock::NowUs();
}

}  // namespace rsplay
