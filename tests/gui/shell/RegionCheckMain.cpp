// The acceptance tests' check of parts of a grabbed picture:
//
//   quorel-region-check varied [--colours N] <png> <x> <y> <w> <h>...
//                                                                each rectangle holds
//                                                                more than N (1000) colours
//   quorel-region-check playing <png> <x> <y> <w> <h>...         each rectangle shows a
//                                                                picture: more than 64
//                                                                colours, under 90% dark
//   quorel-region-check black <png> <x> <y> <w> <h>...           each rectangle is almost
//                                                                all (97%) black
//   quorel-region-check changed [--pixels N] <a.png> <b.png> <x> <y> <w> <h>...
//                                                                in each rectangle at
//                                                                least N (200) pixels differ
//                                                                between the two pictures
//   quorel-region-check colour <png> <x> <y> <w> <h> <#rrggbb>...  the rectangle holds
//                                                                each colour
//   quorel-region-check mean <png> <x> <y> <w> <h>               prints the rectangle's
//                                                                mean colour "r g b"
//   quorel-region-check count <png> <x> <y> <w> <h>              prints the number of
//                                                                colours the rectangle holds
//   quorel-region-check markers <png> <x> <y> <w> <h> <rrggbb>...  where coloured markers
//                                                                are: a line "rrggbb X Y N"
//                                                                per colour, the middle of
//                                                                the N pixels within 60 of
//                                                                it in each channel (picture
//                                                                coordinates), or "rrggbb - - 0"
//
// Exit 0 when every rectangle passes; each failure is named on stderr.

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A picture holds far more colours than an empty tile's gradient (some 200), and a
// playing one changes more than a blinking cursor.
constexpr int kVariedColours = 1000;
constexpr int kChangedPixels = 200;
// A playing tile: more colours than a flat fill with a caption, not mostly black.
constexpr int kPlayingColours = 64;
constexpr int kDarkGrey = 24;
// How far a marker's pixels may stray from its colour in each channel after scaling.
constexpr int kMarkerTolerance = 60;

int usage()
{
    std::fprintf(stderr,
                 "usage: quorel-region-check varied [--colours N] <png> <x y w h>... | playing|black <png> <x y w h>... | "
                 "changed [--pixels N] <a.png> <b.png> <x y w h>... | colour <png> <x y w h> <#rrggbb>... | "
                 "mean|count <png> <x y w h> | markers <png> <x y w h> <rrggbb>...\n");
    return 2;
}

bool load(const char* path, QImage& image)
{
    image = QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "quorel-region-check: %s does not load\n", path);
        return false;
    }
    return true;
}

// Rectangles from groups of four numbers; false when one is malformed or outside.
bool rectangles(int count, char** args, const QImage& image, QList<QRect>& out)
{
    if (count <= 0 || count % 4 != 0) {
        return false;
    }
    for (int i = 0; i < count; i += 4) {
        const QRect r(atoi(args[i]), atoi(args[i + 1]), atoi(args[i + 2]), atoi(args[i + 3]));
        if (r.isEmpty() || !image.rect().contains(r)) {
            std::fprintf(stderr, "quorel-region-check: %d,%d %dx%d lies outside the %dx%d picture\n", r.x(), r.y(),
                         r.width(), r.height(), image.width(), image.height());
            return false;
        }
        out.append(r);
    }
    return true;
}

QSet<QRgb> coloursIn(const QImage& image, const QRect& r)
{
    QSet<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            seen.insert(line[x] | 0xff000000u);
        }
    }
    return seen;
}

long darkPixels(const QImage& image, const QRect& r)
{
    long n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            n += qGray(line[x]) < kDarkGrey ? 1 : 0;
        }
    }
    return n;
}

int differingPixels(const QImage& a, const QImage& b, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            n += (la[x] | 0xff000000u) != (lb[x] | 0xff000000u) ? 1 : 0;
        }
    }
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        return usage();
    }
    const QByteArray mode(argv[1]);
    QImage a;
    QList<QRect> rects;
    int failed = 0;
    if (mode == "varied") {
        int first = 2;
        int most = kVariedColours;
        if (argc > 3 && std::strcmp(argv[2], "--colours") == 0) {
            most = std::atoi(argv[3]);
            first = 4;
        }
        if (most < 0 || argc <= first || !load(argv[first], a) ||
            !rectangles(argc - first - 1, argv + first + 1, a, rects)) {
            return usage();
        }
        for (const QRect& r : rects) {
            const int colours = coloursIn(a, r).size();
            std::printf("%d,%d %dx%d: %d colours\n", r.x(), r.y(), r.width(), r.height(), colours);
            if (colours <= most) {
                std::fprintf(stderr, "quorel-region-check: %s %d,%d %dx%d holds too few colours (%d)\n", argv[first], r.x(),
                             r.y(), r.width(), r.height(), colours);
                ++failed;
            }
        }
    } else if (mode == "playing" || mode == "black") {
        if (!load(argv[2], a) || !rectangles(argc - 3, argv + 3, a, rects)) {
            return usage();
        }
        for (const QRect& r : rects) {
            const int colours = coloursIn(a, r).size();
            const long dark = darkPixels(a, r);
            const long all = long(r.width()) * r.height();
            std::printf("%d,%d %dx%d: %d colours, %ld of %ld dark\n", r.x(), r.y(), r.width(), r.height(), colours,
                        dark, all);
            const bool ok = mode == "playing" ? colours > kPlayingColours && dark < all * 9 / 10
                                              : dark >= all * 97 / 100;
            if (!ok) {
                std::fprintf(stderr, "quorel-region-check: %s %d,%d %dx%d is not %s\n", argv[2], r.x(), r.y(),
                             r.width(), r.height(), mode == "playing" ? "a picture" : "black");
                ++failed;
            }
        }
    } else if (mode == "mean") {
        if (argc != 7 || !load(argv[2], a) || !rectangles(4, argv + 3, a, rects)) {
            return usage();
        }
        const QRect& r = rects.first();
        long sum[3] = {0, 0, 0};
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                sum[0] += qRed(line[x]);
                sum[1] += qGreen(line[x]);
                sum[2] += qBlue(line[x]);
            }
        }
        const long all = long(r.width()) * r.height();
        std::printf("%ld %ld %ld\n", sum[0] / all, sum[1] / all, sum[2] / all);
    } else if (mode == "count") {
        if (argc != 7 || !load(argv[2], a) || !rectangles(4, argv + 3, a, rects)) {
            return usage();
        }
        std::printf("%d\n", coloursIn(a, rects.first()).size());
    } else if (mode == "markers") {
        if (argc < 8 || !load(argv[2], a) || !rectangles(4, argv + 3, a, rects)) {
            return usage();
        }
        const QRect& r = rects.first();
        for (int i = 7; i < argc; ++i) {
            const QColor colour(QLatin1Char('#') + QString::fromLatin1(argv[i]));
            if (!colour.isValid()) {
                return usage();
            }
            long sx = 0;
            long sy = 0;
            long n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (std::abs(qRed(line[x]) - colour.red()) <= kMarkerTolerance &&
                        std::abs(qGreen(line[x]) - colour.green()) <= kMarkerTolerance &&
                        std::abs(qBlue(line[x]) - colour.blue()) <= kMarkerTolerance) {
                        sx += x;
                        sy += y;
                        ++n;
                    }
                }
            }
            if (n > 0) {
                std::printf("%s %ld %ld %ld\n", argv[i], sx / n, sy / n, n);
            } else {
                std::printf("%s - - 0\n", argv[i]);
            }
        }
    } else if (mode == "changed") {
        int first = 2;
        int least = kChangedPixels;
        if (argc > 3 && std::strcmp(argv[2], "--pixels") == 0) {
            least = std::atoi(argv[3]);
            first = 4;
        }
        QImage b;
        if (least <= 0 || argc < first + 2 || !load(argv[first], a) || !load(argv[first + 1], b) ||
            a.size() != b.size() || !rectangles(argc - first - 2, argv + first + 2, a, rects)) {
            return usage();
        }
        for (const QRect& r : rects) {
            const int differing = differingPixels(a, b, r);
            std::printf("%d,%d %dx%d: %d pixels differ\n", r.x(), r.y(), r.width(), r.height(), differing);
            if (differing < least) {
                std::fprintf(stderr, "quorel-region-check: %d,%d %dx%d hardly changes from %s to %s\n", r.x(), r.y(),
                             r.width(), r.height(), argv[first], argv[first + 1]);
                ++failed;
            }
        }
    } else if (mode == "colour") {
        if (argc < 8 || !load(argv[2], a) || !rectangles(4, argv + 3, a, rects)) {
            return usage();
        }
        const QSet<QRgb> seen = coloursIn(a, rects.first());
        for (int i = 7; i < argc; ++i) {
            const QColor colour(QString::fromLatin1(argv[i]));
            if (!colour.isValid() || !seen.contains(colour.rgb() | 0xff000000u)) {
                std::fprintf(stderr, "quorel-region-check: %s lacks %s in %d,%d %dx%d\n", argv[2], argv[i],
                             rects.first().x(), rects.first().y(), rects.first().width(), rects.first().height());
                ++failed;
            }
        }
    } else {
        return usage();
    }
    return failed == 0 ? 0 : 1;
}
