#pragma once
// The format that every media frame carries: a code and sixteen bytes of
// parameters read by the code's family.

#include <cstdint>
#include <ostream>
#include <string>

class MediaFormat
{
public:
    MediaFormat();
    explicit MediaFormat(int32_t code);

    int32_t code = 0;
    // Picture formats (codes 1 to 9): width and height in the first eight bytes.
    // The second family (codes 10 to 13): a double, then a 32-bit integer.
    union Params {
        struct {
            uint32_t width;
            uint32_t height;
        } picture;
        struct {
            double value;
            int32_t number;
        } second;
        uint32_t words[4];
        uint8_t bytes[16];
    } params;

    bool IsPicture() const;       // codes 1 to 9
    bool IsSecondFamily() const;  // codes 10 to 13
    std::string ToString() const;

    bool operator==(const MediaFormat& other) const;
    bool operator!=(const MediaFormat& other) const { return !(*this == other); }
};

static_assert(sizeof(MediaFormat::Params) == 16, "sixteen bytes of parameters");

std::ostream& operator<<(std::ostream& out, const MediaFormat& format);
