// The acceptance tests' check of parts of a grabbed picture:
//
//   quorel-region-check varied <png> <x> <y> <w> <h>...          each rectangle holds
//                                                                more than 1000 colours
//   quorel-region-check changed <a.png> <b.png> <x> <y> <w> <h>... in each rectangle at
//                                                                least 200 pixels differ
//                                                                between the two pictures
//   quorel-region-check colour <png> <x> <y> <w> <h> <#rrggbb>...  the rectangle holds
//                                                                each colour
//
// Exit 0 when every rectangle passes; each failure is named on stderr.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QSet>

#include <cstdio>

namespace {

// A picture holds far more colours than an empty tile's gradient (some 200), and a
// playing one changes more than a blinking cursor.
constexpr int kVariedColours = 1000;
constexpr int kChangedPixels = 200;

int usage()
{
    std::fprintf(stderr,
                 "usage: quorel-region-check varied <png> <x y w h>... | changed <a.png> <b.png> <x y w h>... | "
                 "colour <png> <x y w h> <#rrggbb>...\n");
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
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        return usage();
    }
    const QByteArray mode(argv[1]);
    QImage a;
    QList<QRect> rects;
    int failed = 0;
    if (mode == "varied") {
        if (!load(argv[2], a) || !rectangles(argc - 3, argv + 3, a, rects)) {
            return usage();
        }
        for (const QRect& r : rects) {
            const int colours = coloursIn(a, r).size();
            std::printf("%d,%d %dx%d: %d colours\n", r.x(), r.y(), r.width(), r.height(), colours);
            if (colours <= kVariedColours) {
                std::fprintf(stderr, "quorel-region-check: %s %d,%d %dx%d holds too few colours (%d)\n", argv[2], r.x(),
                             r.y(), r.width(), r.height(), colours);
                ++failed;
            }
        }
    } else if (mode == "changed") {
        QImage b;
        if (argc < 4 || !load(argv[2], a) || !load(argv[3], b) || a.size() != b.size() ||
            !rectangles(argc - 4, argv + 4, a, rects)) {
            return usage();
        }
        for (const QRect& r : rects) {
            const int differing = differingPixels(a, b, r);
            std::printf("%d,%d %dx%d: %d pixels differ\n", r.x(), r.y(), r.width(), r.height(), differing);
            if (differing < kChangedPixels) {
                std::fprintf(stderr, "quorel-region-check: %d,%d %dx%d hardly changes from %s to %s\n", r.x(), r.y(),
                             r.width(), r.height(), argv[2], argv[3]);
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
