/*
 * Builds, prints and compares media formats, choosing by code how the parameter union is read.
 */
#include "MediaFormat.h"

#include <cstring>

namespace {

const char* CodeText(int32_t code)
{
    switch (code) {
    case 0: return "Unknown";
    case 1: return "RGB888";
    case 2: return "YUV422";
    case 3: return "YUV420";
    case 4: return "H264 SVC";
    case 5: return "H264 AVC";
    case 6: return "JPEG";
    case 7: return "NV12";
    default: return "TODO:";
    }
}

}  // namespace

MediaFormat::MediaFormat()
{
    // Zeroes the whole union, so that comparing formats whose parameters were not set reads
    // defined values.
    std::memset(&params, 0, sizeof params);
}

MediaFormat::MediaFormat(int32_t c)
    : code(c)
{
    std::memset(&params, 0, sizeof params);
}

bool MediaFormat::IsPicture() const
{
    return code >= 1 && code <= 9;
}

bool MediaFormat::IsSecondFamily() const
{
    return code >= 10 && code <= 13;
}

std::string MediaFormat::ToString() const
{
    std::string text = CodeText(code);
    text += ' ';
    // Codes without a name of their own ("TODO:") show no size, even the picture ones.
    if (IsPicture() && code <= 7) {
        text += std::to_string(params.picture.width) + "x" + std::to_string(params.picture.height);
    }
    return text;
}

bool MediaFormat::operator==(const MediaFormat& other) const
{
    if (code != other.code) {
        return false;
    }
    // The second family compares its double as a number, then its integer; the bytes after the
    // integer are ignored.
    if (IsSecondFamily()) {
        return params.second.value == other.params.second.value &&
               params.second.number == other.params.second.number;
    }
    // For pictures these two words are width and height.
    return params.words[0] == other.params.words[0] && params.words[1] == other.params.words[1];
}

std::ostream& operator<<(std::ostream& out, const MediaFormat& format)
{
    return out << format.ToString();
}
