#pragma once
// What the event list and panel tests share: events made by hand and pictures
// saved in the build tree (waits, the skin and the real client come from the
// camera tile tests' support).

#include "Event.h"

#include <QDir>
#include <QWidget>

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
