#pragma once
// C++ side door of the player library for widgets and tests. Windows here are
// not native: a widget reads the latest picture drawn for its window and paints
// it; tests read a player's state back and drive its clock.

#include "RSPlay.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rsplay {

// Coordinates and sizes handed to the text, view-area, framing and window
// calls are clamped into -kMaxCoordinate..kMaxCoordinate (margins and window
// sizes into 0..kMaxCoordinate, character sizes into 0..kMaxCharSize) before
// any arithmetic: no picture or screen comes near, and sums or differences of
// two such values stay far from the int range's ends.
constexpr int kMaxCoordinate = 1 << 20;
constexpr int kMaxCharSize = 1024;

// Pictures are never decoded beyond this size by default: the largest the
// simulated recorder sends, and a 64 MiB picture buffer.
constexpr int kDefaultMaxPictureWidth = 4096;
constexpr int kDefaultMaxPictureHeight = 4096;

// The largest picture any player decodes, for all players. A picture whose
// JPEG header declares more, or more than its frame header declares (where
// the frame header gives a size), is skipped without being decoded; each
// player warns of the first it skips. A width or height of 0 or less restores
// the default.
void SetMaxPictureSize(int width, int height);
void GetMaxPictureSize(int& width, int& height);

// Runs on a render thread each time a picture taken from a player's queue is
// about to be decoded, without the player's lock, so that a test can hold a
// picture between its queue and its windows. An empty function removes it.
void SetBeforeDecode(std::function<void()> hook);

// A rectangle framed by a draw callback, in draw-context coordinates.
struct FramedRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    uint32_t rgb = 0;  // 0x00RRGGBB
};

struct OsdLine {
    QRect box;          // picture pixels
    uint32_t rgb = 0;   // 0x00RRGGBB
    std::string font;
    std::string text;
};

// The latest picture drawn into one window.
struct Surface {
    QImage picture;                  // the part of the picture shown (view area applied)
    QRect drawn;                     // where it goes in the window, window pixels
    QSize shownSize;                 // the shown part in the picture's own pixels (osd boxes use them);
                                     // `picture` may be decoded smaller
    std::vector<FramedRect> frames;  // framed by the draw callback; offset by drawn.topLeft()
    std::vector<OsdLine> osd;        // on-screen text over the picture
    uint64_t timeUs = 0;
    uint64_t serial = 0;             // counts the pictures drawn into the window
};

// The window's latest surface; false before anything was drawn into it.
bool GetWindowSurface(RsWindow window, Surface& out);
// The window's size in pixels, which the drawn area is fitted into; until it
// is given, a window is as large as the picture.
void SetWindowSize(RsWindow window, int width, int height);
// Forgets the window's surface, size and listener: its widget is gone. A
// player still drawing into it publishes again.
void ForgetWindow(RsWindow window);
// Runs on the player's thread each time a new surface of the window can be
// read, so that its widget paints the picture itself, never the one before;
// it must not block or call back into the library. None runs once
// ForgetWindow, or this with an empty listener, has returned.
void SetWindowListener(RsWindow window, std::function<void()> listener);

struct PlayerState {
    int type = 0;
    int mode = RSPLAY_MODE_NORMAL;
    int modeParam = 0;
    bool started = false;
    bool soundOpen = false;
    int volume = 0;
    bool cushionOn = false;
    int cushionMs = 0;
    int viewArea[4] = {0, 0, 0, 0};  // left, right, top, bottom margins
    int actualProportion = 0;
    std::map<RsWindow, bool> hardwareStretch;
    std::vector<RsWindow> windows;   // in the order they were added
    std::map<RsWindow, uint64_t> drawCounts;  // draw callbacks run per window
    uint64_t shownPictures = 0;
    // Pictures whose pixels were decoded: one no window draws is not (its
    // size and time still count as shown; a capture decodes it).
    uint64_t decodedPictures = 0;
    uint64_t shownTimeUs = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int queued = 0;
    std::map<int, RsPlayOsdString> osd;
    int fishMode = RSPLAY_FISH_MODE_NONE;
    bool fishControlled = false;
    RsPlayFishControl fishControl{};
    uint64_t fishTableBuilds = 0;  // dewarping remap tables built
    uint64_t messagesRaised = 0;
    // Pictures skipped undecoded for their size (see SetMaxPictureSize).
    uint64_t oversizedPictures = 0;
    // The picture buffer kept for decoding the next picture into (0 x 0: none).
    int spareWidth = 0;
    int spareHeight = 0;
    // The render thread has acted on every change and every clock step so far
    // and waits with nothing due (with the manual clock: nothing due until
    // the clock moves again).
    bool settled = false;
};

// Where the players' render threads spend their processor time, for benchmarks.
// Processor times count from the first call of GetRenderStats on: taking them
// costs every picture four reads of its thread's clock, each a system call,
// which nobody pays unless asked.
struct RenderStats {
    int threads = 0;        // of the pool, while it has players
    uint64_t turns = 0;     // steps of one player each: a picture shown, a shortage reported, or a wait
    uint64_t turnNs = 0;    // processor time in the turns
    uint64_t decodes = 0;   // JPEG pictures decoded
    uint64_t decodeNs = 0;  // processor time in decoding them (part of the turns)
};
RenderStats GetRenderStats();

// False for an unknown player.
bool GetPlayerState(RSPlayHandle player, PlayerState& out);
int LivePlayerCount();
bool IsLibraryInitialised();

// Waits until pred holds for the player's state or the time-out passes;
// returns whether it held.
bool WaitForState(RSPlayHandle player, const std::function<bool(const PlayerState&)>& pred,
                  std::chrono::milliseconds timeout);

// Pacing and shortage reports follow a clock. With the manual clock it stands
// still until AdvanceClock moves it, so tests can step the players.
void UseManualClock(bool manual);
void AdvanceClock(std::chrono::microseconds step);
int64_t ClockNowUs();

}  // namespace rsplay
