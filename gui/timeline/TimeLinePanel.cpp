#include "TimeLinePanel.h"

#include "CalendarPanel.h"
#include "TimelineControl.h"
#include "TimelineFormParts.h"
#include "TimelinePlaybackCommands.h"
#include "TimelineScene.h"

#include "CameraPanel.h"
#include "Conversions.h"
#include "Logging.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "RsClient.h"
#include "RsClientImpl.h"
#include "RsClientPlaybackService.h"
#include "RsClientTimelineService.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

const char* const LOG_TL_PANEL = "TL_PANEL";
// A replay waits for at most this many failed answers about its recorder's clock.
const int kReplayClockQuestions = 3;
// A live picture further than this from the recorder's clock as last read says the
// clock has moved since (summer time, a time server): it is read again first.
const qint64 kClockMovedSecs = 30;
constexpr int CONTROL_OVERLAP = 170;

}  // namespace

TimeLinePanel::TimeLinePanel(QWidget* parent, const TimeLinePanelTiming& timing)
    : StylesUpdatableFrame(parent), m_timing(timing)
{
    setupUi();
    m_sizeFrame->hide();
    m_sizeButton->setChecked(false);
    // The control bar lies over the view's left part; its mask lets the view show through.
    m_sizeLayout->insertSpacing(2, -CONTROL_OVERLAP);
    m_control->raise();
    m_view->setControl(m_control);
    // The mask follows the control bar's own size, which the layout sets after a toggle.
    m_control->installEventFilter(this);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_calendarTimerId = startTimer(m_timing.calendarMs, Qt::CoarseTimer);
    connectTimeline();
    // The mask is the bar's drawing: a name or a speed that changes after it was taken
    // would show only where the old text had pixels (a line added later had no name).
    connect(m_view->timelineScene(), &TimelineScene::updateLinesExpected, this, &TimeLinePanel::scheduleMaskUpdate);
    connect(m_control, &TimelineControl::playbackSpeedChanged, this, &TimeLinePanel::scheduleMaskUpdate);
}

TimeLinePanel::~TimeLinePanel()
{
    stopPositionTimer();
}

void TimeLinePanel::setupUi()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("TimeLinePanel"));
    }
    resize(475, 216);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_workFrame = makeFormFrame(this, "workFrame");
    auto* horizontalLayout = new QHBoxLayout(m_workFrame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    m_sizeButton = new QPushButton(m_workFrame);
    m_sizeButton->setObjectName(QStringLiteral("sizeButton"));
    m_sizeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_sizeButton->setCheckable(true);
    horizontalLayout->addWidget(m_sizeButton);
    verticalLayout->addWidget(m_workFrame);

    m_sizeFrame = makeFormFrame(this, "sizeFrame");
    m_sizeFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_sizeLayout = new QHBoxLayout(m_sizeFrame);
    m_sizeLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_sizeLayout->setSpacing(0);
    m_sizeLayout->setContentsMargins(0, 0, 0, 0);
    m_calendar = new CalendarPanel(m_sizeFrame);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_sizeLayout->addWidget(m_calendar);
    m_control = new TimelineControl(m_sizeFrame);
    m_control->setObjectName(QStringLiteral("timelineControl"));
    // No wider than it needs: the view takes the rest of the row.
    m_control->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_sizeLayout->addWidget(m_control);
    m_view = new TimelineView(m_sizeFrame, m_timing.view);
    m_view->setObjectName(QStringLiteral("timelineView"));
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_view->setMouseTracking(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_sizeLayout->addWidget(m_view);
    verticalLayout->addWidget(m_sizeFrame);
    retranslateUi();
}

void TimeLinePanel::retranslateUi()
{
    setWindowTitle(tr("Frame"));
    m_sizeButton->setText(QString());
}

void TimeLinePanel::connectCounted(const QObject* sender, const char* signal, const QObject* receiver,
                                   const char* method, Qt::ConnectionType type)
{
    if (QObject::connect(sender, signal, receiver, method, type)) {
        ++m_connections;
        m_queuedConnections += type == Qt::QueuedConnection ? 1 : 0;
    } else {
        Logger::Log(LOG_ERROR, LOG_TL_PANEL, "Connection failed: %s -> %s", std::string(signal), std::string(method));
    }
}

void TimeLinePanel::connectTimeline()
{
    TimelineScene* scene = m_view->timelineScene();
    connectCounted(m_sizeButton, SIGNAL(clicked(bool)), this, SLOT(toggle(bool)));
    connectCounted(m_view, SIGNAL(exportRecordsFilesSize(qulonglong)), this, SIGNAL(exportRecordsFilesSize(qulonglong)));
    connectCounted(m_view, SIGNAL(newZoomRangeExpected(int, int)), m_control, SLOT(setZoomRange(int, int)));
    connectCounted(m_control, SIGNAL(playbackStateChanged(bool, bool, bool)), m_view,
                   SLOT(startPlayback(bool, bool, bool)));
    connectCounted(m_control, SIGNAL(nextEvent(int, bool)), scene, SLOT(moveNextEvent(int, bool)));
    connectCounted(m_control, SIGNAL(zoomChanged(double)), m_view, SLOT(setZoom(double)));
    connectCounted(m_control, SIGNAL(recordsGroupChanged(Timeline::RecordsGroup)), scene,
                   SLOT(showRecordsGroup(Timeline::RecordsGroup)));
    connectCounted(m_control, SIGNAL(recordsGroupChanged(Timeline::RecordsGroup)), m_view, SLOT(stopPlayback()));
    connectCounted(scene, SIGNAL(updateLinesExpected(QList<Timeline::LineUpdateInfo>)), m_control,
                   SLOT(updateChannels(QList<Timeline::LineUpdateInfo>)));
    connectCounted(scene, SIGNAL(todayDataChanged(bool)), m_control, SLOT(showTodayButton(bool)));
    connectCounted(scene, SIGNAL(dataReadyForPlayback(bool, bool)), m_control, SLOT(setEnablePlayback(bool, bool)));
    connectCounted(scene, SIGNAL(dataBlockChanged(int, bool, bool)), m_control,
                   SLOT(setEnableEventButtons(int, bool, bool)));
    connectCounted(scene, SIGNAL(calendarUpdateRequested(bool, QString)), this,
                   SLOT(requestCalendarUpdate(bool, QString)));
    connectCounted(m_control, SIGNAL(zoomTodayExpected()), m_view, SLOT(zoomToday()));
    connectCounted(m_control, SIGNAL(playbackStep(int)), m_view, SLOT(setPlaybackStep()));
    connectCounted(m_control, SIGNAL(playbackSpeedChanged(double)), m_view, SLOT(setPlaybackSpeed(double)));
    connectCounted(m_control, SIGNAL(playbackModeRequested()), this, SIGNAL(playbackModeRequested()));
    connectCounted(m_view, SIGNAL(playbackEnd()), this, SIGNAL(playbackEnd()));
    connectCounted(m_view, SIGNAL(playbackStateChanged(bool, bool)), m_control, SLOT(updatePlaybackButtonState(bool)));
    connectCounted(m_view, SIGNAL(playbackPositionChanged(QDateTime, qlonglong, QString)), m_control,
                   SLOT(setPlaybackTime(QDateTime, qlonglong)));
    connectCounted(m_view, SIGNAL(zoomExpected(double, Timeline::ZoomChangeType, bool)), m_control,
                   SLOT(setZoom(qreal, Timeline::ZoomChangeType, bool)));
    connectCounted(m_view, SIGNAL(selectionChanged(QDateTime, QDateTime, qlonglong, bool)), this,
                   SIGNAL(selectionChanged(QDateTime, QDateTime, qlonglong, bool)));
    connectCounted(m_view, SIGNAL(previewStarted(bool)), this, SIGNAL(previewStarted(bool)));
    connectCounted(m_view, SIGNAL(playbackPositionChanged(QDateTime, qlonglong, QString)), m_calendar,
                   SLOT(setDateTime(QDateTime, qlonglong, QString)));
    connectCounted(m_view, SIGNAL(playbackSpeedChanged(double)), this, SIGNAL(saveRequested()));
    connectCounted(m_view, SIGNAL(playbackStateChanged(bool, bool)), this, SIGNAL(saveRequested()));
    connectCounted(m_view, SIGNAL(selectionChanged(QDateTime, QDateTime, qlonglong, bool)), this,
                   SIGNAL(saveRequested()));
    connectCounted(m_calendar, SIGNAL(positionSelected(qlonglong, bool)), this,
                   SLOT(setPlaybackPosition(qlonglong, bool)));
    connectCounted(m_calendar, SIGNAL(dateClicked(QDate)), m_view, SLOT(chooseDay(QDate)));
}

void TimeLinePanel::setTimelineService(QObject* service)
{
    if (!service || m_timelineService) {
        return;
    }
    m_timelineService = service;
    TimelineScene* scene = m_view->timelineScene();
    if (auto* records = qobject_cast<RsClientTimelineService*>(service)) {
        connect(scene, &TimelineScene::unlinedChannelsChanged, records, &RsClientTimelineService::SetUnlinedChannels,
                Qt::QueuedConnection);
    }
    connectCounted(scene, SIGNAL(channelsListChanged(std::vector<ChannelFullId>)), service,
                   SLOT(SetChannels(std::vector<ChannelFullId>)), Qt::QueuedConnection);
    connectCounted(service, SIGNAL(timelineDataAdded(ChannelFullId, QDateTime, RecordsList)), scene,
                   SLOT(channelDataAdd(ChannelFullId, QDateTime, RecordsList)), Qt::QueuedConnection);
    connectCounted(scene, SIGNAL(dayRequested(std::vector<ChannelFullId>, QDateTime, QString)), service,
                   SLOT(AddRecordsRequestToQueue(std::vector<ChannelFullId>, QDateTime, QString)),
                   Qt::QueuedConnection);
    m_calendar->setTimelineService(service);
}

void TimeLinePanel::setPlaybackCommands(std::shared_ptr<TimelinePlaybackCommands> commands)
{
    m_view->setPlaybackCommands(std::move(commands));
}

void TimeLinePanel::setTimeBiasQuery(std::function<bool(const std::string&, int&)> query)
{
    m_view->timelineScene()->setTimeBiasQuery(std::move(query));
}

void TimeLinePanel::setClient(RsClient* client)
{
    if (!client) {
        return;
    }
    QPointer<RsClient> guarded(client);
    setTimelineService(client->GetTimelineService().get());
    if (!m_client) {
        m_client = client;
        // The client's report of a changed channel (a name from the recorder's channel
        // report among them) reaches the rows at once.
        connect(client, &RsClient::channelUpdated, this, &TimeLinePanel::updateChannel, Qt::QueuedConnection);
        // A recorder that is slow or mute to the clock question would hold the
        // window for as long as the network library waits: the question goes to
        // the service's thread, and its answer comes back here.
        connect(client->GetTimelineService().get(), &RsClientTimelineService::serverTimeBiasAnswered, this,
                &TimeLinePanel::serverTimeBiasAnswered, Qt::QueuedConnection);
        // Each login reads the recorder's clock anew (a restarted recorder may have
        // another one): what was kept of it before no longer holds.
        connect(client, &RsClient::serverLogged, this,
                [this](ServerInfo info) { forgetServerClock(info.GetEndpoint()); }, Qt::QueuedConnection);
    }
    setPlaybackCommands(std::make_shared<ServicePlaybackCommands>([guarded] {
        return guarded ? guarded->GetPlaybackService() : boost::shared_ptr<RsClientPlaybackService>();
    }));
    setTimeBiasQuery([this](const std::string& endpoint, int& bias) { return takeServerTimeBias(endpoint, bias); });
    setCalendarRequest([guarded] {
        if (guarded) {
            guarded->GetTimelineService()->RequestCalendarUpdate(false);
        }
    });
}

bool TimeLinePanel::takeServerTimeBias(const std::string& endpoint, int& bias)
{
    const auto answer = m_clockAnswers.find(endpoint);
    if (answer != m_clockAnswers.end()) {
        bias = answer->second;
        m_clockAnswers.erase(answer);
        return true;
    }
    // Read at the login, before the recorder's channels were shown: the first question
    // (a quick replay's window) has its answer at once.
    if (m_client && m_client->GetTimelineService()->GetLoginServerTimeBias(endpoint, bias)) {
        return true;
    }
    if (m_client && m_clockAsked.insert(endpoint).second) {
        m_client->GetTimelineService()->RequestServerTimeBias(endpoint);
    }
    return false;
}

void TimeLinePanel::serverTimeBiasAnswered(QString endpoint, bool answered, int bias)
{
    const std::string key = endpoint.toStdString();
    m_clockAsked.erase(key);
    if (answered) {
        // The newest reading of the clock: it replaces what the scene kept.
        m_clockAnswers[key] = bias;
        m_view->timelineScene()->forgetServerTimeBias(key);
        m_view->timelineScene()->serverTimeBiasArrived(key);
    }
    // Otherwise the scene asks again after its wait, and the question goes out again.
    if (m_pendingReplay.endpoint != key) {
        return;
    }
    if (m_pendingReplay.camera.isNull() || m_pendingReplay.camera->channel().endpoint != key) {
        m_pendingReplay = PendingReplay();
        return;
    }
    bool known = answered;
    if (!known) {
        known = replayClockKnown(key);
        if (!known && ++m_pendingReplay.failedAnswers < kReplayClockQuestions) {
            return;  // asked again; the answer comes here
        }
    }
    const PendingReplay replay = m_pendingReplay;
    m_pendingReplay = PendingReplay();
    if (!known) {
        Logger::Log(LOG_WARN, LOG_TL_PANEL,
                    "Quick playback: the clock of %s did not answer %d questions; this computer's is used", key,
                    replay.failedAnswers);
    }
    startQuickPlayback(replay.secs, replay.camera.data());
}

bool TimeLinePanel::replayClockKnown(const std::string& endpoint)
{
    int bias = 0;
    if (m_view->serverTimeBias(endpoint, bias)) {
        return true;
    }
    if (!takeServerTimeBias(endpoint, bias)) {
        return false;
    }
    // Known to the client though the scene waits before it asks: handed to the scene
    // as an answer, which it keeps.
    m_clockAnswers[endpoint] = bias;
    m_view->timelineScene()->serverTimeBiasArrived(endpoint);
    return m_view->serverTimeBias(endpoint, bias);
}

void TimeLinePanel::setExportViewQuery(std::function<bool()> query)
{
    m_view->setExportViewQuery(std::move(query));
}

void TimeLinePanel::setLiveModeQuery(std::function<bool()> query)
{
    m_control->setLiveModeQuery(std::move(query));
}

void TimeLinePanel::updateForUserSession(UserSession* session)
{
    m_view->updateForUserSession(session);
    m_control->updateForUserSession(session);
}

// ---------------------------------------------------------------- forwarding

bool TimeLinePanel::restoreDay(const TimelineState& state)
{
    m_view->restoreState(state);
    return true;
}

bool TimeLinePanel::saveState(TimelineState* state, const QString& dbgFrom)
{
    return m_view->saveState(state, dbgFrom);
}

void TimeLinePanel::setChannels(const QList<ChannelInfo>& channels, const QString& dbgFrom)
{
    // A tab keeps the records it took when its channels joined it, often at login,
    // before the recorder's channel report named them; the rows show the names the
    // client holds now.
    QList<ChannelInfo> current;
    for (const ChannelInfo& channel : channels) {
        current.append(currentRecord(channel));
    }
    m_view->timelineScene()->setChannels(current, dbgFrom);
    if (current.isEmpty()) {
        showToday();
    }
}

void TimeLinePanel::showToday()
{
    // A tab without cameras: the calendar, the time edits and the ruler all stand on
    // now, as this computer's clock has it, until a camera brings its recorder's day.
    if (!m_view->timelineScene()->isEmpty()) {
        return;
    }
    const QDateTime local = QDateTime::currentDateTime();
    m_calendar->setDateTime(QDateTime(local.date(), local.time(), Qt::UTC), 0,
                            QStringLiteral("TimeLinePanel::showToday"));
    m_view->updateView();
}

ChannelInfo TimeLinePanel::currentRecord(const ChannelInfo& channel) const
{
    if (m_client) {
        const ChannelInfo known = m_client->GetChannelById(channel.GetFullId());
        if (!known.id.is_nil()) {
            return known;
        }
    }
    return channel;
}

void TimeLinePanel::updateChannel(ChannelFullId id)
{
    const ChannelInfo channel = m_client ? m_client->GetChannelById(id) : ChannelInfo();
    if (!channel.id.is_nil()) {
        m_view->timelineScene()->updateChannel(channel);
    }
}

QDateTime TimeLinePanel::currentPlaybackTime() const
{
    return m_view->playbackPosition();
}

int TimeLinePanel::collectSelectedRecords(std::map<ChannelFullId, RecordsList>& records, quint64& totalSize) const
{
    const QDateTime left = m_view->selectionLeft();
    const QDateTime right = m_view->selectionRight();
    if (!left.isValid() || !right.isValid()) {
        return 0;
    }
    const int taken = m_view->timelineScene()->collectRecordsInInterval(left, right, records, totalSize);
    // An export brings what the operator chose: of a record that runs past the
    // selection, only its part within it.
    for (auto& entry : records) {
        for (RecordItem& record : entry.second) {
            if (Conversions::sdkTimeToDateTime(record.begin) < left) {
                record.begin = Conversions::dateTimeToSdkTime(left);
            }
            if (right < Conversions::sdkTimeToDateTime(record.end)) {
                record.end = Conversions::dateTimeToSdkTime(right);
            }
        }
    }
    return taken;
}

bool TimeLinePanel::isOpen() const
{
    return m_sizeFrame->isVisible();
}

void TimeLinePanel::setEnablePlayback(bool enabled)
{
    if (enabled) {
        restartPositionTimer();
    } else {
        stopPositionTimer();
    }
    m_control->setEnablePlayback(enabled, true);
}

void TimeLinePanel::startPlayback(bool play)
{
    m_view->startPlayback(play, true, true);
}

void TimeLinePanel::syncPlaybackPosition()
{
    m_view->syncPlaybackPosition();
}

void TimeLinePanel::setSelection()
{
    m_view->setSelection(false, QDateTime(), QDateTime());
}

void TimeLinePanel::setSelection(const QDateTime& left)
{
    m_view->setSelection(false, left, QDateTime());
}

void TimeLinePanel::setSelection(const QDateTime& left, const QDateTime& right)
{
    m_view->setSelection(false, left, right);
}

void TimeLinePanel::setSelectionEnabled(bool enabled)
{
    m_view->setSelectionEnabled(enabled);
}

void TimeLinePanel::setSelectionDisabled(bool disabled)
{
    m_view->setSelectionEnabled(!disabled);
}

void TimeLinePanel::setTimelineDisabled(bool disabled)
{
    m_view->setSelectionEnabled(!disabled);
    setDisabled(disabled);
}

void TimeLinePanel::showSelection(bool show)
{
    m_view->showSelection(show);
}

void TimeLinePanel::sendSelectionPosition() {}

// ---------------------------------------------------------------- opening and roles

void TimeLinePanel::toggle(bool visible)
{
    if (m_sizeFrame->isVisibleTo(this) == visible) {
        return;
    }
    emit toggled(visible);
    m_sizeButton->setChecked(visible);
    m_sizeFrame->setVisible(visible);
    updateMask();
}

void TimeLinePanel::enableTimelinePanel(bool enable)
{
    if (!m_showOnPlaybackOnly) {
        return;
    }
    if (m_sizeFrame->isVisibleTo(this) != enable) {
        toggle(enable);
    }
    m_sizeButton->setEnabled(enable);
}

void TimeLinePanel::updateMask()
{
    // Rendering delivers the bar's pending resize, which would come back here.
    if (!m_sizeFrame->isVisibleTo(this) || m_updatingMask) {
        return;
    }
    m_updatingMask = true;
    QPixmap pixmap(m_control->size());
    pixmap.fill(Qt::transparent);
    // The bar's children count: its own frame paints nothing under this skin, and an
    // empty mask would clear the mask and let the bar cover the view again.
    m_control->render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    m_control->setMask(pixmap.mask());
    m_updatingMask = false;
}

void TimeLinePanel::scheduleMaskUpdate()
{
    // Once per turn of the event loop, after the bar has taken every change of the turn.
    if (m_maskUpdatePending) {
        return;
    }
    m_maskUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_maskUpdatePending = false;
        // A text changed in the turn has its new size once the layouts it posted to
        // have run, and the mask is the bar's drawing at those sizes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        updateMask();
    });
}

bool TimeLinePanel::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_control) {
        switch (event->type()) {
        case QEvent::Resize:
            updateMask();
            break;
        // New words or another font draw other pixels in a bar of the same size; the
        // bar sees this before its texts change, so the mask is taken a turn later.
        case QEvent::LanguageChange:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            scheduleMaskUpdate();
            break;
        default:
            break;
        }
    }
    return StylesUpdatableFrame::eventFilter(object, event);
}

void TimeLinePanel::resizeEvent(QResizeEvent* event)
{
    StylesUpdatableFrame::resizeEvent(event);
    updateMask();
}

void TimeLinePanel::showEvent(QShowEvent* event)
{
    StylesUpdatableFrame::showEvent(event);
    updateMask();
}

void TimeLinePanel::enterPlaybackRole(const QString& dbgFrom)
{
    m_view->updatePlaybackData();
    m_view->finishQuickPlayback(dbgFrom, false);
    enableTimelinePanel(true);
    toggle(true);
    restartPositionTimer();
    m_control->setEnablePlayback(true, true);
    m_view->setPlaybackPosition("onViewRoleChanged", false, QDateTime(), false, false);
    showToday();
    // The days with records may have changed while the calendar was hidden (a recorder
    // that overwrote its oldest day, one whose clock was set): it is asked again.
    requestCalendarUpdate(true, dbgFrom);
}

void TimeLinePanel::onViewRoleChanged(int index, ViewRole role)
{
    Q_UNUSED(index);
    // A replay still waiting for its recorder's clock was asked for on a live tile of
    // the tab as it was: the operator has left it (another mode, another tab), and a
    // late clock must not start it in what the window shows now.
    m_pendingReplay = PendingReplay();
    switch (role) {
    case VIEW_ROLE_PLAYBACK:
    case VIEW_ROLE_MONITOR_PLAYBACK:
        m_control->setRecordGroupsEnabled(true);
        enterPlaybackRole(QStringLiteral("TimeLinePanel::onViewRoleChanged: PLAYBACK"));
        break;
    case VIEW_ROLE_EXPORT:
        m_control->resetRecordsGroup();
        m_control->setRecordGroupsEnabled(false);
        enterPlaybackRole(QStringLiteral("TimeLinePanel::onViewRoleChanged: EXPORT"));
        break;
    case VIEW_ROLE_LIVE:
    case VIEW_ROLE_MONITOR_LIVE:
        m_control->setRecordGroupsEnabled(true);
        m_control->setPlaybackSpeed(1.0);
        m_view->startPlayback(false, true, true);
        enableTimelinePanel(false);
        stopPositionTimer();
        m_control->setEnablePlayback(false, true);
        m_control->resetRecordsGroup();
        toggle(false);
        break;
    default:
        enableTimelinePanel(false);
        break;
    }
}

// ---------------------------------------------------------------- timers

void TimeLinePanel::restartPositionTimer()
{
    stopPositionTimer();
    m_positionTimerId = startTimer(m_timing.positionMs, Qt::CoarseTimer);
}

void TimeLinePanel::stopPositionTimer()
{
    if (m_positionTimerId != 0) {
        killTimer(m_positionTimerId);
        m_positionTimerId = 0;
    }
}

void TimeLinePanel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_positionTimerId) {
        positionTick();
    } else if (event->timerId() == m_calendarTimerId) {
        if (m_calendar->isCalendarEmpty() && m_view->hasLines()) {
            requestCalendarUpdate(false, QStringLiteral("TimeLinePanel::timerEvent"));
        }
    }
}

void TimeLinePanel::positionTick()
{
    if (!m_positionQuery) {
        return;
    }
    qint64 position = -1;
    bool noData = false;
    bool ranOut = false;
    CameraPanel* quickCamera = m_view->isQuickPlaybackMode() ? m_view->quickPlaybackCamera() : nullptr;
    if (!m_positionQuery(quickCamera, position, noData, ranOut)) {
        return;
    }
    if (!noData && position == -1) {
        return;
    }
    if (m_view->isQuickPlaybackStarted()) {
        m_view->processQuickPlaybackNoData(noData);
    }
    const auto commands = m_view->playbackCommands();
    const bool pending = commands && commands->isUpdatePending();
    // A day's record play runs within its day. A picture of another day is still the
    // last one of the play before the day was chosen, on a tile that has taken the new
    // play but shown nothing of it yet: it would pull the cursor to the day's edge and,
    // past its end, stop playback as if the day's records had run out.
    const QDateTime day = m_view->timelineScene()->currentDay();
    const QDateTime played = QDateTime::fromMSecsSinceEpoch(position, Qt::UTC);
    if (day.isValid() && position != -1 && (played < day || played >= day.addSecs(Timeline::DAY_SECONDS))) {
        return;
    }
    if (!pending && position != -1) {
        setPlaybackPosition(position, true);
        m_view->processPlayedPosition(played, ranOut);
    }
}

void TimeLinePanel::setPlaybackPosition(qlonglong posMsec, bool update)
{
    if (posMsec == -1) {
        return;
    }
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(posMsec, Qt::UTC);
    // A typed position of the epoch's first second or an invalid one is not usable.
    if (!Conversions::isValidUtc(time)) {
        Logger::Log(LOG_WARN, LOG_TL_PANEL, "Playback position %d ignored", posMsec);
        return;
    }
    if (time == currentPlaybackTime() || m_view->isSeeking()) {
        return;
    }
    m_view->setPlaybackPosition("TimeLinePanel::setPlaybackPosition", false, time, update, false);
}

void TimeLinePanel::requestCalendarUpdate(bool forced, const QString& dbgFrom)
{
    if ((forced || m_calendar->isCalendarEmpty()) && m_calendarRequest) {
        Logger::Log(LOG_DEBUG, LOG_TL_PANEL, "TimeLinePanel::requestCalendarUpdate: from %s", dbgFrom.toStdString());
        m_calendarRequest();
    }
}

// ---------------------------------------------------------------- quick playback

QPair<QDateTime, QDateTime> TimeLinePanel::quickPlaybackRange(uint secs, CameraPanel* camera)
{
    int bias = -1;
    QDateTime end = QDateTime::currentDateTimeUtc();
    if (m_view->serverTimeBias(camera->channel().endpoint, bias) && bias != -1) {
        end = end.addSecs(bias);
    }
    return qMakePair(end.addSecs(-qint64(secs)), end);
}

void TimeLinePanel::forgetServerClock(const std::string& endpoint)
{
    m_clockAnswers.erase(endpoint);
    m_view->timelineScene()->forgetServerTimeBias(endpoint);
}

bool TimeLinePanel::picturesShowClockMoved(CameraPanel* camera, const std::string& endpoint)
{
    int bias = 0;
    if (!m_view->timelineScene()->knownServerTimeBias(endpoint, bias)) {
        return false;
    }
    const QDateTime picture = camera->currentTime();
    if (!picture.isValid()) {
        return false;
    }
    const qint64 expected = QDateTime::currentDateTimeUtc().toSecsSinceEpoch() + bias;
    const qint64 shown = QDateTime(picture.date(), picture.time(), Qt::UTC).toSecsSinceEpoch();
    return std::llabs(shown - expected) > kClockMovedSecs;
}

void TimeLinePanel::quickPlayback(uint secs, CameraPanel* camera)
{
    LOG_ASSERT(camera);
    // The span ends at the recorder's now: a replay by this computer's clock would
    // play another time wherever the two clocks differ. The clock's answer starts it.
    const std::string endpoint = camera->channel().endpoint;
    if (!camera->isPlayback() && picturesShowClockMoved(camera, endpoint) && m_client) {
        // The clock as kept (and as the login read it) is behind the recorder's: the
        // recorder itself is asked, and its answer starts the replay.
        Logger::Log(LOG_INFO, LOG_TL_PANEL, "Quick playback: the pictures of %s show its clock moved; asked again",
                    endpoint);
        forgetServerClock(endpoint);
        m_pendingReplay = PendingReplay();
        m_pendingReplay.endpoint = endpoint;
        m_pendingReplay.secs = secs;
        m_pendingReplay.camera = camera;
        if (m_clockAsked.insert(endpoint).second) {
            m_client->GetTimelineService()->RequestServerTimeBias(endpoint);
        }
        return;
    }
    if (!replayClockKnown(endpoint)) {
        m_pendingReplay = PendingReplay();
        m_pendingReplay.endpoint = endpoint;
        m_pendingReplay.secs = secs;
        m_pendingReplay.camera = camera;
        Logger::Log(LOG_INFO, LOG_TL_PANEL, "Quick playback: waiting for the clock of %s", endpoint);
        return;
    }
    m_pendingReplay = PendingReplay();
    startQuickPlayback(secs, camera);
}

void TimeLinePanel::startQuickPlayback(uint secs, CameraPanel* camera)
{
    m_view->updatePlaybackData();
    const QPair<QDateTime, QDateTime> range = quickPlaybackRange(secs, camera);
    if (m_calendar->hasRecords(range.second.date())) {
        restartPositionTimer();
        m_control->setEnablePlayback(true, true);
        m_view->startQuickPlayback(range, camera);
        return;
    }
    Logger::Log(LOG_INFO, LOG_TL_PANEL, "Quick playback: the calendar has no records on %s",
                range.second.date().toString(Qt::ISODate).toStdString());
    MessageDialog dialog(window(), [] { return tr("Info"); }, [] { return tr("No events for this time interval."); }, 0);
    // In a box this small the icon beside the text left it a word a line and cut it off;
    // the title already says what kind of message it is.
    if (auto* icon = dialog.findChild<QLabel*>(QStringLiteral("dialogIcon"))) {
        icon->hide();
    }
    dialog.resize(150, 150);
    // The wrapped lines' height is asked of the layout, which would else share the box's
    // height with the gap under the message and cut the last line; the margins above and
    // below the message leave it the room.
    auto* frame = dialog.findChild<QFrame*>(QStringLiteral("messageFrame"));
    if (frame && frame->layout()) {
        const QMargins margins = frame->layout()->contentsMargins();
        frame->layout()->setContentsMargins(margins.left(), 0, margins.right(), 0);
    }
    auto* message = dialog.findChild<QLabel*>(QStringLiteral("messageLabel"));
    if (message && dialog.layout()) {
        // The skin's font and padding first: they decide the lines.
        dialog.ensurePolished();
        dialog.layout()->activate();
        message->setMinimumHeight(message->heightForWidth(message->width()));
    }
    if (m_timing.view.messageCloseMs > 0) {
        QTimer::singleShot(m_timing.view.messageCloseMs, &dialog, SLOT(reject()));
    }
    ModalRunner::exec(dialog);
}
