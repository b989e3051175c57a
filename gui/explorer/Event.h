#pragma once
// One event the event panel lists: what happened, to which camera of which
// server, and when. Copied with the lists that hold it; the models hand out
// pointers into their own list, valid until the list is replaced.

#include "QuorelDateTime.h"

#include <QMetaType>
#include <QPixmap>
#include <QString>

struct Event {
    int id = 0;
    QString eventName;
    QString cameraName;
    QString serverName;
    QuorelDateTime time{QDateTime(), QVariant(QString())};
    QPixmap picture;
};

Q_DECLARE_METATYPE(const Event*)
