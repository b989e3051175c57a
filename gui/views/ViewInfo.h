#pragma once

#include "CameraLayout.h"
#include "Types.h"
#include "VideoRect.h"

#include <QList>
#include <QString>
#include <QUuid>

enum MonitorType { MONITOR_NONE = 0, MONITOR_ADDITIONAL = 1, MONITOR_INDEPENDENT = 2 };

// The tiles every view has, enough for the largest grid a view shows (6 by 6). A
// saved camera and the expanded camera name one of them by its index.
constexpr int kViewTileCount = 36;

// The layout of a saved view: the merged cells only; the other grid positions
// are implied 1 by 1 cells.
struct ViewLayoutInfo
{
    QString name;
    int resolution = 0;
    QUuid uuid;
    QList<CameraLayoutCell> cells;
};

// One camera placed in a saved view.
struct ViewCameraInfo
{
    int position = -1;
    int streamMode = 0;
    VideoRect zoom;  // the whole picture by default
    ChannelInfo channel;
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
    bool selected = false;
    int streamType = -1;
};

// A value snapshot of one view (a tab or a monitor window).
struct ViewInfo
{
    QUuid uuid;
    QString name;
    int cameraMode = 0;
    ViewLayoutInfo layout;
    QList<ViewCameraInfo> cameras;
    int expandedCameraIndex = -1;
    int monitorType = MONITOR_NONE;
    int monitorScreenIndex = -1;
    bool isBookmark = false;
    int tabIndex = -1;
    bool isCurrent = false;
};
