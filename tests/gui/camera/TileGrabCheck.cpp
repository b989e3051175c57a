// Checks screen grabs of camera tiles for the acceptance run:
//
//   quorel-tile-check playing <png> <x> <y> <w> <h>          the area shows a picture:
//                                                            many colours, not one shade
//   quorel-tile-check changed <a.png> <b.png> <x> <y> <w> <h> the area differs between two grabs
//                                                            (more than 100 pixels)
//   quorel-tile-check black <png> <x> <y> <w> <h>            the area is almost all black
//   quorel-tile-check colour <png> <#rrggbb> <x> <y> <w> <h>  the area holds the colour
//   quorel-tile-check mean <png> <x> <y> <w> <h>             prints the area's mean colour "r g b"
//
// Exit 0 when the check holds, 1 when not (with the figures on stderr), 2 on bad use.

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QImage load(const char* path)
{
    return QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
}

QRect area(char** argv)
{
    return QRect(std::atoi(argv[0]), std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
}

int usage()
{
    std::fprintf(stderr, "usage: quorel-tile-check playing|black <png> x y w h | changed <a> <b> x y w h | "
                         "colour <png> #rrggbb x y w h\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 7) {
        return usage();
    }
    const QByteArray what(argv[1]);
    const QImage image = load(argv[2]);
    if (image.isNull()) {
        std::fprintf(stderr, "quorel-tile-check: %s does not load\n", argv[2]);
        return 1;
    }
    if ((what == "playing" || what == "black") && argc == 7) {
        const QRect r = area(argv + 3).intersected(image.rect());
        QSet<QRgb> colours;
        long dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                colours.insert(p);
                dark += qGray(p) < 24 ? 1 : 0;
            }
        }
        const long all = long(r.width()) * r.height();
        std::fprintf(stderr, "quorel-tile-check: %s area %dx%d: %d colours, %ld of %ld dark\n", argv[2], r.width(),
                     r.height(), colours.size(), dark, all);
        if (what == "playing") {
            return all > 0 && colours.size() > 64 && dark < all * 9 / 10 ? 0 : 1;
        }
        return all > 0 && dark >= all * 97 / 100 ? 0 : 1;
    }
    if (what == "mean" && argc == 7) {
        const QRect r = area(argv + 3).intersected(image.rect());
        long sum[3] = {0, 0, 0};
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
            }
        }
        const long all = std::max(1L, long(r.width()) * r.height());
        std::printf("%ld %ld %ld\n", sum[0] / all, sum[1] / all, sum[2] / all);
        return r.isEmpty() ? 1 : 0;
    }
    if (what == "changed" && argc == 8) {
        const QImage other = load(argv[3]);
        const QRect r = area(argv + 4).intersected(image.rect()).intersected(other.rect());
        long differing = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                differing += image.pixel(x, y) != other.pixel(x, y) ? 1 : 0;
            }
        }
        std::fprintf(stderr, "quorel-tile-check: %ld pixels differ\n", differing);
        return differing > 100 ? 0 : 1;
    }
    if (what == "colour" && argc == 8) {
        const QColor colour(QString::fromLatin1(argv[3]));
        const QRect r = area(argv + 4).intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if ((image.pixel(x, y) | 0xff000000u) == (colour.rgb() | 0xff000000u)) {
                    return 0;
                }
            }
        }
        std::fprintf(stderr, "quorel-tile-check: %s lacks %s in the area\n", argv[2], argv[3]);
        return 1;
    }
    return usage();
}
