// The playback side of the timeline view: the cursor, the commands to the playback
// service, play, pause, speed, frame steps and the quick playback of one tile.

#include "TimelineView.h"

#include "TimelinePlaybackCommands.h"
#include "TimelineScene.h"
#include "TimelineScrollbar.h"

#include "CameraPanel.h"
#include "Conversions.h"
#include "Logging.h"
#include "MessageDialog.h"
#include "ModalRunner.h"

#include <QFrame>
#include <QScrollBar>
#include <QTimer>

namespace {

const char* const LOG_TL_VIEW = "TL_VIEW";
constexpr int QUICK_NO_DATA_LIMIT = 50;
constexpr qint64 QUICK_EARLY_TOLERANCE_MS = 1000;

qint64 msecs(const QDateTime& time)
{
    return time.toMSecsSinceEpoch();
}

}  // namespace

void TimelineView::createCursor()
{
    m_playback.cursor = new QFrame(this);
    m_playback.cursor->setObjectName(QStringLiteral("playbackCursor"));
    m_playback.cursor->hide();
    m_playback.cursor->setCursor(Qt::IBeamCursor);
    m_playback.cursor->installEventFilter(this);
    m_playback.position.setTimeSpec(Qt::UTC);
    m_playback.quickPlaybackStopPos.setTimeSpec(Qt::UTC);
    m_playback.lastPlayPosition.setTimeSpec(Qt::UTC);
    m_playback.syncTimerId = startTimer(m_timing.syncMs, Qt::CoarseTimer);
}

void TimelineView::updateCursorWidget()
{
    QFrame* cursor = m_playback.cursor;
    if (m_scene->recordsCount() == 0) {
        if (m_playback.position.isValid()) {
            m_playback.heldPosition = m_playback.position;
        }
        m_playback.position = QDateTime();
        cursor->hide();
        return;
    }
    if (!Conversions::isValidUtc(m_playback.position)) {
        // A cursor stands only where the playback service was sent: records that came
        // before their cursor was placed get it placed, and sent, here; the placement
        // draws it.
        cursor->hide();
        if (!m_playback.placing && hasPlaceForCursor()) {
            m_playback.placing = true;
            resetPlaybackPosition(QStringLiteral("TLV:updateCursorWidget"));
            m_playback.placing = false;
        }
        return;
    }
    const int x = int(std::lround(sceneXToViewportX(Conversions::toSecs(m_playback.position))));
    cursor->move(x, height() - cursor->height() - horizontalScrollBar()->height());
    if (cursor->isHidden()) {
        cursor->show();
    }
}

bool TimelineView::hasPlaceForCursor() const
{
    return m_scene->recordsCount() > 0 &&
           Conversions::isValidUtcRange(m_scene->minDataTime(ChannelFullId()), m_scene->maxDataTime(ChannelFullId()));
}

// ---------------------------------------------------------------- position

void TimelineView::setPlaybackPosition(const QDateTime& time, const QString& sender)
{
    setPlaybackPosition(sender.toUtf8().constData(), false, time, false, false);
}

void TimelineView::resetPlaybackPosition(const QString& sender)
{
    const QDateTime held = m_playback.heldPosition;
    m_playback.heldPosition = QDateTime();
    if (Conversions::isValidUtc(held) && held.date() == m_scene->currentDay().date()) {
        // Back where it stood, and as it stood there: a default still follows the records.
        const bool byDefault = m_playback.byDefault;
        setPlaybackPosition(sender.toUtf8().constData(), false, held, false, false);
        m_playback.byDefault = byDefault && m_playback.position.isValid();
        return;
    }
    setPlaybackPosition(sender.toUtf8().constData(), true, QDateTime(), false, false);
}

QDateTime TimelineView::defaultPlaybackPosition() const
{
    return m_scene->maxRecordTime(ChannelFullId()).addSecs(-300);
}

void TimelineView::followLatestRecord(const QString& sender)
{
    if (!m_playback.byDefault || !Conversions::isValidUtc(m_playback.position) || !m_playback.pause ||
        m_playback.quickMode || m_mouseMode != 0) {
        return;
    }
    // Compared where the placement would put it: at the day's first minutes the default
    // lies before the first record, and each line answering would send the same place.
    const QDateTime t = clampToRecords(defaultPlaybackPosition());
    if (Conversions::isValidUtc(t) && t != m_playback.position) {
        setPlaybackPosition(sender.toUtf8().constData(), true, QDateTime(), false, false);
    }
}

QDateTime TimelineView::clampToRecords(const QDateTime& pos) const
{
    const QDateTime lo = m_scene->minDataTime(ChannelFullId());
    const QDateTime hi = m_scene->maxDataTime(ChannelFullId());
    if (!Conversions::isValidUtc(pos) || !Conversions::isValidUtcRange(lo, hi)) {
        return QDateTime();
    }
    return std::min(std::max(pos, lo), hi);
}

void TimelineView::setPlaybackPosition(const char* dbgSender, bool forcedDefault, QDateTime pos, bool update,
                                       bool centring)
{
    if (m_scene->isEmpty()) {
        return;
    }
    Conversions::checkValidUtc(m_scene->currentDay());
    QDateTime t = pos;
    if (!Conversions::isValidUtc(t)) {
        t = m_playback.position;
    }
    const bool byDefault = forcedDefault || !Conversions::isValidUtc(t);
    if (byDefault) {
        t = defaultPlaybackPosition();
        if (!Conversions::isValidUtc(t)) {
            // Lines without records yet: there is no default place for the cursor.
            updateCursorWidget();
            return;
        }
    }
    doUpdatePlaybackPosition(QString::fromUtf8(dbgSender), t, update, centring);
    if (byDefault) {
        m_playback.byDefault = m_playback.position.isValid();
    } else if (Conversions::isValidUtc(pos) && !update) {
        // Placed on purpose (by hand, a typed time, a tab's saved state, the next event):
        // it stays where it was put, whatever records come.
        m_playback.byDefault = false;
    }
}

void TimelineView::doUpdatePlaybackPosition(const QString& dbgFrom, const QDateTime& pos, bool update, bool centring)
{
    if (m_playback.quickMode && m_playback.quickPlaybackStartPos.isValid() &&
        msecs(pos) - msecs(m_playback.quickPlaybackStartPos) < -QUICK_EARLY_TOLERANCE_MS) {
        doSendPlayCommand(m_playback.quickPlaybackStartPos, true, QStringLiteral("TLV:doUpdatePlaybackPosition: QR OUT"));
        return;
    }
    if (m_scene->hasData(ChannelFullId())) {
        const QDateTime t = clampToRecords(pos);
        if (!t.isValid()) {
            // Records without a place on the day: no cursor is shown, as none is sent.
            Logger::Log(LOG_WARN, LOG_TL_VIEW, "No range for the cursor: %s - %s (from %s)",
                        m_scene->minDataTime(ChannelFullId()).toString(Qt::ISODate).toStdString(),
                        m_scene->maxDataTime(ChannelFullId()).toString(Qt::ISODate).toStdString(),
                        dbgFrom.toStdString());
            m_playback.position = QDateTime();
            updateCursorWidget();
            return;
        }
        m_playback.position = t;
        m_playback.heldPosition = QDateTime();
        doProcessQuickPlayback();
        if (!update) {
            m_playback.lastPlayPosition = t;
            doSendPlayCommand(m_playback.lastPlayPosition, true, QStringLiteral("TLV:doUpdatePlaybackPosition"));
            // A paused stream takes no position from a play command: its pictures would
            // stay where they were (another day, after a day or time chosen in the
            // calendar) and, read back by the position tick, pull the cursor there. A seek
            // makes them stand at the new place, as the end of a cursor drag does.
            if (m_playback.pause && !m_playback.quickMode && m_mouseMode == 0) {
                doSendSeekCommand(QStringLiteral("TLV:doUpdatePlaybackPosition"));
            }
            requestSave();
        }
        emit playbackPositionChanged(m_playback.position, m_playback.timezone,
                                     QStringLiteral("TimelineView::doUpdatePlaybackPosition"));
        if (centring) {
            ensureCursorVisible();
        }
    }
    updateCursorWidget();
}

void TimelineView::ensureCursorVisible()
{
    if (!m_playback.position.isValid()) {
        return;
    }
    const double x = Conversions::toSecs(m_playback.position);
    if ((x < visibleStartX(true) || x > visibleEndX(false)) && m_mouseMode == 0 && !timelineScrollbar()->isPressed()) {
        centerOnTime(m_playback.position, -1);
    }
}

// ---------------------------------------------------------------- mouse

void TimelineView::doMousePressProcessLeftButton()
{
    m_leftPressed = true;
    if (m_mouseMode != 0 || doProcessUpdatePlaybackData()) {
        return;
    }
    if (m_scene->isInForbiddenForSeekZone(sceneXAtGlobal(m_mousePos))) {
        return;
    }
    m_mouseMode = 1;
    doMoveCursorToMousePos();
    doSendSeekEnterCommand(QStringLiteral("TLV:doMousePressProcessLeftButton"));
    if (m_selection.visible && m_selection.enabled) {
        doMarkerHitTest(m_mousePos);
    }
    emit previewStarted(true);
}

bool TimelineView::doProcessUpdatePlaybackData()
{
    if (!m_scene->isInNewRecordsZone(sceneXAtGlobal(m_mousePos))) {
        return false;
    }
    m_scene->requestChannelsData(false);
    doSendReloadCommand(QStringLiteral("TimelineView::doProcessUpdatePlaybackData"));
    return true;
}

void TimelineView::doMoveCursorToMousePos()
{
    if (!m_scene->hasData(ChannelFullId())) {
        return;
    }
    const double x = sceneXAtGlobal(m_mousePos);
    const QDateTime lo = m_scene->minDataTime(ChannelFullId());
    const QDateTime hi = m_scene->maxDataTime(ChannelFullId());
    if (x < Conversions::toSecs(lo)) {
        auxSetCursorPositionByMouse(globalOfSceneX(Conversions::toSecs(std::max(lo, visibleStartTime(false)))));
    } else if (x > Conversions::toSecs(hi)) {
        auxSetCursorPositionByMouse(globalOfSceneX(Conversions::toSecs(std::min(hi, visibleEndTime(false)))));
    } else {
        auxSetCursorPositionByMouse(m_mousePos);
    }
    finishQuickPlayback(QStringLiteral("TimelineView::doMoveCursorToMousePos"), true);
    requestSave();
}

void TimelineView::auxSetCursorPositionByMouse(const QPoint& globalPos)
{
    const QDateTime t = Conversions::fromSecs(sceneXAtGlobal(globalPos), Qt::UTC);
    setPlaybackPosition("auxSetCursorPositionByMouse:::setPlaybackPosition:::doUpdatePlaybackPosition", false, t,
                        false, false);
    requestSave();
}

// ---------------------------------------------------------------- commands

void TimelineView::doSendPlayCommand(const QDateTime& pos, bool seek, const QString& dbgFrom)
{
    if (m_commands && Conversions::isValidUtc(pos)) {
        m_commands->play(msecs(pos), float(m_playback.speed), m_playback.pause, seek,
                         dbgFrom + QStringLiteral("->TLV::doSendPlayCommand"));
    }
}

void TimelineView::doSendReloadCommand(const QString& dbgFrom)
{
    if (m_commands && Conversions::isValidUtc(m_playback.position)) {
        m_commands->reload(msecs(m_playback.position), float(m_playback.speed), m_playback.pause,
                           dbgFrom + QStringLiteral("->TLV:doSendReloadCommand"));
    }
}

void TimelineView::doSendSeekCommand(const QString& dbgFrom)
{
    if (m_commands && Conversions::isValidUtc(m_playback.position)) {
        m_commands->seek(msecs(m_playback.position), dbgFrom + QStringLiteral("->TLV:doSendSeekCommand"));
    }
}

void TimelineView::doSendSeekEnterCommand(const QString& dbgFrom)
{
    if (m_commands && Conversions::isValidUtc(m_playback.position)) {
        m_playback.seeking = true;
        m_commands->seekEnter(msecs(m_playback.position), dbgFrom + QStringLiteral("->TLV:doSendSeekEnterCommand"));
    }
}

void TimelineView::doSendSeekExitCommand(const QString& dbgFrom)
{
    if (m_commands && Conversions::isValidUtc(m_playback.position)) {
        m_commands->seekExit(msecs(m_playback.position), float(m_playback.speed), m_playback.pause,
                             dbgFrom + QStringLiteral("->TLV:doSendSeekExitCommand"));
    }
    // Cleared also when nothing could be sent, so that the position tick never stays
    // frozen behind a drag that ended.
    m_playback.seeking = false;
}

void TimelineView::doSendUpdatePosition(const QString& dbgFrom)
{
    if (m_commands && Conversions::isValidUtc(m_playback.position)) {
        m_commands->updatePosition(msecs(m_playback.position), dbgFrom + QStringLiteral("->TLV:doSendUpdatePosition"));
    }
}

void TimelineView::doSendForgetPosition(const QString& dbgFrom)
{
    if (m_commands) {
        m_commands->forgetPosition(dbgFrom);
    }
}

void TimelineView::doSendNextFrame()
{
    if (m_commands) {
        m_commands->nextFrame();
    }
}

// ---------------------------------------------------------------- play, pause, speed

void TimelineView::doStartPlayback(bool play, bool seek)
{
    ensureCursorVisible();
    m_playback.pause = !play;
    if (play) {
        m_playback.byDefault = false;
    }
    m_playback.lastPlayed = QDateTime();
    m_playback.standingReports = 0;
    Logger::Log(LOG_INFO, LOG_CLASS, "******************************TimelineView::doStartPlayback (bool play): %s",
                m_playback.position.toString(Qt::TextDate).toStdString());
    doSendPlayCommand(m_playback.position, seek, QStringLiteral("TimelineView::doStartPlayback"));
}

void TimelineView::startPlayback(bool play, bool seek, bool updateButton)
{
    if (updateButton) {
        emit playbackStateChanged(play, seek);
    }
    doStartPlayback(play, seek);
}

void TimelineView::startPlayback()
{
    if (m_playback.pause) {
        emit playbackStateChanged(true, true);
        doStartPlayback(true, true);
    }
}

void TimelineView::stopPlayback()
{
    if (!m_playback.pause) {
        emit playbackStateChanged(false, true);
        doStartPlayback(false, true);
    }
}

void TimelineView::setPlaybackStep()
{
    ensureCursorVisible();
    doSendNextFrame();
}

void TimelineView::setPlaybackSpeed(double speed, bool sendToPlayer)
{
    if (!(speed > 0)) {
        Logger::Log(LOG_WARN, LOG_TL_VIEW, "Playback speed %s ignored", std::to_string(speed));
        return;
    }
    if (speed == m_playback.speed) {
        return;
    }
    m_playback.speed = speed;
    if (sendToPlayer && !m_playback.pause) {
        doSendPlayCommand(m_playback.position, false, QStringLiteral("TimelineView::setPlaybackSpeed"));
    }
    emit playbackSpeedChanged(speed);
}

void TimelineView::syncPlaybackPosition()
{
    if (m_playback.position.isValid() && !m_playback.quickMode) {
        doSendPlayCommand(m_playback.position, true, QStringLiteral("TLV::syncPlaybackPosition"));
    }
}

bool TimelineView::updatePlaybackData()
{
    return m_scene->requestChannelsData(false);
}

// ---------------------------------------------------------------- quick playback

void TimelineView::startQuickPlayback(QPair<QDateTime, QDateTime> replayRange, CameraPanel* camera)
{
    if (m_playback.quickMode) {
        finishQuickPlayback(QStringLiteral("TimelineView::startQuickPlayback"), true);
    }
    QDateTime start = replayRange.first;
    const QDateTime stop = replayRange.second;
    if (!Conversions::isValidUtcRange(start, stop)) {
        // The range comes from a recorder's clock: an unusable one starts nothing.
        Logger::Log(LOG_WARN, LOG_TL_VIEW, "setQuickReplay: start=%s stop=%s: no usable range",
                    start.toString(Qt::ISODate).toStdString(), stop.toString(Qt::ISODate).toStdString());
        return;
    }
    if (start.date() != stop.date()) {
        start = QDateTime(stop.date(), QTime(0, 0), Qt::UTC);
    }
    m_playback.quickPlaybackStartPos = start;
    m_playback.quickPlaybackStopPos = stop;
    holdQuickCamera(camera);
    m_playback.quickChannel = camera ? camera->channel().GetFullId()
                                     : ChannelFullId();
    m_playback.quickMode = true;
    m_playback.quickStarted = false;
    if (m_scene->currentDay().date() != stop.date()) {
        m_scene->setCurrentDay(stop.date());
    }
    if (quickPlaybackDataIn()) {
        doStartQuickPlayback();
    } else if (m_playback.quickTimerId == 0) {
        m_playback.quickTimerId = startTimer(m_timing.quickWaitMs, Qt::CoarseTimer);
    }
}

void TimelineView::stopQuickTimer()
{
    // Cleared, so that the next quick playback that has to wait starts a timer again.
    if (m_playback.quickTimerId != 0) {
        killTimer(m_playback.quickTimerId);
        m_playback.quickTimerId = 0;
    }
}

bool TimelineView::quickPlaybackDataIn() const
{
    // The lines' records come one recorder query at a time: another line's may be in
    // while the quick channel's line, emptied for its new ones, still waits, and asking
    // it then would find no record in any interval.
    return m_scene->isDataReady() && !m_scene->isLoading(m_playback.quickChannel);
}

CameraPanel* TimelineView::quickPlaybackCamera() const
{
    return m_playback.quickCamera.data();
}

void TimelineView::holdQuickCamera(CameraPanel* camera)
{
    disconnect(m_playback.quickCameraGone);
    disconnect(m_playback.quickCameraLeft);
    m_playback.quickCamera = camera;
    if (camera == nullptr) {
        return;
    }
    m_playback.quickCameraGone = connect(camera, &QObject::destroyed, this, [this]() {
        // Its connections go first: the tile is half destroyed and must hear nothing more.
        connectQuickCamera(nullptr, false);
        finishQuickPlayback(QStringLiteral("TimelineView: quick-playback tile destroyed"), true);
    });
    // Also while the replay still waits for its records (a slow link): started later,
    // it would play on a tile whose camera has gone (a smaller layout hid it), or
    // tell of no records in a line no longer shown.
    m_playback.quickCameraLeft = connect(camera, &CameraPanel::removed, this, [this]() {
        finishQuickPlayback(QStringLiteral("TimelineView: the quick-playback tile's camera left"), true);
    });
}

void TimelineView::connectQuickCamera(CameraPanel* camera, bool on)
{
    for (const QMetaObject::Connection& connection : m_playback.quickConnections) {
        disconnect(connection);
    }
    m_playback.quickConnections.clear();
    if (!on || camera == nullptr) {
        return;
    }
    m_playback.quickConnections = {
        connect(this, &TimelineView::quickPlaybackStarted, camera, &CameraPanel::setPlayback),
        connect(this, &TimelineView::quickPlaybackFinished, camera, &CameraPanel::setLive),
        connect(camera, &CameraPanel::cameraModeChanged, this, &TimelineView::checkQuickPlaybackMode),
    };
}

void TimelineView::doStartQuickPlayback()
{
    if (!m_playback.quickMode) {
        return;
    }
    if (m_scene->hasRecordsInInterval(m_playback.quickPlaybackStartPos, m_playback.quickPlaybackStopPos,
                                      m_playback.quickChannel)) {
        connectQuickCamera(m_playback.quickCamera.data(), true);
        m_playback.quickStarted = true;
        setPlaybackPosition("startQuickPlayback", false, m_playback.quickPlaybackStartPos, true, false);
        setPlaybackSpeed(1.0, false);
        if (m_playback.pause) {
            emit playbackStateChanged(true, true);
            doStartPlayback(true, true);
        }
        emit quickPlaybackStarted();
        return;
    }
    Logger::Log(LOG_INFO, LOG_TL_VIEW, "Quick playback: no records from %s to %s",
                m_playback.quickPlaybackStartPos.toString(Qt::ISODate).toStdString(),
                m_playback.quickPlaybackStopPos.toString(Qt::ISODate).toStdString());
    finishQuickPlayback(QStringLiteral("TimelineView::doStartQuickPlayback"), true);
    auto* dialog = new MessageDialog(window(), [] { return tr("Info"); }, [] { return tr("No events for this time interval."); }, 0);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->resize(150, 150);
    if (m_timing.messageCloseMs > 0) {
        QTimer::singleShot(m_timing.messageCloseMs, dialog, SLOT(reject()));
    }
    ModalRunner::exec(*dialog);
    delete dialog;
}

void TimelineView::processPlayedPosition(const QDateTime& played, bool ranOut)
{
    if (m_playback.pause) {
        // Paused pictures stand by themselves: only standing while playing counts.
        m_playback.lastPlayed = QDateTime();
        m_playback.standingReports = 0;
        return;
    }
    const bool same = played == m_playback.lastPlayed;
    m_playback.lastPlayed = played;
    m_playback.standingReports = same ? m_playback.standingReports + 1 : 0;
    if (m_playback.quickMode || !Conversions::isValidUtc(played)) {
        return;
    }
    // A record play runs to the end of its day and the timeline shows one day:
    // there the pictures stop, and so does playback, rather than let the play
    // button say it goes on. So it does at the end of the day's last record once
    // the day is over, as no record can come after it any more. At fast speeds
    // the last picture shown can fall a little short of the end: pictures that
    // stand close to it count as the end too. On a busy machine the player can
    // lose the day's last pictures altogether (they come faster than it can take
    // them); then the recorder's word that it has sent all there is, with the
    // pictures standing and none left in the player, is the end wherever they
    // stand. The day is over by the recorders' clocks; its last record is its end
    // only once the records came after the day was over (a list loaded before
    // midnight lacks the day's last minutes).
    const bool dayOver = m_scene->isCurrentDayOver();
    QDateTime end = m_scene->currentDay().addSecs(Timeline::DAY_SECONDS - 1);
    const QDateTime lastRecord = m_scene->maxDataTime(ChannelFullId());
    if (Conversions::isValidUtc(lastRecord) && lastRecord < end && m_scene->areCurrentDayRecordsFinal()) {
        end = lastRecord;
    }
    const bool standing = m_playback.standingReports >= END_STANDING_REPORTS;
    const bool atEnd =
        played >= end || (standing && (played >= end.addSecs(-END_MARGIN_SECS) || (ranOut && dayOver)));
    if (!atEnd) {
        return;
    }
    Logger::Log(LOG_INFO, LOG_CLASS, "Playback reached the end of the records of %s at %s",
                m_scene->currentDay().date().toString(Qt::ISODate).toStdString(),
                played.toString(Qt::ISODate).toStdString());
    // The pause restarts the record play where the service stands: at the last
    // picture, not where the last position report left it seconds before.
    doSendUpdatePosition(QStringLiteral("TLV:processPlayedPosition"));
    stopPlayback();
}

void TimelineView::doProcessQuickPlayback()
{
    if (!m_playback.quickMode || !m_playback.quickStarted) {
        return;
    }
    const QDateTime lastRecord = m_scene->maxRecordTime(m_playback.quickChannel);
    if (m_playback.position >= m_playback.quickPlaybackStopPos || !Conversions::isValidUtc(lastRecord) ||
        m_playback.position >= lastRecord) {
        finishQuickPlayback(QStringLiteral("TimelineView::doProcessQuickPlayback"), true);
    }
}

void TimelineView::processQuickPlaybackNoData(bool noData)
{
    if (!m_playback.quickMode) {
        return;
    }
    m_playback.noDataCount = noData ? m_playback.noDataCount + 1 : 0;
    if (m_playback.noDataCount >= QUICK_NO_DATA_LIMIT) {
        finishQuickPlayback(QStringLiteral("TLV::processQuickPlaybackNoData"), true);
    }
}

void TimelineView::checkQuickPlaybackMode(bool playback)
{
    if (m_playback.quickMode && !playback) {
        finishQuickPlayback(QStringLiteral("TimelineView::checkQuickPlaybackMode"), false);
    }
}

void TimelineView::finishQuickPlayback(QString dbgFrom, bool sendFinishedSignal)
{
    if (!m_playback.quickMode) {
        return;
    }
    Logger::Log(LOG_DEBUG, LOG_TL_VIEW, "finishQuickPlayback (from %s)", dbgFrom.toStdString());
    m_playback.quickPlaybackStartPos = QDateTime();
    m_playback.quickPlaybackStopPos = QDateTime();
    m_playback.quickMode = false;
    m_playback.quickStarted = false;
    m_playback.noDataCount = 0;
    m_playback.quickChannel = ChannelFullId();
    holdQuickCamera(nullptr);
    stopQuickTimer();
    if (!m_playback.pause) {
        emit playbackStateChanged(false, true);
        doStartPlayback(false, true);
    }
    if (sendFinishedSignal) {
        emit quickPlaybackFinished();
    }
    connectQuickCamera(nullptr, false);
}
