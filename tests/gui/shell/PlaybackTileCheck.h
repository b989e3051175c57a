#pragma once
// What a playback tab's tiles must show at any step, for the window tests and
// their walks: each playback tile shows a picture of the cursor's time, or
// "NO VIDEO" on black where its channel has no record at that time.

#include "CameraIndicatorPanel.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "MainWindow.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineView.h"
#include "VideoWidget.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include <cstdlib>
#include <sstream>
#include <string>

namespace playbacktiles {

// Whether the widget shows black only (a sample of its pixels, a grid of 16 by 16).
// The tile's picture is black: its video widget, but for the names and the
// time that widget paints over the picture.
inline bool showsBlack(CameraPanel* tile)
{
    VideoWidget* video = tile->videoWidget();
    const QImage image = video->grab().toImage();
    if (image.isNull()) {
        return false;
    }
    QRegion labels;
    if (CameraIndicatorPanel* overlay = tile->existingIndicatorPanel()) {
        labels = overlay->paintedOverPicture().translated(overlay->mapTo(tile, QPoint(0, 0)) -
                                                          video->mapTo(tile, QPoint(0, 0)));
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QPoint at(x * (image.width() - 1) / 15, y * (image.height() - 1) / 15);
            if (labels.contains(at)) {
                continue;
            }
            const QColor c = image.pixelColor(at);
            if (c.red() > 16 || c.green() > 16 || c.blue() > 16) {
                return false;
            }
        }
    }
    return true;
}

// Each shown playback tile of the window's current tab shows a picture within
// `toleranceMs` of the cursor's time, or none yet ("SYNCING..." or "NO VIDEO"),
// where its channel has a record then; "NO VIDEO" on black where it has none.
// Returns what breaks the rule, tile by tile; empty when it holds. Tiles of a
// playing tab can stand apart by a position tick and a few pictures: the
// tolerance says how far.
inline std::string playbackTilesShowTheCursorsTime(MainWindow& w, qint64 toleranceMs = 3000)
{
    CamerasView* view = w.centralPanel()->currentCamerasView();
    if (view == nullptr) {
        return std::string();
    }
    TimelineView* timeline = w.timeLinePanel()->view();
    TimelineScene* scene = timeline->timelineScene();
    const QDateTime cursor = timeline->playbackPosition();
    const QString noVideo = QCoreApplication::translate("CameraIndicatorPanel", "NO VIDEO");
    const QString syncing = QCoreApplication::translate("CameraIndicatorPanel", "SYNCING...");
    std::ostringstream out;
    for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
        CameraPanel* tile = view->cameraAt(i);
        if (tile == nullptr || !tile->isAssigned() || !tile->isPlayback()) {
            continue;
        }
        const CameraIndicatorPanel* overlay = tile->existingIndicatorPanel();
        const QString stamp = overlay ? overlay->form().timestampLabel->text() : QString();
        const std::string name = tile->channelName().toStdString();
        const std::string at = cursor.toString(Qt::ISODate).toStdString();
        if (!scene->lineHasRecordAt(tile->channel().GetFullId(), cursor)) {
            if (stamp != noVideo) {
                out << "tile " << i << " (" << name << ") shows \"" << stamp.toStdString() << "\" at " << at
                    << ", where it has no record; ";
            }
            if (tile->videoWidget() != nullptr && !showsBlack(tile)) {
                out << "tile " << i << " (" << name << ") shows a picture at " << at << ", where it has no record; ";
            }
            continue;
        }
        const QDateTime picture = tile->currentTime();
        if (picture.isValid()) {
            if (cursor.isValid() && std::llabs(picture.msecsTo(cursor)) > toleranceMs) {
                out << "tile " << i << " (" << name << ") shows "
                    << picture.toString(Qt::ISODate).toStdString() << " at " << at << "; ";
            }
        } else if (stamp != noVideo && stamp != syncing) {
            out << "tile " << i << " (" << name << ") shows \"" << stamp.toStdString() << "\" without a picture; ";
        }
    }
    return out.str();
}

}  // namespace playbacktiles
