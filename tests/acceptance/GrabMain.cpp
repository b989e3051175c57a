// The acceptance tests' screen grabber, run against the test's X server.
//
//   quorel-grab --screen <out.png>           the whole screen
//   quorel-grab --window <id> <out.png>      one window, by its X id
//   quorel-grab --check <png> <#rrggbb>...   exit 0 when the picture is not blank
//                                            (more than 8 colours) and holds each colour

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: quorel-grab --screen <out.png> | --window <id> <out.png> | --check <png> <#rrggbb>...\n");
    return 2;
}

int save(const QPixmap& pixmap, const char* path)
{
    // A null pixmap is never handed to the writer. A failed grab and a failed write share one
    // message and exit code 1, which keeps them apart from the usage error's 2.
    if (pixmap.isNull() || !pixmap.save(QString::fromLocal8Bit(path), "PNG")) {
        std::fprintf(stderr, "quorel-grab: nothing grabbed or %s not written\n", path);
        return 1;
    }
    return 0;
}

int check(const char* path, int count, char** colours)
{
    // A picture that fails to load stays null through the conversion, so the one test below covers
    // it. Format_RGB32 gives four bytes a pixel, which is what lets a scan line be read as QRgb.
    const QImage image = QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "quorel-grab: %s does not load\n", path);
        return 1;
    }
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The alpha byte is forced to 0xff here and in the lookup below, so only red, green
            // and blue decide whether two colours are equal.
            seen.insert(line[x] | 0xff000000u);
        }
    }
    int result = 0;
    // Eight distinct colours still count as blank; nine pass.
    if (seen.size() <= 8) {
        std::fprintf(stderr, "quorel-grab: %s is blank (%d colours)\n", path, seen.size());
        result = 1;
    }
    // The loop goes on after a miss, so one run names each missing colour. Text that is no colour
    // counts as missing too.
    for (int i = 0; i < count; ++i) {
        const QColor colour(QString::fromLatin1(colours[i]));
        if (!colour.isValid() || !seen.contains(colour.rgb() | 0xff000000u)) {
            std::fprintf(stderr, "quorel-grab: %s lacks the colour %s\n", path, colours[i]);
            result = 1;
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    // Checked before the screen is looked up, because a check needs none. With one colour argc is
    // 4, so the count is 1 and argv + 3 points at it.
    if (argc >= 3 && QByteArray(argv[1]) == "--check") {
        QGuiApplication app(argc, argv);
        return check(argv[2], argc - 3, argv + 3);
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "quorel-grab: no screen\n");
        return 1;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--screen") {
        return save(screen->grabWindow(0), argv[2]);
    }
    if (argc == 4 && QByteArray(argv[1]) == "--window") {
        bool ok = false;
        // Base 0 accepts decimal and 0x-prefixed ids alike: 0x1a is 26.
        const WId id = QByteArray(argv[2]).toULongLong(&ok, 0);
        if (!ok) {
            return usage();
        }
        return save(screen->grabWindow(id), argv[3]);
    }
    return usage();
}
