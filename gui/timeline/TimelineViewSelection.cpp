// The selection side of the timeline view: the two markers with their shades, the
// export size of the selected records, the hidden statistics label, and the saving
// and restoring of a tab's timeline state.

#include "TimelineView.h"

#include "TimelineControl.h"
#include "TimelineScene.h"

#include "Conversions.h"
#include "Logging.h"

#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QVariant>

namespace {

// Keeps an interval of time on the timeline, draws it as two shades over what lies outside it with
// a marker at each border, and reports its changes. Intervals set by code go through
// setSelectionInterval, which clamps them to the records before the borders are drawn; a drag
// writes one border straight from the mouse. The markers' "mode" property is shared state: the
// drawing sets it and the hit test reads it to learn which borders are out of view. The rest saves
// a tab's state and restores it in two steps, first the day, then, once its records are in, zoom,
// cursor and selection.
const char* const LOG_TL_VIEW = "TL_VIEW";
// Pixels from a shade's inner edge back to its marker's left side. The larger offset serves a
// border beyond the right end of the view, so that more of the marker stays inside.
constexpr int MARKER_OFFSET = 3;
constexpr int MARKER_OFFSET_AWAY = 6;
const QString AWAY = QStringLiteral("away");
const QString SELECTION = QStringLiteral("selection");

// The "class" property lets a style sheet tell markers from shades. Shades let the mouse through,
// so a press on the dimmed part still reaches the timeline; markers take it and show the split
// cursor.
QFrame* selectionFrame(QWidget* parent, const QString& name, bool marker)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    if (marker) {
        frame->setProperty("class", QStringLiteral("SelectionMarker"));
        frame->setCursor(Qt::SplitHCursor);
    } else {
        frame->setProperty("class", QStringLiteral("Selection"));
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return frame;
}

}  // namespace

void TimelineView::createSelectionWidgets()
{
    m_selection.backLeft = selectionFrame(this, QStringLiteral("leftSelection"), false);
    m_selection.markerLeft = selectionFrame(this, QStringLiteral("leftSelectionMarker"), true);
    m_selection.markerLeft->installEventFilter(this);
    m_selection.backRight = selectionFrame(this, QStringLiteral("rightSelection"), false);
    m_selection.markerRight = selectionFrame(this, QStringLiteral("rightSelectionMarker"), true);
    m_selection.markerRight->installEventFilter(this);
    // Given the parent again, the markers lie above both shades.
    m_selection.markerLeft->setParent(this);
    m_selection.markerRight->setParent(this);
    // Comes last, as it touches all four frames.
    resetSelection();
}

QFrame* TimelineView::selectionWidget(int index) const
{
    switch (index) {
    case 0:
        return m_selection.backLeft;
    case 1:
        return m_selection.markerLeft;
    case 2:
        return m_selection.backRight;
    case 3:
        return m_selection.markerRight;
    default:
        return nullptr;
    }
}

// Without a query installed the view counts as no export view.
bool TimelineView::isExportView() const
{
    return m_exportViewQuery && m_exportViewQuery();
}

// Hides the frames as well as clearing the times: a hidden left marker is how
// checkSelectionVisibility knows that no selection is drawn yet. The visible and enabled flags
// stay as they are.
void TimelineView::resetSelection()
{
    m_selection.left = QDateTime();
    m_selection.right = QDateTime();
    m_selection.backLeft->setGeometry(QRect());
    m_selection.backRight->setGeometry(QRect());
    m_selection.backLeft->hide();
    m_selection.markerLeft->hide();
    m_selection.backRight->hide();
    m_selection.markerRight->hide();
}

// With no records yet, showing only sets the flag; onDayDataLoaded tries again when records come.
void TimelineView::showSelection(bool show)
{
    m_selection.visible = show;
    if (show) {
        checkSelectionVisibility();
    } else {
        resetSelection();
    }
}

// Disabling stops drags in two places: the left press skips the hit test and
// auxSetSelectionByMouse returns at once. Intervals set by code are still applied.
void TimelineView::setSelectionEnabled(bool enabled)
{
    m_selection.markerLeft->setEnabled(enabled);
    m_selection.markerRight->setEnabled(enabled);
    m_selection.enabled = enabled;
}

// Null times ask setSelection for its default interval. The test for a hidden marker keeps later
// record arrivals from replacing a selection already drawn.
void TimelineView::checkSelectionVisibility()
{
    if (m_selection.visible && m_selection.markerLeft->isHidden() && m_scene->hasData(ChannelFullId())) {
        setSelection(true, QDateTime(), QDateTime());
    }
}

// Uses the given interval if it is a valid range with neither end at second 0 of the epoch, and
// otherwise makes a default one. Does nothing without lines or a valid day.
void TimelineView::setSelection(bool sendUpdateSignal, QDateTime fromTime, QDateTime toTime)
{
    if (m_scene->isEmpty() || !Conversions::isValidUtc(m_scene->currentDay())) {
        return;
    }
    // The wanted borders become the selection only once they are applied: an interval
    // that clamps to nothing leaves the current selection as it is.
    bool zoom = false;
    QDateTime left = fromTime;
    QDateTime right = toTime;
    const bool given = Conversions::isValidUtcRange(fromTime, toTime) && fromTime.toTime_t() && toTime.toTime_t();
    const bool wasChosen = m_selection.chosen;
    // Holds only for the length of this call, so that slots run by the signals below see whether
    // the interval was given or made up; the earlier value comes back at the end.
    m_selection.chosen = given;
    if (!given) {
        const QDateTime day = m_scene->currentDay();
        const QDateTime position = m_playback.position;
        if (Conversions::isValidUtc(position) && position.date() == day.date()) {
            // Five minutes around the cursor: at 12:00:00 the selection runs from 11:57:30 to
            // 12:02:30, and the view zooms to it.
            left = position.addSecs(-150);
            right = position.addSecs(150);
            zoom = true;
        } else {
            emit zoomExpected(0.0, Timeline::ZOOM_CHANGE_POSITION, false);
            // A sixth of the day on each side of its middle. From midnight that is 86400 / 6 =
            // 14400 s, so the middle is 12:00 and the selection runs from 08:00 to 16:00.
            const qint64 interval = day.secsTo(QDateTime(day.date().addDays(1), QTime(0, 0), Qt::UTC)) / 6;
            LOG_ASSERT(interval > 0);
            const QDateTime middle = day.addSecs(interval * 3);
            left = middle.addSecs(-interval);
            right = middle.addSecs(interval);
        }
    }
    setSelectionInterval(sendUpdateSignal, left, right, zoom);
    m_selection.chosen = wasChosen;
}

// If either end is null, the current selection is applied again, which redraws it. An empty or
// reversed interval, or a day without records, changes nothing.
void TimelineView::setSelectionInterval(bool sendAlways, QDateTime from, QDateTime to, bool zoomTo)
{
    if (from.isNull() || to.isNull()) {
        from = m_selection.left;
        to = m_selection.right;
    }
    if (!Conversions::isValidUtcRange(from, to) || from >= to || !m_scene->hasData(ChannelFullId())) {
        return;
    }
    const QDateTime lo = m_scene->minDataTime(ChannelFullId());
    const QDateTime hi = m_scene->maxDataTime(ChannelFullId());
    LOG_ASSERT(lo <= hi);
    LOG_ASSERT(lo.timeSpec() == Qt::UTC && hi.timeSpec() == Qt::UTC);
    QDateTime start = from;
    QDateTime end = to;
    if (lo.toTime_t() && hi.toTime_t()) {
        // With records from 08:00 to 20:00, a wish for 06:00 to 09:00 becomes 08:00 to 09:00. One
        // for 05:00 to 07:00 puts both ends at 08:00 and is dropped below, before the members are
        // touched.
        start = std::min(std::max(from, lo), hi);
        end = std::min(std::max(to, lo), hi);
    }
    if (start == end) {
        return;
    }
    LOG_ASSERT(start < end);
    // Compared before the members are overwritten; afterwards it could no longer tell a change.
    const bool changed = start != m_selection.left || end != m_selection.right;
    m_selection.left = start;
    m_selection.right = end;
    // The zoom goes first, because the borders are placed in viewport pixels and those depend on
    // it.
    if (zoomTo) {
        zoomToInterval(start, end, false);
    }
    doUpdateSelectionBorders(start, end);
    updateExportInfo();
    if (sendAlways || changed) {
        sendUpdateSelection();
    }
}

void TimelineView::sendUpdateSelection()
{
    if (Conversions::isValidUtcRange(m_selection.left, m_selection.right)) {
        const bool wasReporting = m_selection.reporting;
        // Tells slots that run during the signal that the view itself reports the interval;
        // auxSetSelectionByMouse clears the flag for a drag. The old value is put back rather than
        // false, so nested signals leave the outer one's value intact.
        m_selection.reporting = true;
        emit selectionChanged(m_selection.left, m_selection.right, m_playback.timezone, true);
        m_selection.reporting = wasReporting;
    }
}

void TimelineView::setMode(QFrame* widget, const QString& mode)
{
    if (widget->property("mode").toString() != mode) {
        widget->setProperty("mode", mode);
        // Qt does not look at property selectors again when a property changes; setting the same
        // style sheet again makes it do so. The test above spares that work on redraws that change
        // no mode.
        widget->setStyleSheet(widget->styleSheet());
    }
}

void TimelineView::setModes(bool left, const QString& mode)
{
    setMode(left ? m_selection.backLeft : m_selection.backRight, mode);
    setMode(left ? m_selection.markerLeft : m_selection.markerRight, mode);
}

// Turns the two times into frame geometry. With a viewport 800 pixels wide (R = 799) and borders
// at x = 200 and 500, the shades cover 0 to 200 and 500 to 799 and the markers start at 197 and
// 497. In a viewport too narrow nothing is moved or shown.
void TimelineView::doUpdateSelectionBorders(const QDateTime& left, const QDateTime& right)
{
    const int R = viewport()->rect().right();
    if (!left.isValid() || !right.isValid() || R <= NARROW_VIEWPORT) {
        return;
    }
    const QDateTime vs = visibleStartTime(true);
    const QDateTime ve = visibleEndTime(true);
    const int xl = int(std::lround(sceneXToViewportX(Conversions::toSecs(left))));
    const int xr = int(std::lround(sceneXToViewportX(Conversions::toSecs(right))));
    const int markerY = height() - m_playback.cursor->height() - horizontalScrollBar()->height();
    // In a low view the marker's y can be negative; the shades then begin at 0 while the markers
    // keep the computed y.
    const int top = std::max(0, markerY);
    const int bottom = m_playback.cursor->geometry().bottom();

    int l0, l1, r0, r1;
    QString backLeftMode, markerLeftMode, backRightMode, markerRightMode;
    // The left shade dims what comes before the selection. If the border is left of the view,
    // nothing there is to be dimmed and the shade shrinks to one pixel column at DATA_BAND, as
    // QRect includes both corner points. If it is right of the view, the shade covers the full
    // width.
    if (left < vs) {
        l0 = DATA_BAND;
        l1 = DATA_BAND;
        backLeftMode = AWAY;
        markerLeftMode = AWAY;
    } else if (left > ve) {
        l0 = 0;
        l1 = R;
        backLeftMode = SELECTION;
        markerLeftMode = AWAY;
    } else {
        l0 = 0;
        l1 = xl;
        backLeftMode = SELECTION;
        markerLeftMode = SELECTION;
    }
    // The mirror case: a right border before the view dims everything from DATA_BAND on, one
    // beyond it leaves a single column at R.
    if (right < vs) {
        r0 = DATA_BAND;
        r1 = R;
        backRightMode = SELECTION;
        markerRightMode = AWAY;
    } else if (right > ve) {
        r0 = R;
        r1 = R;
        backRightMode = AWAY;
        markerRightMode = AWAY;
    } else {
        r0 = xr;
        r1 = R;
        backRightMode = SELECTION;
        markerRightMode = SELECTION;
    }
    m_selection.backLeft->setGeometry(QRect(QPoint(l0, top), QPoint(l1, bottom)));
    m_selection.backRight->setGeometry(QRect(QPoint(r0, top), QPoint(r1, bottom)));
    setMode(m_selection.backLeft, backLeftMode);
    setMode(m_selection.markerLeft, markerLeftMode);
    setMode(m_selection.backRight, backRightMode);
    setMode(m_selection.markerRight, markerRightMode);
    const int leftOffset = left > ve ? MARKER_OFFSET_AWAY : MARKER_OFFSET;
    const int rightOffset = right > ve ? MARKER_OFFSET_AWAY : MARKER_OFFSET;
    // Placed from the shades' edges, so the shades must have their new geometry first.
    m_selection.markerLeft->move(m_selection.backLeft->geometry().right() - leftOffset, markerY);
    m_selection.markerRight->move(m_selection.backRight->geometry().left() - rightOffset, markerY);
    LOG_ASSERT(m_selection.markerLeft->rect().isValid());
    LOG_ASSERT(m_selection.markerRight->rect().isValid());
    LOG_ASSERT(m_selection.backLeft->rect().isValid());
    LOG_ASSERT(m_selection.backRight->rect().isValid());
    if (m_selection.markerLeft->isHidden()) {
        m_selection.backLeft->show();
        m_selection.backRight->show();
        m_selection.markerLeft->show();
        m_selection.markerRight->show();
    }
}

// Says where the selection lies against the view: 0 both borders in view, 1 only the left one out,
// 2 only the right one out, 3 the view lies inside the selection, 4 the selection is wholly to the
// left, 5 wholly to the right. Whether a border is out comes from the modes last set, not from the
// times.
int TimelineView::selectionPlacement() const
{
    const bool leftAway = m_selection.markerLeft->property("mode").toString() == AWAY;
    const bool rightAway = m_selection.markerRight->property("mode").toString() == AWAY;
    if (!leftAway && !rightAway) {
        return 0;
    }
    if (leftAway && !rightAway) {
        return 1;
    }
    if (!leftAway) {
        return 2;
    }
    const double l = Conversions::toSecs(m_selection.left);
    const double r = Conversions::toSecs(m_selection.right);
    const double vl = visibleStartX(true);
    const double vr = visibleEndX(true);
    if (vl > l && r > vr) {
        return 3;
    }
    if (vl > l && vl > r) {
        return 4;
    }
    if (l > vr && r > vr) {
        return 5;
    }
    return 0;
}

// The left press has already set m_mouseMode to 1 for the cursor. A hit replaces it with 2 for the
// left marker, 3 for the right one and 4 when both lie under the mouse with both borders in view;
// without a hit the cursor keeps the drag.
void TimelineView::doMarkerHitTest(const QPoint& globalPos)
{
    const bool inLeft = m_selection.markerLeft->isVisible() &&
                        m_selection.markerLeft->rect().contains(m_selection.markerLeft->mapFromGlobal(globalPos));
    const bool inRight = m_selection.markerRight->isVisible() &&
                         m_selection.markerRight->rect().contains(m_selection.markerRight->mapFromGlobal(globalPos));
    const int placement = selectionPlacement();
    int hit = 0;
    if (inLeft && inRight) {
        // Markers out of view pile up at an edge. The one that has room to move wins: the left one
        // when the selection is wholly to the right, otherwise the right one.
        hit = placement == 0 ? 3 : (placement == 5 ? 1 : 2);
    } else if (inLeft) {
        hit = 1;
    } else if (inRight) {
        hit = 2;
    }
    switch (hit) {
    case 1:
        // With the selection wholly to the left, the right shade starts at DATA_BAND and leaves
        // the left marker no room; only the right marker can be pulled into view. Placement 5 is
        // the same for the right marker.
        if (placement != 4) {
            m_mouseMode = 2;
            setModes(true, SELECTION);
        }
        break;
    case 2:
        if (placement != 5) {
            m_mouseMode = 3;
            setModes(false, SELECTION);
        }
        break;
    case 3:
        m_mouseMode = 4;
        setModes(true, SELECTION);
        break;
    default:
        break;
    }
}

// Moves one border to the mouse, kept within the visible records and short of the other border. It
// sets shade, marker and time itself instead of calling setSelectionInterval, so a drag never
// zooms.
void TimelineView::auxSetSelectionByMouse(bool isLeft, const QPoint& globalPos, bool complete)
{
    if (m_scene->isEmpty() || !m_selection.enabled) {
        return;
    }
    const int x = viewport()->mapFromGlobal(globalPos).x();
    double lo = std::max(visibleStartX(true), Conversions::toSecs(m_scene->minDataTime(ChannelFullId())));
    double hi = std::min(visibleEndX(true), Conversions::toSecs(m_scene->maxRecordTime(ChannelFullId())));
    // When the view shows a stretch without records, the bounds cross: a view from 12:00 to 14:00
    // with records from 08:00 to 10:00 gives 12:00 and 10:00. Swapped, they still form a range to
    // clamp to.
    if (hi < lo) {
        std::swap(lo, hi);
    }
    int from, to;
    if (isLeft) {
        from = int(std::lround(sceneXToViewportX(lo)));
        // Stops short of the other shade, so the borders do not meet: with the right shade
        // starting at 500, the left border gets no further than 497.
        to = m_selection.backRight->geometry().left() - MARKER_OFFSET;
    } else {
        from = m_selection.backLeft->geometry().right() + MARKER_OFFSET;
        to = int(std::lround(sceneXToViewportX(hi)));
    }
    if (to < from) {
        std::swap(from, to);
    }
    const int b = std::min(std::max(x, from), to);
    // The time is read from the clamped pixel, so it is only as fine as the zoom: with a day
    // across 800 pixels, one pixel is 108 seconds.
    const QDateTime time = Conversions::fromSecs(viewportTransform().inverted().map(QPointF(b, 0)).x(), Qt::UTC);
    if (isLeft) {
        const QRect g = m_selection.backLeft->geometry();
        m_selection.backLeft->setGeometry(QRect(QPoint(0, g.top()), QPoint(b, g.bottom())));
        m_selection.markerLeft->move(b - MARKER_OFFSET, m_selection.markerLeft->y());
        // The border is in view again, and selectionPlacement would go on counting it as out if
        // the mode stayed.
        if (m_selection.markerLeft->property("mode").toString() == AWAY) {
            setModes(true, SELECTION);
        }
        m_selection.left = time;
    } else {
        const QRect g = m_selection.backRight->geometry();
        m_selection.backRight->setGeometry(QRect(QPoint(b, g.top()), QPoint(viewport()->rect().right(), g.bottom())));
        m_selection.markerRight->move(b - MARKER_OFFSET, m_selection.markerRight->y());
        if (m_selection.markerRight->property("mode").toString() == AWAY) {
            setModes(false, SELECTION);
        }
        m_selection.right = time;
    }
    const bool wasReporting = m_selection.reporting;
    m_selection.reporting = false;
    emit selectionChanged(m_selection.left, m_selection.right, m_playback.timezone, complete);
    m_selection.reporting = wasReporting;
    updateExportInfo();
    requestSave();
}

// ---------------------------------------------------------------- export information

void TimelineView::updateExportInfo()
{
    // Must come first: it rewrites the label, to which the count of selected records is appended
    // below. That keeps the text from growing with each drag step.
    updateRecordsCount();
    if (!isExportView()) {
        return;
    }
    quint64 size = 0;
    std::map<ChannelFullId, RecordsList> records;
    const int count = m_scene->collectRecordsInInterval(m_selection.left, m_selection.right, records, size);
    emit exportRecordsFilesSize(size);
    if (m_showDebugInfo) {
        m_statsLabel->setText(m_statsLabel->text() + QStringLiteral(" | Selected: %1").arg(count, 5));
    }
}

void TimelineView::updateRecordsCount()
{
    // Rebuilt each time, never appended to without bound.
    m_statsLabel->setText(m_showDebugInfo ? tr("Records: %1").arg(m_scene->recordsCount(), 5) : QString());
}

// ---------------------------------------------------------------- day data and state

void TimelineView::onDayDataLoaded(const QDate& day)
{
    // Arrives queued: the day shown may have changed meanwhile.
    if (m_scene->currentDay().date() != day) {
        Logger::Log(LOG_DEBUG, LOG_TL_VIEW, "Data of a day no longer shown: %s",
                    day.toString(Qt::ISODate).toStdString());
        return;
    }
    // A quick playback under way goes on: another line's records are no reason to
    // start it again from its first second.
    if (m_playback.quickMode && !m_playback.quickStarted && m_playback.quickPlaybackStopPos.date() == day &&
        !m_scene->isLoading(m_playback.quickChannel)) {
        stopQuickTimer();
        // If the interval holds no records, this runs a modal message, and the lines below wait
        // until it closes.
        doStartQuickPlayback();
    }
    checkSelectionVisibility();
    // A day without records changes no data rectangle, only the day the scene spans: the
    // ruler follows that too, or it would go on naming the day shown before.
    if (!m_scene->hasData(ChannelFullId())) {
        updateTimeScale();
    }
    // A restored day that brings no record never sends its first data: end the restore
    // once every line has answered. One line's empty answer says nothing of the others,
    // whose records would then meet a restore already spent.
    if (m_restore.pending && !m_restore.dayPending && !m_restore.restoring && m_scene->isDataReady() &&
        !m_scene->isLoading(ChannelFullId()) && !m_scene->hasData(ChannelFullId())) {
        restoreAll();
    }
}

// Fills the caller's state from the view and always returns true. The cursor or selection times
// may be invalid; restoreAll checks for that.
bool TimelineView::saveState(TimelineState* state, const QString& dbgFrom)
{
    Q_UNUSED(dbgFrom);
    state->day = m_scene->currentDay().date();
    state->zoom = m_zoom.zoomIndex;
    if (isVisible()) {
        const QTransform inverse = viewportTransform().inverted();
        // The saved range is a little narrower than the viewport, by 100 pixels on the left and 25
        // on the right. A hidden view stores second 0 for both ends instead.
        state->visibleStart = Conversions::fromSecs(inverse.map(QPointF(viewport()->rect().left() + 100, 0)).x(), Qt::UTC);
        state->visibleEnd = Conversions::fromSecs(inverse.map(QPointF(viewport()->rect().right() - 25, 0)).x(), Qt::UTC);
    } else {
        state->visibleStart = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        state->visibleEnd = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    }
    state->playbackSpeed = m_playback.speed;
    state->playbackPosition = m_playback.position;
    state->selectionStart = m_selection.left;
    state->selectionEnd = m_selection.right;
    state->selectionEnabled = m_selection.enabled;
    state->recordsGroup = m_scene->recordsGroup();
    return true;
}

void TimelineView::resetRestore()
{
    killTimer(m_restore.timerId);
    m_restore.pending = false;
    m_restore.restoring = false;
    m_restore.dayPending = false;
    // An empty state has no valid day, which restoreState takes as nothing to restore.
    m_restore.state = TimelineState();
}

// A state without a valid day falls back on the one already held, such as the one clear() saved.
// Calls made while restoreAll runs are ignored, so its signals cannot replace the state under it.
void TimelineView::restoreState(const TimelineState& state)
{
    if (m_restore.restoring) {
        return;
    }
    // A newer state replaces one that still waits: the tab it belonged to is gone.
    if (state.day.isValid()) {
        resetRestore();
        m_restore.state = state;
    }
    if (m_restore.state.day.isValid()) {
        m_restore.pending = true;
        // Two steps are due: the day must be set and its records loaded before cursor and
        // selection can be clamped to them.
        m_restore.dayPending = true;
        if (m_restore.timerId == 0) {
            m_restore.timerId = startTimer(m_timing.restoreMs, Qt::CoarseTimer);
        }
    } else {
        resetRestore();
    }
}

void TimelineView::chooseDay(const QDate& day)
{
    m_scene->setCurrentDay(day);
    // A tab's saved day still waiting for its records would take the timeline back to
    // it once they come, away from the day just chosen: the operator has the last word.
    if (m_scene->currentDay().date() == day && m_restore.pending && !m_restore.restoring) {
        resetRestore();
    }
}

void TimelineView::restoreWhenFirstDataAdded()
{
    restoreStep(true);
}

// Takes one step per call: the first switches the scene to the saved day, a later one restores the
// rest. With nothing pending, first data only resets the zoom.
void TimelineView::restoreStep(bool firstData)
{
    if (!m_restore.pending) {
        if (firstData) {
            emit zoomExpected(0.0, Timeline::ZOOM_CHANGE_POSITION, false);
        }
    } else if (m_restore.dayPending) {
        m_scene->setCurrentDay(m_restore.state.day, true, QStringLiteral("TimelineView::doRestoreDay"));
        m_restore.dayPending = false;
        emit zoomExpected(0.0, Timeline::ZOOM_CHANGE_POSITION, false);
    } else {
        restoreAll();
    }
    killTimer(m_restore.timerId);
}

void TimelineView::restoreAll()
{
    if (!m_restore.pending) {
        return;
    }
    // Keeps restoreState, chooseDay and onDayDataLoaded from starting or dropping a restore while
    // the signals below run; resetRestore clears it at the end.
    m_restore.restoring = true;
    const TimelineState state = m_restore.state;
    // Zoom goes back to 0 before the saved level is asked for, and the visible range is set after
    // both, so that it has the last word.
    emit zoomExpected(0.0, Timeline::ZOOM_CHANGE_POSITION, false);
    if (state.zoom > 0) {
        emit zoomExpected(state.zoom, Timeline::ZOOM_CHANGE_POSITION, false);
    }
    if (state.visibleStart.isValid() && state.visibleEnd.isValid()) {
        zoomTo(state.visibleStart, state.visibleEnd);
    }
    QDateTime position = state.playbackPosition;
    if (!position.isValid()) {
        // Without a saved cursor midnight is asked for, and the placement clamps it to the
        // records: if they begin at 06:10, the cursor stands there.
        position = QDateTime(state.day, QTime(0, 0), Qt::UTC);
    }
    setPlaybackPosition("doRestoreZoomAndPlaybackPos:::setPlaybackPosition:::doUpdatePlaybackPosition", false,
                        position);
    if (m_control) {
        m_control->setPlaybackSpeed(state.playbackSpeed);
    }
    if (Conversions::isValidUtcRange(state.selectionStart, state.selectionEnd)) {
        m_selection.visible = isExportView();
        if (m_selection.visible) {
            // Stored before the call, so that the saved interval is kept even when
            // setSelectionInterval returns early, as it does on a day without records.
            m_selection.left = state.selectionStart;
            m_selection.right = state.selectionEnd;
            setSelectionInterval(true, m_selection.left, m_selection.right, false);
            setSelectionEnabled(state.selectionEnabled);
        } else {
            resetSelection();
        }
    }
    if (m_control) {
        m_control->setRecordsGroup(Timeline::RecordsGroup(state.recordsGroup));
    }
    resetRestore();
}

// Takes the view back to its starting state and, if asked, first saves what a later restore needs.
void TimelineView::clear(bool saveForRestore, const QString& dbgFrom)
{
    // Lines lost while nobody is logged in (the last user's recorders ending their
    // sessions) are nothing to come back to.
    if (saveForRestore && !m_restore.pending && m_sessionOpen) {
        // Has to run before the resets below, which wipe the position and speed it reads. A
        // restore already waiting is not overwritten, as the view does not show its state yet.
        saveState(&m_restore.state, QStringLiteral("Clear: SAVE for restore: EXPECTED=true"));
        m_restore.pending = true;
        m_restore.dayPending = true;
    }
    Logger::Log(LOG_DEBUG, LOG_TL_VIEW, "clear (from %s)", dbgFrom.toStdString());
    finishQuickPlayback(QStringLiteral("TimelineView::clear"), true);
    emit playbackStateChanged(false, true);
    // Stopped while the position still stands: doSendPlayCommand sends nothing for an invalid one,
    // so after the reset below the pause would not reach the service.
    doStartPlayback(false, true);
    // The players stand where they are; the next record play begins at the next cursor.
    doSendForgetPosition(dbgFrom + QStringLiteral("->TLV::clear"));

    m_zoom = Zoom();
    stopSmoothZoom();
    stopAutoScroll();

    m_playback.position = QDateTime();
    // Cleared too, or resetPlaybackPosition would put the next cursor back where this one stood if
    // the same day is shown.
    m_playback.heldPosition = QDateTime();
    m_playback.quickPlaybackStartPos = QDateTime();
    m_playback.quickPlaybackStopPos = QDateTime();
    m_playback.pause = true;
    m_playback.speed = 1.0;
    m_playback.timezone = 0;
    m_playback.cursor->hide();
    // A drag cut off here may get no seek exit, and the position tick would stay frozen behind it.
    m_playback.seeking = false;

    if (m_control) {
        m_control->clear();
    }
    resetMouseState();
    viewport()->update();
}
