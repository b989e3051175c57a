#include "CameraPanel.h"

#include "CameraIndicatorPanel.h"
#include "CameraMenu.h"
#include "CameraPanelHost.h"
#include "Conversions.h"
#include "DragSourceRegistry.h"
#include "Logging.h"
#include "ModalRunner.h"
#include "QuorelDateTime.h"
#include "RsClient.h"
#include "RsClientStreamService.h"
#include "RsServerProxy.h"
#include "RsVideoOutput.h"
#include "SkinPaths.h"
#include "UserSession.h"
#include "VideoWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimerEvent>
#include <QWheelEvent>

#include <boost/uuid/uuid_io.hpp>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Snapshots are written on threads of their own, one folder to a thread: a folder on a
// share that hangs holds its thread, never the window nor a snapshot into another
// folder. Into one folder they are written one at a time, each taking the next free
// name after the one before it: those asked for while the folder writes one wait
// their turn (an operator's quick clicks, a busy machine). A folder that has not
// answered the one in hand for seconds hangs: what is asked for then is refused, not
// kept waiting behind it without end and without a word, and so is what comes past a
// few waiting. Never destroyed: a write into a hanging share may still wait when the
// program ends.
struct SnapshotWriter {
    struct Folder {
        std::chrono::steady_clock::time_point since;  // of the snapshot in hand
        std::deque<std::function<void()>> waiting;
    };
    std::mutex mutex;
    // The folders a snapshot is being written into.
    std::map<QString, Folder> busy;
    std::function<void(const QString&)> gate;
};

constexpr std::chrono::seconds kSnapshotAnswer(3);
constexpr size_t kSnapshotsWaiting = 8;

SnapshotWriter& TheSnapshotWriter()
{
    static auto* writer = new SnapshotWriter;
    return *writer;
}

bool folderHangs(const SnapshotWriter::Folder& folder)
{
    return std::chrono::steady_clock::now() - folder.since > kSnapshotAnswer;
}

// False, and nothing done, while the folder hangs or has its fill of snapshots waiting.
bool writeSnapshotLater(const QString& folder, std::function<void()> job)
{
    SnapshotWriter& writer = TheSnapshotWriter();
    const QString key = QDir::cleanPath(folder);
    {
        std::lock_guard<std::mutex> lock(writer.mutex);
        const auto found = writer.busy.find(key);
        if (found != writer.busy.end()) {
            SnapshotWriter::Folder& busy = found->second;
            if (folderHangs(busy) || busy.waiting.size() >= kSnapshotsWaiting) {
                return false;
            }
            busy.waiting.push_back(std::move(job));
            return true;
        }
        writer.busy[key].since = std::chrono::steady_clock::now();
    }
    try {
        std::thread([&writer, key, job]() mutable {
            for (;;) {
                job();
                std::lock_guard<std::mutex> lock(writer.mutex);
                SnapshotWriter::Folder& busy = writer.busy.at(key);
                if (busy.waiting.empty()) {
                    writer.busy.erase(key);
                    return;
                }
                job = std::move(busy.waiting.front());
                busy.waiting.pop_front();
                busy.since = std::chrono::steady_clock::now();
            }
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(writer.mutex);
        writer.busy.erase(key);
        return false;
    }
    return true;
}

void passSnapshotGate(const QString& folder)
{
    std::function<void(const QString&)> gate;
    {
        std::lock_guard<std::mutex> lock(TheSnapshotWriter().mutex);
        gate = TheSnapshotWriter().gate;
    }
    if (gate) {
        gate(folder);
    }
}

const int kPollIntervalMs = 100;
const int kFisheyeNone = 41;
const char* const kStateNames[] = {"IDLE", "WAIT", "CONN", "BUFF", "PLAY", "NOSTREAM", "DENIED"};

bool isFixedFisheyeMode(int mode)
{
    return mode == 0 || mode == 13 || mode == 25 || mode == 33;
}

// Runs of characters a file name cannot hold become one "_".
QString safeFileNamePiece(const QString& text)
{
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:\"*?<>|]+"));
    QString piece = text;
    return piece.replace(unsafe, QStringLiteral("_"));
}

QString snapshotTimeText(const QDateTime& timestamp)
{
    const std::time_t seconds = static_cast<std::time_t>(timestamp.toMSecsSinceEpoch() / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &parts);
    return QString::fromLatin1(text);
}

void drawShadowedText(QPainter& painter, int x, int y, const QString& text)
{
    painter.setPen(Qt::black);
    painter.drawText(x, y, text);
    painter.setPen(Qt::white);
    painter.drawText(x + 1, y + 1, text);
}

// The name the client holds for the channel, which the tile shows whatever copy of the
// channel it was given: a dragged or stored channel, or the explorer's, may carry a name
// the recorder reported before its user named the camera, and while the recorder is away
// no report of it comes to put the user's name in its place. Held are the channel as the
// recorder's session knows it, or else the user's name kept with the recorder's entry;
// the placeholder made up at a login is no name of the user's, so the name the copy
// carries stays then. Empty when the client holds none.
std::string heldChannelName(RsClient* client, const ChannelInfo& channel)
{
    if (client == nullptr || channel.id.is_nil()) {
        return std::string();
    }
    const boost::shared_ptr<RsServerProxy> proxy = client->GetServerProxy(channel.endpoint, "CameraPanel::setChannel");
    if (!proxy) {
        return std::string();
    }
    ChannelInfo known;
    if (proxy->GetChannel(channel.GetFullId(), known) && !known.chan.name().empty()) {
        return known.chan.name();
    }
    const std::string kept = proxy->GetServerInfo().connection.GetChannelName(channel.id);
    return IsDefaultChannelName(kept, static_cast<int>(channel.chan.index())) ? std::string() : kept;
}

}  // namespace

CameraPanel::CameraPanel(QWidget* parent, VideoWidget* videoWidget, boost::weak_ptr<CameraPanelHost> controller,
                         bool ownTimer)
    : StylesUpdatableFrame(parent)
    , m_controller(controller.lock())
    , m_videoWidget(videoWidget)
    , m_drawHandle(new CameraDrawHandle(this))
{
    if (m_videoWidget != nullptr) {
        m_videoWidget->setParent(this);
    }
    ensureVideoWidget();
    // The time of each picture is shown as the picture comes, in the same
    // repaint; the poll then finds it shown and changes nothing, unless the
    // pictures stop.
    connect(m_videoWidget, &VideoWidget::pictureArrived, this, &CameraPanel::showPictureTime);
    setAttribute(Qt::WA_MouseNoMask);
    setPalette(QPalette(Qt::black));
    m_lastTime.setTimeSpec(Qt::UTC);
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    m_dragSourceId = DragSourceRegistry::add(this);

    LOG_ASSERT(!cameraPanelImages.isEmpty());
    if (cameraPanelImages.contains(QStringLiteral("background")) &&
        !cameraPanelImages.value(QStringLiteral("background")).isEmpty()) {
        m_background = cameraPanelImages.value(QStringLiteral("background")).first();
    }
    if (cameraPanelImages.contains(QStringLiteral("logo")) && !cameraPanelImages.value(QStringLiteral("logo")).isEmpty()) {
        m_logo = cameraPanelImages.value(QStringLiteral("logo")).first();
    }

    RsClient* client = CameraPanelHost::client();
    LOG_ASSERT(client);
    // These reports are sent from the client's own threads. Connected by name, not
    // by member pointer: Qt 5 can lose the slot object of a member-pointer connection
    // when the tile goes away while such a report is being queued to it (a leak).
    bool connected = static_cast<bool>(connect(client, SIGNAL(channelUpdated(ChannelFullId)), this,
                                               SLOT(updateChannel(ChannelFullId)), Qt::QueuedConnection));
    connected &= static_cast<bool>(connect(client, SIGNAL(serverUpdated(ServerInfo)), this,
                                           SLOT(onUpdateServerInfo(ServerInfo)), Qt::QueuedConnection));
    connected &= static_cast<bool>(connect(client, SIGNAL(channelRemoved(std::string, boost::uuids::uuid)), this,
                                           SLOT(waitChannel(std::string, boost::uuids::uuid)), Qt::QueuedConnection));
    RsClientStreamService* service = CameraPanelHost::streamService();
    connected &= static_cast<bool>(connect(service, SIGNAL(videoConnected(ChannelInfo, std::string, std::string)), this,
                                           SLOT(startVideo(ChannelInfo, std::string, std::string)),
                                           Qt::QueuedConnection));
    connected &= static_cast<bool>(connect(service, SIGNAL(videoDisconnected(ChannelInfo)), this,
                                           SLOT(stopVideo(ChannelInfo)), Qt::QueuedConnection));
    LOG_ASSERT(connected);

    if (ownTimer) {
        m_timerId = startTimer(kPollIntervalMs, Qt::CoarseTimer);
    }
    updateGeometries(true);
    if (m_controller) {
        CameraPanel::updateForUserSession(m_controller->userSession());
    }
}

void CameraPanel::ensureVideoWidget()
{
    if (m_videoWidget == nullptr) {
        m_videoWidget = new VideoWidget(this);
        m_videoWidget->hide();
    }
}

quintptr CameraPanel::videoWinId() const
{
    return m_videoWidget != nullptr ? m_videoWidget->winId() : 0;
}

CameraPanel::~CameraPanel()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
    }
    DragSourceRegistry::remove(m_dragSourceId);
    // The connection deactivates its sink first: no drawing callback runs after that.
    m_connection.reset();
    m_drawHandle->release();
    delete m_videoWidget;
    m_videoWidget = nullptr;
    delete m_menu;
    m_menu = nullptr;
}

void CameraPanel::updateForUserSession(UserSession* session)
{
    if (m_connection && session != nullptr) {
        m_connection->setStatisticsEnabled(session->setting(QStringLiteral("vs_enable_statistics")).toBool());
    }
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->updateForUserSession(session);
    }
}

void CameraPanel::connectIndicatorPanel(CameraIndicatorPanel*) {}

void CameraPanel::paintBorder(QPainter*, QRect) {}

bool CameraPanel::statisticsSetting() const
{
    UserSession* session = m_controller ? m_controller->userSession() : nullptr;
    return session != nullptr && session->setting(QStringLiteral("vs_enable_statistics")).toBool();
}

// ---- Channel and connection

bool CameraPanel::assignChannel(const ChannelInfo& channel, int streamMode, bool forced)
{
    // The event panel's tile has no controller and is never given a channel.
    if (!m_controller) {
        return false;
    }
    if (!forced && m_connection && channel == m_channel && streamMode == m_streamMode) {
        return false;
    }
    if (m_controller->isChannelRestricted(channel)) {
        return false;
    }
    LOG_ASSERT(m_videoWidget);
    m_streamMode = streamMode;
    m_videoWidth = 0;
    m_videoHeight = 0;
    setChannel(channel, "assignChannel");
    createIndicatorPanel();
    // Named at once, whichever state follows: a channel restored from a stored
    // view goes to No Stream and then plays, passing no state that names it.
    updateNames();
    const boost::shared_ptr<RsServerProxy> proxy =
        CameraPanelHost::client()->GetServerProxy(channel.endpoint, "CameraPanel::assignChannel");
    if (proxy && isChannelSetConnection(proxy)) {
        emit assigned(channel.endpoint, channel.id);
    } else {
        waitChannel(m_channel.endpoint, m_channel.id);
    }
    updateGeometries(false);
    if (m_selected) {
        emit selected(true);
        if (m_connection) {
            m_connection->setActivated(true);
        }
        update();
    }
    return true;
}

void CameraPanel::reassignChannel()
{
    if (!m_channel.id.is_nil()) {
        assignChannel(m_channel, m_streamMode, true);
    }
}

void CameraPanel::setChannel(const ChannelInfo& channel, const char*)
{
    m_channel.endpoint = channel.endpoint;
    m_channel.id = channel.id;
    m_channel.chan = channel.chan;
    const std::string held = heldChannelName(CameraPanelHost::client(), channel);
    if (!held.empty()) {
        m_channel.chan.set_name(held);
    }
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->setCameraName(channelName());
    }
}

bool CameraPanel::mayStream() const
{
    // A recorder answers a stream the account may not see with a refusal, and the tile
    // would ask again and again: nothing is asked before the rights have come, nor
    // where they refuse it; the tile waits meanwhile.
    RsClient* client = CameraPanelHost::client();
    if (!client || client->IsUserRightsPending(m_channel.endpoint)) {
        return false;
    }
    // The user's own right on the channel, as read last: once another workstation has
    // taken it away and this client has read so, the explorer shows the camera no more,
    // and no tile asks for its stream again.
    ChannelRecord record;
    UserSession* session = m_controller ? m_controller->userSession() : nullptr;
    if (session && session->channelRecord(m_channel, record) && record.id >= 0
        && !(m_streamMode == 1 ? record.rightPlayback : record.rightLive)) {
        return false;
    }
    const DeviceUserRights rights = client->GetUserRights(m_channel.endpoint);
    const int index = static_cast<int>(m_channel.chan.index());
    return m_streamMode == 1 ? rights.CanPlayback(index) : rights.CanLive(index);
}

bool CameraPanel::mayQuickReplay() const
{
    // The common playback right is not enough: a channel the user may not play back
    // (its own right, or the recorder account's) is not replayed here either, as
    // PLAYBACK leaves it out. A channel without a row of its own yet is judged by the
    // recorder alone, as there.
    UserSession* session = m_controller ? m_controller->userSession() : nullptr;
    if (!session || !session->userRights().playback || m_channel.id.is_nil()) {
        return false;
    }
    ChannelRecord record;
    if (session->channelRecord(m_channel, record) && record.id >= 0 && !record.rightPlayback) {
        return false;
    }
    RsClient* client = CameraPanelHost::client();
    return !client || client->IsUserRightsPending(m_channel.endpoint)
        || client->GetUserRights(m_channel.endpoint).CanPlayback(static_cast<int>(m_channel.chan.index()));
}

bool CameraPanel::isChannelSetConnection(const boost::shared_ptr<RsServerProxy>& proxy)
{
    if (!proxy->GetServerInfo().IsOnline() || !proxy->HasChannel(m_channel.GetFullId()) || !mayStream()) {
        return false;
    }
    doInitConnection();
    setState(isStreamAvailable() ? CAMERA_STATE_CONNECTING : CAMERA_STATE_NO_STREAM, "isChannelSetConnection 1");
    return true;
}

bool CameraPanel::isChannelSetConnection(const ServerInfo& si)
{
    if (!si.IsOnline() || si.GetEndpoint() != m_channel.endpoint || !mayStream()) {
        return false;
    }
    // A recorder back with fewer channels has nothing to send for this one: the tile
    // waits for the login that brings it back, as it waits for the recorder itself.
    const boost::shared_ptr<RsServerProxy> proxy =
        CameraPanelHost::client()->GetServerProxy(m_channel.endpoint, "CameraPanel::isChannelSetConnection");
    if (!proxy || !proxy->HasChannel(m_channel.GetFullId())) {
        return false;
    }
    doInitConnection();
    setState(isStreamAvailable() ? CAMERA_STATE_CONNECTING : CAMERA_STATE_NO_STREAM, "isChannelSetConnection 2");
    return true;
}

void CameraPanel::doInitConnection()
{
    if (!m_controller) {
        return;
    }
    LOG_ASSERT(m_videoWidget);
    releaseConnection();
    const bool active = isVisible() && property("class").toString() != QLatin1String("Hide");
    m_connection = CameraConnection::create(this, geometry(), m_videoWidget->videoOutput(), m_drawHandle, m_channel,
                                            active);
    m_connection->setStatisticsEnabled(statisticsSetting());
    m_connection->setZoom(m_zoom, "doInitConnection");
    m_connection->setStreamMode(m_streamMode);
    CameraConnection* c = m_connection.get();
    connect(c, &CameraConnection::streamBuffering, this, &CameraPanel::indicateFrameBuffering, Qt::QueuedConnection);
    connect(c, &CameraConnection::streamDisconnect, this, &CameraPanel::indicateFrameDisconnect, Qt::QueuedConnection);
    connect(c, &CameraConnection::streamError, this, &CameraPanel::indicateFrameError, Qt::QueuedConnection);
    connect(c, &CameraConnection::streamSnapshot, this, &CameraPanel::saveSnapshot, Qt::QueuedConnection);
    connect(c, &CameraConnection::pointZoomed, this, &CameraPanel::pointZoomed);
    connect(c, &CameraConnection::panZoomed, this, &CameraPanel::panZoomed);
    connect(c, &CameraConnection::rectZoomed, this, &CameraPanel::rectZoomed);
    connect(c, &CameraConnection::zoomCleared, this, &CameraPanel::zoomCleared);
}

void CameraPanel::releaseConnection()
{
    if (!m_connection) {
        return;
    }
    m_videoWidth = 0;
    m_videoHeight = 0;
    // Signals already queued by the old connection must not reach the tile.
    disconnect(m_connection.get(), nullptr, this, nullptr);
    m_connection.reset();
    // The window keeps the last picture drawn into it: another channel, or this
    // one when it comes back, must not show it until its own first picture.
    if (m_videoWidget != nullptr) {
        m_videoWidget->clearPicture();
    }
}

void CameraPanel::removeChannel()
{
    const std::string oldEndpoint = m_channel.endpoint;
    const boost::uuids::uuid oldId = m_channel.id;
    m_channel = ChannelInfo();
    if (m_connection) {
        m_connection->resetZoom("CAM: removeChannel");
    }
    releaseConnection();
    if (m_state != CAMERA_STATE_NONE) {
        m_state = CAMERA_STATE_NONE;
        applyState();
        emit stateChanged(CAMERA_STATE_NONE);
        update();
    }
    emit removed(oldEndpoint, oldId);
    if (m_selected) {
        emit selected(true);
        update();
    }
}

void CameraPanel::waitChannel()
{
    waitChannel(m_channel.endpoint, m_channel.id);
}

void CameraPanel::waitChannel(std::string endpoint, boost::uuids::uuid id)
{
    if (endpoint != m_channel.endpoint || id != m_channel.id) {
        return;
    }
    if (m_connection) {
        m_zoom = m_connection->zoom();
        releaseConnection();
    }
    setState(CAMERA_STATE_PENDING, "waitChannel");
}

void CameraPanel::onUpdateServerInfo(ServerInfo si)
{
    if (m_channel.id.is_nil() || m_channel.endpoint != si.GetEndpoint() || m_state != CAMERA_STATE_PENDING ||
        !si.IsConnected() || !si.IsLoggedIn()) {
        return;
    }
    isChannelSetConnection(si);
}

void CameraPanel::updateChannel(ChannelFullId id)
{
    if (m_state == CAMERA_STATE_NONE || id.first != m_channel.id || id.second != m_channel.endpoint) {
        return;
    }
    const ChannelInfo found = CameraPanelHost::client()->GetChannelById(id);
    if (!found.id.is_nil()) {
        updateChannel(found);
    } else {
        // The recorder is away: only the name the client keeps for it can have changed.
        setChannel(m_channel, "updateChannel");
    }
}

void CameraPanel::updateChannel(ChannelInfo channel)
{
    if (m_state == CAMERA_STATE_NONE || !(channel == m_channel)) {
        return;
    }
    setChannel(channel, "updateChannel");
    if (isStreamAvailable()) {
        if (m_state == CAMERA_STATE_NO_STREAM && !m_suspended) {
            streamResume("updateChannel");
        }
    } else {
        setState(CAMERA_STATE_NO_STREAM, "updateChannel");
    }
}

void CameraPanel::startVideo(ChannelInfo channel, std::string liveUri, std::string playbackUri)
{
    if (!m_connection || !(channel == m_channel)) {
        return;
    }
    // A start queued for a connection this tile has since replaced can bring the new
    // connection its addresses before the old one's stop arrives: the start that
    // follows that stop has the same addresses and must still resume the tile.
    const bool urisChanged = m_connection->setStreamUris(liveUri, playbackUri);
    if (urisChanged || m_stoppedByService) {
        updateChannel(channel);
        streamResume("startVideo");
    }
}

void CameraPanel::stopVideo(ChannelInfo channel)
{
    if (!m_connection || !(channel == m_channel)) {
        return;
    }
    m_connection->stop();
    doSetSuspendedState("stopVideo");
    m_stoppedByService = true;
}

// ---- Modes

void CameraPanel::setStreamMode(int mode)
{
    if (mode == m_streamMode) {
        return;
    }
    m_streamMode = mode;
    if (mode != 1) {
        setOutOfTime(false);
    }
    if (m_connection) {
        setState(CAMERA_STATE_CONNECTING, "CameraPanel::setStreamMode");
        m_connection->setStreamMode(mode);
        streamResume("CameraPanel::setStreamMode");
    } else if (m_indicatorPanel != nullptr) {
        // No connection to change state with (its recorder is away): the tile's buttons
        // still say which mode it is in, so that a replay that ends here leaves no
        // "playing back" sign on a live tile.
        m_indicatorPanel->updateElements(QStringLiteral("CameraPanel::setStreamMode"));
    }
}

void CameraPanel::setLive()
{
    setStreamMode(0);
    emit cameraModeChanged(false);
}

void CameraPanel::setPlayback()
{
    setStreamMode(1);
    emit cameraModeChanged(true);
}

void CameraPanel::changeStreamMode(int mode)
{
    setStreamMode(mode);
    emit cameraModeChanged(mode == 1);
}

void CameraPanel::setStreamType(int streamType, const std::string& endpoint)
{
    if (!m_connection || !(endpoint.empty() || endpoint == m_channel.endpoint)) {
        return;
    }
    m_streamType = streamType;
    CameraPanelHost::streamService()->SetStreamType(m_channel.endpoint, m_channel.id, m_streamMode == 1, streamType,
                                                    layoutCellsCount());
}

int CameraPanel::supportedStreams()
{
    if (m_state == CAMERA_STATE_NONE) {
        return 0;
    }
    return CameraPanelHost::streamService()->GetSupportedStreams(m_streamMode == 1, m_channel.endpoint, m_channel.id);
}

void CameraPanel::enableAudio(bool on, bool notify)
{
    if (!m_connection) {
        return;
    }
    m_connection->setAudio(on);
    CameraPanelHost::streamService()->SetAudioEnabled(m_channel.endpoint, m_channel.id, on);
    if (notify) {
        emit audioEnabled(on);
    }
}

bool CameraPanel::isAudioEnabled()
{
    return m_state != CAMERA_STATE_NONE &&
           CameraPanelHost::streamService()->IsAudioEnabled(m_channel.endpoint, m_channel.id);
}

bool CameraPanel::isAudioSupported()
{
    return m_state != CAMERA_STATE_NONE && CameraPanelHost::streamService()->IsAudioSupported(m_channel);
}

void CameraPanel::setFisheyeMode(int mode)
{
    if (!isFisheye()) {
        return;
    }
    if (CameraPanelHost::streamService()->SetFisheyeMode(m_channel.GetFullId(), mode)) {
        m_fisheyeMode = mode;
    }
}

void CameraPanel::sendFisheyeMouseEvent(int kind, float x, float y, float delta)
{
    if (!isFisheye() || isFixedFisheyeMode(m_fisheyeMode)) {
        return;
    }
    CameraPanelHost::streamService()->FisheyeControl(m_channel.GetFullId(), kind, x, y, delta);
}

// ---- Suspend, resume and the state

void CameraPanel::suspend(bool keepLive, const QString& dbgFrom)
{
    if (m_state == CAMERA_STATE_NONE || !m_connection) {
        return;
    }
    const bool stop = !(keepLive && RsClientStreamService::IsLanMode() && m_streamMode != 1);
    doSuspend(stop, dbgFrom + "-->suspend");
}

bool CameraPanel::doSuspend(bool stop, const QString& dbgFrom)
{
    if (!m_connection) {
        return false;
    }
    if (stop) {
        m_connection->stop();
    } else {
        m_connection->setActivated(false);
    }
    doSetSuspendedState(dbgFrom);
    return true;
}

void CameraPanel::doSetSuspendedState(const QString&)
{
    setState(CAMERA_STATE_NO_STREAM, "doSetSuspendedState");
    m_suspended = true;
    m_stoppedByService = false;
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->hide();
    }
}

void CameraPanel::doResetSuspendedState(const QString&)
{
    m_suspended = false;
    m_stoppedByService = false;
    setState(CAMERA_STATE_NO_STREAM, "doResetSuspendedState");
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->show();
    }
}

void CameraPanel::resume(const QString& dbgFrom)
{
    streamResume(dbgFrom + "-->resume");
}

bool CameraPanel::streamResume(const QString& dbgFrom)
{
    if (!m_connection || m_state == CAMERA_STATE_PLAYING) {
        return false;
    }
    if (!isSeen()) {
        // Pictures nobody sees cost a core and the recorder's bandwidth; showing
        // the tile resumes it.
        doSuspend(true, dbgFrom + "-->unseen");
        return false;
    }
    doResetSuspendedState(dbgFrom);
    if (!m_connection->isWaitingForUris() && m_connection->play(m_streamMode == 1, m_streamType, layoutCellsCount())) {
        m_videoWidth = 0;
        m_videoHeight = 0;
        setState(isStreamAvailable() ? CAMERA_STATE_PLAYING : CAMERA_STATE_CONNECTING, "streamResume");
        return true;
    }
    doStopStream();
    return false;
}

void CameraPanel::doStopStream()
{
    LOG_ASSERT(m_connection);
    m_connection->stop();
    setState(CAMERA_STATE_NO_STREAM, "streamResume");
}

bool CameraPanel::setState(CameraAssignedState state, const QString& dbgFrom)
{
    if (m_connection || state < CAMERA_STATE_CONNECTING) {
        if (state == m_state) {
            return false;
        }
        Logger::Log(LOG_DEBUG, LOG_CLASS, "%s -> %s (%s)", stateName(), kStateNames[state], dbgFrom.toStdString());
        m_state = state;
        applyState();
        emit stateChanged(state);
        update();
        return true;
    }
    if (!m_channel.id.is_nil()) {
        assignChannel(m_channel, m_streamMode, true);
    }
    return false;
}

void CameraPanel::applyState()
{
    if (m_state == CAMERA_STATE_NONE) {
        m_streamType = -1;
    } else if (m_state == CAMERA_STATE_PENDING || m_state == CAMERA_STATE_CONNECTING) {
        updateState();
    }
    setVideoVisible(m_state == CAMERA_STATE_BUFFERING || m_state == CAMERA_STATE_PLAYING);
}

void CameraPanel::setVideoVisible(bool visible)
{
    if (m_videoWidget == nullptr) {
        return;
    }
    m_videoWidget->setAttribute(Qt::WA_NoSystemBackground, visible);
    m_videoWidget->setEnabled(visible);
    m_videoWidget->setVisible(visible);
    if (visible && m_indicatorPanel != nullptr) {
        m_indicatorPanel->raise();
    }
}

QString CameraPanel::serverText() const
{
    const boost::shared_ptr<RsServerProxy> proxy =
        CameraPanelHost::client()->GetServerProxy(m_channel.endpoint, "CameraPanel::updateState: WAITING");
    const std::string name = proxy ? proxy->GetServerInfo().GetName() : std::string();
    return QString::fromStdString(name.empty() ? m_channel.endpoint : name);
}

void CameraPanel::updateState()
{
    if (m_indicatorPanel == nullptr) {
        return;
    }
    updateNames();
    m_indicatorPanel->setDateTime(QDateTime(), true, false);
    dropPictureOfAnotherTime();
}

void CameraPanel::updateNames()
{
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->setServerName(serverText());
        m_indicatorPanel->setCameraName(channelName());
    }
}

void CameraPanel::updateTimestamp()
{
    if (!m_connection || !isShowingVideo()) {
        return;
    }
    m_connection->pollState();
    if (m_connection->isReceiving() && m_state != CAMERA_STATE_PLAYING) {
        setState(CAMERA_STATE_PLAYING, "updateTimestamp");
        update();
    }
    showTime();
}

void CameraPanel::showPictureTime()
{
    if (m_connection && isShowingVideo()) {
        showTime();
    }
}

void CameraPanel::setOutOfTime(bool outOfTime)
{
    const bool blanked = outOfTime && isPlayback();
    if (blanked == m_outOfTime) {
        return;
    }
    m_outOfTime = blanked;
    if (m_videoWidget != nullptr) {
        m_videoWidget->setBlanked(blanked);
    }
    if (blanked && m_indicatorPanel != nullptr) {
        m_indicatorPanel->setDateTime(QDateTime(), true, false);
    } else if (m_connection && isShowingVideo()) {
        showTime();
    }
}

void CameraPanel::showTime()
{
    if (m_outOfTime) {
        if (m_indicatorPanel != nullptr) {
            m_indicatorPanel->setDateTime(QDateTime(), true, false);
        }
        return;
    }
    bool ranOut = false;
    bool noData = false;
    bool noResources = false;
    const QDateTime time = m_connection->currentTime(&ranOut, &noData, nullptr, &noResources, nullptr);
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->setDateTime(time, noData || answeredWithoutRecords(ranOut, time), noResources);
    }
    if (time.isValid()) {
        m_lastTime = time;
    } else if (isPlayback()) {
        dropPictureOfAnotherTime();
    }
}

void CameraPanel::dropPictureOfAnotherTime()
{
    // Under the overlay's "NO VIDEO" or "SYNCING..." what the window still holds
    // (the live picture, or the recording of another time) would pass for the
    // picture of the time asked for. It goes until the stream's next picture.
    if (m_videoWidget != nullptr && m_videoWidget->paintedSerial() != 0) {
        m_videoWidget->clearPicture();
    }
}

QDateTime CameraPanel::currentTime(bool* ranOut, bool* noData, bool* flag3, bool* noResources, int pair[2])
{
    if (!m_connection) {
        return QDateTime();
    }
    const QDateTime time = m_connection->currentTime(ranOut, noData, flag3, noResources, pair);
    return time.isValid() ? time : QDateTime();
}

void CameraPanel::refreshVideoSource()
{
    if (m_connection) {
        m_connection->checkOutputSink();
        m_connection->sink()->ReattachVideoSource();
    }
}

void CameraPanel::setSelected(bool select, bool updateActiveCameras, bool forced)
{
    if (!forced && select == m_selected) {
        return;
    }
    m_selected = select;
    if (select) {
        emit selected(updateActiveCameras);
    }
    if (m_connection) {
        m_connection->setActivated(m_selected);
    }
    update();
}

bool CameraPanel::answeredWithoutRecords(bool ranOut, const QDateTime& time) const
{
    // The record play has run out before the player had a single picture of it:
    // the recorder holds nothing from the time asked to the end of that day. A
    // recorder that has not answered yet, or has refused, leaves it unset.
    return isPlayback() && ranOut && !time.isValid();
}

void CameraPanel::indicateFrameBuffering()
{
    if (!m_connection || m_state == CAMERA_STATE_NO_STREAM) {
        return;
    }
    // Every poll without a picture comes here. A stream its recorder has answered
    // with no records waits for nothing, and a wait sign beside "NO VIDEO" would
    // turn for ever; the next record play the tile waits for shows it again.
    bool ranOut = false;
    const QDateTime time = m_connection->currentTime(&ranOut, nullptr, nullptr, nullptr, nullptr);
    if (answeredWithoutRecords(ranOut, time)) {
        setState(CAMERA_STATE_PLAYING, "indicateFrameBuffering: no records");
    } else {
        setState(CAMERA_STATE_BUFFERING, "indicateFrameBuffering");
    }
}

void CameraPanel::indicateFrameDisconnect()
{
    if (m_connection) {
        setState(CAMERA_STATE_NO_STREAM, "indicateFrameDisconnect");
    }
}

void CameraPanel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId && m_timerId != 0) {
        updateTimestamp();
    }
}

// ---- Accessors

bool CameraPanel::isFisheye() const
{
    return m_channel.chan.has_fisheye() && m_channel.chan.fisheye();
}

bool CameraPanel::isFisheyeFixedMode() const
{
    return isFisheye() && isFixedFisheyeMode(m_fisheyeMode);
}

bool CameraPanel::hasFisheyeMode() const
{
    return isFisheye() && m_fisheyeMode != kFisheyeNone;
}

bool CameraPanel::isInteractiveFisheye() const
{
    return isFisheye() && !isFixedFisheyeMode(m_fisheyeMode);
}

bool CameraPanel::isChannelActive() const
{
    return m_channel.chan.has_active() && m_channel.chan.active();
}

bool CameraPanel::isStreamAvailable() const
{
    if (m_streamMode != 0) {
        return m_channel.chan.has_playback_stream() && m_channel.chan.playback_stream();
    }
    return isChannelActive() && m_channel.chan.has_live_stream() && m_channel.chan.live_stream();
}

QString CameraPanel::channelName() const
{
    return QString::fromStdString(m_channel.chan.name());
}

bool CameraPanel::isTopLevelPanel() const
{
    return parentWidget() != nullptr && parentWidget()->parentWidget() == nullptr;
}

QString CameraPanel::streamName() const
{
    LOG_ASSERT(m_connection);
    return QString::fromStdString(m_connection->currentUri());
}

std::string CameraPanel::stateName() const
{
    return kStateNames[m_state];
}

const char* CameraPanel::stateWord(int state)
{
    switch (state) {
    case 0:
        return "off";
    case 1:
        return "wait";
    case 2:
        return "on";
    default:
        return "event";
    }
}

std::string CameraPanel::tagText() const
{
    return QStringLiteral("[%1] [%2%3%4]")
        .arg(isInMonitor() ? QStringLiteral("MON") : QStringLiteral("TAB"))
        .arg(channelName())
        .arg(isPlayback() ? QStringLiteral("-PLAY") : QStringLiteral("-LIVE"))
        .arg(isFisheye() ? QStringLiteral("-FE") : QString())
        .toStdString();
}

CameraMenu* CameraPanel::menu()
{
    if (m_menu == nullptr) {
        m_menu = new CameraMenu(this, m_controller ? m_controller->uiController() : boost::weak_ptr<UiController>());
    }
    return m_menu;
}

void CameraPanel::showContextMenu(QPoint point)
{
    ModalRunner::exec(*menu(), mapToGlobal(point));
}

void CameraPanel::setActionMode(CameraActionMode mode, bool pressed, const QString&)
{
    m_actionMode = mode;
    if (m_videoWidget != nullptr) {
        m_videoWidget->setCursor(cameraActionCursor(mode, pressed));
    }
}

// ---- Overlay and geometry

void CameraPanel::createIndicatorPanel()
{
    if (m_indicatorPanel != nullptr) {
        return;
    }
    m_indicatorPanel = new CameraIndicatorPanel(m_controller, this);
    m_indicatorPanel->setGeometry(contentsRect());
    connect(m_indicatorPanel, &CameraIndicatorPanel::liveModeRequested, this, &CameraPanel::setLive);
    connect(m_indicatorPanel, &CameraIndicatorPanel::playbackModeRequested, this, &CameraPanel::setPlayback);
    connect(m_indicatorPanel, &CameraIndicatorPanel::snapshotButtonClicked, this, &CameraPanel::makeSnapshot);
    connect(m_indicatorPanel, &CameraIndicatorPanel::quickPlaybackRequested, this, &CameraPanel::quickPlayback);
    connect(this, &CameraPanel::stateChanged, m_indicatorPanel, &CameraIndicatorPanel::setStatus);
    m_indicatorPanel->setStatus(m_state);
    m_indicatorPanel->show();
    connectIndicatorPanel(m_indicatorPanel);
}

CameraIndicatorPanel* CameraPanel::indicatorPanel()
{
    createIndicatorPanel();
    return m_indicatorPanel;
}

void CameraPanel::updateGeometries(bool resetVideoSize)
{
    if (resetVideoSize) {
        m_videoWidth = 0;
        m_videoHeight = 0;
    }
    const QRect inner = contentsRect().adjusted(3, 3, -3, -3);
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->setGeometry(inner);
    }
    if (m_videoWidget != nullptr) {
        m_videoWidget->setGeometry(inner);
    }
    if (m_connection) {
        m_connection->resize(geometry());
    }
    updateIndicatorPanelVideoSize();
}

void CameraPanel::updateIndicatorPanelVideoSize()
{
    if (m_indicatorPanel == nullptr) {
        return;
    }
    const int w = m_videoWidth.load();
    const int h = m_videoHeight.load();
    m_indicatorPanel->setVideoSize(w != 0 && h != 0 ? QSize(w, h) : QSize(width(), height()));
}

void CameraPanel::onVideoSize(int width, int height)
{
    // The video widget is told of the picture by the library once it is published.
    if (m_videoWidth.load() == width && m_videoHeight.load() == height) {
        return;
    }
    m_videoWidth.store(width);
    m_videoHeight.store(height);
    QMetaObject::invokeMethod(this, "updateIndicatorPanelVideoSize", Qt::QueuedConnection);
}

// ---- Zoom, highlight and grid

void CameraPanel::setZoom(const VideoRect& zoom)
{
    m_zoom = zoom;
    if (m_connection) {
        m_connection->setZoom(m_zoom, "CAM: setZoom");
    }
}

VideoRect CameraPanel::zoom() const
{
    return m_connection ? m_connection->zoom() : VideoRect();
}

void CameraPanel::resetZoom(const QString&)
{
    if (m_connection) {
        m_connection->resetZoom("CAM: resetZoom");
    }
}

void CameraPanel::zoomPan(int dx, int dy)
{
    if (m_connection) {
        m_connection->zoomPan(dx, dy);
    }
}

void CameraPanel::zoomPoint(int x, int y, double scale)
{
    if (m_connection) {
        m_connection->zoomPoint(x, y, scale);
    }
}

void CameraPanel::zoomRect(int x, int y, int w, int h, bool zoomIn)
{
    if (m_connection) {
        m_connection->zoomRect(x, y, w, h, zoomIn);
    }
}

void CameraPanel::highlightRect(int x, int y, int w, int h, uint outlineColor, uint fillColor)
{
    if (m_connection) {
        m_connection->setHighlight(x, y, w, h, outlineColor, fillColor);
    }
}

void CameraPanel::clearHighlight()
{
    if (m_connection) {
        m_connection->clearHighlight();
    }
}

void CameraPanel::fillGrid(int x1, int y1, int x2, int y2)
{
    if (m_connection) {
        m_connection->fillGrid(x1, y1, x2, y2);
    }
}

// ---- Quick playback and snapshots

void CameraPanel::quickPlayback(uint secs)
{
    if (!m_controller) {
        return;
    }
    if (!isPlayback() && !mayQuickReplay()) {
        Logger::Log(LOG_INFO, LOG_CLASS, "Quick playback of %s channel %d refused: no playback right on it",
                    m_channel.endpoint, static_cast<int>(m_channel.chan.index()));
        return;
    }
    CameraPanelHost::client()->SetPlaybackMode(true, "CAM: quickPlayback");
    m_controller->quickPlayback(secs, this);
}

void CameraPanel::makeSnapshot()
{
    if (m_connection) {
        m_connection->makeSnapshot();
    }
}

void CameraPanel::saveSnapshot(QImage image, QDateTime timestamp)
{
    if (!m_controller) {
        return;
    }
    UserSession* session = m_controller->userSession();
    if (session == nullptr) {
        return;
    }
    const boost::shared_ptr<RsServerProxy> proxy =
        CameraPanelHost::client()->GetServerProxy(m_channel.endpoint, "CameraPanel::saveSnapshot");
    const std::string proxyName = proxy ? proxy->GetServerInfo().GetName() : std::string();
    const QString server = QString::fromStdString(proxyName.empty() ? m_channel.endpoint : proxyName);
    const QString camera = channelName();
    const QString time = snapshotTimeText(timestamp);
    const QString folder = session->setting(QStringLiteral("cs_snapshot_path")).toString();
    const QuorelDateTime display(timestamp, session->setting(QStringLiteral("cs_dateformat")).toInt());

    const QString defaultFolder = UserSession::defaultSettings().value(QStringLiteral("cs_snapshot_path")).toString();
    const QString name = sanitizeFileName(safeFileNamePiece(server) + QStringLiteral(" ") + safeFileNamePiece(camera) +
                                          QStringLiteral(" ") + safeFileNamePiece(time));

    QImage picture = image;
    DeviceInfo device;
    if (proxy && m_channel.chan.device_id().size() == 16) {
        boost::uuids::uuid deviceId{};
        std::copy(m_channel.chan.device_id().begin(), m_channel.chan.device_id().end(), deviceId.begin());
        if (proxy->GetDevice(deviceId, device)) {
            const int w = static_cast<int>(device.device.video_params().width());
            const int h = static_cast<int>(device.device.video_params().height());
            if (w == 0 || h == 0) {
                Logger::Log(LOG_WARN, LOG_CLASS, "Device %s have video size %dx%d",
                            boost::uuids::to_string(deviceId), w, h);
            } else if (QSize(w, h) != picture.size()) {
                picture = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            }
        }
    }

    {
        QPainter painter(&picture);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(14);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int h = metrics.height();
        const int w = metrics.horizontalAdvance(server);
        const int W = picture.width();
        const int H = picture.height();
        drawShadowedText(painter, 10, h + 10, camera);
        drawShadowedText(painter, W - w - 10, h + 10, server);
        drawShadowedText(painter, 10, H - h, display.toString());
        painter.end();
    }

    // Everything that looks at the folder happens on the writer's thread; the tray
    // says what became of the snapshot once the folder has answered.
    const boost::weak_ptr<CameraPanelHost> host = m_controller;
    const bool queued = writeSnapshotLater(folder, [folder, defaultFolder, name, picture, host] {
        passSnapshotGate(folder);
        // The default folder (a fresh account's Desktop) is made when it is not there yet. A
        // folder the operator chose is not: missing, it is a share not mounted, and a local
        // one in its place would hide that; the save fails and the operator is told.
        if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
            if (QDir::cleanPath(folder) != QDir::cleanPath(defaultFolder)) {
                Logger::Log(LOG_WARN, "CameraPanel", "The snapshot folder %s does not exist", folder.toStdString());
            } else if (!QDir().mkpath(folder)) {
                Logger::Log(LOG_WARN, "CameraPanel", "The snapshot folder %s cannot be created", folder.toStdString());
            }
        }
        const QString base = folder + QStringLiteral("/") + name;
        QString fileName = base + QStringLiteral(".jpg");
        for (int n = 1; QFile::exists(fileName); ++n) {
            fileName = base + QStringLiteral(" (%1).jpg").arg(n);
        }
        const bool ok = picture.save(fileName, "JPG", 90);
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(app, [host, ok, fileName] {
            if (const boost::shared_ptr<CameraPanelHost> shown = host.lock()) {
                shown->showSystrayMessage((ok ? tr("Screenshot saved to file ")
                                              : tr("Error when writing screenshot to file ")) +
                                          fileName);
            }
        }, Qt::QueuedConnection);
    });
    if (!queued) {
        const QString fileName = folder + QStringLiteral("/") + name + QStringLiteral(".jpg");
        Logger::Log(LOG_WARN, LOG_CLASS,
                    "The snapshot folder %s does not answer, or has %d snapshots waiting: %s is not written",
                    folder.toStdString(), static_cast<int>(kSnapshotsWaiting), fileName.toStdString());
        m_controller->showSystrayMessage(tr("Error when writing screenshot to file ") + fileName);
    }
}

void CameraPanel::SetSnapshotGate(std::function<void(const QString&)> gate)
{
    std::lock_guard<std::mutex> lock(TheSnapshotWriter().mutex);
    TheSnapshotWriter().gate = std::move(gate);
}

bool CameraPanel::isSnapshotFolderHanging(const QString& folder)
{
    SnapshotWriter& writer = TheSnapshotWriter();
    std::lock_guard<std::mutex> lock(writer.mutex);
    const auto found = writer.busy.find(QDir::cleanPath(folder));
    return found != writer.busy.end() && folderHangs(found->second);
}

// ---- Painting and input

void CameraPanel::fillBlack(QPainter* painter)
{
    painter->fillRect(rect(), Qt::black);
}

void CameraPanel::paintEvent(QPaintEvent* event)
{
    StylesUpdatableFrame::paintEvent(event);
    QPainter painter(this);
    LOG_ASSERT(m_state <= CAMERA_STATE_ACCESS_DENIED);
    const QRect r = rect();
    if (m_state == CAMERA_STATE_NONE) {
        if (!m_background.isNull()) {
            painter.drawPixmap(r.adjusted(3, 3, -2, -2), m_background);
        }
        if (!m_logo.isNull()) {
            const QPoint c = r.center();
            painter.drawPixmap(c.x() - m_logo.width() / 2, c.y() - m_logo.height() / 2, m_logo);
        }
    } else if (!isShowingVideo()) {
        painter.fillRect(r, Qt::black);
    }
    QPen pen(QColor(m_selected ? QStringLiteral("#0099FF") : QStringLiteral("#29292c")));
    pen.setWidthF(3.0);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    paintBorder(&painter, r);
}

bool CameraPanel::passesZoomRule() const
{
    const bool zoomMode = m_actionMode == CAMERA_ACTION_ZOOM_IN || m_actionMode == CAMERA_ACTION_ZOOM_OUT;
    return !zoomMode || m_state == CAMERA_STATE_PLAYING;
}

void CameraPanel::doMouseMove(QMouseEvent* event)
{
    if (passesZoomRule()) {
        cameraAction(m_actionMode)->mouseMoveEvent(this, event);
    }
}

void CameraPanel::doMousePress(QMouseEvent* event)
{
    if (passesZoomRule()) {
        cameraAction(m_actionMode)->mousePressEvent(this, event);
    }
}

void CameraPanel::doMouseRelease(QMouseEvent* event)
{
    if (passesZoomRule()) {
        cameraAction(m_actionMode)->mouseReleaseEvent(this, event);
    }
}

void CameraPanel::doMouseDblClick(QMouseEvent* event)
{
    cameraAction(m_actionMode)->mouseDoubleClickEvent(this, event);
}

void CameraPanel::doMouseWheel(QWheelEvent* event)
{
    if (m_state == CAMERA_STATE_PLAYING) {
        cameraAction(m_actionMode)->wheelEvent(this, event);
    }
}

void CameraPanel::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    doMousePress(event);
    m_lastMousePos = event->globalPos();
    if (event->buttons() & Qt::LeftButton) {
        m_leftButtonDown = true;
    }
}

void CameraPanel::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    doMouseRelease(event);
    m_lastMousePos = event->globalPos();
    m_leftButtonDown = false;
}

void CameraPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    doMouseDblClick(event);
}

void CameraPanel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!isInteractiveFisheye()) {
        doMouseMove(event);
    }
    m_lastMousePos = event->globalPos();
}

void CameraPanel::wheelEvent(QWheelEvent* event)
{
    QWidget::wheelEvent(event);
    doMouseWheel(event);
}

void CameraPanel::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
}

void CameraPanel::enterEvent(QEvent* event)
{
    event->accept();
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->showButtons(true, "CameraPanel::enterEvent");
    }
}

void CameraPanel::leaveEvent(QEvent* event)
{
    event->accept();
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->showButtons(false, "CameraPanel::leaveEvent");
    }
}

void CameraPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_indicatorPanel != nullptr) {
        m_indicatorPanel->showButtons(false, "CameraPanel::hideEvent");
    }
}

void CameraPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_suspended) {
        refreshVideoOutput();
    }
}

void CameraPanel::refreshVideoOutput()
{
    if (m_videoWidget != nullptr && m_videoWidget->videoOutput()) {
        m_videoWidget->videoOutput()->Refresh();
    }
}

void CameraPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateGeometries(true);
}
