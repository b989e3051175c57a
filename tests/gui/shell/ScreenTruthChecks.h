#pragma once
// Checks of what the operator sees of the main window, read from its picture rather
// than from the widgets' state, for the window tests and the random walks through it.
// Each answers with an empty text when the rule holds and otherwise says what breaks it.
//
//   timelineBarsBreach      the timeline paints bars on the rows of its listed lines
//                           only, and each listed line's bars in view are painted
//                           (read from the window as it is on screen: rows left
//                           over by an earlier paint count);
//   replayIconBreach        a live tile's quick-replay icon is drawn checked only
//                           while its replay runs (the tile plays back), and in the
//                           hover look only while the pointer is over it;
//   playbackTileTimesBreach each playback tile of the current tab shows the cursor's
//                           time, or "NO VIDEO" on black (given the recorders: where
//                           its recorder holds no record then, or cannot answer);
//   timelineRulerBreach     the ruler's date labels name the day shown (without lines,
//                           this computer's today) or a day beside it, and a cursor with
//                           records is drawn where its time lies on the view as it stands.

#include "CameraIndicatorPanel.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "Conversions.h"
#include "MainWindow.h"
#include "PlaybackTileCheck.h"
#include "TimeLinePanel.h"
#include "TimelineControl.h"
#include "TimelineDataItem.h"
#include "TimelineScale.h"
#include "TimelineScaleButton.h"
#include "TimelineScene.h"
#include "TimelineTypes.h"
#include "TimelineView.h"
#include "VideoWidget.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QGraphicsRectItem>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace screentruth {

// The part of the window the widget covers, as it is on screen now (the window's
// backing store: what the last paints left there, not a fresh paint of the widget).
inline QImage onScreen(QWidget* widget)
{
    QWidget* window = widget->window();
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || handle->screen() == nullptr || !widget->isVisible()) {
        return QImage();
    }
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return handle->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The colours the timeline paints its records in (green, blue and red).
inline bool isRecordBrush(QRgb c)
{
    static const std::set<QRgb> colours = {QColor("#78CB54").rgb(), QColor("#0000FF").rgb(),
                                           QColor("#FF0000").rgb()};
    return colours.count(c | 0xFF000000u) != 0;
}

// A painted pixel of a bar: of a strong colour, as the records' are, also where the
// timeline dims them (outside an export tab's selection its shade turns the green
// into 55,91,46); the ground, the names and the rulers are greys.
inline bool isBarColour(QRgb c)
{
    const int hi = std::max({qRed(c), qGreen(c), qBlue(c)});
    const int lo = std::min({qRed(c), qGreen(c), qBlue(c)});
    return hi >= 80 && hi - lo >= 40;
}

inline QString timelineBarsBreach(MainWindow& w)
{
    TimelineView* view = w.timeLinePanel()->view();
    QWidget* port = view->viewport();
    const QImage shot = onScreen(port);
    if (shot.isNull()) {
        return QString();
    }
    TimelineScene* scene = view->timelineScene();
    // Columns where something else lies over the bars: the control bar over the view's
    // left part, the cursor and the selection's markers.
    std::vector<bool> covered(size_t(shot.width()), false);
    const auto cover = [&](QWidget* over) {
        if (over == nullptr || !over->isVisible()) {
            return;
        }
        const QPoint at = port->mapFromGlobal(over->mapToGlobal(QPoint(0, 0)));
        for (int x = std::max(0, at.x() - 1); x < std::min(shot.width(), at.x() + over->width() + 1); ++x) {
            covered[size_t(x)] = true;
        }
    };
    cover(w.timeLinePanel()->control());
    for (QWidget* child : port->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        cover(child);
    }
    // The cursor and the markers are the view's own children, over its viewport.
    cover(view->cursorWidget());
    for (const char* marker : {"leftSelectionMarker", "rightSelectionMarker"}) {
        cover(view->findChild<QWidget*>(QLatin1String(marker), Qt::FindDirectChildrenOnly));
    }
    // A record's bar fills the top ten units of its row.
    const double shownX = view->mapToScene(port->rect().center()).x();
    const auto rowBand = [&](int row) {
        const int top = view->mapFromScene(QPointF(shownX, row * Timeline::ROW_HEIGHT + 2)).y();
        const int bottom = view->mapFromScene(QPointF(shownX, row * Timeline::ROW_HEIGHT + 8)).y();
        return std::make_pair(top, bottom);
    };
    // The columns each listed line's shown bars should fill.
    std::map<int, int> expected;
    for (QGraphicsItem* item : scene->items()) {
        if (item->type() != TimelineDataItem::Type || !item->isVisible()) {
            continue;
        }
        const auto* bar = static_cast<const TimelineDataItem*>(item);
        if (!isRecordBrush(bar->brush().color().rgb())) {
            continue;
        }
        const auto* row = dynamic_cast<const QGraphicsRectItem*>(item->parentItem());
        if (row == nullptr) {
            continue;
        }
        const int index = int(row->rect().top() / Timeline::ROW_HEIGHT);
        const QRect span = view->mapFromScene(bar->sceneBoundingRect()).boundingRect();
        int columns = 0;
        for (int x = std::max(0, span.left() + 1); x < std::min(shot.width(), span.right()); ++x) {
            columns += covered[size_t(x)] ? 0 : 1;
        }
        expected[index] += columns;
    }
    QStringList wrong;
    for (int row = 0; row < Timeline::MAX_TIMELINE_CHANNELS; ++row) {
        const auto band = rowBand(row);
        if (band.second < 0 || band.first >= shot.height()) {
            continue;
        }
        int painted = 0;
        QStringList at;
        for (int x = 0; x < shot.width(); ++x) {
            if (covered[size_t(x)]) {
                continue;
            }
            bool bar = false;
            for (int y = std::max(0, band.first); y <= std::min(shot.height() - 1, band.second) && !bar; ++y) {
                bar = isBarColour(shot.pixel(x, y));
            }
            painted += bar ? 1 : 0;
            if (bar && at.size() < 12) {
                at << QString::number(x);
            }
        }
        if (row >= scene->linesCount() && painted >= 3) {
            wrong << QStringLiteral("row %1 shows bars (%2 columns, from x %3) where the timeline lists %4 lines")
                         .arg(row)
                         .arg(painted)
                         .arg(at.join(QLatin1Char(',')))
                         .arg(scene->linesCount());
        } else if (row < scene->linesCount() && expected[row] >= 6 && painted == 0) {
            wrong << QStringLiteral("line %1 shows none of its bars (%2 columns of them in view)")
                         .arg(row)
                         .arg(expected[row]);
        }
    }
    if (!wrong.isEmpty() && qEnvironmentVariableIsSet("QUOREL_SHOT_DEBUG")) {
        shot.save(qEnvironmentVariable("QUOREL_SHOT_DEBUG"));
    }
    return wrong.join(QStringLiteral("; "));
}

// The quick-replay button's look, checked or not: the picture of a button of the same
// name, class and size, in a frame of the overlay's name under the window's style
// sheet, with no pointer over it.
inline QImage replayIconLook(QPushButton* button, bool checked)
{
    QFrame frame;
    frame.setObjectName(QStringLiteral("CameraIndicatorPanel"));
    frame.setStyleSheet(button->window()->styleSheet());
    QPushButton probe(&frame);
    probe.setObjectName(button->objectName());
    probe.setProperty("class", button->property("class"));
    probe.setCheckable(true);
    probe.resize(button->size());
    probe.setChecked(checked);
    return probe.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QImage replayIconPicture(QPushButton* button)
{
    return button->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether the quick-replay button would be drawn in its checked look: its picture
// nearer the checked look than the unchecked one.
inline bool drawnChecked(QPushButton* button)
{
    const QImage on = replayIconLook(button, true);
    const QImage off = replayIconLook(button, false);
    const QImage shown = replayIconPicture(button);
    const auto distance = [&shown](const QImage& other) {
        qint64 sum = 0;
        for (int y = 0; y < std::min(shown.height(), other.height()); ++y) {
            for (int x = 0; x < std::min(shown.width(), other.width()); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = other.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        }
        return sum;
    };
    return on != off && distance(on) < distance(off);
}

// Whether the quick-replay button, unchecked and not pressed, with the pointer away from
// it, is drawn otherwise than its plain look: as in the skin's hover look, which Qt
// leaves on a button it was never told the pointer left.
inline bool drawnHoveredWithThePointerAway(QPushButton* button)
{
    if (button->isChecked() || button->isDown() || !button->isEnabled() ||
        button->rect().contains(button->mapFromGlobal(QCursor::pos()))) {
        return false;
    }
    return replayIconPicture(button) != replayIconLook(button, false);
}

inline QString replayIconBreach(MainWindow& w)
{
    const CamerasView* view = w.centralPanel()->currentCamerasView();
    if (view == nullptr) {
        return QString();
    }
    QStringList wrong;
    for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
        CameraPanel* tile = view->cameraAt(i);
        CameraIndicatorPanel* overlay = tile ? tile->existingIndicatorPanel() : nullptr;
        if (overlay == nullptr || !tile->isAssigned() || tile->isPlayback()) {
            continue;
        }
        QPushButton* icon = overlay->form().quickPlaybackButton;
        if (drawnChecked(icon)) {
            wrong << QStringLiteral("tile %1 (%2) plays live under a checked replay icon")
                         .arg(i)
                         .arg(tile->channelName());
        } else if (drawnHoveredWithThePointerAway(icon)) {
            wrong << QStringLiteral("tile %1 (%2) has its replay icon drawn hovered with the pointer away from it")
                         .arg(i)
                         .arg(tile->channelName());
        }
    }
    return wrong.join(QStringLiteral("; "));
}

// Whether the tile's picture is black, but for what the overlay paints over it.
inline bool pictureIsBlack(CameraPanel* tile)
{
    return tile->videoWidget() == nullptr || playbacktiles::showsBlack(tile);
}

// Each shown playback tile of the current tab shows a time within `toleranceMs` of the
// timeline's cursor, "NO VIDEO" on black, or still nothing ("SYNCING...", an empty
// stamp) while `waiting` allows it. Given the recorders, a tile whose recorder answers
// and holds a record at the cursor shows a time, neither "NO VIDEO" nor nothing: the
// caller allows the tiles their settle time by checking again.
inline QString playbackTileTimesBreach(MainWindow& w, qint64 toleranceMs = 3000, bool waiting = true,
                                       const playbacktiles::Recorders* recorders = nullptr)
{
    CamerasView* view = w.centralPanel()->currentCamerasView();
    if (view == nullptr) {
        return QString();
    }
    const QDateTime cursor = w.timeLinePanel()->view()->playbackPosition();
    const QString noVideo = QCoreApplication::translate("CameraIndicatorPanel", "NO VIDEO");
    const QString syncing = QCoreApplication::translate("CameraIndicatorPanel", "SYNCING...");
    QStringList wrong;
    for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
        CameraPanel* tile = view->cameraAt(i);
        if (tile == nullptr || !tile->isAssigned() || !tile->isPlayback() || !tile->isVisible()) {
            continue;
        }
        const CameraIndicatorPanel* overlay = tile->existingIndicatorPanel();
        const QString stamp = overlay ? overlay->form().timestampLabel->text() : QString();
        const QString name = tile->channelName();
        if (recorders != nullptr && cursor.isValid() && (stamp == noVideo || stamp == syncing || stamp.isEmpty())) {
            const recsim::RecorderSimulator* recorder = playbacktiles::recorderOf(*recorders, tile->channel());
            if (playbacktiles::recorderAnswers(recorder, tile->channel()) &&
                playbacktiles::heldAt(*recorder, tile->channel(), cursor, std::min<qint64>(toleranceMs, 5000)) ==
                    playbacktiles::Held::Record) {
                wrong << QStringLiteral("tile %1 (%2) shows \"%3\" at %4, where its recorder holds a record")
                             .arg(i)
                             .arg(name, stamp, cursor.toString(Qt::ISODate));
                continue;
            }
        }
        if (stamp == noVideo) {
            if (!pictureIsBlack(tile)) {
                wrong << QStringLiteral("tile %1 (%2) says \"NO VIDEO\" over a picture").arg(i).arg(name);
            }
            continue;
        }
        if (stamp.isEmpty() || stamp == syncing) {
            if (!waiting) {
                wrong << QStringLiteral("tile %1 (%2) shows \"%3\"").arg(i).arg(name, stamp);
            }
            continue;
        }
        const QDateTime shown = overlay->shownDateTime();
        const QDateTime at(cursor.date(), cursor.time(), Qt::UTC);
        const QDateTime seen(shown.date(), shown.time(), Qt::UTC);
        if (!cursor.isValid() || !shown.isValid() || std::llabs(seen.msecsTo(at)) > toleranceMs) {
            wrong << QStringLiteral("tile %1 (%2) shows %3 at %4")
                         .arg(i)
                         .arg(name, seen.toString(Qt::ISODate), at.toString(Qt::ISODate));
        }
    }
    return wrong.join(QStringLiteral("; "));
}

inline QString timelineRulerBreach(MainWindow& w)
{
    TimelineView* view = w.timeLinePanel()->view();
    TimelineScene* scene = view->timelineScene();
    // Without lines the ruler shows this computer's today, whatever day the scene holds.
    const QDateTime day = scene->isEmpty() ? QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC) : scene->currentDay();
    if (!view->isVisible() || !day.isValid()) {
        return QString();
    }
    QStringList wrong;
    for (const TimelineScaleButton* label : view->timeScale()->dateButtons()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        const QDate named = label->associatedTime().date();
        if (!named.isValid() || std::abs(named.daysTo(day.date())) > 1) {
            wrong << QStringLiteral("a date label reads \"%1\"").arg(label->text());
        }
    }
    const QDateTime position = view->playbackPosition();
    const QFrame* cursor = view->cursorWidget();
    if (position.isValid() && scene->recordsCount() > 0) {
        const double expected = view->sceneXToViewportX(Conversions::toSecs(position));
        if (!cursor->isVisible()) {
            wrong << QStringLiteral("no cursor is drawn for %1").arg(position.toString(Qt::ISODate));
        } else if (std::abs(cursor->x() - expected) > 1.5) {
            wrong << QStringLiteral("the cursor of %1 is drawn at x=%2, its time lies at x=%3")
                         .arg(position.toString(Qt::ISODate))
                         .arg(cursor->x())
                         .arg(expected, 0, 'f', 0);
        }
    }
    if (wrong.isEmpty()) {
        return QString();
    }
    return QStringLiteral("the timeline shows %1: %2").arg(day.date().toString(Qt::ISODate), wrong.join(QStringLiteral("; ")));
}

}  // namespace screentruth
