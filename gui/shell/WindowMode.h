#pragma once

#include "MainWindowMode.h"
#include "MainWindowState.h"

#include <QByteArray>
#include <QMetaType>
#include <QRect>
#include <QSize>
#include <QString>


// "Normal", "Maximized", "FullScreen", "Mini"; empty for anything else. The style
// sheets select on these as the panels' "class".
QString windowModeName(int mode);

// The saved geometry of a first-start window: 1024 x 768 (1224 x 768 on a screen at
// least 1225 wide) centred on the primary screen's available area.
QByteArray defaultWindowGeometry();
// The rectangle of that window for an available area of the given size.
QRect defaultWindowRect(const QSize& available);
