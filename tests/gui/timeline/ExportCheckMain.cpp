// The export acceptance test's checks of what it made:
//
//   quorel-export-check avi <file> <frames|any>            our RIFF walk: a valid MJPEG AVI
//                                                          whose header, pictures and index
//                                                          count <frames> decodable pictures
//   quorel-export-check varied <png> <x> <y> <w> <h>       the rectangle holds more than 8 colours
//   quorel-export-check filled <png> <x> <y> <w> <h> <#rrggbb>
//                                                          a third of the rectangle or more
//                                                          is near that colour
//
// Exit 0 when the check passes; a failure is named on stderr.

#include "ExportFileChecks.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QSet>

#include <cstdio>
#include <cstdlib>

namespace {

bool rect(char** argv, const QImage& image, QRect& out)
{
    out = QRect(std::atoi(argv[0]), std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
    return !out.isEmpty() && image.rect().contains(out);
}

int fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "quorel-export-check: %s: %s\n", what, detail);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (kind == QLatin1String("avi") && argc == 4) {
        const exporttest::AviFacts avi = exporttest::readAvi(QString::fromLocal8Bit(argv[2]));
        if (!avi.valid) {
            return fail(argv[2], "not a Motion-JPEG AVI");
        }
        // "any": the counts agree with one another.
        const int frames = QByteArray(argv[3]) == "any" ? avi.moviFrames : std::atoi(argv[3]);
        if (int(avi.headerFrames) != frames || avi.moviFrames != frames || avi.indexFrames != frames ||
            avi.decoded != frames) {
            std::fprintf(stderr, "quorel-export-check: %s: header %u, pictures %d, index %d, decoded %d, wanted %d\n",
                         argv[2], avi.headerFrames, avi.moviFrames, avi.indexFrames, avi.decoded, frames);
            return 1;
        }
        return 0;
    }
    if ((kind == QLatin1String("varied") && argc == 7) || (kind == QLatin1String("filled") && argc == 8)) {
        const QImage image = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
        QRect area;
        if (image.isNull() || !rect(argv + 3, image, area)) {
            return fail(argv[2], "no picture, or the rectangle lies outside it");
        }
        if (kind == QLatin1String("varied")) {
            QSet<QRgb> colours;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    colours.insert(image.pixel(x, y));
                }
            }
            return colours.size() > 8 ? 0 : fail(argv[2], "the rectangle is uniform");
        }
        const QColor wanted(QString::fromLatin1(argv[7]));
        int near = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(image.pixel(x, y));
                if (std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green()) +
                        std::abs(c.blue() - wanted.blue()) < 60) {
                    ++near;
                }
            }
        }
        return near * 3 >= area.width() * area.height() ? 0 : fail(argv[2], "the rectangle is not filled");
    }
    std::fprintf(stderr, "usage: quorel-export-check avi <file> <frames> | varied <png> <x y w h> | "
                         "filled <png> <x y w h> <#rrggbb>\n");
    return 2;
}
