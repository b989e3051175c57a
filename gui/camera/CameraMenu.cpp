/*
 * Builds the entries of a camera tile's context menu once, then adjusts them on each aboutToShow
 * signal, when prepareBeforeShow reads the tile, its host and the user session again. The fixed
 * entries are only shown, hidden, checked or enabled, while the camera and layout lists are
 * cleared and filled anew. A choice comes back through a slot that mostly acts on the tile
 * directly; layout and setup choices leave as signals. The camera list and assignCamera share
 * m_channelActions, which ties each channel action to its recorder endpoint and channel id. Mouse
 * handling decides when the two custom submenus may pop up.
 */
#include "CameraMenu.h"

#include "CameraLayout.h"
#include "CameraLayoutPanel.h"
#include "CameraMenuTop.h"
#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "CameraSubMenu.h"
#include "Logging.h"
#include "PlainText.h"
#include "QuickReplayPanel.h"
#include "RsClient.h"
#include "RsServerProxy.h"
#include "SkinPaths.h"
#include "UiController.h"
#include "UserSession.h"

#include <QActionGroup>
#include <QEvent>
#include <QPushButton>
#include <QWidgetAction>

#include <algorithm>

QIcon cameraMenuItemIcon(const QString& name)
{
    return QIcon(skinPath + QStringLiteral("icons/panels/cameramenu/item_") + name + QStringLiteral(".png"));
}

// The controller is locked once and then held for the menu's whole life; it may be null if it had
// already expired. The parent must be a CameraPanel, since the cast gives null for another widget
// and nearly every method uses m_camera unchecked. The button bar is created first because entries
// appear in the order they are added.
CameraMenu::CameraMenu(QWidget* parent, boost::weak_ptr<UiController> controller)
    : QMenu(parent)
    , m_controller(controller.lock())
    , m_camera(qobject_cast<CameraPanel*>(parent))
{
    LOG_ASSERT(parent);
    LOG_ASSERT(m_camera);
    createTopMenu();
    createMenuItems();
    connect(this, &QMenu::aboutToShow, this, &CameraMenu::prepareBeforeShow);
}

CameraMenu::~CameraMenu() = default;

// The session of the tile's host wins over the controller's. The result is null when neither has
// one, so callers must test it.
UserSession* CameraMenu::session() const
{
    if (const auto host = m_camera->host()) {
        if (UserSession* s = host->userSession()) {
            return s;
        }
    }
    return m_controller ? m_controller->userSession().get() : nullptr;
}

void CameraMenu::createTopMenu()
{
    QWidgetAction* action = new QWidgetAction(this);
    m_top = new CameraMenuTop(m_controller, this, m_camera);
    action->setDefaultWidget(m_top);
    addAction(action);
    connect(m_top, &CameraMenuTop::triggered, this, &QMenu::hide);
    connect(m_top, &CameraMenuTop::closeCameraRequested, m_camera, &CameraPanel::doClose);
    // With tracking on, the bar gets mouse moves even with no button pressed, and the filter
    // installed next sees them. Both submenu pointers are still null at this point, which
    // eventFilter allows for.
    m_top->setMouseTracking(true);
    m_top->installEventFilter(this);
}

// Passing a group makes the entry checkable; without one it is a plain command. A null icon name
// gives an entry without a picture.
QAction* CameraMenu::addItem(const QString& text, const char* icon, QActionGroup* group)
{
    QAction* action = addAction(icon != nullptr ? cameraMenuItemIcon(QLatin1String(icon)) : QIcon(), text);
    if (group != nullptr) {
        action->setCheckable(true);
        group->addAction(action);
    }
    return action;
}

void CameraMenu::createMenuItems()
{
    m_menuSetCamera = new CameraSubMenu(tr("Set Camera"), this);
    m_menuSetCamera->setIcon(cameraMenuItemIcon(QStringLiteral("setcamera")));
    m_menuSetCamera->setObjectName(QStringLiteral("setcameramenu"));
    addMenu(m_menuSetCamera);

    // Decided once, at construction. For other tiles m_menuSetLayout stays null, so every use of
    // it needs a null check.
    if (m_camera->isViewPanel()) {
        m_menuSetLayout = new CameraSubMenu(tr("Set Layout"), this);
        m_menuSetLayout->setIcon(cameraMenuItemIcon(QStringLiteral("setlayout")));
        m_menuSetLayout->setObjectName(QStringLiteral("layoutmenu"));
        addMenu(m_menuSetLayout);
    }

    m_menuQuickPlayback = addMenu(cameraMenuItemIcon(QStringLiteral("quickreplay")), tr("Quick Playback"));
    QWidgetAction* replay = new QWidgetAction(m_menuQuickPlayback);
    m_quickReplay = new QuickReplayPanel(m_controller, this);
    replay->setDefaultWidget(m_quickReplay);
    m_menuQuickPlayback->addAction(replay);
    connect(m_quickReplay, &QuickReplayPanel::timeRelSelected, m_camera, &CameraPanel::quickPlayback);
    // Slots run in the order they were connected, so the tile gets the chosen time before the menu
    // closes.
    connect(m_quickReplay, &QuickReplayPanel::timeRelSelected, this, &QMenu::hide);

    QActionGroup* mode = new QActionGroup(this);
    mode->setExclusive(true);
    m_live = addItem(tr("Live"), "live", mode);
    m_playback = addItem(tr("Playback"), "playback", mode);
    connect(m_live, &QAction::triggered, this, &CameraMenu::changePlayback);
    connect(m_playback, &QAction::triggered, this, &CameraMenu::changePlayback);
    m_cameraSetup = addItem(tr("Camera Setup"), "camerasetup", nullptr);
    connect(m_cameraSetup, &QAction::triggered, this, &CameraMenu::showCameraSetup);

    QActionGroup* streams = new QActionGroup(this);
    streams->setExclusive(true);
    m_mainStream = addItem(tr("Set main stream"), nullptr, streams);
    m_subStream = addItem(tr("Set sub stream"), nullptr, streams);
    m_mobileStream = addItem(tr("Set mobile stream"), nullptr, streams);
    m_autoStream = addItem(tr("Auto select stream"), nullptr, streams);
    // triggered comes from a user's choice and not from setChecked(), so the update methods can
    // move the check marks without switching the tile's stream.
    connect(m_mainStream, &QAction::triggered, this, &CameraMenu::setMainStream);
    connect(m_subStream, &QAction::triggered, this, &CameraMenu::setSubStream);
    connect(m_mobileStream, &QAction::triggered, this, &CameraMenu::setMobileStream);
    connect(m_autoStream, &QAction::triggered, this, &CameraMenu::setAutoStream);

    QActionGroup* audio = new QActionGroup(this);
    audio->setExclusive(true);
    m_audioOn = addItem(tr("Set audio on"), nullptr, audio);
    m_audioOff = addItem(tr("Set audio off"), nullptr, audio);
    connect(m_audioOn, &QAction::triggered, this, &CameraMenu::setAudioOn);
    connect(m_audioOff, &QAction::triggered, this, &CameraMenu::setAudioOff);
}

void CameraMenu::prepareBeforeShow()
{
    LOG_ASSERT(m_camera);
    updateTopMenu();
    updateAudioActions();
    updateStreamActions();
    hideCameraSetup();
    updateSetCameraMenu();
    prepareSetLayoutList();
    hideQuickPlayback();
    updateLiveActions();
}

// inherits() compares names along the whole class chain, so classes derived from the export tile
// count as well.
bool CameraMenu::isExportTile() const
{
    // The export tab's tiles come with the export view; known here by class name.
    return parent() != nullptr && parent()->inherits("ExportCameraPanel");
}

void CameraMenu::updateTopMenu()
{
    const CameraMenuTop::Form& ui = m_top->form();
    const bool exportTile = isExportTile();
    ui.closeButton->setEnabled(!m_camera->isEmpty() && !exportTile);

    const auto host = m_camera->host();
    const bool fullScreen = host && host->isFullScreenMode();
    ui.fullscreenButton->setChecked(fullScreen);
    setFullScreenToolTip();
    ui.fullscreenButton->setEnabled(!exportTile && !m_camera->isInMonitor());

    // Without a host, drag is taken as the current mode, so the move button shows as checked.
    const CameraActionMode mode = host ? host->camerasActionMode() : CAMERA_ACTION_DRAG;
    ui.handButton->setChecked(mode == CAMERA_ACTION_PAN);
    ui.moveButton->setChecked(mode == CAMERA_ACTION_DRAG);
    ui.zoomInButton->setChecked(mode == CAMERA_ACTION_ZOOM_IN);
    ui.zoomOutButton->setChecked(mode == CAMERA_ACTION_ZOOM_OUT);

    bool audio = false;
    if (UserSession* s = session()) {
        ChannelRecord record;
        s->channelRecord(m_camera->channel(), record);
        // Audio needs all three: a tile that supports it, the user's general audio right and the
        // right for this channel. With no session the button stays disabled, yet its check mark
        // still follows the tile's real state.
        audio = m_camera->isAudioSupported() && s->userRights().audio && record.rightAudio;
    }
    ui.audioButton->setEnabled(audio);
    ui.audioButton->setChecked(m_camera->isAudioEnabled());
}

void CameraMenu::updateAudioActions()
{
    m_audioOn->setVisible(false);
    m_audioOff->setVisible(false);
    const bool on = m_camera->isAudioEnabled();
    m_audioOn->setChecked(on);
    m_audioOff->setChecked(!on);
}

void CameraMenu::hideCameraSetup()
{
    m_cameraSetup->setVisible(false);
}

// A submenu's entry is hidden through its menuAction(); hiding the menu itself would only close
// its popup.
void CameraMenu::hideQuickPlayback()
{
    m_menuQuickPlayback->menuAction()->setVisible(false);
}

void CameraMenu::updateStreamActions()
{
    const int type = m_camera->streamType();
    const auto host = m_camera->host();
    const bool exportTab = host && host->currentTab() == CameraPanelHost::TAB_EXPORT;
    // The export tab counts as having no streams, which hides all four choices. One supported
    // stream shows auto, main and sub; two or more add mobile. For example, supported 1 with type
    // 1 shows three entries with sub checked, and type 2 would put the mark on the hidden mobile
    // entry.
    const int supported = exportTab ? 0 : m_camera->supportedStreams();
    m_autoStream->setVisible(supported > 0);
    m_mainStream->setVisible(supported > 0);
    m_subStream->setVisible(supported > 0);
    m_mobileStream->setVisible(supported > 1);
    m_autoStream->setChecked(type == -1);
    m_mainStream->setChecked(type == 0);
    m_subStream->setChecked(type == 1);
    m_mobileStream->setChecked(type == 2);
}

// In tiles that are not view panels the check marks stay as they were.
void CameraMenu::updateLiveActions()
{
    m_live->setVisible(false);
    m_playback->setVisible(false);
    if (m_camera->isViewPanel()) {
        (m_camera->isPlayback() ? m_playback : m_live)->setChecked(true);
    }
}

void CameraMenu::updateSetCameraMenu()
{
    LOG_ASSERT(m_menuSetCamera);
    const bool visible = !isExportTile();
    m_menuSetCamera->menuAction()->setVisible(visible);
    if (visible) {
        // Must come after the setVisible() above, because the list hides the entry again when no
        // recorder is online.
        prepareSetCameraList();
    }
}

// Lists the channels the user may watch live, recorder by recorder. Without a client the server
// list stays empty and online is 0, so the early return also guarantees that client is not null in
// the loop below.
void CameraMenu::prepareSetCameraList()
{
    RsClient* client = CameraPanelHost::client();
    ServerInfoList servers;
    if (client != nullptr) {
        client->GetServers(servers);
    }
    const int online = static_cast<int>(
        std::count_if(servers.begin(), servers.end(), [](const ServerInfo& si) { return si.IsOnline(); }));
    m_menuSetCamera->menuAction()->setVisible(online > 0);
    m_menuSetCamera->clear();
    // clear() deletes the actions the menu owns, so the map must be emptied with it; otherwise its
    // keys would point to deleted actions.
    m_channelActions.clear();
    // Cleared above: the submenus of the servers went with it.
    m_menuSetCamera->setObjectName(QStringLiteral("setcameramenu"));
    UserSession* s = session();
    if (online == 0 || s == nullptr) {
        return;
    }
    for (const ServerInfo& si : servers) {
        if (!si.IsOnline()) {
            continue;
        }
        const auto proxy = client->GetServerProxy(si.GetEndpoint(), "CameraMenu::prepareSetCameraList");
        if (!proxy) {
            continue;
        }
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        std::map<boost::uuids::uuid, ChannelInfo> channels;
        proxy->GetDevicesAndChannels(devices, channels);
        std::vector<ChannelInfo> listed;
        for (const auto& entry : channels) {
            ChannelRecord record;
            s->channelRecord(entry.second, record);
            if (record.rightLive) {
                listed.push_back(entry.second);
            }
        }
        // The count passed is that of online recorders, not of those with channels to list. With
        // two online and only one having permitted channels, that one still gets its own submenu.
        addServerChannels(listed, online, si.GetName());
    }
}

// Sorts the caller's vector in place by plain string comparison, so "Zoo" comes before "attic".
// With one recorder online the channels go straight into "Set Camera"; from two on, each recorder
// with channels gets a submenu.
void CameraMenu::addServerChannels(std::vector<ChannelInfo>& channels, int serverCount, const std::string& serverName)
{
    if (channels.empty()) {
        return;
    }
    std::sort(channels.begin(), channels.end(),
              [](const ChannelInfo& a, const ChannelInfo& b) { return a.chan.name() < b.chan.name(); });
    QMenu* target = m_menuSetCamera;
    if (serverCount >= 2) {
        target = m_menuSetCamera->addMenu(QIcon(), plainEntryText(QString::fromStdString(serverName)));
    }
    // With a single recorder the target is "Set Camera" itself, which is renamed here; that is why
    // prepareSetCameraList sets its object name again on each rebuild.
    target->setObjectName(QStringLiteral("servermenu"));
    for (const ChannelInfo& channel : channels) {
        addChannelAction(channel, target);
    }
}

void CameraMenu::addChannelAction(const ChannelInfo& channel, QMenu* target)
{
    const auto& c = channel.chan;
    // A stream flag counts only if it is both present and true. A channel with neither live nor
    // playback gets no entry.
    if (!((c.has_live_stream() && c.live_stream()) || (c.has_playback_stream() && c.playback_stream()))) {
        return;
    }
    QAction* action = target->addAction(QIcon(), plainEntryText(QString::fromStdString(c.name())));
    action->setIconVisibleInMenu(false);
    action->setObjectName(QStringLiteral("channelmenu"));
    connect(action, &QAction::triggered, this, &CameraMenu::assignCamera);
    // Only the endpoint and id are kept; assignCamera fetches the channel's current data with them
    // when the entry is chosen.
    m_channelActions[action] = std::make_pair(channel.endpoint, channel.id);
    const bool own = !m_camera->isEmpty() && channel == m_camera->channel();
    // The channel already in the tile, and those not permitted in the tile's present mode, stay
    // listed but cannot be chosen.
    if (own || !channel.IsPermitted(m_camera->isPlayback())) {
        action->setEnabled(false);
    }
}

void CameraMenu::assignCamera(bool checked)
{
    // Channel actions are not checkable, so their triggered signal passes false and a real choice
    // goes on.
    if (checked) {
        return;
    }
    // sender() is set only while a signal is being delivered, so calling this slot directly fails
    // the assertion.
    QAction* action = qobject_cast<QAction*>(sender());
    LOG_ASSERT(action);
    const auto found = m_channelActions.find(action);
    RsClient* client = CameraPanelHost::client();
    if (found == m_channelActions.end() || client == nullptr) {
        return;
    }
    const auto proxy = client->GetServerProxy(found->second.first, "CameraMenu::assignCamera");
    ChannelInfo channel;
    // The recorder or channel may have gone since the list was built; then the tile keeps what it
    // has. The stored pair is endpoint first, id second, while ChannelFullId takes the id first.
    if (proxy && proxy->GetChannel(ChannelFullId(found->second.second, found->second.first), channel)) {
        m_camera->assignFromMenu(channel, QStringLiteral("CameraMenu::assignCamera"));
    }
}

void CameraMenu::prepareSetLayoutList()
{
    if (m_menuSetLayout == nullptr) {
        return;
    }
    const auto host = m_camera->host();
    CameraLayoutPanel* panel = host ? host->layoutPanel() : nullptr;
    m_menuSetLayout->clear();
    // A host without a layout panel (no main window) offers no layouts.
    if (panel == nullptr) {
        return;
    }
    for (CameraLayout& layout : panel->layouts()) {
        QAction* action = m_menuSetLayout->addAction(QIcon(layout.icon(2, false, 150)), plainEntryText(layout.name()));
        action->setProperty("id", layout.uuid().toString());
        // The queued call runs from the event loop, after the menu has finished handling the
        // click. The layout's id travels as a property of the action, where changeLayout reads it.
        connect(action, &QAction::triggered, this, &CameraMenu::changeLayout, Qt::QueuedConnection);
    }
    // Connecting on each showing would pile up connections, and after three showings one choice
    // would change the layout three times. The QPointer turns null when the panel is destroyed, so
    // a dead panel is never disconnected.
    if (m_connectedLayoutPanel != panel) {
        if (m_connectedLayoutPanel) {
            disconnect(this, &CameraMenu::layoutChanged, m_connectedLayoutPanel, nullptr);
        }
        connect(this, &CameraMenu::layoutChanged, panel,
                static_cast<void (CameraLayoutPanel::*)(const QString&, const QUuid&)>(&CameraLayoutPanel::changeLayout));
        m_connectedLayoutPanel = panel;
    }
}

void CameraMenu::changeLayout()
{
    // The call is queued, so a rebuild of the list may have deleted the action by now; sender() is
    // then null and the choice is dropped.
    if (const QObject* from = sender()) {
        emit layoutChanged(from->property("id").toString(), m_camera->viewId());
    }
}

// The sender tells which entry was chosen: mode 0 is live, 1 is playback. A direct call, without a
// sender, changes nothing.
void CameraMenu::changePlayback(bool)
{
    if (sender() == m_live) {
        m_camera->changeStreamMode(0);
    } else if (sender() == m_playback) {
        m_camera->changeStreamMode(1);
    }
}

void CameraMenu::showCameraSetup()
{
    if (!m_camera->isEmpty()) {
        emit cameraSetupDialogExpected(m_camera->channel());
    }
}

void CameraMenu::exportVideo(bool)
{
    emit exportViewRequested(QList<ChannelInfo>() << m_camera->channel());
}

// The four stream slots pass the same numbers that updateStreamActions compares: 0 main, 1 sub, 2
// mobile, -1 auto. Both places must change together.
void CameraMenu::setMainStream()
{
    m_camera->setStreamType(0, std::string());
}

void CameraMenu::setSubStream()
{
    m_camera->setStreamType(1, std::string());
}

void CameraMenu::setMobileStream()
{
    m_camera->setStreamType(2, std::string());
}

void CameraMenu::setAutoStream()
{
    m_camera->setStreamType(-1, std::string());
}

void CameraMenu::setAudioOn()
{
    m_camera->enableAudio(true, true);
}

void CameraMenu::setAudioOff()
{
    m_camera->enableAudio(false, true);
}

bool CameraMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The pointer works on the button bar: no submenu may pop up meanwhile.
    if (watched == m_top) {
        // Runs for any event the bar receives, not just mouse events. The event is then passed on,
        // so the bar still handles it.
        for (CameraSubMenu* menu : {m_menuSetCamera, m_menuSetLayout}) {
            if (menu != nullptr) {
                menu->setMayShow(false);
                menu->hide();
            }
        }
    }
    return QMenu::eventFilter(watched, event);
}

// Lifts the block that eventFilter sets. The base class handles the move first, so the first move
// after a block is still processed with the submenus held back.
void CameraMenu::mouseMoveEvent(QMouseEvent* event)
{
    QMenu::mouseMoveEvent(event);
    for (CameraSubMenu* menu : {m_menuSetCamera, m_menuSetLayout}) {
        if (menu != nullptr) {
            menu->setMayShow(true);
        }
    }
}

// Qt sends LanguageChange to widgets when a translator is installed or removed, so an existing
// menu changes language without being rebuilt.
void CameraMenu::changeEvent(QEvent* event)
{
    QMenu::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

QAction* CameraMenu::createTestTimelineAction()
{
    if (m_testTimeline == nullptr) {
        m_testTimeline = addItem(tr("Test timeline"), nullptr, nullptr);
        connect(m_testTimeline, &QAction::triggered, this, &CameraMenu::dbgTest);
    }
    return m_testTimeline;
}

// Each fixed text given in createMenuItems needs its counterpart here, or it keeps the old
// language. Recorder, channel and layout names are data and are not translated.
void CameraMenu::retranslate()
{
    m_cameraSetup->setText(tr("Camera Setup"));
    m_live->setText(tr("Live"));
    m_playback->setText(tr("Playback"));
    m_mainStream->setText(tr("Set main stream"));
    m_subStream->setText(tr("Set sub stream"));
    m_mobileStream->setText(tr("Set mobile stream"));
    m_autoStream->setText(tr("Auto select stream"));
    m_audioOn->setText(tr("Set audio on"));
    m_audioOff->setText(tr("Set audio off"));
    if (m_testTimeline != nullptr) {
        m_testTimeline->setText(tr("Test timeline"));
    }
    setFullScreenToolTip();
    m_menuSetCamera->setTitle(tr("Set Camera"));
    m_menuQuickPlayback->setTitle(tr("Quick Playback"));
    if (m_menuSetLayout != nullptr) {
        m_menuSetLayout->setTitle(tr("Set Layout"));
    }
}

// Reads the button's check mark, not the host, so updateTopMenu must set the mark before calling
// this.
void CameraMenu::setFullScreenToolTip()
{
    QPushButton* button = m_top->form().fullscreenButton;
    button->setToolTip(button->isChecked() ? tr("Go to normal window mode") : tr("Go to fullscreen window mode"));
}
