#pragma once
// JPEG pictures of the simulated cameras: a test pattern with the channel's
// name, the picture time and an element that moves with the seconds, or for a
// fisheye camera its circle (FisheyeScene.h) with the name and the time.
//
// Live pictures come from the camera's encoder: rendered once per channel,
// size and second and then shared by every stream that needs them.
//
// Recorded pictures come from the recorder's disk, and serving one must cost
// about what reading it would, not an encode. For each channel and size the
// source keeps a reel: a loop of pictures rendered once (the moving element
// at each of its places) and one sheet of the time's characters, all encoded
// with a restart marker after every coded unit of 16x16 pixels (MCU), so that
// each unit's bytes stand alone. A recorded second is then put together from the loop's
// picture for that second and, in the time line, the characters' units from
// the sheet: copies only, and still a picture that shows its own second.
// A reel holds eleven pictures (about 0.5 MB at 704x576); at most
// `reelCapacity` reels are kept, the least recently used dropped first.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace recsim {

using Jpeg = std::shared_ptr<const std::vector<uint8_t>>;

class RecorderPictureSource {
public:
    // Seconds before a recorded picture's moving element is back at its place.
    static constexpr int kRecordedLoop = 10;

    explicit RecorderPictureSource(int quality = 60, size_t capacity = 1024, size_t reelCapacity = 192);

    // timeSeconds: the recorder's wall-clock time, seconds since 1970 read as UTC.
    Jpeg Picture(int channel, const std::string& name, uint16_t width, uint16_t height, int64_t timeSeconds,
                 bool fisheye = false);
    // A recorded picture of a camera that is not a fisheye, put together from the channel's reel.
    Jpeg Recorded(int channel, const std::string& name, uint16_t width, uint16_t height, int64_t timeSeconds);
    // Pictures rendered and encoded, live or for a reel; a recorded picture put together is none.
    uint64_t RenderCount() const;

    static std::vector<uint8_t> Render(int channel, const std::string& name, uint16_t width, uint16_t height,
                                       int64_t timeSeconds, int quality, bool fisheye = false);

private:
    struct Reel;
    using Key = std::tuple<int, uint16_t, uint16_t, int64_t, bool>;
    using ReelKey = std::tuple<int, uint16_t, uint16_t>;
    std::shared_ptr<Reel> ReelOf(int channel, const std::string& name, uint16_t width, uint16_t height);

    const int m_quality;
    const size_t m_capacity;
    const size_t m_reelCapacity;
    mutable std::mutex m_mutex;
    std::map<Key, Jpeg> m_cache;
    std::map<uint64_t, Key> m_age;  // insertion order, oldest first
    uint64_t m_counter = 0;
    std::atomic<uint64_t> m_renders{0};
    std::map<ReelKey, std::shared_ptr<Reel>> m_reels;
    std::list<ReelKey> m_reelUse;  // most recently used first
};

}  // namespace recsim
