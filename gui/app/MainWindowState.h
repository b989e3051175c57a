#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// What the settings file keeps of the main window (MainView::state).
struct MainWindowState
{
    QByteArray normalGeometry;
    QByteArray miniGeometry;
    int windowMode = 1;  // Normal
    QString language = QStringLiteral("eng");
};
Q_DECLARE_METATYPE(MainWindowState)
