#pragma once

// What the timeline scene asks of the view that shows it: the selection state, the
// first visible line, the playback cursor, the zoom limits, and the view's own
// clearing. The timeline view implements it and hands itself to the scene with
// TimelineScene::setHost; a scene in any other view (or none) works without it.

#include <QDateTime>
#include <QString>

class TimelineSceneHost
{
public:
    virtual ~TimelineSceneHost() = default;

    virtual bool isSelectionEnabled() const = 0;
    // The vertical scroll value divided by the row height, halves going up.
    virtual int currentRowIndex() const = 0;
    virtual QDateTime playbackPosition() const = 0;
    // Moves the cursor: not forced, no update, no centring.
    virtual void setPlaybackPosition(const QDateTime& time, const QString& sender) = 0;
    // Puts the cursor back to its default place.
    virtual void resetPlaybackPosition(const QString& sender) = 0;
    // More records came: a cursor that stands at its default place, untouched since,
    // moves to the default the records give now.
    virtual void followLatestRecord(const QString& sender) = 0;
    virtual void showSelection(bool show) = 0;
    virtual void clear(bool forced, const QString& dbgFrom) = 0;
    // Pixels per second: the smallest allowed zoom (0 until known) and the current one.
    virtual double maxOutZoom() const = 0;
    virtual double zoom() const = 0;
};
