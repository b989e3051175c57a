#include "RecorderPictureSource.h"

#include "FisheyeScene.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cctype>
#include <ctime>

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

}  // namespace

RecorderPictureSource::RecorderPictureSource(int quality, size_t capacity) : m_quality(quality), m_capacity(capacity) {}

std::vector<uint8_t> RecorderPictureSource::Render(int channel, const std::string& name, uint16_t width,
                                                   uint16_t height, int64_t timeSeconds, int quality, bool fisheye)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (fisheye) {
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
    // Colour bars tinted per channel, so that tiles tell apart at a glance.
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    const int barWidth = (width + 6) / 7;
    QPainter p(&image);
    for (int i = 0; i < 7; ++i) {
        QColor c = bars[(i + channel) % 7];
        p.fillRect(i * barWidth, 0, barWidth, height, c.darker(160));
    }
    const int dot = std::max(1, static_cast<int>(height) / 96);
    const int band = 9 * dot;
    p.fillRect(0, 0, width, 2 * band + 4 * dot, QColor(16, 16, 16));
    DrawText(p, 2 * dot, dot, dot, "CH" + std::to_string(channel + 1) + " " + name, Qt::white);
    DrawText(p, 2 * dot, band + 2 * dot, dot, TimeText(timeSeconds), Qt::yellow);
    // The moving element: a block that crosses the picture once a minute.
    const int box = std::max(4, static_cast<int>(height) / 6);
    const int64_t phase = ((timeSeconds % 60) + 60) % 60;
    const int x = static_cast<int>(phase * (width - box) / 59);
    p.fillRect(x, height - box - 2 * dot, box, box, QColor(255, 140, 0));
    p.end();

    return Encode(image, quality);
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
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_renders;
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
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_renders;
}

}  // namespace recsim
