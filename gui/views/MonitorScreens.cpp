#include "MonitorScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// QUOREL_SCREEN_SPLIT=N counts each screen as N equal screens side by side: a virtual
// X server gives Qt a single screen however many it is started with, and the monitor
// windows are tried on one wide screen so.
int screenSplit()
{
    bool ok = false;
    const int split = qEnvironmentVariableIntValue("QUOREL_SCREEN_SPLIT", &ok);
    return ok && split > 1 && split <= 8 ? split : 1;
}

}  // namespace

MonitorScreens::MonitorScreens(QObject* parent) : QObject(parent)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this,
                [this] { emit screenCountChanged(QGuiApplication::screens().size() * screenSplit()); });
        // Qt announces a removal while the screen is still listed.
        connect(app, &QGuiApplication::screenRemoved, this,
                [this] { emit screenCountChanged((QGuiApplication::screens().size() - 1) * screenSplit()); });
    }
}

QList<QRect> MonitorScreens::geometries() const
{
    const int split = screenSplit();
    QList<QRect> out;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect whole = screen->geometry();
        const int width = whole.width() / split;
        for (int i = 0; i < split; ++i) {
            out.append(QRect(whole.x() + i * width, whole.y(), width, whole.height()));
        }
    }
    return out;
}

int MonitorScreens::primary() const
{
    const int index = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    return index < 0 ? index : index * screenSplit();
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
