#include "RecorderPictureSource.h"

#include "FisheyeScene.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <jpeglib.h>

namespace recsim {

namespace {

// A 5x7 dot font, enough for names, dates and times. Text rendering through
// Qt's fonts would need a GUI application object, which a test process and
// the simulator's threads do not have.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}}, {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
};

const Glyph* FindGlyph(char c)
{
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) {
            return &g;
        }
    }
    return nullptr;
}

void DrawText(QPainter& p, int x, int y, int dot, const std::string& text, const QColor& color)
{
    for (char c : text) {
        if (const Glyph* g = FindGlyph(c)) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (g->rows[row] & (0x10 >> col)) {
                        p.fillRect(x + col * dot, y + row * dot, dot, dot, color);
                    }
                }
            }
        }
        x += 6 * dot;
    }
}

std::string TimeText(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

std::vector<uint8_t> Encode(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// JPEG codes pictures in units of 16x16 pixels (luma sampled twice as densely
// as colour). The time line is laid out on that grid: each character in a cell
// of whole units, the line in whole unit rows inside the dark band, so that a
// character's units hold that character and nothing else.
constexpr int kUnit = 16;

int RoundUp(int value, int step)
{
    return (value + step - 1) / step * step;
}

struct Layout {
    int dot = 1;        // the name line's dot
    int cell = kUnit;   // one time character's width
    int timeDot = 1;    // the time line's dot
    int timeX = kUnit;  // the first time character's cell
    int timeY = kUnit;  // the time line's first unit row
    int timeRows = 1;   // unit rows of the time line
    int bandBottom = 0; // the dark band's end, below the time line
    size_t timeChars = 0;  // 19 with the date, 8 the time alone, 0 when not even that fits
};

Layout LayoutOf(int width, int height)
{
    Layout l;
    l.dot = std::max(1, height / 96);
    l.cell = kUnit * std::max(1, (6 * l.dot + 8) / kUnit);
    l.timeDot = std::max(1, (l.cell - 2) / 6);
    l.timeY = RoundUp(9 * l.dot, kUnit);
    l.timeRows = (7 * l.timeDot + 2 + kUnit - 1) / kUnit;
    l.bandBottom = l.timeY + l.timeRows * kUnit;
    const int wholeWidth = width / kUnit * kUnit;
    if (l.timeX + 19 * l.cell <= wholeWidth) {
        l.timeChars = 19;
    } else if (l.timeX + 8 * l.cell <= wholeWidth) {
        l.timeChars = 8;
    }
    return l;
}

// The text of the time line: the date and time, or the time alone where the
// picture is too narrow for both.
std::string TimeLine(const Layout& l, int64_t seconds)
{
    const std::string text = TimeText(seconds);
    return l.timeChars == 8 ? text.substr(11) : l.timeChars == 19 ? text : std::string();
}

void DrawTimeLine(QPainter& p, const Layout& l, const std::string& text)
{
    const int x = l.timeX + (l.cell - 5 * l.timeDot) / 2;
    const int y = l.timeY + (l.timeRows * kUnit - 7 * l.timeDot) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        DrawText(p, x + int(i) * l.cell, y, l.timeDot, std::string(1, text[i]), Qt::yellow);
    }
}

// The test pattern: colour bars tinted per channel, so that tiles tell apart at
// a glance, the name and the time line in a dark band, and a block that crosses
// the picture once a loop.
QImage PaintPattern(int channel, const std::string& name, int width, int height, const std::string& timeLine,
                    int64_t timeSeconds)
{
    const Layout l = LayoutOf(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    const int barWidth = (width + 6) / 7;
    QPainter p(&image);
    for (int i = 0; i < 7; ++i) {
        QColor c = bars[(i + channel) % 7];
        p.fillRect(i * barWidth, 0, barWidth, height, c.darker(160));
    }
    p.fillRect(0, 0, width, l.bandBottom, QColor(16, 16, 16));
    DrawText(p, 2 * l.dot, l.dot, l.dot, "CH" + std::to_string(channel + 1) + " " + name, Qt::white);
    DrawTimeLine(p, l, timeLine);
    const int box = std::max(4, height / 6);
    const int loop = RecorderPictureSource::kRecordedLoop;
    const int64_t phase = ((timeSeconds % loop) + loop) % loop;
    const int x = static_cast<int>(phase * (width - box) / (loop - 1));
    p.fillRect(x, height - box - 2 * l.dot, box, box, QColor(255, 140, 0));
    p.end();
    return image;
}

// A picture encoded with a restart after every unit, and where each unit's
// bytes lie. Units start over from nothing after a restart, so a unit's bytes
// depend on its pixels alone and may be moved to another picture of the same
// coding tables.
struct Coded {
    std::vector<uint8_t> bytes;
    size_t headerEnd = 0;  // the end of the scan header; the units follow
    std::vector<uint32_t> begin;
    std::vector<uint32_t> end;
    int columns = 0;  // units in a row
    bool valid = false;
};

struct EncodeErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void EncodeErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<EncodeErrors*>(info->err)->jump, 1);
}

void QuietMessage(j_common_ptr) {}

// libjpeg's encoder on an RGB32 image, a restart after every unit. False on failure.
bool EncodeUnits(const QImage& image, int quality, std::vector<uint8_t>& out)
{
    jpeg_compress_struct info{};
    EncodeErrors errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = EncodeErrorExit;
    errors.base.output_message = QuietMessage;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;  // RGB32 as it lies in memory on a little-endian machine
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    info.restart_interval = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

Coded EncodeCoded(const QImage& image, int quality)
{
    Coded c;
    if (!EncodeUnits(image, quality, c.bytes)) {
        return c;
    }
    const std::vector<uint8_t>& b = c.bytes;
    // The marker segments up to the start of the scan.
    size_t at = 2;
    while (at + 4 <= b.size() && b[at] == 0xFF) {
        const uint8_t marker = b[at + 1];
        const size_t length = (size_t(b[at + 2]) << 8) | b[at + 3];
        at += 2 + length;
        if (marker == 0xDA) {
            c.headerEnd = at;
            break;
        }
    }
    if (c.headerEnd == 0 || c.headerEnd > b.size()) {
        return c;
    }
    // The scan: units separated by restart markers, a stuffed 0xFF00 is data.
    uint32_t unitBegin = uint32_t(c.headerEnd);
    for (size_t i = c.headerEnd; i + 1 < b.size(); ++i) {
        if (b[i] != 0xFF || b[i + 1] == 0x00) {
            continue;
        }
        c.begin.push_back(unitBegin);
        c.end.push_back(uint32_t(i));
        if (b[i + 1] == 0xD9) {
            break;
        }
        unitBegin = uint32_t(i + 2);
        ++i;
    }
    c.columns = (image.width() + kUnit - 1) / kUnit;
    const size_t units = size_t(c.columns) * size_t((image.height() + kUnit - 1) / kUnit);
    c.valid = c.begin.size() == units;
    return c;
}

// The characters a time line is made of, in the order of the sheet's cells.
const std::string kSheetChars = "0123456789-: ";

}  // namespace

// One channel's recorded pictures at one size.
struct RecorderPictureSource::Reel {
    std::mutex mutex;
    std::string name;
    int width = 0;
    int height = 0;
    Layout layout;
    bool composable = true;
    std::shared_ptr<const Coded> loop[kRecordedLoop];
    std::shared_ptr<const Coded> sheet;
    int64_t lastSecond = 0;  // the picture put together last, asked for again by a record play's frames
    Jpeg last;
};

RecorderPictureSource::RecorderPictureSource(int quality, size_t capacity, size_t reelCapacity)
    : m_quality(quality), m_capacity(capacity), m_reelCapacity(std::max<size_t>(1, reelCapacity))
{
}

std::vector<uint8_t> RecorderPictureSource::Render(int channel, const std::string& name, uint16_t width,
                                                   uint16_t height, int64_t timeSeconds, int quality, bool fisheye)
{
    if (fisheye) {
        QImage image(width, height, QImage::Format_RGB32);
        // The name and time across the circle's middle, where no marker lies, in
        // greys that no marker's colour comes near.
        const QRect band = PaintFisheyeScene(image);
        const int dot = std::max(1, band.height() / 20);
        QPainter p(&image);
        const std::string lines[] = {"CH" + std::to_string(channel + 1) + " " + name, TimeText(timeSeconds)};
        for (int i = 0; i < 2; ++i) {
            const int textWidth = int(lines[i].size()) * 6 * dot;
            DrawText(p, band.center().x() - textWidth / 2, band.center().y() - 8 * dot + i * 9 * dot, dot, lines[i],
                     i == 0 ? QColor(Qt::white) : QColor(200, 200, 200));
        }
        p.end();
        return Encode(image, quality);
    }
    const std::string timeLine = TimeLine(LayoutOf(width, height), timeSeconds);
    return Encode(PaintPattern(channel, name, width, height, timeLine, timeSeconds), quality);
}

Jpeg RecorderPictureSource::Picture(int channel, const std::string& name, uint16_t width, uint16_t height,
                                    int64_t timeSeconds, bool fisheye)
{
    const Key key{channel, width, height, timeSeconds, fisheye};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_cache.find(key);
        if (it != m_cache.end()) {
            return it->second;
        }
    }
    // Rendered outside the lock; two threads may render the same picture once
    // each, which costs less than making all others wait.
    auto jpeg = std::make_shared<const std::vector<uint8_t>>(Render(channel, name, width, height, timeSeconds, m_quality, fisheye));
    m_renders.fetch_add(1);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto inserted = m_cache.emplace(key, jpeg);
    if (!inserted.second) {
        return inserted.first->second;
    }
    m_age[++m_counter] = key;
    while (m_cache.size() > m_capacity && !m_age.empty()) {
        m_cache.erase(m_age.begin()->second);
        m_age.erase(m_age.begin());
    }
    return jpeg;
}

uint64_t RecorderPictureSource::RenderCount() const
{
    return m_renders.load();
}

std::shared_ptr<RecorderPictureSource::Reel> RecorderPictureSource::ReelOf(int channel, const std::string& name,
                                                                             uint16_t width, uint16_t height)
{
    const ReelKey key{channel, width, height};
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_reels.find(key);
    if (it != m_reels.end() && it->second->name == name) {
        m_reelUse.remove(key);
        m_reelUse.push_front(key);
        return it->second;
    }
    // A new reel, or the channel was renamed: its pictures are made anew.
    auto reel = std::make_shared<Reel>();
    reel->name = name;
    reel->width = width;
    reel->height = height;
    reel->layout = LayoutOf(width, height);
    reel->composable = reel->layout.timeChars != 0 && reel->layout.bandBottom <= height / kUnit * kUnit;
    m_reels[key] = reel;
    m_reelUse.remove(key);
    m_reelUse.push_front(key);
    while (m_reels.size() > m_reelCapacity) {
        m_reels.erase(m_reelUse.back());
        m_reelUse.pop_back();
    }
    return reel;
}

Jpeg RecorderPictureSource::Recorded(int channel, const std::string& name, uint16_t width, uint16_t height,
                                     int64_t timeSeconds)
{
    const std::shared_ptr<Reel> reel = ReelOf(channel, name, width, height);
    std::lock_guard<std::mutex> lock(reel->mutex);
    if (reel->last && reel->lastSecond == timeSeconds) {
        return reel->last;
    }
    const Layout& l = reel->layout;
    const int loop = kRecordedLoop;
    const int phase = int(((timeSeconds % loop) + loop) % loop);
    if (reel->composable && !reel->loop[phase]) {
        auto coded = std::make_shared<Coded>(
            EncodeCoded(PaintPattern(channel, name, width, height, std::string(), timeSeconds), m_quality));
        m_renders.fetch_add(1);
        reel->composable = coded->valid;
        reel->loop[phase] = std::move(coded);
    }
    if (reel->composable && !reel->sheet) {
        // The band and the time line alone, every character once, on a picture
        // just wide enough.
        const int sheetWidth = RoundUp(l.timeX + int(kSheetChars.size()) * l.cell, kUnit);
        QImage sheet(sheetWidth, l.bandBottom, QImage::Format_RGB32);
        sheet.fill(QColor(16, 16, 16));
        QPainter p(&sheet);
        DrawTimeLine(p, l, kSheetChars);
        p.end();
        auto coded = std::make_shared<Coded>(EncodeCoded(sheet, m_quality));
        m_renders.fetch_add(1);
        reel->composable = coded->valid;
        reel->sheet = std::move(coded);
    }
    if (!reel->composable) {
        return Picture(channel, name, width, height, timeSeconds);
    }

    const Coded& body = *reel->loop[phase];
    const Coded& sheet = *reel->sheet;
    const std::string text = TimeLine(l, timeSeconds);
    const int cellUnits = l.cell / kUnit;
    const int firstColumn = l.timeX / kUnit;
    const size_t units = body.begin.size();
    // The loop's picture as it lies, restart markers and all, but in each unit
    // row of the time line the characters' units from the sheet, each followed
    // by the marker the unit in the picture had.
    auto out = std::make_shared<std::vector<uint8_t>>();
    out->reserve(body.bytes.size() + body.bytes.size() / 4);
    size_t copied = 0;  // body bytes up to here are in `out` or replaced
    const auto append = [&](const std::vector<uint8_t>& bytes, size_t from, size_t to) {
        out->insert(out->end(), bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to));
    };
    for (int row = l.timeY / kUnit; row < l.timeY / kUnit + l.timeRows; ++row) {
        const size_t first = size_t(row * body.columns + firstColumn);
        const size_t count = text.size() * size_t(cellUnits);
        append(body.bytes, copied, body.begin[first]);
        for (size_t n = 0; n < count; ++n) {
            const size_t u = first + n;
            const size_t sheetCell = kSheetChars.find(text[n / size_t(cellUnits)]);
            const size_t from = size_t(row * sheet.columns + firstColumn) + sheetCell * size_t(cellUnits)
                + n % size_t(cellUnits);
            append(sheet.bytes, sheet.begin[from], sheet.end[from]);
            // The marker after the unit, from the picture: its number, or the end.
            append(body.bytes, body.end[u], u + 1 < units ? body.begin[u + 1] : body.end[u] + 2);
        }
        copied = first + count < units ? body.begin[first + count] : body.bytes.size();
    }
    append(body.bytes, copied, body.bytes.size());
    reel->lastSecond = timeSeconds;
    reel->last = std::move(out);
    return reel->last;
}

}  // namespace recsim
