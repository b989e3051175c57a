#pragma once
// What the event list and panel tests share: events made by hand, bounded waits
// that keep the event loop turning, the skin read once, and pictures saved in the
// build tree.

#include "Event.h"
#include "SkinPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <functional>

namespace eventtest {

inline Event makeEvent(const QString& name, const QString& camera, const QString& server, const QDateTime& when)
{
    Event event;
    event.eventName = name;
    event.cameraName = camera;
    event.serverName = server;
    event.time = QuorelDateTime(when, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return event;
}

inline QDateTime at(int day, int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

inline void initSkinOnce()
{
    static bool done = false;
    if (!done) {
        initSkinPaths(QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + QStringLiteral("/gui/app"));
        done = true;
    }
}

// Saves the widget's picture under <build>/screens/explorer/<name>.png.
inline QString grabPicture(QWidget& widget, const QString& name)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + QStringLiteral("/screens/explorer");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}

}  // namespace eventtest
