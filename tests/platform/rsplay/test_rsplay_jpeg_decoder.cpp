// The players' JPEG decoder against Qt's own reader: the same pictures in the
// painted format at full and reduced scale, grey pictures, the buffer reused,
// and data that is no picture.

#include "RsJpegDecoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QByteArray Jpeg(const QImage& picture, int quality = 90)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "JPG", quality);
    return bytes;
}

// Bars and a gradient: colours a decoder may not swap or lose.
QImage Pattern(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    const QColor bars[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::white, Qt::black};
    for (int i = 0; i < 6; ++i) {
        painter.fillRect(QRect(i * width / 6, 0, width / 6 + 1, height / 2), bars[i]);
    }
    for (int x = 0; x < width; ++x) {
        painter.setPen(QColor(x * 255 / width, 128, 255 - x * 255 / width));
        painter.drawLine(x, height / 2, x, height - 1);
    }
    return picture;
}

QImage QtDecode(const QByteArray& jpeg, const QSize& size)
{
    QBuffer source;
    source.setData(jpeg);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source, "JPG");
    reader.setScaledSize(size);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of a colour channel over the picture.
int MaxDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

}  // namespace

TEST(RsJpegDecoder, SamePicturesAsQtAtEveryScaleOpaqueInThePaintedFormat)
{
    const QByteArray jpeg = Jpeg(Pattern(704, 576));
    rsplay::RsJpegDecoder decoder;
    QSize size;
    ASSERT_TRUE(decoder.ReadSize(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), size));
    EXPECT_EQ(size, QSize(704, 576));
    struct Row {
        int factor;
        QSize expected;
    };
    const Row rows[] = {{1, {704, 576}}, {2, {352, 288}}, {4, {176, 144}}, {8, {88, 72}}, {3, {704, 576}}};
    for (const Row& row : rows) {
        QImage picture;
        ASSERT_TRUE(decoder.Decode(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()),
                                   row.factor, picture))
            << row.factor;
        EXPECT_EQ(picture.format(), QImage::Format_RGB32) << row.factor;
        ASSERT_EQ(picture.size(), row.expected) << row.factor;
        EXPECT_EQ(rsplay::RsJpegDecoder::ScaledSize(size, row.factor == 3 ? 1 : row.factor), row.expected);
        // Qt decodes by the same library: the colours agree up to rounding.
        EXPECT_LE(MaxDifference(picture, QtDecode(jpeg, row.expected)), 8) << row.factor;
        bool opaque = true;
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                opaque = opaque && qAlpha(line[x]) == 255;
            }
        }
        EXPECT_TRUE(opaque) << row.factor;
    }
    // An odd size rounds up, as the library does.
    const QByteArray odd = Jpeg(Pattern(101, 77));
    QImage picture;
    ASSERT_TRUE(decoder.Decode(reinterpret_cast<const uint8_t*>(odd.constData()), size_t(odd.size()), 4, picture));
    EXPECT_EQ(picture.size(), QSize(26, 20));
}

TEST(RsJpegDecoder, GreyPicturesAndTheBufferReused)
{
    QImage grey(160, 120, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            grey.scanLine(y)[x] = uchar(x * 255 / grey.width());
        }
    }
    const QByteArray jpeg = Jpeg(grey);
    rsplay::RsJpegDecoder decoder;
    QImage picture;
    ASSERT_TRUE(decoder.Decode(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), 1, picture));
    ASSERT_EQ(picture.size(), QSize(160, 120));
    EXPECT_LE(MaxDifference(picture, QtDecode(jpeg, QSize(160, 120))), 8);
    EXPECT_EQ(qRed(picture.pixel(150, 60)), qBlue(picture.pixel(150, 60)));

    // A buffer of the size, held by nobody else, is decoded into again.
    const uchar* bits = picture.constBits();
    ASSERT_TRUE(decoder.Decode(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), 1, picture));
    EXPECT_EQ(picture.constBits(), bits);
    // One still held elsewhere stays as it was.
    const QImage held = picture;
    const QByteArray other = Jpeg(Pattern(160, 120));
    ASSERT_TRUE(
        decoder.Decode(reinterpret_cast<const uint8_t*>(other.constData()), size_t(other.size()), 1, picture));
    EXPECT_GT(MaxDifference(held, picture), 100);
    EXPECT_LE(MaxDifference(held, QtDecode(jpeg, QSize(160, 120))), 8);
}

TEST(RsJpegDecoder, DataThatIsNoPictureLeavesNoneAndTheDecoderGoesOn)
{
    const QByteArray good = Jpeg(Pattern(64, 48));
    rsplay::RsJpegDecoder decoder;
    QByteArray broken = good;
    for (int i = good.size() / 3; i < good.size() - 2; ++i) {
        broken[i] = char(0xFF);  // markers where the picture's data stands
    }
    const QByteArray cases[] = {QByteArray(), QByteArray("not a picture at all"), good.left(200), broken,
                                QByteArray::fromHex("ffd8ffc0001108ffffffff03012200021101031101ffd9")};
    for (const QByteArray& data : cases) {
        QImage picture(64, 48, QImage::Format_RGB32);
        QSize size;
        const bool read =
            decoder.ReadSize(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), size);
        const bool decoded =
            decoder.Decode(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), 1, picture);
        if (!decoded) {
            EXPECT_TRUE(picture.isNull());
        } else {
            // A cut picture may still decode (the library fills the rest): whole, at its size.
            EXPECT_TRUE(read);
            EXPECT_EQ(picture.size(), size);
        }
    }
    QImage picture;
    EXPECT_TRUE(decoder.Decode(reinterpret_cast<const uint8_t*>(good.constData()), size_t(good.size()), 1, picture));
    EXPECT_EQ(picture.size(), QSize(64, 48));
}
