#include "WindowMode.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

QString windowModeName(int mode)
{
    switch (mode) {
    case WINDOW_MODE_NORMAL:
        return QStringLiteral("Normal");
    case WINDOW_MODE_MAXIMIZED:
        return QStringLiteral("Maximized");
    case WINDOW_MODE_FULLSCREEN:
        return QStringLiteral("FullScreen");
    case WINDOW_MODE_MINI:
        return QStringLiteral("Mini");
    default:
        return QString();
    }
}

QByteArray defaultWindowGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    QWidget probe;
    probe.setGeometry(defaultWindowRect(screen ? screen->availableGeometry().size() : QSize(1024, 768)));
    return probe.saveGeometry();
}

QRect defaultWindowRect(const QSize& available)
{
    const int w = available.width();
    const int h = available.height();
    const bool wide = w >= 1225;
    const int width = wide ? 1224 : 1024;
    int x = w / 2 - (wide ? 612 : 512);
    if (x <= 0) {
        x = 0;
    }
    // The available area's own origin is not added: the window is placed as on a
    // screen whose work area starts at the corner.
    const int y = h / 2 < 385 ? 0 : h / 2 - 384;
    return QRect(x, y, width, 768);
}
