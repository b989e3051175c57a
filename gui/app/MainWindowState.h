#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// What the settings file keeps of the main window. The controller reaches the window's
// state through its "state" property, since the window's library comes after its own.
struct MainWindowState
{
    QByteArray normalGeometry;
    QByteArray miniGeometry;
    int windowMode = 1;  // Normal
    QString language = QStringLiteral("eng");
};
Q_DECLARE_METATYPE(MainWindowState)
