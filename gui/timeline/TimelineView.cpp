/*
 * Shows the timeline scene under a time ruler and turns mouse, wheel, scroll bar and timer events
 * into scrolling, zooming, cursor moves and selection. Zoom levels form a sorted ladder: the view
 * asks for a position on it through zoomExpected, and setZoom applies a position to the transform.
 * Scroll and scene changes end in updateTimeScale, which brings the ruler, the cursor and the
 * selection back in line with the visible time. Events on the ruler, the cursor and the markers
 * are led into the view's own mouse handlers. The scroll, zoom, restore and playback timers share
 * timerEvent, told apart by id.
 */
#include "TimelineView.h"

#include "TimelineControl.h"
#include "TimelinePlaybackCommands.h"
#include "TimelineScale.h"
#include "TimelineScene.h"
#include "TimelineScrollbar.h"

#include "Conversions.h"
#include "Logging.h"
#include "UserSession.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const char* const LOG_TL_VIEW = "TL_VIEW";

constexpr int RULER_HEIGHT = Timeline::RULER_BAND_HEIGHT;
constexpr int MIN_AVAILABLE_WIDTH = 600;
// Kept out of the width a whole day is fitted to. It equals the margins of 200 pixels on the left
// and 100 on the right that showEmptyToday puts around the day.
constexpr int UNUSED_WIDTH = 300;
constexpr int INNER_MARGIN = 6;
constexpr int AUTO_SCROLL_LEFT_ZONE = 200;
constexpr int AUTO_SCROLL_RIGHT_ZONE = 100;
// Both limits count in units of m_scrollStep. Speed grows by one unit a tick up to 80 and falls by
// 5 a tick, so a scroll at full speed stops on the 16th slowing tick.
constexpr int AUTO_SCROLL_MAX_STEPS = 80;
constexpr int AUTO_SCROLL_SLOWDOWN_STEPS = 5;

}  // namespace

TimelineView::TimelineView(QWidget* parent, const TimelineViewTiming& timing) : QGraphicsView(parent), m_timing(timing)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scale = new TimelineScale(this);
    m_scale->setObjectName(QStringLiteral("timelineScale"));
    // The ruler fills the band above the lines; squeezed by the layout, its rows of labels
    // would be drawn outside it.
    m_scale->setFixedHeight(RULER_HEIGHT);
    layout->addWidget(m_scale);
    layout->addSpacing(200);

    m_statsLabel = new QLabel(this);
    m_statsLabel->setStyleSheet(QStringLiteral("color: silver;"));
    m_statsLabel->setFixedWidth(200);
    m_statsLabel->hide();

    m_scene = new TimelineScene(this);
    m_scene->setHost(this);
    m_scale->installEventFilter(this);
    setScene(m_scene);

    // Keeps the viewport below the ruler, which is a child of the view itself and not an item of
    // the scene.
    setViewportMargins(0, RULER_HEIGHT, 0, 0);
    setRenderHint(QPainter::Antialiasing, false);
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    // Must come before the connections to horizontalScrollBar() below: Qt deletes the bar that is
    // replaced, and its connections would go with it.
    setHorizontalScrollBar(new TimelineScrollbar(this, m_timing.scrollRepeatMs));

    resetMouseState();
    createCursor();
    createSelectionWidgets();

    connect(verticalScrollBar(), SIGNAL(actionTriggered(int)), this, SLOT(setVerticalScrollPosition(int)));
    connect(verticalScrollBar(), SIGNAL(valueChanged(int)), this, SLOT(updateLinesForScrollValue(int)));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TimelineView::onHorizontalScroll);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &TimelineView::onScrollRangeChanged);
    // Made after setScene, so that it runs after the view has taken the new rectangle in.
    connect(m_scene, &QGraphicsScene::sceneRectChanged, this, &TimelineView::settleTimeScale);
    connect(horizontalScrollBar(), SIGNAL(actionTriggered(int)), this, SLOT(setChanged()));
    connect(m_scene, SIGNAL(firstDataLoaded()), this, SLOT(restoreWhenFirstDataAdded()));
    connect(m_scene, SIGNAL(dataUpdated()), this, SLOT(checkSelectionVisibility()));
    connect(m_scene, SIGNAL(dataUpdated()), this, SLOT(updateExportInfo()));
    connect(m_scene, SIGNAL(dataUpdated()), this, SLOT(updateRecordsCount()));
    connect(m_scene, SIGNAL(dayChanged(QDateTime)), this, SLOT(setChanged()));
    connect(m_scene, SIGNAL(dayChanged(QDateTime)), this, SLOT(stopPlayback()));
    connect(m_scene, SIGNAL(dayChanged(QDateTime)), this, SLOT(resetSelection()));
    // Queued, so the slot runs from the event loop after the scene has finished the work that
    // raised the signal.
    connect(m_scene, SIGNAL(dayDataLoaded(QDate)), this, SLOT(onDayDataLoaded(QDate)), Qt::QueuedConnection);
    connect(m_scene, SIGNAL(dataRectChanged(QRectF)), this, SLOT(updateView()));
    connect(m_scale, SIGNAL(intervalZoomed(QDateTime, QDateTime)), this, SLOT(zoomTo(QDateTime, QDateTime)));
    // The scene's changed() stays unconnected: with a listener Qt reports a removed bar as
    // a change of the whole scene, whose delivery a paint in between drops, and changes
    // made while it waits are lost with it. Unlistened, the scene updates its views itself.
}

TimelineView::~TimelineView()
{
    // The scene is a child of the view and outlives this body: it must not call back.
    m_scene->setHost(nullptr);
    connectQuickCamera(nullptr, false);
    holdQuickCamera(nullptr);
    // Its cursor goes with it: the next window's tiles wait for that window's own.
    doSendForgetPosition(QStringLiteral("TimelineView::~TimelineView"));
}

void TimelineView::setPlaybackCommands(std::shared_ptr<TimelinePlaybackCommands> commands)
{
    m_commands = std::move(commands);
}

void TimelineView::setExportViewQuery(std::function<bool()> query)
{
    // Copied here before the move below, which leaves the parameter without a defined content.
    m_exportViewQuery = query;
    m_scene->setExportViewQuery(std::move(query));
}

TimelineScrollbar* TimelineView::timelineScrollbar() const
{
    // The unchecked cast holds because the constructor installs a TimelineScrollbar; putting
    // another kind of bar there would break it.
    return static_cast<TimelineScrollbar*>(horizontalScrollBar());
}

void TimelineView::updateForUserSession(UserSession* session)
{
    m_scene->updateForUserSession(session);
    const bool open = session && session->isLogged();
    // The scene hears of each call, but the resets below run just when the state turns between
    // logged in and not. A null session counts as not logged in.
    if (open == m_sessionOpen) {
        return;
    }
    m_sessionOpen = open;
    // The tabs come and go with their user. What was kept for one of them to come back
    // to, and the day they showed, would take the next login's first playback to that
    // day's midnight: each login starts where a started program does.
    resetRestore();
    if (!open) {
        m_scene->forgetDay();
    }
}

void TimelineView::setControl(TimelineControl* control)
{
    m_control = control;
    if (m_control) {
        m_control->installEventFilter(this);
    }
}

bool TimelineView::hasLines() const
{
    return m_scene->hasLines();
}

bool TimelineView::serverTimeBias(const std::string& endpoint, int& bias)
{
    return m_scene->serverTimeBias(endpoint, bias);
}

// Takes the id by reference and clears it, so 0 stands for "not running" and a second call does
// nothing. timerEvent relies on this: Qt gives no running timer the id 0, so an idle timer's field
// matches no event.
void TimelineView::killTimer(int& id)
{
    if (id != 0) {
        QObject::killTimer(id);
        id = 0;
    }
}

void TimelineView::requestSave()
{
    // While a restore is pending the signal is dropped, not postponed, so the positions passed
    // through on the way are not announced as changes to save.
    if (!m_restore.pending) {
        emit saveRequested();
    }
}

void TimelineView::setChanged(QString)
{
    requestSave();
}

void TimelineView::resetMouseState()
{
    m_mousePos = QPoint();
    m_handPos = QPoint();
    m_handRowAnchor = QPoint();
    m_leftPressed = false;
    m_mouseMode = 0;
    m_moveDirection = 0;
    m_scrollStep = 0;
}

// ---------------------------------------------------------------- geometry

double TimelineView::visibleStartX(bool skipBand) const
{
    // A hidden view answers 0, which as a time is the start of 1970 and not a place on the shown
    // day. updateTimeScale therefore checks visibility itself before it reads the edge.
    if (!isVisible()) {
        return 0;
    }
    return mapToScene(QPoint(skipBand ? DATA_BAND : 0, 0)).x();
}

double TimelineView::visibleEndX(bool inner) const
{
    if (!isVisible()) {
        return 0;
    }
    return mapToScene(QPoint(viewport()->rect().right() - (inner ? INNER_MARGIN : 0), 0)).x();
}

QDateTime TimelineView::visibleStartTime(bool skipBand) const
{
    return Conversions::fromSecs(visibleStartX(skipBand), Qt::UTC);
}

QDateTime TimelineView::visibleEndTime(bool inner) const
{
    return Conversions::fromSecs(visibleEndX(inner), Qt::UTC);
}

double TimelineView::visibleCenterX() const
{
    return (visibleStartX(false) + visibleEndX(false)) / 2;
}

double TimelineView::pixelsToSeconds(int px) const
{
    // The zoom is in pixels per second, so at 0.5 a distance of 100 pixels is 200 seconds. It must
    // not be zero here.
    LOG_ASSERT(m_zoom.zoom);
    return px / m_zoom.zoom;
}

double TimelineView::sceneXToViewportX(double x) const
{
    return viewportTransform().map(QPointF(x, 0)).x();
}

double TimelineView::sceneXAtGlobal(const QPoint& globalPos) const
{
    if (!isVisible()) {
        return 0;
    }
    const QPoint p = viewport()->mapFromGlobal(globalPos);
    return viewportTransform().inverted().map(QPointF(p)).x();
}

QPoint TimelineView::globalOfSceneX(double x) const
{
    const int vx = int(std::lround(sceneXToViewportX(x)));
    // The height is that of the last mouse position, since a scene x alone gives no screen y.
    return viewport()->mapToGlobal(QPoint(vx, viewport()->mapFromGlobal(m_mousePos).y()));
}

void TimelineView::centerOnTime(const QDateTime& time, double y)
{
    if (m_scene->isEmpty()) {
        return;
    }
    // A y of -1 asks to stay at the row now shown first.
    centerOn(Conversions::toSecs(time), y == -1 ? m_scene->firstVisibleLineY() : y);
}

// ---------------------------------------------------------------- zoom

int TimelineView::availableWidth() const
{
    // The result is never below 600, whatever the layout has given the view so far, so at least
    // 300 pixels remain once UNUSED_WIDTH is taken off and the fitted zoom stays above zero.
    if (width() >= MIN_AVAILABLE_WIDTH) {
        return width();
    }
    return std::max(window()->width(), MIN_AVAILABLE_WIDTH);
}

void TimelineView::calcMaxOutZoom()
{
    if (!m_scene->hasData(ChannelFullId())) {
        return;
    }
    // The day's own width: the scene rectangle is wider by the margins that let its
    // ends scroll clear of the line names.
    const double sceneWidth = m_scene->parentRectWidth();
    LOG_ASSERT(sceneWidth == 24 * 3600);
    const int availDataView = availableWidth() - UNUSED_WIDTH;
    LOG_ASSERT(availDataView > 0);
    // The smallest zoom is the one at which the day just fits: a view 1164 pixels wide leaves 864
    // for 86400 seconds, or 0.01 pixels per second. If the present zoom is smaller than that, or
    // the control stands at its minimum, the first ladder position is asked for again.
    m_zoom.maxOutZoom = availDataView / sceneWidth;
    if (m_zoom.maxOutZoom > m_zoom.zoom || (m_control && m_control->isZoomAtMinimum())) {
        emit zoomExpected(0.0, Timeline::ZOOM_CHANGE_POSITION, false);
    }
}

// Builds the ladder from the smallest zoom up in factors of 1.5, then adds both ends. From 0.01 it
// runs 0.01, 0.015, 0.0225 and so on, below the largest zoom. A current zoom that is neither end
// is added as a rung of its own, so that rebuilding does not make the picture jump. Needs
// maxOutZoom, so calcMaxOutZoom has to run first.
void TimelineView::buildZoomValues()
{
    if (!m_scene->hasData(ChannelFullId())) {
        return;
    }
    m_zoom.zoomValues.clear();
    const double zout = m_zoom.maxOutZoom;
    const double zin = m_zoom.maxInZoom;
    double zcur = m_zoom.zoom;
    LOG_ASSERT(zin >= zout);
    LOG_ASSERT(zcur <= zin);
    if (zout > zcur) {
        // A wider view: the zoom rises to the new minimum, and the picture with it, even
        // when the slider already stands at its first position and sends no change.
        zcur = zout;
        m_zoom.zoom = zout;
        // Silences the view's own signals during the change; the scroll bars are separate objects
        // and still report theirs.
        const QSignalBlocker blocker(this);
        setTransform(QTransform::fromScale(zout, 1));
    }
    if (zin > zout) {
        for (double v = zout * 1.5; v < zin; v *= 1.5) {
            if (v != zcur && v != zin && v != zout) {
                m_zoom.zoomValues.append(v);
            }
        }
    }
    m_zoom.zoomValues.append(zout);
    m_zoom.zoomValues.append(zin);
    if (zcur != zin && zcur != zout) {
        m_zoom.zoomValues.append(zcur);
    }
    std::sort(m_zoom.zoomValues.begin(), m_zoom.zoomValues.end());
    // The range goes out before the position, which is an index within it.
    emit newZoomRangeExpected(0, m_zoom.zoomValues.size() - 1);
    // The exact comparison of doubles works because this very value was put into the list, either
    // as an end or as the extra rung.
    const int index = m_zoom.zoomValues.indexOf(m_zoom.zoom);
    LOG_ASSERT(index != -1);
    m_zoom.zoomIndex = index;
    LOG_ASSERT(m_zoom.zoomIndex < m_zoom.zoomValues.size());
    emit zoomExpected(m_zoom.zoomIndex, Timeline::ZOOM_CHANGE_POSITION, true);
}

// Applies a ladder position, not a factor: the argument is cut to a whole index, so 3.7 picks
// entry 3. The minimum and the ladder are made here if nothing has built them yet.
void TimelineView::setZoom(double zoom)
{
    if (!m_scene->hasData(ChannelFullId())) {
        return;
    }
    if (m_zoom.maxOutZoom == 0) {
        calcMaxOutZoom();
    }
    if (m_zoom.zoomValues.isEmpty()) {
        buildZoomValues();
    }
    const int zoomIndex = int(zoom);
    if (zoomIndex < 0 || zoomIndex >= m_zoom.zoomValues.size()) {
        // The slider's range follows the ladder; a position outside it is stale.
        Logger::Log(LOG_WARN, LOG_TL_VIEW, "Zoom position %d outside the ladder of %d values ignored", zoomIndex,
                    int(m_zoom.zoomValues.size()));
        return;
    }
    const double newZoom = m_zoom.zoomValues.at(zoomIndex);
    LOG_ASSERT(newZoom > 0);
    // Stored before the transform changes: that can move the scroll bar, whose slot leads to
    // updateTimeScale, and the ruler is given m_zoom.zoom there.
    m_zoom.zoom = newZoom;
    m_zoom.zoomIndex = zoomIndex;
    {
        const QSignalBlocker blocker(this);
        setTransform(QTransform::fromScale(newZoom, 1));
    }
    m_scene->updateSceneRect();
    updateTimeScale();
    // Last, because the step is a share of the scroll range, which the new transform and scene
    // rectangle have changed.
    computeScrollStep();
}

void TimelineView::setMaxZoomOut()
{
    emit zoomExpected(0.0, Timeline::ZOOM_CHANGE_POSITION, false);
}

QSize TimelineView::sizeHint() const
{
    // The view takes the room its neighbours leave. A hint of its scene's width (a day at
    // a pixel a second, before a zoom fits the day) would squeeze the calendar beside it.
    return QAbstractScrollArea::sizeHint();
}

void TimelineView::showEmptyToday()
{
    // Without lines there is no day of records: today, as this computer's clock has it
    // (the recorders' wall clocks are carried as UTC), stands under the ruler, the whole
    // day in sight with the margins a day with records has.
    const int available = availableWidth() - UNUSED_WIDTH;
    if (available <= 0) {
        return;
    }
    const QDateTime midnight(QDateTime::currentDateTime().date(), QTime(0, 0), Qt::UTC);
    const double zoom = available / double(24 * 3600);
    m_zoom.zoom = zoom;
    {
        const QSignalBlocker blocker(this);
        setTransform(QTransform::fromScale(zoom, 1));
    }
    // The margins are fixed in pixels and so must be turned into seconds. With 900 pixels for the
    // day one pixel is 96 seconds, which makes them 19200 and 9600; the 115200 seconds together
    // fill 1200 pixels, the whole available width.
    const double left = 200 / zoom;
    const double right = 100 / zoom;
    m_scene->setSceneRect(QRectF(Conversions::toSecs(midnight) - left, 0, 24 * 3600 + left + right, 1));
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    updateTimeScale();
}

void TimelineView::updateView()
{
    if (m_scene->isEmpty()) {
        showEmptyToday();
        return;
    }
    // The order matters: the ladder starts at the minimum computed here, and its index is read
    // after that. A view that stands on the first rung asks for it again, so that a resized view
    // goes on fitting the day.
    calcMaxOutZoom();
    buildZoomValues();
    if (m_zoom.zoomIndex == 0) {
        emit zoomExpected(0.0, Timeline::ZOOM_CHANGE_POSITION, false);
    }
    updateTimeScale();
}

void TimelineView::zoomToInterval(const QDateTime& start, const QDateTime& end, bool smooth)
{
    if (m_scene->isEmpty()) {
        return;
    }
    const QDateTime day = m_scene->currentDay();
    // An interval that reaches beyond the shown day is turned down without a signal; zoomTo cuts
    // its ends to the day beforehand for this reason.
    if (start < day || end > day.addSecs(Timeline::DAY_SECONDS)) {
        return;
    }
    const QRectF rect = sceneRect();
    const double s = std::max(rect.left(), Conversions::toSecs(start));
    const double e = std::min(rect.right(), Conversions::toSecs(end));
    if (s >= e) {
        return;
    }
    const double mid = (s + e) / 2;
    const double span = e - s;
    const double wanted = (availableWidth() - DATA_BAND) / span;
    LOG_ASSERT(wanted >= 0);
    // Takes the rung just below the wanted zoom, so that the whole interval fits. With rungs 0.01,
    // 0.015 and 0.0225 and a wanted 0.02 the search stops at index 2 and position 1 is used. An
    // exact match also goes one rung down, and the first rung is the floor. The search needs the
    // ladder sorted.
    const auto it = std::lower_bound(m_zoom.zoomValues.begin(), m_zoom.zoomValues.end(), wanted);
    const int position = std::max(0, int(it - m_zoom.zoomValues.begin()) - 1);
    if (smooth) {
        // A running animation is replaced, not queued behind. The new one starts from the
        // control's present value, so it goes on from where the old one had got to.
        killTimer(m_smoothZoom.timerId);
        m_smoothZoom.startValue = m_control ? int(m_control->zoomValue()) : m_zoom.zoomIndex;
        m_smoothZoom.targetValue = position;
        m_smoothZoom.currentValue = m_smoothZoom.startValue;
        m_smoothZoom.step = position < m_smoothZoom.startValue ? -20 : 20;
        m_smoothZoom.anchor = Conversions::fromSecs(mid, Qt::UTC);
        m_smoothZoom.timerId = startTimer(m_timing.smoothZoomMs, Qt::CoarseTimer);
        return;
    }
    emit zoomExpected(position, Timeline::ZOOM_CHANGE_POSITION, false);
    // Comes after the signal because pixelsToSeconds reads the zoom in force. Centring half a band
    // earlier moves the interval's middle half a band to the right, into the middle of the part
    // beside the band.
    centerOnTime(Conversions::fromSecs(mid - pixelsToSeconds(DATA_BAND) / 2, Qt::UTC), -1);
}

void TimelineView::centerOnAnchor(const QDateTime& anchor)
{
    if (!m_scene->isEmpty()) {
        centerOn(Conversions::toSecs(anchor) - pixelsToSeconds(DATA_BAND) / 2, m_scene->firstVisibleLineY());
    }
}

void TimelineView::stopSmoothZoom()
{
    killTimer(m_smoothZoom.timerId);
    m_smoothZoom = SmoothZoom();
}

void TimelineView::smoothZoomTick()
{
    if (m_smoothZoom.currentValue == m_smoothZoom.targetValue) {
        // Copied first, since stopSmoothZoom resets the structure that holds it.
        const QDateTime anchor = m_smoothZoom.anchor;
        stopSmoothZoom();
        centerOnAnchor(anchor);
        return;
    }
    m_smoothZoom.currentValue += m_smoothZoom.step;
    // A step that passes the target is cut back to it: from 2 towards 7 the first tick reaches 22
    // and becomes 7. The next tick finds the two equal, stops the timer and centres a last time.
    if ((m_smoothZoom.step > 0 && m_smoothZoom.currentValue > m_smoothZoom.targetValue) ||
        (m_smoothZoom.step < 0 && m_smoothZoom.currentValue < m_smoothZoom.targetValue)) {
        m_smoothZoom.currentValue = m_smoothZoom.targetValue;
    }
    LOG_ASSERT(m_smoothZoom.currentValue >= 0);
    emit zoomExpected(m_smoothZoom.currentValue, Timeline::ZOOM_CHANGE_POSITION, false);
    centerOnAnchor(m_smoothZoom.anchor);
}

void TimelineView::zoomTo(const QDateTime& startTime, const QDateTime& endTime)
{
    if (!m_scene->isEmpty()) {
        // The ruler gives back what the view showed, and the full-day view shows a margin
        // on either side of the day: only the part on the shown day is zoomed to.
        const QDateTime day = m_scene->currentDay();
        const QDateTime dayEnd = day.addSecs(Timeline::DAY_SECONDS);
        zoomToInterval(startTime.isValid() && startTime < day ? day : startTime,
                       endTime.isValid() && endTime > dayEnd ? dayEnd : endTime, true);
        requestSave();
    }
}

void TimelineView::zoomToday()
{
    if (!m_scene->isEmpty()) {
        // Has an effect on the zoom only while the shown day is the present UTC date; on another
        // day zoomToInterval turns the interval down.
        const QDateTime today(QDateTime::currentDateTimeUtc().date(), QTime(0, 0), Qt::UTC);
        zoomToInterval(today, today.addDays(1), true);
        requestSave();
    }
}

void TimelineView::onScrollRangeChanged()
{
    // The scroll bar reports its new range, and then its value, from within the view's
    // own recalculation, before the view drops the indent it gave a scene narrower than
    // the viewport: read then, the view's left edge counts the day's start twice (labels
    // of 2083, the cursor far off the screen). The value that follows waits for the
    // settled view, and so does a range change that moves no value.
    m_rangeChanging = true;
    settleTimeScale();
}

void TimelineView::onHorizontalScroll()
{
    // Swallows the one value change that follows a range change. Nothing is lost, as the call
    // posted by settleTimeScale updates the ruler later.
    if (m_rangeChanging) {
        m_rangeChanging = false;
        return;
    }
    updateTimeScale();
}

void TimelineView::settleTimeScale()
{
    // However many changes arrive in one go, a single update is posted. It also clears
    // m_rangeChanging, or a range change that moved no value would swallow the user's next scroll.
    // With the view as its context, the posted call is dropped if the view is destroyed first.
    if (m_settlePosted) {
        return;
    }
    m_settlePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_settlePosted = false;
            m_rangeChanging = false;
            updateTimeScale();
        },
        Qt::QueuedConnection);
}

void TimelineView::updateTimeScale()
{
    if (!isVisible()) {
        return;
    }
    const QDateTime t = visibleStartTime(false);
    if (Conversions::isValidUtc(t)) {
        m_scale->update(t, m_zoom.zoom);
        updateCursorWidget();
        if (m_selection.left.isValid() && m_selection.right.isValid()) {
            // Sets the same interval again: its times have not changed, but their place on the
            // screen has.
            setSelectionInterval(true, m_selection.left, m_selection.right, false);
        }
    }
}

// ---------------------------------------------------------------- events

bool TimelineView::eventFilter(QObject* object, QEvent* event)
{
    // The handlers work from global positions, so an event sent to one of these child widgets
    // needs no translation from its local coordinates. Returning true keeps the widget from
    // handling it a second time.
    const bool own = object == m_scale || object == m_playback.cursor || object == m_selection.markerLeft ||
                     object == m_selection.markerRight;
    if (own) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::Wheel:
            wheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(object, event);
}

void TimelineView::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (id == m_smoothZoom.timerId) {
        smoothZoomTick();
    } else if (id == m_autoScroll.accelTimerId) {
        autoScrollTick(true);
    } else if (id == m_autoScroll.decelTimerId) {
        autoScrollTick(false);
    } else if (id == m_restore.timerId) {
        restoreStep(false);
    } else if (id == m_playback.syncTimerId) {
        // The timer keeps running during a pause; its ticks are just passed over.
        if (!m_playback.pause) {
            doSendUpdatePosition(QStringLiteral("TLV:doTimerEventSyncPlayback"));
        }
    } else if (id == m_playback.quickTimerId) {
        // Polls until the data is in. The timer is stopped before playback starts, so that a later
        // tick cannot start it again.
        if (quickPlaybackDataIn()) {
            stopQuickTimer();
            doStartQuickPlayback();
        }
    } else {
        QGraphicsView::timerEvent(event);
    }
}

void TimelineView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (m_scene->isEmpty()) {
        return;
    }
    m_mousePos = event->globalPos();
    if (event->button() == Qt::LeftButton) {
        doMousePressProcessLeftButton();
    } else if (event->button() == Qt::RightButton) {
        viewport()->setCursor(Qt::ClosedHandCursor);
        m_handPos = event->globalPos();
        m_handRowAnchor = event->globalPos();
    }
}

void TimelineView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->globalPos();
    // Worked out before m_mousePos is overwritten: 2 is a move to the right, 1 to the left, 0
    // neither. With both buttons held, the left one's drag wins.
    m_moveDirection = pos.x() > m_mousePos.x() ? 2 : (pos.x() < m_mousePos.x() ? 1 : 0);
    m_mousePos = pos;
    if (!(event->buttons() & Qt::LeftButton)) {
        if (event->buttons() & Qt::RightButton) {
            doHandScroll(pos);
        }
        return;
    }
    // Mode 1 drags the playback cursor, 2 and 3 drag the left and right ends of the selection.
    // Mode 4 is a press where both markers overlap: the first move settles it, to the left for the
    // left end and otherwise for the right, and the drag then stays in mode 2 or 3.
    switch (m_mouseMode) {
    case 1:
        doMoveCursorToMousePos();
        doSendSeekCommand(QStringLiteral("TLV:mouseMoveEvent"));
        doAutoScrollCheck();
        break;
    case 2:
        auxSetSelectionByMouse(true, pos, false);
        break;
    case 3:
        auxSetSelectionByMouse(false, pos, false);
        break;
    case 4:
        if (m_moveDirection == 1) {
            m_mouseMode = 2;
            auxSetSelectionByMouse(true, pos, false);
        } else {
            m_mouseMode = 3;
            setModes(false, QStringLiteral("selection"));
            auxSetSelectionByMouse(false, pos, false);
        }
        break;
    default:
        break;
    }
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_mousePos = event->globalPos();
    m_leftPressed = false;
    if (event->button() == Qt::LeftButton) {
        if (m_mouseMode == 2 || m_mouseMode == 3) {
            auxSetSelectionByMouse(m_mouseMode == 2, m_mousePos, true);
            doMoveCursorToMousePos();
        }
        // A press on both overlapping markers released without a move sent its
        // SeekEnter too: every SeekEnter gets its SeekExit, or playback stays frozen.
        if (m_mouseMode >= 1 && m_mouseMode <= 4) {
            doSendSeekExitCommand(QStringLiteral("TLV::mouseReleaseEvent"));
        }
        emit previewStarted(false);
        if (m_autoScroll.direction != 0) {
            slowDownAutoScroll();
        }
        // Cleared last, as the checks above still need the mode in which the drag ended.
        m_mouseMode = 0;
        m_moveDirection = 0;
    }
    m_selection.markerLeft->releaseMouse();
    m_selection.markerRight->releaseMouse();
    viewport()->setCursor(Qt::ArrowCursor);
    m_handPos = QPoint();
    m_handRowAnchor = QPoint();
}

void TimelineView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (m_scene->isEmpty()) {
        return;
    }
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        QScrollBar* bar = horizontalScrollBar();
        // One wheel notch is a delta of 120 and moves 16 scroll steps. The division is between
        // whole numbers, so a smaller delta from a fine wheel scrolls nothing.
        bar->setValue(bar->value() + (delta / 120) * m_scrollStep * 16);
    } else if (m_control) {
        const QPoint global = event->globalPosition().toPoint();
        const double p = viewport()->mapFromGlobal(global).x();
        const double x = sceneXAtGlobal(global);
        m_control->setZoom(delta / 120.0, Timeline::ZOOM_CHANGE_OFFSET, false);
        // Keeps the time under the pointer in place. After the zoom that time lies at pixel q
        // instead of p, so the centre moves by the gap in seconds: with q 500, p 300 and a zoom of
        // 0.5 it moves 400 seconds later, which brings the picture back by 200 pixels. If the zoom
        // did not change, q equals p and the centre stays.
        const double q = sceneXToViewportX(x);
        if (!m_scene->isEmpty()) {
            centerOn(visibleCenterX() + (q - p) / m_zoom.zoom, m_scene->firstVisibleLineY());
        }
    }
    requestSave();
}

void TimelineView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    m_statsLabel->move(width() - 160, height() - 50);
    updateView();
}

void TimelineView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    updateCursorWidget();
    // While hidden, updateTimeScale returns at once, so what changed in the meantime is caught up
    // with here.
    updateView();
}

// ---------------------------------------------------------------- scrolling

int TimelineView::currentRowIndex() const
{
    const int value = verticalScrollBar()->value();
    // Rounds the scroll value to the nearest row. With rows of 22, a value of 30 gives (30 - 11) *
    // 2 / 22 = 1, and 35 gives (35 - 11) * 2 / 22 = 2. updateLinesForScrollValue uses the same
    // formula, and the two must agree.
    return ((value - (value / Timeline::ROW_HEIGHT) * (Timeline::ROW_HEIGHT / 2)) * 2) / Timeline::ROW_HEIGHT;
}

// Runs on actionTriggered, before Qt takes the slider position over as the value, so the position
// set here replaces Qt's own and scrolling goes by whole rows. Positions beyond the range are cut
// by the slider.
void TimelineView::setVerticalScrollPosition(int action)
{
    QScrollBar* bar = verticalScrollBar();
    const int v = bar->value();
    const int row = Timeline::ROW_HEIGHT;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        bar->setSliderPosition(v + row);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        bar->setSliderPosition(v - row);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        bar->setSliderPosition(v + 4 * row);
        break;
    case QAbstractSlider::SliderPageStepSub:
        bar->setSliderPosition(v - 4 * row);
        break;
    case QAbstractSlider::SliderMove: {
        const int pos = bar->sliderPosition();
        // A drag moves one row at most per event, and only past half a row: from 44, position 56
        // gives 66, while 50 falls back to 44.
        bar->setSliderPosition(pos > v + row / 2 ? v + row : (pos < v - row / 2 ? v - row : v));
        break;
    }
    default:
        bar->setSliderPosition(v);
        break;
    }
}

void TimelineView::updateLinesForScrollValue(int value)
{
    LOG_ASSERT(value >= 0);
    m_scene->updateLines(((value - (value / Timeline::ROW_HEIGHT) * (Timeline::ROW_HEIGHT / 2)) * 2) /
                         Timeline::ROW_HEIGHT);
}

void TimelineView::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

void TimelineView::computeScrollStep()
{
    const QScrollBar* bar = horizontalScrollBar();
    // A ten-thousandth of the scroll range, rounded up, so a range that is not empty gives at
    // least 1. A range of 86400 gives 9, which sets the top speed of the automatic scroll at 80 *
    // 9 = 720 seconds a tick.
    m_scrollStep = int(std::ceil((bar->maximum() - bar->minimum()) / 10000.0));
}

void TimelineView::doHandScroll(const QPoint& globalPos)
{
    const int dx = globalPos.x() - m_handPos.x();
    const int rows = (globalPos.y() - m_handRowAnchor.y()) / Timeline::ROW_HEIGHT;
    m_handPos = globalPos;
    if (!m_scene->isEmpty()) {
        centerOn(visibleCenterX() - pixelsToSeconds(dx), m_scene->firstVisibleLineY() + rows * Timeline::ROW_HEIGHT);
    }
    if (rows != 0) {
        // The row anchor moves only once a full row of 22 pixels is crossed, so that slow moves of
        // a few pixels add up. m_handPos follows each move instead, because sideways scrolling has
        // no steps.
        m_handRowAnchor = globalPos;
    }
    requestSave();
}

void TimelineView::doAutoScrollCheck()
{
    if (m_scrollStep == 0) {
        computeScrollStep();
    }
    const int x = viewport()->mapFromGlobal(m_mousePos).x();
    const int right = viewport()->rect().right();
    if (m_autoScroll.direction == 0) {
        // Starting takes both a pointer in the edge zone and a move towards that edge, so a cursor
        // picked up inside the zone does not scroll by itself.
        if (x >= 0 && x <= AUTO_SCROLL_LEFT_ZONE && m_moveDirection == 1) {
            startAutoScroll(1);
        } else if (x >= right - AUTO_SCROLL_RIGHT_ZONE && x <= right && m_moveDirection == 2) {
            startAutoScroll(2);
        }
        return;
    }
    // A scroll that is already slowing down is left to finish; the direction stays set until then,
    // so no new one starts meanwhile.
    if (m_autoScroll.decelTimerId != 0) {
        return;
    }
    const bool left = m_autoScroll.direction == 1;
    // Tests the inner border of the zone alone: a pointer dragged past the edge of the viewport
    // keeps the scroll going.
    const bool outside = left ? x > AUTO_SCROLL_LEFT_ZONE : x < right - AUTO_SCROLL_RIGHT_ZONE;
    if (!m_leftPressed || outside) {
        slowDownAutoScroll();
    }
}

void TimelineView::startAutoScroll(int direction)
{
    m_autoScroll.direction = direction;
    // The first tick thus moves nothing and raises the speed to one step.
    m_autoScroll.speed = 0;
    killTimer(m_autoScroll.accelTimerId);
    m_autoScroll.accelTimerId = startTimer(m_timing.autoScrollAccelMs, Qt::CoarseTimer);
}

void TimelineView::slowDownAutoScroll()
{
    // Both timers are killed first, so that speeding up and slowing down never run together. The
    // speed is kept, and the slowing starts from it.
    killTimer(m_autoScroll.accelTimerId);
    killTimer(m_autoScroll.decelTimerId);
    m_autoScroll.decelTimerId = startTimer(m_timing.autoScrollDecelMs, Qt::CoarseTimer);
}

void TimelineView::stopAutoScroll()
{
    killTimer(m_autoScroll.accelTimerId);
    killTimer(m_autoScroll.decelTimerId);
    m_autoScroll = AutoScroll();
}

void TimelineView::autoScrollTick(bool accelerate)
{
    QScrollBar* bar = horizontalScrollBar();
    const int sign = m_autoScroll.direction == 1 ? -1 : 1;
    if (accelerate) {
        bar->setValue(bar->value() + sign * m_autoScroll.speed);
        m_autoScroll.speed = std::min(m_autoScroll.speed + m_scrollStep, AUTO_SCROLL_MAX_STEPS * m_scrollStep);
    } else {
        // Slowing lowers the speed before it moves, and a speed below 1 ends the scroll without a
        // further move.
        m_autoScroll.speed -= AUTO_SCROLL_SLOWDOWN_STEPS * m_scrollStep;
        if (m_autoScroll.speed < 1) {
            stopAutoScroll();
            return;
        }
        bar->setValue(bar->value() + sign * m_autoScroll.speed);
    }
    // The scene has moved under a pointer that may be standing still, so the cursor has to be put
    // back beneath it after the scroll.
    doMoveCursorToMousePos();
}
