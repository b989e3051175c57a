#pragma once
// JPEG pictures of the simulated cameras: a test pattern with the channel's
// name, the picture time and an element that moves with the seconds, or for a
// fisheye camera its circle (FisheyeScene.h) with the name and the time. A
// picture is rendered once per channel, size and second and then shared by
// every stream, record play and download that needs it.

#include <cstdint>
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
    explicit RecorderPictureSource(int quality = 60, size_t capacity = 1024);

    // timeSeconds: the recorder's wall-clock time, seconds since 1970 read as UTC.
    Jpeg Picture(int channel, const std::string& name, uint16_t width, uint16_t height, int64_t timeSeconds,
                 bool fisheye = false);
    uint64_t RenderCount() const;

    static std::vector<uint8_t> Render(int channel, const std::string& name, uint16_t width, uint16_t height,
                                       int64_t timeSeconds, int quality, bool fisheye = false);

private:
    using Key = std::tuple<int, uint16_t, uint16_t, int64_t, bool>;
    const int m_quality;
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::map<Key, Jpeg> m_cache;
    std::map<uint64_t, Key> m_age;  // insertion order, oldest first
    uint64_t m_counter = 0;
    uint64_t m_renders = 0;
};

}  // namespace recsim
