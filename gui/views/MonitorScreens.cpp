#include "MonitorScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

MonitorScreens::MonitorScreens(QObject* parent) : QObject(parent)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this,
                [this] { emit screenCountChanged(QGuiApplication::screens().size()); });
        // Qt announces a removal while the screen is still listed.
        connect(app, &QGuiApplication::screenRemoved, this,
                [this] { emit screenCountChanged(QGuiApplication::screens().size() - 1); });
    }
}

QList<QRect> MonitorScreens::geometries() const
{
    QList<QRect> out;
    for (const QScreen* screen : QGuiApplication::screens()) {
        out.append(screen->geometry());
    }
    return out;
}

int MonitorScreens::primary() const
{
    return QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
}

int MonitorScreens::screenOf(const QWidget* widget) const
{
    if (widget == nullptr) {
        return -1;
    }
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    const QList<QRect> screens = geometries();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).contains(centre)) {
            return i;
        }
    }
    return -1;
}
