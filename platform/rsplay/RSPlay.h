#pragma once
// Player library: decodes the recorder's frames and draws them into output
// windows. C API; every call returns 0 for success unless it says otherwise.
//
// Frames are those of the network library, header first (RsFrameFormat.h):
// pictures are JPEG images, audio and extra frames are taken and ignored.
// A picture larger than its frame header declares, or than 4096 x 4096 (the
// default of rsplay::SetMaxPictureSize in RsPlayHooks.h), is skipped without
// being decoded; the player logs a warning for the first one it skips.
//
// Coordinates, margins and character sizes given to the calls below are
// clamped to sane ranges (rsplay::kMaxCoordinate, rsplay::kMaxCharSize), so
// that extreme values cannot overflow what is computed from them.
//
// Threads: each player has one render thread of its own. It paces the queued
// pictures by their picture times and the play mode's speed, updates the
// shown time and picture size, calls the draw callback of every window for
// each picture and raises the message callback. No internal lock is held
// while a callback runs. RSPlayDelPlayWnd, RSPlayDestroyPlayInstance and
// RSPlaySetCallbackMessageEx(p, NULL, NULL) wait for a callback of that window
// or player that is running on another thread; once they return, none runs.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Player handle: never 0 for a player.
typedef uintptr_t RSPlayHandle;
// Output window: an opaque non-zero id chosen by the caller (a widget's WId).
typedef uintptr_t RsWindow;
// What a draw callback draws on; see RSPlayFrameRect.
typedef struct RsDrawContext RsDrawContext;

#define RSPLAY_OK 0u
#define RSPLAY_E_NOTIMPL 0x80004001u
#define RSPLAY_E_FAIL 0x80004005u
#define RSPLAY_E_BUFFER_FULL 0x8007000Eu  // frame not taken: the queue is full
#define RSPLAY_E_INVALIDARG 0x80070057u

#define RSPLAY_DRAW_DDRAW 1

#define RSPLAY_TYPE_PLAYBACK 1
#define RSPLAY_TYPE_LIVE 2

#define RSPLAY_MODE_NORMAL 1
#define RSPLAY_MODE_STOP 2
#define RSPLAY_MODE_PAUSE 3
#define RSPLAY_MODE_SLOW2 4
#define RSPLAY_MODE_SLOW4 5
#define RSPLAY_MODE_SLOW8 6
#define RSPLAY_MODE_SLOW16 7
#define RSPLAY_MODE_FAST2 16
#define RSPLAY_MODE_FAST4 17
#define RSPLAY_MODE_FAST8 18
#define RSPLAY_MODE_FAST16 19
#define RSPLAY_MODE_FAST32 20
#define RSPLAY_MODE_SINGLE_FRAME 48

// Messages to the message callback.
#define RSPLAY_MSG_DATA_NOT_ENOUGH 1u  // a started playback player runs short of frames

#define RSPLAY_FISH_MODE_NONE 41

// Returns what the message handler wants; the player ignores it.
typedef int (*RSPlayMessageCallback)(uint32_t message, void* user);
// Called on the render thread after each picture drawn into a window. width
// and height: the drawn area in window pixels (the picture fitted into the
// window, see RSPlayRenderActualProportion); pictureWidth and pictureHeight:
// the part of the picture shown.
typedef int (*RSPlayDrawCallback)(RsDrawContext* dc, int width, int height, void* user,
                                  int pictureWidth, int pictureHeight);
// Never called: decoded frames are not handed out.
typedef int (*RSPlayDecodeCallback)(const void* frameInfo, void* user);

// On-screen text line (180 bytes, little-endian).
typedef struct RsPlayOsdString {
    char font[24];       // zero-terminated
    int32_t charWidth;
    int32_t charHeight;
    uint8_t rgb[3];
    uint8_t pad;
    int32_t left;        // text box in picture pixels
    int32_t top;
    int32_t right;
    int32_t bottom;
    char text[128];      // zero-terminated
} RsPlayOsdString;

// Fisheye control (288 bytes, little-endian; the caller zeroes what it does not set).
typedef struct RsPlayFishControl {
    int32_t reserved0;
    int32_t valid;       // 1
    int32_t reserved1[2];
    int32_t command;
    float values[3];
    uint8_t reserved2[256];
} RsPlayFishControl;

uint32_t RSPlayInitPlayLib(int drawType, int reserved1, int reserved2);
// Destroys any player still alive; no player thread runs after it returns.
uint32_t RSPlayDeinitPlayLib(void);

// type: RSPLAY_TYPE_PLAYBACK or RSPLAY_TYPE_LIVE; 0 on failure (library not initialised, bad type).
RSPlayHandle RSPlayCreatePlayInstance(int type);
uint32_t RSPlayDestroyPlayInstance(RSPlayHandle player);

// Frames may be input before the start; they are shown after it.
uint32_t RSPlayStartPlay(RSPlayHandle player);
// Stops drawing; queued frames and the shown picture stay.
uint32_t RSPlayStopPlay(RSPlayHandle player);

// callback NULL removes it.
uint32_t RSPlaySetCallbackMessageEx(RSPlayHandle player, RSPlayMessageCallback callback, void* user);

// Several windows per player; adding a window twice keeps one entry.
uint32_t RSPlaySetPlayWnd(RSPlayHandle player, RsWindow window);
// RSPLAY_E_INVALIDARG when the window is not the player's.
uint32_t RSPlayDelPlayWnd(RSPlayHandle player, RsWindow window);
// The primary window: the earliest added window still present, 0 when none.
// The view area applies to it.
RsWindow RSPlayGetPlayWnd(RSPlayHandle player);
// callback NULL removes the window's callback.
uint32_t RSPlayRegisterDrawFun_s(RSPlayHandle player, RSPlayDrawCallback callback, void* user,
                                 RsWindow window);
uint32_t RSPlayHardwareStretch(RSPlayHandle player, int on, RsWindow window);
// 1 keeps the picture's proportions inside the window, 0 fills the window.
uint32_t RSPlayRenderActualProportion(RSPlayHandle player, int keep);
// Margins in picture pixels cut from the picture in the primary window; all 0: the whole picture.
uint32_t RSPlayAdjustViewArea(RSPlayHandle player, int left, int right, int top, int bottom);
// 0 x 0 before the first picture.
uint32_t RSPlayGetPlayPicSize(RSPlayHandle player, int* width, int* height);

// Never blocks: RSPLAY_E_BUFFER_FULL when the queue is full, RSPLAY_E_INVALIDARG
// for a frame that is not ours.
uint32_t RSPlayInputNetFrame(RSPlayHandle player, const void* frame, uint32_t length);
uint32_t RSPlaySetCushionRange(RSPlayHandle player, int on, int milliseconds);
// Pictures queued and not yet shown; 0 for an unknown player.
int RSPlayGetListFrameNum(RSPlayHandle player);
uint32_t RSPlayClearFrameBuffer(RSPlayHandle player);

// mode: RSPLAY_MODE_*; param is kept with it. Setting RSPLAY_MODE_SINGLE_FRAME
// lets one more picture through each time.
uint32_t RSPlaySetPlayMode(RSPlayHandle player, int mode, int param);
// The mode last set (RSPLAY_MODE_NORMAL at first); 0 for an unknown player.
int RSPlayGetPlayMode(RSPlayHandle player);
// Picture time of the shown picture, microseconds since 1970 UTC; 0 before the first.
uint64_t RSPlayGetCurPlayedTime(RSPlayHandle player);

// Writes the shown picture as a BMP file; RSPLAY_E_FAIL without a picture or when writing fails.
uint32_t RSPlayCapturePicture(RSPlayHandle player, const char* path);

uint32_t RSPlayOpenSound(RSPlayHandle player);
uint32_t RSPlayCloseSound(RSPlayHandle player);
uint32_t RSPlaySetPlayVolume_s(RSPlayHandle player, int volume);

uint32_t RSPlaySetOsdString(RSPlayHandle player, int line, const RsPlayOsdString* osd);
uint32_t RSPlayRemoveOsdstring(RSPlayHandle player, int line);

// Returns 0 when the mode is taken.
uint32_t RSPlayFishSetMode(RSPlayHandle player, int mode);
uint32_t RSPlayFishControl(RSPlayHandle player, const RsPlayFishControl* control);

// Not supported by this library: RSPLAY_E_NOTIMPL.
uint32_t RSPlayRegisterDecCallback(RSPlayHandle player, RSPlayDecodeCallback callback, void* user);
uint32_t RSPlaySetNetPlayBufNum(RSPlayHandle player, int frames);

// Frames a rectangle (dc coordinates: the drawn area's top left is 0, 0) in
// the colour 0x00RRGGBB; only valid inside a draw callback.
void RSPlayFrameRect(RsDrawContext* dc, int left, int top, int right, int bottom, uint32_t rgb);

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
static_assert(sizeof(RsPlayOsdString) == 180, "on-screen text record is 180 bytes");
static_assert(offsetof(RsPlayOsdString, charWidth) == 24, "char width at 24");
static_assert(offsetof(RsPlayOsdString, rgb) == 32, "colour at 32");
static_assert(offsetof(RsPlayOsdString, left) == 36, "left at 36");
static_assert(offsetof(RsPlayOsdString, bottom) == 48, "bottom at 48");
static_assert(offsetof(RsPlayOsdString, text) == 52, "text at 52");
static_assert(sizeof(RsPlayFishControl) == 288, "fisheye control record is 288 bytes");
static_assert(offsetof(RsPlayFishControl, valid) == 4, "flag at 4");
static_assert(offsetof(RsPlayFishControl, command) == 16, "command at 16");
static_assert(offsetof(RsPlayFishControl, values) == 20, "values at 20");
#endif
