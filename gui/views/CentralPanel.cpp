/*
 * Keeps the program's tabs as pages of a stacked widget, along with the monitor windows, and
 * carries changes of tab, mode, rights and recorders to the views, the timeline, the client and
 * the stored session. A change of the current page runs through updateView, which suspends and
 * disconnects the page left before it activates the one shown. Tabs are stored as they look in
 * live; m_adding, m_restoring and m_leavingLive hold that saving back while a tab is half built or
 * half switched. Independent monitor windows are reached through their tabs, additional ones
 * through m_additionalMonitors.
 */
#include "CentralPanel.h"

#include "AbstractView.h"
#include "CamerasView.h"
#include "Conversions.h"
#include "DatabaseRecords.h"
#include "ExportView.h"
#include "InputDialog.h"
#include "Logging.h"
#include "MainView.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "MonitorScreens.h"
#include "RsServerProxy.h"
#include "TimeLinePanel.h"
#include "TimelineView.h"
#include "TimelineTypes.h"
#include "UiController.h"
#include "UserSession.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMetaMethod>

#include <boost/core/null_deleter.hpp>

namespace {

// Compared with "more than" in addChannelToView: 36 assigned tiles, the full 6 by 6 grid, are over
// it and send the next channel to a new tab, while 35 still leave one cell free.
constexpr int kMaxViewChannels = 35;
constexpr int kTimelineStateMeta = 0;
// The number in an export tab's title, kept to say the title again in another language.
const char* const kExportNumberProperty = "exportNumber";

// The timeline and the explorer model are optional partners: without one, its
// connections and calls are left out. One that is there must have the names used;
// when it lacks one, Qt's own warning says so (and the program logs it as an error).
bool hasPartner(const QObject* object)
{
    return object != nullptr;
}

// The partners are known here only as QObject, so the string form of connect is used. The names
// are looked up at run time: a signal or slot renamed on one side still compiles, and the
// connection is then simply not made.
void connectByName(const QObject* sender, const char* signal, const QObject* receiver, const char* slot,
                   Qt::ConnectionType type = Qt::AutoConnection)
{
    if (hasPartner(sender) && hasPartner(receiver)) {
        QObject::connect(sender, signal, receiver, slot, type);
    }
}

// Turns a QString into the UTF-8 std::string that the log calls take for their %s.
std::string text(const QString& s)
{
    return s.toStdString();
}

}  // namespace

// m_self is a shared pointer that deletes nothing. It exists so that the views can hold the panel
// by a weak pointer although the panel is not owned by a shared one; they see it expire when the
// destructor resets m_self.
CentralPanel::CentralPanel(boost::weak_ptr<UiController> controller, QWidget* parent, QObject* timeline,
                           QObject* explorerModel)
    : QStackedWidget(parent), m_controller(controller), m_self(this, boost::null_deleter()), m_timeline(timeline),
      m_explorerModel(explorerModel)
{
    (void)kTimelineStateMeta;
    setObjectName(QStringLiteral("CentralPanel"));
    // Set before the session is read at the end of the constructor, since tabs may be restored
    // there. 6 by 6 matches the 36 tiles a view makes.
    CameraLayout::setMaxResolution(6);
    // Qt copies the arguments of a queued call by their registered type name; a call with a type
    // it does not know is not delivered.
    qRegisterMetaType<ViewRole>("ViewRole");
    qRegisterMetaType<ServerInfo>("ServerInfo");

    // Slots of one signal run in the order they were connected: the page is switched over first,
    // then its index is stored.
    connect(this, &QStackedWidget::currentChanged, this, &CentralPanel::updateView);
    connect(this, &QStackedWidget::currentChanged, this, &CentralPanel::saveViewsCurrent);
    // Just the one-argument viewAdded stores the order. It is sent after the page has entered the
    // stack, so the indexes written are the final ones.
    connect(this, QOverload<int>::of(&CentralPanel::viewAdded), this, &CentralPanel::saveViewsOrder);
    connect(this, &CentralPanel::viewMoved, this, &CentralPanel::saveViewsOrder);
    // moveView blocks the stack's own signals, so a move that shifts the current page reaches
    // saveViewsCurrent through viewMoved and not through currentChanged.
    connect(this, &CentralPanel::viewMoved, this, &CentralPanel::saveViewsCurrent);
    connectByName(this, SIGNAL(selectExportChannelRequested(ChannelFullId)), explorerModel,
                  SLOT(checkChannel(ChannelFullId)));
    connectByName(explorerModel, SIGNAL(channelChecked(ChannelInfo, bool)), this,
                  SLOT(updateExportChannel(ChannelInfo, bool)));
    connectByName(timeline, SIGNAL(playbackModeRequested()), this, SLOT(setPlaybackView()));
    connectByName(timeline, SIGNAL(playbackEnd()), this, SLOT(setLiveView()));
    connectByName(this, SIGNAL(exportRunning(bool)), timeline, SLOT(setTimelineDisabled(bool)));
    // Must stand before the session is read below: restoring a monitor asks m_screens for a free
    // screen.
    setScreens(new MonitorScreens(this));
    if (RsClient* client = CameraPanelHost::client()) {
        connect(client, &RsClient::serverLogged, this, &CentralPanel::onServerLoggedIn);
        connect(client, &RsClient::channelsAddedLogged, this, &CentralPanel::onChannelsLogged);
        // Queued, so that it runs after the emitting call has returned. A recorder that was
        // removed just to be added again can then be found by its endpoint, and onServerRemoved
        // leaves its cameras alone.
        connect(client, &RsClient::serverRemoved, this, &CentralPanel::onServerRemoved, Qt::QueuedConnection);
    }
    // Queued, so that the new window, or the modal message when no screen is free, opens after the
    // emitter's own handler has finished.
    connect(this, &CentralPanel::newMonitorRequested, this, &CentralPanel::addNewMonitor, Qt::QueuedConnection);

    // A session that is logged in already restores its tabs here. Without one the call takes the
    // logout path, which finds no tabs or monitors to close.
    if (const boost::shared_ptr<UiController> c = this->controller()) {
        connect(c.get(), &UiController::deviceMoved, this, &CentralPanel::onDeviceMoved);
        updateForUserSession(c->userSession().get());
    }
}

CentralPanel::~CentralPanel()
{
    // The tiles' overlays and menus keep a strong hold on their host while they live,
    // and ask it things while they close: the pages go while the panel is still whole.
    // Nobody outside hears of the tabs going one by one.
    blockSignals(true);
    // removeWidget takes a page out of the stack but does not delete it, so both steps are needed.
    // The loop ends when widget(0) is null.
    while (QWidget* page = widget(0)) {
        removeWidget(page);
        delete page;
    }
    // The views hold the panel weakly: they must see it gone before it is.
    m_self.reset();
    // The sum makes a list of its own, so the loop does not walk m_additionalMonitors itself. Each
    // window is cut from the panel before it is deleted, so that none of its last signals reaches
    // removeMonitor on a panel half gone.
    for (CamerasView* mon : m_additionalMonitors + independentMonitors()) {
        disconnect(mon, nullptr, this, nullptr);
        delete mon;
    }
}

// ---------------------------------------------------------------- queries

AbstractView* CentralPanel::viewAt(int index) const
{
    // Null for an index out of range as well as for a page that is no AbstractView, because
    // widget() gives null there and the cast passes it on. Callers therefore test the result and
    // not the index.
    return dynamic_cast<AbstractView*>(widget(index));
}

CamerasView* CentralPanel::camerasViewAt(int index) const
{
    // Null for an export tab too, which is how the loops over all tabs pass it over.
    return qobject_cast<CamerasView*>(widget(index));
}

// Counts the caller's counter up until the name belongs to no tab and no additional monitor. With
// the counter at 1 and a tab called "View 2" open, 2 is tried and passed over, "View 3" is
// returned and the counter stays at 3 for the next call.
QString CentralPanel::nextCountedName(const QString& word, int* counter) const
{
    const auto inUse = [this](const QString& name) {
        for (int i = 0; i < count(); ++i) {
            const AbstractView* view = viewAt(i);
            if (view && view->name() == name) {
                return true;
            }
        }
        for (const CamerasView* mon : m_additionalMonitors) {
            if (mon && mon->name() == name) {
                return true;
            }
        }
        return false;
    };
    QString name;
    do {
        name = QStringLiteral("%1 %2").arg(word).arg(++*counter);
    } while (inUse(name));
    return name;
}

QString CentralPanel::exportViewName(int number)
{
    // The same pattern as in nextCountedName, so that a title said again in another language keeps
    // the number its tab was made with.
    return QStringLiteral("%1 %2").arg(tr("Export View")).arg(number);
}

void CentralPanel::changeEvent(QEvent* event)
{
    QStackedWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) {
        return;
    }
    // An export tab is never stored: its title is the program's own text, not a name
    // the operator gave, and speaks the language of the moment.
    for (int i = 0; i < count(); ++i) {
        auto* exportView = qobject_cast<ExportView*>(widget(i));
        if (!exportView) {
            continue;
        }
        const QString name = exportViewName(exportView->property(kExportNumberProperty).toInt());
        // The tab bar hears of a title only when its text really differs, so a language with the
        // same wording causes no signal.
        if (name != exportView->name()) {
            exportView->setName(name);
            emit viewRenamed(i, name);
        }
    }
}

CamerasView* CentralPanel::currentCamerasView() const
{
    return qobject_cast<CamerasView*>(currentWidget());
}

CameraLayout CentralPanel::currentLayout() const
{
    const CamerasView* view = currentCamerasView();
    // An export tab or an empty stack gives a default layout.
    return view ? view->layout() : CameraLayout();
}

ViewRole CentralPanel::currentViewRole() const
{
    return viewRole(currentIndex());
}

ViewRole CentralPanel::viewRole(int index) const
{
    // For an empty stack currentIndex is -1, which ends here as VIEW_ROLE_NONE.
    const AbstractView* view = viewAt(index);
    return view ? view->role() : VIEW_ROLE_NONE;
}

bool CentralPanel::isLiveView() const
{
    const ViewRole role = currentViewRole();
    // The tab of an independent monitor counts as live just like a plain tab does.
    return role == VIEW_ROLE_LIVE || role == VIEW_ROLE_MONITOR_LIVE;
}

bool CentralPanel::isExportView() const
{
    return currentViewRole() == VIEW_ROLE_EXPORT;
}

bool CentralPanel::isExportViewFull() const
{
    // The export tab holds at most 4 channels.
    const AbstractView* view = viewAt(currentIndex());
    return view && view->role() == VIEW_ROLE_EXPORT && view->activeChannels().size() >= 4;
}

bool CentralPanel::isAlarmView(int index) const
{
    const CamerasView* view = camerasViewAt(index);
    return view && view->isAlarmViewState();
}

bool CentralPanel::isActiveChannel(const ChannelFullId& channel) const
{
    const AbstractView* view = viewAt(currentIndex());
    return view && view->containsActiveChannel(channel);
}

bool CentralPanel::currentViewHasActiveChannels() const
{
    const CamerasView* view = currentCamerasView();
    return view && view->hasActiveChannels();
}

bool CentralPanel::isPlaybackLimitActive() const
{
    const CamerasView* view = currentCamerasView();
    return view && view->isPlaybackLimitActive();
}

CameraPanel* CentralPanel::selectedCamera() const
{
    const CamerasView* view = currentCamerasView();
    return view ? view->selectedCamera() : nullptr;
}

// Judges a channel for one role by up to three sources: the user's stored record, the recorder's
// word on whether the channel is active, and, with withServerRights, the account's rights on the
// recorder. A source that has nothing to say yet does not restrict; one refusal from a source that
// can speak is enough.
bool CentralPanel::isChannelRestricted(const ChannelInfo& channel, bool withServerRights, ViewRole role,
                                       const QString& dbgFrom) const
{
    // No role given means that of the current tab. Callers that judge for another tab, or for a
    // mode about to be entered, must name the role.
    if (role == VIEW_ROLE_NONE) {
        role = currentViewRole();
    }
    // Catches an empty stack, whose role is still VIEW_ROLE_NONE here, and relies on the tab roles
    // lying between the live and the export one in the enum.
    if (role < VIEW_ROLE_LIVE || role > VIEW_ROLE_EXPORT) {
        return false;
    }
    ChannelRecord record;
    const UserSession* session = userSession();
    // A channel of the user's recorder that has no row of its own yet (the recorder
    // has not reported it since it was added) has no record: the server alone judges
    // it, and until then it stays in its tile and in what is stored.
    const bool hasRecord = session && session->channelRecord(channel, record) && record.id >= 0;

    bool serverCheck = false;
    DeviceUserRights rights;
    // Only the client's own message for the channel tells whether it is active now.
    // The message kept with a stored view is what was written at the time (a set-up
    // tool writes it before the recorder's first status), and a recorder that has not
    // logged in yet says nothing: its cameras are kept and wait in their tiles.
    bool active = true;
    RsClient* client = CameraPanelHost::client();
    const boost::shared_ptr<RsServerProxy> proxy =
        client ? client->GetServerProxy(channel.endpoint, "CentralPanel::isChannelRestricted")
               : boost::shared_ptr<RsServerProxy>();
    if (proxy) {
        // Nor does one logged in again that has yet to tell which channels can be
        // watched: the login's placeholders say nothing, and a camera judged by them
        // would leave its tile and what is stored for good. Asked before and after the
        // message is read, so that a new login in between is not taken for its word.
        ChannelInfo current;
        if (!client->IsChannelStatusPending(channel.endpoint) && proxy->GetChannel(channel.GetFullId(), current) &&
            !client->IsChannelStatusPending(channel.endpoint)) {
            active = current.chan.active();
        }
        // A recorder that has yet to tell the account's rights refuses nothing: its
        // channels stay in their tiles and in what is stored, and are judged once the
        // rights have come (its login is reported then).
        if (withServerRights && proxy->GetServerInfo().IsConnected() && !client->IsUserRightsPending(channel.endpoint)) {
            serverCheck = true;
            rights = client->GetUserRights(channel.endpoint);
        }
    }
    const int index = static_cast<int>(channel.chan.index());
    bool restricted = false;
    switch (role) {
    // Activity is not asked for playback or export: a channel with full rights that is inactive on
    // its recorder is refused in live and still accepted here.
    case VIEW_ROLE_PLAYBACK:
    case VIEW_ROLE_MONITOR_PLAYBACK:
        restricted = (hasRecord && !record.rightPlayback) || (serverCheck && !rights.CanPlayback(index));
        break;
    case VIEW_ROLE_EXPORT:
        restricted = (hasRecord && !record.rightExport) || (serverCheck && !rights.CanExport(index));
        break;
    default:
        // active counts only together with a record, so a channel the session does not know yet is
        // not refused for being inactive.
        restricted = (hasRecord && (!record.rightLive || !active)) || (serverCheck && !rights.CanLive(index));
        break;
    }
    if (restricted) {
        Logger::Log(LOG_DEBUG, LOG_CLASS, "isChannelRestricted: %s role=%d record=%d/%d active=%d server=%d (%s)",
                    channel.endpoint, static_cast<int>(role), hasRecord ? 1 : 0, record.rightLive ? 1 : 0,
                    active ? 1 : 0, serverCheck ? 1 : 0, text(dbgFrom));
    }
    return restricted;
}

// ---------------------------------------------------------------- the tiles' host

UserSession* CentralPanel::userSession() const
{
    const boost::shared_ptr<UiController> c = controller();
    // Null once the controller is gone, so the result has to be tested before use; isUserLogged
    // covers that case as well.
    return c ? c->userSession().get() : nullptr;
}

bool CentralPanel::liveMode() const
{
    // The LIVE button of the menu panel, as the controller reads it.
    const boost::shared_ptr<UiController> c = controller();
    // Without a controller the mode counts as live.
    return c ? c->liveMode() : true;
}

CameraPanelHost::CurrentTab CentralPanel::currentTab() const
{
    if (const CamerasView* view = currentCamerasView()) {
        return view->isAlarmViewState() ? TAB_ALARM_VIEW : TAB_CAMERAS_VIEW;
    }
    return isExportView() ? TAB_EXPORT : TAB_OTHER;
}

bool CentralPanel::isChannelRestricted(const ChannelInfo& channel)
{
    // Judged by the role of the current tab and without the account's rights on the recorder; the
    // three-argument overload lets the caller choose both.
    return isChannelRestricted(channel, false, VIEW_ROLE_NONE, QStringLiteral("CameraPanelHost"));
}

bool CentralPanel::isChannelRestricted(const ChannelInfo& channel, bool withServerRights, ViewRole role)
{
    return isChannelRestricted(channel, withServerRights, role, QStringLiteral("CamerasView"));
}

void CentralPanel::quickPlayback(unsigned secs, CameraPanel* camera)
{
    if (TimeLinePanel* timeline = timelinePanel()) {
        timeline->quickPlayback(secs, camera);
    }
}

void CentralPanel::showSystrayMessage(const QString& message)
{
    if (MainView* window = mainWindowView()) {
        window->showSystrayMessage(message, QSystemTrayIcon::Information);
    }
}

boost::weak_ptr<UiController> CentralPanel::uiController() const
{
    return m_controller;
}

bool CentralPanel::isFullScreenMode() const
{
    const MainView* window = mainWindowView();
    return window && window->isFullScreenMode();
}

void CentralPanel::setFullScreenMode(bool on)
{
    if (MainView* window = mainWindowView()) {
        window->setFullScreenMode(on);
    }
}

CameraActionMode CentralPanel::camerasActionMode() const
{
    const MainView* window = mainWindowView();
    // The main window's mode comes first; the panel's own copy answers only while there is no main
    // window.
    return window ? window->camerasActionMode() : m_actionMode;
}

CameraLayoutPanel* CentralPanel::layoutPanel() const
{
    const MainView* window = mainWindowView();
    return window ? window->layoutPanel() : nullptr;
}

// ---------------------------------------------------------------- helpers

QWidget* CentralPanel::mainWindow() const
{
    const boost::shared_ptr<UiController> c = controller();
    return c ? c->mainView() : nullptr;
}

MainView* CentralPanel::mainWindowView() const
{
    const boost::shared_ptr<UiController> c = controller();
    return c ? c->mainWindowView() : nullptr;
}

bool CentralPanel::isUserLogged() const
{
    const UserSession* session = userSession();
    return session && session->isLogged();
}

ViewRole CentralPanel::roleOf(const CamerasView* view)
{
    // Read from the view's present mode, so the mode has to be set before the role is derived.
    if (view->isIndependentMonitorState()) {
        return view->isPlaybackMode() ? VIEW_ROLE_MONITOR_PLAYBACK : VIEW_ROLE_MONITOR_LIVE;
    }
    return view->isPlaybackMode() ? VIEW_ROLE_PLAYBACK : VIEW_ROLE_LIVE;
}

ViewRole CentralPanel::roleOf(const ViewInfo& info)
{
    // Arithmetic on the enum's values: starting at 4 for monitor playback, live takes 1 off and a
    // plain tab takes 2 off. A live tab gives 4 - 1 - 2 = 1, a playback tab 2 and a live monitor
    // 3. The order of these roles in ViewRole must stay as it is.
    int role = 4;
    if (info.cameraMode == 0) {
        role -= 1;
    }
    if (info.monitorType == MONITOR_NONE) {
        role -= 2;
    }
    return static_cast<ViewRole>(role);
}

void CentralPanel::waitPanel(const char* dbgFrom)
{
    if (MainView* window = mainWindowView()) {
        window->execWaitPanel(dbgFrom);
    }
}

void CentralPanel::showMessage(const std::function<QString()>& title, const std::function<QString()>& message, int kind)
{
    // The call returns only when the dialog has been closed, with events handled meanwhile. The
    // panel itself is the parent when there is no main window.
    QWidget* window = mainWindow() ? mainWindow() : this;
    MessageDialog dialog(window, title, message, kind);
    ModalRunner::exec(dialog);
}

bool CentralPanel::hasRight(bool granted, const char* what) const
{
    // Callers pass false when there is no session, so a missing session is refused and logged like
    // a missing right. After a true result they may use the session without testing it again.
    if (!granted) {
        Logger::Log(LOG_WARN, LOG_CLASS, "%s refused: the user lacks the right", what);
    }
    return granted;
}

// ---------------------------------------------------------------- creating views

CamerasView* CentralPanel::createCamerasView(Qt::WindowFlags flags, const QString& name, int cameraMode,
                                             MonitorType monitorType, CamerasView* monitorToLink, bool inheritLayout,
                                             const CameraLayout& layout, const ViewInfo& info, bool bookmark)
{
    // With inheritLayout the current cameras tab's layout wins over the one given, which is then
    // used only when the current page is no cameras tab.
    CameraLayout taken = layout;
    if (inheritLayout) {
        if (const CamerasView* current = currentCamerasView()) {
            taken = current->layout();
        }
    }
    // A monitor window gets no parent and stands on its own; a tab, including one linked to such a
    // window, is a child of the panel. The view receives m_self as a weak pointer and so does not
    // keep the panel alive.
    auto* view = new CamerasView(boost::weak_ptr<CameraPanelHost>(m_self),
                                 monitorType == MONITOR_NONE || monitorToLink ? this : nullptr, flags, 0, false,
                                 monitorType != MONITOR_NONE ? VIEW_ROLE_MONITOR_LIVE : VIEW_ROLE_LIVE, monitorType,
                                 monitorToLink, taken, info.uuid, name, bookmark);
    // Mode, name and mouse mode are set before connectView, so signals that these first settings
    // may cause do not reach the panel.
    setCameraMode(view, cameraMode);
    view->setObjectName(view->id().toString());
    view->setCamerasActionMode(m_actionMode);
    connectView(view);
    // Records are stored, found and removed by this id, so a null one given to the constructor
    // must have been replaced by now.
    LOG_ASSERT(!view->id().isNull());
    return view;
}

void CentralPanel::connectView(CamerasView* view)
{
    // A second round of connections would run each slot twice per signal, hence the flag.
    // updateView may therefore ask for a connection without knowing whether the tab already has
    // one.
    if (view->isConnected()) {
        return;
    }
    connect(view, &CamerasView::layoutChanged, this, &CentralPanel::currentViewLayoutChanged);
    connect(view, QOverload<QString>::of(&CamerasView::activeChannelsListChanged), this,
            &CentralPanel::setPlaybackChannels);
    connect(view, QOverload<ChannelFullIdList>::of(&CamerasView::activeChannelsListChanged), this,
            QOverload<ChannelFullIdList>::of(&CentralPanel::activeChannelsListChanged));
    connect(view, &CamerasView::monitorClosed, this, &CentralPanel::removeMonitor);
    connect(view, &CamerasView::cameraSelected, this, &CentralPanel::cameraSelected);
    connectByName(view, SIGNAL(syncCamerasExpected()), m_timeline, SLOT(syncPlaybackPosition()));
    connect(view, &CamerasView::assigned, this, &CentralPanel::channelAssigned);
    connect(view, &CamerasView::removed, this, &CentralPanel::channelRemoved);
    connect(view, &CamerasView::saveRequested, this, &CentralPanel::saveViewToDatabase);
    connect(this, &CentralPanel::playbackLimitPrevRequired, view, &CamerasView::movePrevPlaybackLimitView);
    connect(this, &CentralPanel::playbackLimitNextRequired, view, &CamerasView::moveNextPlaybackLimitView);
    connect(view, &CamerasView::playbackLimitButtonsRequired, this, &CentralPanel::playbackLimitButtonsRequired);
    connect(view, &CamerasView::playbackLimitButtonsEnableRequest, this,
            &CentralPanel::playbackLimitButtonsEnableRequest);
    connect(view, &CamerasView::camerasStructureChangeStarted, this, &CentralPanel::setSizing);
    connect(view, &CamerasView::nameChanged, this, QOverload<QString>::of(&CentralPanel::renameView));
    view->setConnected(true);
}

void CentralPanel::disconnectView(CamerasView* view)
{
    // Cut in both directions, since connectView also joins the panel's page signals to the view. A
    // tab in the background then no longer answers the page buttons meant for the tab on show.
    disconnect(view, nullptr, this, nullptr);
    // With a null receiver disconnect would mean all receivers and cut the view's connections to
    // everything else too.
    if (m_timeline) {
        disconnect(view, nullptr, m_timeline, nullptr);
    }
    disconnect(this, nullptr, view, nullptr);
    view->setConnected(false);
}

CamerasView* CentralPanel::doAddCamerasView(ViewInfo info, bool restoring, bool save, bool makeCurrent,
                                            bool announceRole, bool inheritLayout, CamerasView* monitorToLink,
                                            Qt::WindowFlags flags, const QList<ChannelInfo>& channels)
{
    // Makes a cameras tab, puts it into the stack, announces it and fills it, in that order. Null
    // comes back without a controller or a logged-in user, and then nothing has been made.
    if (!controller() || !isUserLogged()) {
        return nullptr;
    }
    // Holds saveViewToDatabase back while the tab fills: the cameras placed below could otherwise
    // each store a half-filled tab. With save set it is stored once, complete, at the end.
    m_adding = true;
    QString name = info.name;
    // A tab that brings its own name still moves the counter on, unless it comes from a bookmark:
    // after two named tabs are restored the counter stands at 2 and the next unnamed one tries
    // "View 3".
    if (name.isEmpty()) {
        name = nextCountedName(tr("View"), &m_viewCounter);
    } else if (!info.isBookmark) {
        ++m_viewCounter;
    }
    CamerasView* view = createCamerasView(flags, name, info.cameraMode, static_cast<MonitorType>(info.monitorType),
                                          monitorToLink, inheritLayout, CameraLayout(info.layout), info,
                                          info.isBookmark);
    view->setRestoring(restoring);
    // Gives the real place, since an index out of range appends the page. In an empty stack the
    // new page also becomes current here, so updateView runs before viewAdded is sent.
    const int index = insertWidget(info.tabIndex, view);
    // A tab that starts in playback has no live state behind it, so one is taken here for the way
    // back to live.
    if (info.cameraMode == 1) {
        view->saveLiveState(QStringLiteral("doAddCamerasView: ") + name);
    }
    const ViewRole role = roleOf(info);
    emit viewAdded(info.tabIndex, role, name);
    emit viewAdded(index);
    // A page put before a running export's tab (a bookmark in place of the tab it
    // replaces) moves that tab on: its sign goes with it. Only once the tab bar has
    // the new tab too, or each sign, repainted by the stack's index, lands on the tab
    // beside its own.
    emitRunningExports();
    if (announceRole) {
        emit viewRoleChanged(index == -1 ? currentIndex() : index, role);
    }
    // Runs updateView at once, while the tab is still empty; the channels below are then added to
    // the page already on show.
    if (makeCurrent) {
        setCurrentWidget(view);
    }
    // Channels handed in win over the cameras of info. addCamera finds each of them a tile, while
    // the stored cameras below go back to the positions they had.
    if (!channels.isEmpty()) {
        for (const ChannelInfo& channel : channels) {
            int at = -1;
            view->addCamera(channel, &at, false);
        }
    } else {
        for (const ViewCameraInfo& camera : info.cameras) {
            view->assignCameraAt(camera.position, camera.channel, camera.streamMode, true,
                                 QStringLiteral("CP:doAddCamerasView"));
        }
    }
    LOG_ASSERT(!view->id().isNull());
    if (save && isUserLogged()) {
        userSession()->addView(false, view->liveViewInfo());
    }
    m_adding = false;
    return view;
}

CamerasView* CentralPanel::addLiveOrPlaybackTab(bool live)
{
    // The 1 by 1 layout holds only when the current page is no cameras tab: inheritLayout is
    // passed as true, so the new tab otherwise takes the layout of the tab it was opened from.
    ViewInfo info;
    info.layout.resolution = 1;
    info.layout.name = QStringLiteral("1x1");
    info.cameraMode = live ? 0 : 1;
    // Its first activation, just below, keeps the timeline as it is.
    m_justAdded = true;
    return doAddCamerasView(info, false, true, true, true, true, nullptr, Qt::WindowFlags(), {});
}

void CentralPanel::addCamerasView()
{
    addLiveOrPlaybackTab(liveMode());
}

// ---------------------------------------------------------------- login and restore

void CentralPanel::updateForUserSession(UserSession* session)
{
    // Called for login and logout alike: a logged-in session fills or refreshes the panel, and
    // anything else empties it.
    if (session && session->isLogged()) {
        // Stored tabs are restored into an empty panel only, so a further call for the same login
        // just refreshes the views that are there.
        if (count() == 0) {
            restoreViews();
        }
        // Nothing was stored to bring back: the numbering starts over and one fresh tab is made.
        // It takes the layout doRemoveView kept from the last cameras tab it closed, for example
        // at the logout before.
        if (count() == 0) {
            m_viewCounter = 0;
            m_exportCounter = 0;
            CamerasView* view = addLiveOrPlaybackTab(liveMode());
            if (view && !m_lastRemovedLayout.isNull()) {
                changeLayout(view, m_lastRemovedLayout);
                // The session is telling its observers of the login and takes no save
                // by the tab's own path yet: stored here, the tab comes back as it shows.
                session->updateView(false, view->id(), view->liveViewInfo());
            }
        }
        const QMap<QUuid, ViewRecord> bookmarks = session->bookmarkViews();
        for (auto it = bookmarks.cbegin(); it != bookmarks.cend(); ++it) {
            emit bookmarkUpdated(it.key(), it.value().name);
        }
        for (int i = 0; i < count(); ++i) {
            LOG_ASSERT_MSG(widget(i), "tab");
            if (CamerasView* view = camerasViewAt(i)) {
                view->updateForUserSession(session);
            } else if (auto* exportView = qobject_cast<ExportView*>(widget(i))) {
                exportView->updateForUserSession(session);
            }
        }
        // Additional monitors are no pages of the stack, so the loop above does not reach them.
        for (CamerasView* mon : m_additionalMonitors) {
            mon->updateForUserSession(session);
        }
        return;
    }
    // Logout: the stored records stay as they are for the next login. The window
    // leaves in live, from an export tab too, so that the next user's first tab,
    // which follows the LIVE button, is a live one.
    if (CamerasView* view = currentCamerasView()) {
        doSetLiveView(view);
    } else if (auto* exportView = qobject_cast<ExportView*>(currentWidget())) {
        showExportLinkedView(exportView, false);
    }
    // Monitors go first, while their tabs are still there: closeAllMonitors finds an independent
    // window only through its tab.
    closeAllMonitors();
    removeAllViews(false);
}

void CentralPanel::restoreViews()
{
    UserSession* session = userSession();
    if (!session) {
        return;
    }
    // Passed with save false, since these records are the stored ones already.
    for (const ViewRecord& record : session->tabViewList()) {
        restoreView(false, UserSession::toViewInfo(record));
    }
    // -1 stands for no stored choice and shows the first tab. An index past the end, such as 3
    // with three tabs restored, is passed over and the page that is current stays.
    const int current = session->userInfo().currentViewIndex;
    const int index = current == -1 ? 0 : current;
    if (index >= 0 && index < count()) {
        setCurrentIndex(index);
    }
}

CamerasView* CentralPanel::restoreView(bool save, ViewInfo info)
{
    // Holds back saveViewToDatabase and saveViewsCurrent: the records being read must not be
    // overwritten by tabs that are still coming up.
    m_restoring = true;
    // A camera's own stored mode gives way to that of the view, so that the tiles come back in the
    // mode the tab is restored in.
    for (ViewCameraInfo& camera : info.cameras) {
        camera.streamMode = info.cameraMode;
    }
    CamerasView* view = nullptr;
    if (info.monitorType == MONITOR_NONE) {
        QElapsedTimer timer;
        timer.start();
        view = doAddCamerasView(info, true, save, false, false, false, nullptr, Qt::WindowFlags(), {});
        Logger::Log(LOG_INFO, LOG_CLASS, "Restore tab: %s ms", timer.elapsed());
    } else if (info.monitorType == MONITOR_INDEPENDENT) {
        view = addIndependentMonitor(info, true);
    } else {
        // An additional monitor is no tab. The window is made, but view stays null, so a null
        // result does not always mean that nothing was restored.
        addAdditionalMonitor(info, true);
    }
    if (view) {
        // Expanded only now that the cameras are in their tiles; -1 means that none was expanded.
        if (info.expandedCameraIndex != -1) {
            view->expandCameraAt(info.expandedCameraIndex);
        }
        view->setRestoring(false);
    }
    m_restoring = false;
    return view;
}

// ---------------------------------------------------------------- saving

void CentralPanel::saveViewToDatabase(CamerasView* view, QString dbgFrom)
{
    // Saves nothing while what the tab shows is not what should be kept: during restoring and
    // filling, on the way from live to playback, before the session is ready, and for the alarm
    // tab, which has no record.
    UserSession* session = userSession();
    // A tab stores what it shows in live: in playback its live snapshot, whatever the
    // pages or the changes made there show meanwhile.
    if (!controller() || !view || m_restoring || m_adding || m_leavingLive || !session || !session->isReady()
        || view->isAlarmViewState()) {
        return;
    }
    if (!session->updateView(false, view->id(), view->liveViewInfo())) {
        Logger::Log(LOG_DEBUG, LOG_CLASS, "saveViewToDatabase: %s not stored (%s)", text(view->name()), text(dbgFrom));
    }
}

void CentralPanel::saveViewsOrder()
{
    UserSession* session = userSession();
    if (!session || !session->isReady() || !session->isLogged()) {
        return;
    }
    // The index stored is the place in the whole stack, export and alarm tabs counted although
    // they are not stored themselves. Two tabs on either side of an export tab keep 0 and 2, which
    // still gives their order.
    for (int i = 0; i < count(); ++i) {
        CamerasView* view = camerasViewAt(i);
        if (view && !view->isAlarmViewState()) {
            session->setViewTabIndex(view->id(), i);
        }
    }
}

void CentralPanel::saveViewsCurrent()
{
    UserSession* session = userSession();
    if (!session || !session->isLogged() || !session->isReady() || m_restoring) {
        return;
    }
    // An empty stack has index -1 and no page, so closing the last tab does not overwrite the
    // stored choice.
    if (widget(currentIndex())) {
        session->setCurrentViewIndex(currentIndex());
    }
}

// ---------------------------------------------------------------- switching and modes

void CentralPanel::updateView(int index)
{
    QWidget* page = widget(index);
    // Nothing to leave or activate. This also holds when the last page has just been removed:
    // doRemoveView has cleared m_previousView by then, and null equals null.
    if (page == m_previousView.data()) {
        return;
    }
    CamerasView* previous = qobject_cast<CamerasView*>(m_previousView.data());
    CamerasView* next = qobject_cast<CamerasView*>(page);
    if ((previous && previous->hasActiveChannels()) || (next && next->hasActiveChannels())) {
        waitPanel("CP:updateView");
    }
    if (!page) {
        m_previousView = nullptr;
        return;
    }
    LOG_ASSERT_MSG(dynamic_cast<AbstractView*>(page), "0");
    if (previous) {
        // The order matters. The timeline is one for all tabs, so this tab's replay is ended and
        // its state saved before activateCamerasView loads the next tab's state into it, and the
        // view is disconnected last.
        endReplayOnLeftTab(previous);
        previous->suspend(false, QStringLiteral("CentralPanel::updateView"));
        saveTimelineState(previous);
        disconnectView(previous);
    } else if (auto* leaving = qobject_cast<ExportView*>(m_previousView.data())) {
        leaveExportView(leaving);
    }
    // Connections are restored when there was a previous view, and also for a page
    // that was left for one removed while current since: it is still disconnected, and
    // without them its changes would never be stored.
    const bool doConnect = !m_previousView.isNull() || !dynamic_cast<AbstractView*>(page)->isConnected();
    if (next) {
        activateCamerasView(next, doConnect);
    } else if (auto* exportView = qobject_cast<ExportView*>(page)) {
        activateExportView(exportView, doConnect);
    } else {
        emit viewRoleChanged(index, viewRole(index));
    }
    m_previousView = page;
    // Resumed last, when the client's playback mode, the timeline and the connections already
    // belong to this page.
    if (next) {
        next->resume(false, QStringLiteral("CentralPanel::updateView"));
    }
}

// Brings the client, the explorer, the timeline and the connections over to a cameras tab that has
// just come to the front. updateView has to be done with the page left before this runs.
void CentralPanel::activateCamerasView(CamerasView* view, bool doConnect)
{
    if (hasPartner(m_explorerModel)) {
        QMetaObject::invokeMethod(m_explorerModel, "setChannelsCheckable", Q_ARG(bool, false));
    }
    // The timeline listens to this as setTimelineDisabled. Without it an export running on the tab
    // left behind would keep the timeline disabled for this tab.
    emit exportRunning(false);
    if (RsClient* client = CameraPanelHost::client()) {
        client->SetPlaybackMode(view->isPlaybackMode(), QStringLiteral("CP: processActivatedCamerasView"));
    }
    restoreTimeline(view);
    if (view->isLiveMode()) {
        resumeLiveTiles(view);
    }
    if (doConnect) {
        connectView(view);
    }
    view->setCamerasActionMode(m_actionMode);
    // Also shows the page buttons again that saveTimelineState hid when the tab was left with its
    // pages running.
    upkeepPlaybackLimit(view, false);
    if (view->isPlaybackMode()) {
        // Rights may have changed while the tab was in the background; a tab in playback is judged
        // again each time it comes to the front.
        removePlaybackCamerasWithNoRights(view);
    }
    // The alarm tab is announced by a role of its own, whatever role the view carries.
    emit viewRoleChanged(currentIndex(), view->isAlarmViewState() ? VIEW_ROLE_ALARM : view->role());
}

void CentralPanel::resumeLiveTiles(CamerasView* view)
{
    // A quick replay that ended while another tab was in front (an export tab, a
    // playback tab) left its tile playing back on this live tab: it plays live again
    // with its tab. The replay that runs, if any, keeps its tile.
    const TimeLinePanel* timeline = timelinePanel();
    const TimelineView* replay = timeline ? timeline->view() : nullptr;
    // Null unless a replay is running, and then no tile is spared below.
    const CameraPanel* replaying = replay && replay->isQuickPlaybackMode() ? replay->quickPlaybackCamera() : nullptr;
    for (int i = 0; i < view->camerasCount(); ++i) {
        CameraPanel* tile = view->cameraAt(i);
        if (tile && tile != replaying && tile->isPlayback()) {
            tile->setLive();
        }
    }
}

void CentralPanel::endReplayOnLeftTab(CamerasView* left)
{
    // A quick replay belongs to the tab it was asked on, running or still waiting for
    // the records of its last seconds: once the operator leaves that tab it must not
    // play on (or start later) where nobody sees it. Its tile is put back to live when
    // its tab is shown again.
    TimeLinePanel* timeline = timelinePanel();
    TimelineView* replay = timeline ? timeline->view() : nullptr;
    if (!replay || !replay->isQuickPlaybackMode()) {
        return;
    }
    CameraPanel* tile = replay->quickPlaybackCamera();
    // A replay on a tile of another view, such as a monitor window, goes on.
    if (tile && left->indexOfCamera(tile) >= 0) {
        replay->finishQuickPlayback(QStringLiteral("CentralPanel: its tab left"), false);
    }
}

// The client has one playback mode for the whole program, not one per view, so it follows the view
// switched last. The role comes after the mode because roleOf reads the mode from the view.
void CentralPanel::setCameraMode(CamerasView* view, int mode)
{
    if (RsClient* client = CameraPanelHost::client()) {
        client->SetPlaybackMode(mode == 1, QStringLiteral("CP: doSetStreamMode"));
    }
    view->setCameraMode(mode);
    view->setViewRole(roleOf(view));
}

void CentralPanel::setLiveView()
{
    // An export tab has no live mode of its own: LIVE leads to the cameras tab linked with it.
    if (auto* exportView = qobject_cast<ExportView*>(currentWidget())) {
        showExportLinkedView(exportView, false);
        return;
    }
    if (CamerasView* view = currentCamerasView()) {
        doSetLiveView(view);
    }
}

void CentralPanel::setPlaybackView()
{
    const UserSession* session = userSession();
    if (!hasRight(session && session->userRights().playback, "setPlaybackView")) {
        return;
    }
    if (auto* exportView = qobject_cast<ExportView*>(currentWidget())) {
        showExportLinkedView(exportView, true);
        return;
    }
    if (CamerasView* view = currentCamerasView()) {
        doSetPlaybackView(view);
    }
}

void CentralPanel::doSetLiveView(CamerasView* view)
{
    // Without this test a tab already live would have an old snapshot put over what it shows now.
    if (!view->isPlaybackMode()) {
        return;
    }
    waitPanel("CP:doSetLiveView");
    // The mode changes before the snapshot is restored, so that the restored state arrives in a
    // live view; setCamerasLive comes last, when the tiles are those of the snapshot.
    setCameraMode(view, 0);
    emit viewRoleChanged(currentIndex(), view->role());
    view->restoreLiveState(QStringLiteral("doSetLiveView: ") + view->name());
    view->setCamerasLive();
    emit exportRunning(false);
}

void CentralPanel::doSetPlaybackView(CamerasView* view)
{
    if (!view->isLiveMode()) {
        return;
    }
    waitPanel("CP:doSetPlaybackView");
    view->saveLiveState(QStringLiteral("doSetPlaybackView: ") + view->name());
    // The channels the user may not play back leave the playback tab only: the tab is
    // still in live mode here, and storing it now would store their loss over the
    // snapshot just taken.
    m_leavingLive = true;
    removePlaybackCamerasWithNoRights(view);
    m_leavingLive = false;
    // Has to come before upkeepPlaybackLimit, which sets no limit on a tab that is still in live.
    setCameraMode(view, 1);
    upkeepPlaybackLimit(view, true);
    emit viewRoleChanged(currentIndex(), view->role());
    emit exportRunning(false);
}

// ---------------------------------------------------------------- channels

void CentralPanel::addChannelToView(ChannelInfo data)
{
    // Looks for room step by step: a tile of the current tab, then a new tab when the setting asks
    // for it or the grid is at its largest, and otherwise a larger grid on the same tab. A
    // playback tab takes no channel this way.
    CamerasView* view = currentCamerasView();
    if (view && view->isPlaybackMode()) {
        return;
    }
    if (!view) {
        view = addLiveOrPlaybackTab(true);
        if (!view) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "Can't add new live tab");
            return;
        }
    }
    int index = -1;
    if (view->addCamera(data, &index, false)) {
        return;
    }
    const UserSession* session = userSession();
    const bool newTab = (session && session->setting(QStringLiteral("cp_create_new_tab_when_current_full")).toBool())
        || view->visibleAssignedCount() > kMaxViewChannels;
    if (newTab) {
        CamerasView* added = addLiveOrPlaybackTab(true);
        if (!added) {
            Logger::Log(LOG_ERROR, LOG_CLASS, "Can't add new live tab");
            return;
        }
        added->addCamera(data, &index, false);
        return;
    }
    const int assigned = view->visibleAssignedCount();
    // Finds the smallest square grid with a cell to spare. With 4 tiles assigned, 2 by 2 is not
    // more than 4, so n becomes 3. 36 tiles would find no grid here, but those have gone to a new
    // tab above.
    for (int n = 1; n <= 6; ++n) {
        if (n * n > assigned) {
            changeLayout(view, CameraLayout(n, QStringLiteral("New Layout")));
            if (!view->addCamera(data, &index, false)) {
                Logger::Log(LOG_ERROR, LOG_CLASS, "Can't change layout");
            }
            return;
        }
    }
    Logger::Log(LOG_ERROR, LOG_CLASS, "Can't change layout");
}

void CentralPanel::addChannelsToCurrentView(QList<ChannelInfo> channels)
{
    // The current tab is looked up again for each channel, so when one of them opens a new tab the
    // rest follow it there.
    for (const ChannelInfo& channel : channels) {
        addChannelToView(channel);
    }
}

void CentralPanel::removePlaybackCamerasWithNoRights(CamerasView* view)
{
    // The loop runs over a list returned by value, so channels can be taken from the view on the
    // way. The role is named outright because doSetPlaybackView calls this while the tab is still
    // live, where the current role would ask for the live right.
    for (const ChannelInfo& channel : view->activeChannelInfos()) {
        if (isChannelRestricted(channel, true, VIEW_ROLE_PLAYBACK,
                                QStringLiteral("CentralPanel::doRemovePlaybackCamerasWithNoRights"))) {
            view->removeChannelById(channel.GetFullId());
        }
    }
}

void CentralPanel::setPlaybackChannels(QString dbgFrom)
{
    // Whichever view reported the change, the timeline gets the channels of the page on show. A
    // monitor window is connected here too, and its change must not put its own channels on the
    // timeline.
    const CamerasView* view = currentCamerasView();
    TimeLinePanel* timeline = timelinePanel();
    if (const auto* exportView = qobject_cast<const ExportView*>(currentWidget())) {
        if (timeline) {
            timeline->setChannels(exportView->playbackChannels(), dbgFrom + QStringLiteral("->CP:setPlaybackChannels"));
        }
        return;
    }
    if (!view || !timeline) {
        return;
    }
    timeline->setChannels(view->activeChannelInfos(), dbgFrom + QStringLiteral("->CP:setPlaybackChannels"));
}

bool CentralPanel::isLiveRefused(const ChannelInfo& channel) const
{
    // Counts nothing but a right that is known to be missing. Unlike isChannelRestricted it does
    // not look at activity, and a recorder that is not connected or has not told its rights
    // refuses nothing, because the caller takes a refused channel out of what is stored.
    ChannelRecord record;
    const UserSession* session = userSession();
    if (session && session->channelRecord(channel, record) && record.id >= 0 && !record.rightLive) {
        return true;
    }
    RsClient* client = CameraPanelHost::client();
    if (!client || client->IsUserRightsPending(channel.endpoint)) {
        return false;
    }
    const boost::shared_ptr<RsServerProxy> proxy = client->GetServerProxy(channel.endpoint, "CentralPanel::isLiveRefused");
    if (!proxy || !proxy->GetServerInfo().IsConnected()) {
        return false;
    }
    return !client->GetUserRights(channel.endpoint).CanLive(static_cast<int>(channel.chan.index()));
}

void CentralPanel::removeLiveCamerasWithNoRights(const std::string& endpoint)
{
    // Gathers the additional monitors, the tabs and the tabs' own monitor windows in one copied
    // list, so that they all go through the same check.
    QList<CamerasView*> views = m_additionalMonitors;
    for (int i = 0; i < count(); ++i) {
        if (CamerasView* view = camerasViewAt(i)) {
            views.append(view);
            if (CamerasView* mon = view->monitor()) {
                views.append(mon);
            }
        }
    }
    for (CamerasView* view : views) {
        // A tab in playback plays on by playback's own rules; the channel leaves what
        // LIVE brings back to it and what it stores.
        const bool playback = view->isPlaybackMode();
        // A copy, so that the view may lose channels while the loop runs. A playback tab is read
        // from its live snapshot, since its tiles show something else.
        const QList<ViewCameraInfo> cameras = playback ? view->liveState().cameras : view->viewInfo().cameras;
        bool removed = false;
        for (const ViewCameraInfo& camera : cameras) {
            if (camera.channel.endpoint == endpoint && isLiveRefused(camera.channel)) {
                Logger::Log(LOG_INFO, LOG_CLASS, "%s: channel %d may not be seen: it leaves tab %s", endpoint,
                            static_cast<int>(camera.channel.chan.index()), text(view->name()));
                if (playback) {
                    view->removeLiveStateChannel(camera.channel.GetFullId());
                } else {
                    view->removeChannelById(camera.channel.GetFullId());
                }
                removed = true;
            }
        }
        // Stored once per view, however many channels it lost. An independent monitor window has
        // no record of its own, so its tab is stored instead.
        if (removed) {
            saveViewToDatabase(view->linkedTab() ? view->linkedTab() : view,
                               QStringLiteral("CentralPanel::removeLiveCamerasWithNoRights"));
        }
    }
}

void CentralPanel::onServerLoggedIn(ServerInfo serverInfo)
{
    Logger::Log(LOG_DEBUG, LOG_CLASS, "onServerLoggedIn: %s", serverInfo.GetEndpoint());
    // A right another workstation took away meanwhile is read first, as the explorer
    // reads it with the channels that follow: the tiles then ask no stream the
    // explorer no longer offers.
    if (UserSession* session = userSession(); session && session->isLogged()) {
        session->updateUserDevices(false);
    }
    // The account's rights have come with the login, before any tile of the recorder
    // has asked for a stream: the views give up, for good, the channels it may not see
    // in live (a tab in playback from what LIVE brings back).
    removeLiveCamerasWithNoRights(serverInfo.GetEndpoint());
    // The playback tab's channels are judged once the login's channels have reached
    // the session (onChannelsLogged): until then a channel of the recorder has no
    // record there and would count as one without rights.
    if (CamerasView* view = currentCamerasView()) {
        // The selection has not changed; it is announced again so that listeners look at the tile
        // anew now that its recorder has logged in.
        if (CameraPanel* selected = view->selectedCamera()) {
            emit cameraSelected(selected);
        }
    }
    removeExportChannelsWithNoRights();
    restoreTimelineOnLoggedIn(serverInfo);
}

void CentralPanel::onChannelsLogged(ChannelFullIdList)
{
    // Only the page on show needs this. Another playback tab is judged by activateCamerasView when
    // it comes to the front.
    CamerasView* view = currentCamerasView();
    if (view && view->isPlaybackMode()) {
        removePlaybackCamerasWithNoRights(view);
    }
}

void CentralPanel::onServerRemoved(std::string endpoint, bool permanently)
{
    RsClient* client = CameraPanelHost::client();
    // An edited recorder is removed and added again under its endpoint: it is still known.
    if (!permanently || !client || client->GetServerProxy(endpoint, "CentralPanel::onServerRemoved")) {
        return;
    }
    QList<CamerasView*> views = m_additionalMonitors;
    for (int i = 0; i < count(); ++i) {
        if (CamerasView* view = camerasViewAt(i)) {
            views.append(view);
        }
    }
    for (CamerasView* view : views) {
        view->removeServerChannels(endpoint);
        if (CamerasView* mon = view->monitor()) {
            mon->removeServerChannels(endpoint);
        }
        saveViewToDatabase(view, QStringLiteral("CentralPanel::onServerRemoved"));
    }
    // The export tab's channels too: they would be tried at Start and handed to the
    // cameras tab LIVE makes from them, stored and restored with a recorder no longer stored.
    for (int i = 0; i < count(); ++i) {
        auto* exportView = qobject_cast<ExportView*>(widget(i));
        if (!exportView) {
            continue;
        }
        bool removed = false;
        for (const ChannelInfo& channel : exportView->channels()) {
            if (channel.endpoint == endpoint) {
                exportView->stopExportOfDeletedRecorder();
                // removeChannel stands on the left on purpose: with the two sides swapped, the
                // first success would end the evaluation early and the recorder's other channels
                // would stay.
                removed = exportView->removeChannel(channel) || removed;
            }
        }
        // The timeline holds the channels of the page on show, so an export tab in the background
        // leaves it as it is.
        if (removed && currentWidget() == exportView) {
            setPlaybackChannels(QStringLiteral("CentralPanel::onServerRemoved"));
        }
    }
    if (UserSession* session = userSession()) {
        session->removeServerFromViews(QString::fromStdString(endpoint));
    }
}

void CentralPanel::onDeviceMoved(std::string oldEndpoint, std::string newEndpoint)
{
    // Told before the client lets the old address go: its removal then finds none of
    // the recorder's cameras left to take along.
    QList<CamerasView*> views = m_additionalMonitors;
    for (int i = 0; i < count(); ++i) {
        if (CamerasView* view = camerasViewAt(i)) {
            views.append(view);
        }
    }
    for (CamerasView* view : views) {
        view->moveServerChannels(oldEndpoint, newEndpoint);
        if (CamerasView* mon = view->monitor()) {
            mon->moveServerChannels(oldEndpoint, newEndpoint);
        }
        // Stored straight away, so that the record names the new address before the old one is
        // removed.
        saveViewToDatabase(view, QStringLiteral("CentralPanel::onDeviceMoved"));
    }
}

void CentralPanel::restoreTimelineOnLoggedIn(ServerInfo serverInfo)
{
    const CamerasView* view = currentCamerasView();
    TimeLinePanel* timeline = timelinePanel();
    // A login of a recorder the tab does not show leaves the timeline where the operator has it.
    if (view && view->isServerShown(serverInfo) && timeline) {
        timeline->restoreDay(TimelineState());
    }
}

// ---------------------------------------------------------------- alarm tab

CamerasView* CentralPanel::addAlarmView()
{
    // From the export tab the alarm tab is found or made as from any tab that is not a
    // monitor's.
    CamerasView* current = currentCamerasView();
    // On the tab of an independent monitor no other tab is opened: that tab itself becomes the
    // alarm tab.
    if (current && current->isIndependentMonitorState()) {
        current->setAlarmViewState();
        return current;
    }
    // An alarm tab that is already open is brought to the front, so no second one is made from a
    // plain tab.
    for (int i = 0; i < count(); ++i) {
        if (isAlarmView(i)) {
            setCurrentIndex(i);
            return camerasViewAt(i);
        }
    }
    if (!isUserLogged()) {
        return nullptr;
    }
    // Built here and not by doAddCamerasView, and no addView follows: the alarm tab gets no stored
    // record.
    m_adding = true;
    const QString name = QStringLiteral("Alarm Tab");
    auto* view = new CamerasView(boost::weak_ptr<CameraPanelHost>(m_self), this, Qt::WindowFlags(), 0, false,
                                 VIEW_ROLE_LIVE, MONITOR_NONE, nullptr, CameraLayout(1, QStringLiteral("1x1")), QUuid(),
                                 name, false);
    view->setObjectName(view->id().toString());
    view->setCamerasActionMode(m_actionMode);
    connectView(view);
    // Put into the alarm state before it enters the stack, so that saveViewsOrder, which the
    // viewAdded signal runs, already passes it over.
    view->setAlarmViewState();
    const int index = addWidget(view);
    emit viewAdded(index, VIEW_ROLE_LIVE, name);
    emit viewAdded(index);
    emit viewRoleChanged(index, VIEW_ROLE_LIVE);
    setCurrentIndex(index);
    LOG_ASSERT(!view->id().isNull());
    m_adding = false;
    return view;
}

void CentralPanel::removeAlarmView()
{
    for (int i = 0; i < count(); ++i) {
        if (isAlarmView(i)) {
            removeView(i);
            return;
        }
    }
}

void CentralPanel::setCamerasActionMode(CameraActionMode action)
{
    // The menu panel holds the program's mouse mode and hands each change back here,
    // so a mode chosen elsewhere (a tile's menu) goes through it first.
    MainView* window = mainWindowView();
    // When the window hands the mode back, its own mode equals action, the test fails and the mode
    // is applied below; this ends the round trip. Modes from CAMERA_ACTION_DRAW on do not go
    // through the window.
    if (window && action < CAMERA_ACTION_DRAW && window->camerasActionMode() != action) {
        window->setCamerasActionMode(action);
        return;
    }
    // A mode that is already set is not sent to the views again.
    if (action == m_actionMode) {
        return;
    }
    m_actionMode = action;
    for (int i = 0; i < count(); ++i) {
        if (CamerasView* view = camerasViewAt(i)) {
            view->setCamerasActionMode(action);
        } else if (auto* exportView = qobject_cast<ExportView*>(widget(i))) {
            exportView->setCamerasActionMode(action);
        }
    }
    for (CamerasView* mon : m_additionalMonitors) {
        mon->setCamerasActionMode(action);
    }
}

void CentralPanel::setSizing(bool, bool)
{
}

// ---------------------------------------------------------------- removing, moving, renaming

void CentralPanel::doRemoveView(QWidget* page, bool permanently, bool reopen, const char* dbgFrom)
{
    LOG_ASSERT_MSG(page, "viewToRemove");
    // A page that is no longer in the stack is left alone. This matters because closing a tab also
    // closes its monitor window, and that window's monitorClosed leads back here through
    // removeMonitor.
    const int index = indexOf(page);
    if (index < 0) {
        return;
    }
    QUuid id;
    bool reopenMonitor = false;
    int screen = -1;
    if (CamerasView* view = qobject_cast<CamerasView*>(page)) {
        // A closed tab is left for good, and when it was shown, the tab taking its place
        // finds no tab left behind: a replay on one of its tiles, running or still waiting
        // for its records, ends here rather than start or play on a tile on its way out.
        endReplayOnLeftTab(view);
        m_lastRemovedLayout = view->layout();
        id = view->id();
        LOG_ASSERT(!id.isNull());
        if (reopen) {
            reopenMonitor = view->isAlarmViewWithMonitor();
            screen = view->screenIndex();
        }
        if (view->isConnected()) {
            disconnectView(view);
        }
    } else if (auto* exportView = qobject_cast<ExportView*>(page)) {
        exportView->stopExport();
        // Until it is deleted a closed export tab would still hear the timeline, and
        // answer the selection of the tab shown next with its own interval, which that
        // tab's form then took for the operator's choice.
        if (TimeLinePanel* timeline = timelinePanel()) {
            disconnect(exportView, nullptr, timeline, nullptr);
            disconnect(timeline, nullptr, exportView, nullptr);
        }
    }
    // Has to be cleared before removeWidget: that makes another page current and runs updateView,
    // which would otherwise suspend the page being removed and save its timeline state.
    if (page == m_previousView.data()) {
        m_previousView = nullptr;
    }
    removeWidget(page);
    emit viewRemoved(index);
    page->close();
    // Not deleted at once, because the call may come from a signal of the page itself, as it does
    // in removeCurrentView.
    page->deleteLater();
    // The page can still be asked, as deleteLater takes effect only back in the event loop. The
    // alarm tab has no record to remove, and with permanently false the record stays for the next
    // login.
    const bool alarm = qobject_cast<CamerasView*>(page) && static_cast<CamerasView*>(page)->isAlarmViewState();
    if (permanently && !id.isNull() && !alarm) {
        if (UserSession* session = userSession()) {
            session->removeView(false, id);
        }
        saveViewsOrder();
    }
    emitRunningExports();
    Logger::Log(LOG_DEBUG, LOG_CLASS, "doRemoveView: %s", dbgFrom);
    // Done last, when the old tab has left the stack: isScreenFree then no longer counts the old
    // window's screen as taken.
    if (reopenMonitor) {
        ViewInfo info;
        info.monitorScreenIndex = screen;
        addIndependentMonitor(info, false);
    }
}

void CentralPanel::emitRunningExports()
{
    // The whole list is sent each time because inserting, moving or removing a page shifts the
    // indexes: an export on tab 2 is on tab 1 once a tab before it has closed.
    QList<int> running;
    for (int i = 0; i < count(); ++i) {
        QWidget* page = widget(i);
        bool exporting = false;
        if (viewRole(i) == VIEW_ROLE_EXPORT) {
            if (const auto* exportView = qobject_cast<const ExportView*>(page)) {
                exporting = exportView->isExportRunning();
            }
        }
        if (exporting) {
            running.append(i);
        }
    }
    emit viewAnimationExpected(running);
}

void CentralPanel::removeView(int index)
{
    // The last tab is emptied or replaced instead of closed, so the operator is not left without
    // one.
    if (count() < 2) {
        clearLastView();
        return;
    }
    if (QWidget* page = widget(index)) {
        doRemoveView(page, true, true, "CentralPanel::removeView");
    }
}

void CentralPanel::removeView(AbstractView* view)
{
    QWidget* page = dynamic_cast<QWidget*>(view);
    LOG_ASSERT_MSG(page, "0");
    removeView(indexOf(page));
}

void CentralPanel::removeCurrentView()
{
    // Removes the page whose signal called this slot, which need not be the one on show. Without a
    // sender nothing happens.
    auto* page = qobject_cast<QWidget*>(sender());
    if (page) {
        doRemoveView(page, true, false, "CentralPanel::removeCurrentView");
    }
}

void CentralPanel::removeAllViews(bool permanently)
{
    // Taken from the end, so that the pages still to go keep their indexes. The loop relies on
    // doRemoveView taking out one page each time.
    while (count() > 0) {
        doRemoveView(widget(count() - 1), permanently, false, "CentralPanel::removeAllViews");
    }
}

void CentralPanel::removeOthersViews(int index)
{
    // First the tabs behind index go, then index times the first one. With five tabs and index 2,
    // pages 4 and 3 are removed from the end and then page 0 twice, which leaves the chosen tab
    // alone.
    while (count() > index + 1) {
        doRemoveView(widget(count() - 1), true, false, "CentralPanel::removeOthersViews 1");
    }
    while (index-- > 0 && count() > 1) {
        doRemoveView(widget(0), true, false, "CentralPanel::removeOthersViews 2");
    }
}

void CentralPanel::clearLastView()
{
    // The numbering starts over, so the tab left is called "View 1" again.
    m_viewCounter = 0;
    m_exportCounter = 0;
    CamerasView* view = camerasViewAt(0);
    // An export tab or the tab of an independent monitor is not emptied but removed, and a plain
    // live tab takes its place.
    if (!view || view->isIndependentMonitorState()) {
        if (QWidget* page = widget(0)) {
            doRemoveView(page, true, false, "CentralPanel::doClearView");
        }
        addLiveOrPlaybackTab(true);
        return;
    }
    // Emptied first, and its live snapshot too: the way back to live then starts no
    // stream of the tiles it had before playback, and the cleared tab stays empty.
    view->clear(false);
    view->clearLiveStateCameras();
    doSetLiveView(view);
    const QString name = QStringLiteral("%1 %2").arg(tr("View")).arg(++m_viewCounter);
    // Named without the nameChanged signal, which would run renameView and announce and store the
    // name a second time.
    view->setName(name, false);
    emit viewRenamed(indexOf(view), name);
    saveViewToDatabase(view, QStringLiteral("CentralPanel::clearView"));
    if (UserSession* session = userSession()) {
        session->renameView(false, view->id(), name);
    }
}

void CentralPanel::clearCamerasView(int index)
{
    if (CamerasView* view = camerasViewAt(index)) {
        view->clear(false);
    }
}

void CentralPanel::moveView(int from, int to)
{
    QWidget* page = widget(from);
    if (!page || to < 0 || to >= count() || from == to) {
        return;
    }
    const bool wasCurrent = currentWidget() == page;
    // Taking the current page out makes a neighbour current for a moment. With signals on,
    // updateView would suspend one tab and resume another just for a move; viewMoved below tells
    // the listeners once, when the page is back.
    blockSignals(true);
    removeWidget(page);
    insertWidget(to, page);
    // The stack chose another current page when this one was taken out, so it has to be chosen
    // again.
    if (wasCurrent) {
        setCurrentWidget(page);
    }
    blockSignals(false);
    emit viewMoved(from, to);
    emitRunningExports();
}

void CentralPanel::renameView(int index, QString name)
{
    AbstractView* view = viewAt(index);
    if (!view) {
        return;
    }
    // Set without the signal, because nameChanged is connected back to renameView and would start
    // the same rename again.
    if (auto* cameras = camerasViewAt(index)) {
        cameras->setName(name, false);
    } else {
        view->setName(name);
    }
    emit viewRenamed(index, name);
    if (CamerasView* cameras = camerasViewAt(index)) {
        UserSession* session = userSession();
        // The monitor window's title follows only after the session has taken the name. An export
        // tab ends above, as it has no record to rename.
        if (session && session->renameView(false, cameras->id(), name) && cameras->monitor()) {
            cameras->monitor()->setWindowTitle(name);
        }
    }
}

void CentralPanel::renameView(QString name)
{
    auto* view = qobject_cast<CamerasView*>(sender());
    // Monitor windows are connected to this slot as well, but are no pages of the stack: their
    // index is -1 and they are passed over.
    if (view && indexOf(view) >= 0) {
        renameView(indexOf(view), name);
    }
}

// ---------------------------------------------------------------- layouts and stream types

void CentralPanel::changeViewCamerasLayout(CameraLayout layout, QUuid viewId)
{
    // A null id means the current tab. Other ids are looked for among the additional monitors,
    // then the tabs and their monitor windows; one that is found nowhere changes nothing.
    if (viewId.isNull()) {
        if (CamerasView* view = currentCamerasView()) {
            changeLayout(view, layout);
        }
        return;
    }
    for (CamerasView* mon : m_additionalMonitors) {
        if (mon->id() == viewId) {
            changeLayout(mon, layout);
            return;
        }
    }
    for (int i = 0; i < count(); ++i) {
        CamerasView* view = camerasViewAt(i);
        if (view && view->id() == viewId) {
            changeLayout(view, layout);
            return;
        }
        if (view && view->monitor() && view->monitor()->id() == viewId) {
            changeLayout(view->monitor(), layout);
            return;
        }
    }
}

void CentralPanel::changeLayout(CamerasView* view, const CameraLayout& layout)
{
    LOG_ASSERT_MSG(view, "view");
    Logger::Log(LOG_DEBUG, LOG_CLASS, "changeLayout: %d cells chosen for tab %s", layout.cellsCount(),
                text(view->name()));
    // Live takes any layout. In playback one that exceeds the playback limit is dropped with a log
    // entry, and the tab keeps the grid it has.
    if (view->isLiveMode() || !view->exceedsPlaybackLimit(layout)) {
        view->setCamerasLayout(layout, false);
        return;
    }
    Logger::Log(LOG_INFO, "PL_LIMIT", " Layout_cells=%d | Limit=4 -> IGNORE LAYOUT", layout.cellsCount());
}

void CentralPanel::upkeepPlaybackLimit(CamerasView* view, bool forced)
{
    // Pages that are already running are left on the page they show and only get their buttons
    // back. A playback tab over the limit starts paging at its first camera, and in the remaining
    // cases the limit is lifted.
    if (view->isPlaybackLimitActive()) {
        view->showPlaybackLimitButtons(true);
    } else if (view->isPlaybackMode() && view->exceedsPlaybackLimit(view->layout())) {
        view->setPlaybackLimit(forced, true, 0);
    } else {
        view->resetPlaybackLimit();
    }
}

void CentralPanel::setStreamType(StreamType streamType, std::string endpoint)
{
    for (int i = 0; i < count(); ++i) {
        if (CamerasView* view = camerasViewAt(i)) {
            view->setStreamType(streamType, endpoint);
        }
    }
    for (CamerasView* mon : m_additionalMonitors) {
        mon->setStreamType(streamType, endpoint);
    }
}

// ---------------------------------------------------------------- timeline state

void CentralPanel::saveTimelineState(CamerasView* view)
{
    // Without a timeline the view is given a default state, which replaces the one it had.
    TimelineState state;
    if (TimeLinePanel* timeline = timelinePanel()) {
        timeline->saveState(&state, QStringLiteral("processPreviousCamerasView"));
    }
    view->setTimelineState(state);
    Logger::Log(LOG_INFO, "TL_SAVE", "SAVE TAB [%s]:zoom=%f day=%s sel=%s--%s", text(view->name()), state.zoom,
                text(Conversions::dateToString(state.day)), text(Conversions::dateTimeToString(state.selectionStart)),
                text(Conversions::dateTimeToString(state.selectionEnd)));
    view->showPlaybackLimitButtons(false);
}

void CentralPanel::restoreTimeline(CamerasView* view)
{
    TimeLinePanel* timeline = timelinePanel();
    // The former blocking is remembered and put back at the end, so that a caller that had blocked
    // the timeline already does not find it unblocked. While it is blocked, setting channels and
    // day cannot ask for a mode change or send a selection to an export tab.
    const bool blocked = timeline ? timeline->blockSignals(true) : false;
    if (timeline) {
        timeline->showSelection(false);
        timeline->setChannels(view->activeChannelInfos(), QStringLiteral("CentralPanel::restoreTimelineForCamerasView"));
    }
    // Good for one activation: addLiveOrPlaybackTab sets it, and the next cameras tab to be
    // activated uses it up.
    if (m_justAdded) {
        m_justAdded = false;
    } else {
        const TimelineState state = view->timelineState();
        Logger::Log(LOG_INFO, "TL_RESTORE", "RESTORE TAB [%s]:zoom=%f day=%s sel=%s--%s", text(view->name()),
                    state.zoom, text(Conversions::dateToString(state.day)), text(Conversions::dateTimeToString(state.selectionStart)),
                    text(Conversions::dateTimeToString(state.selectionEnd)));
        if (timeline) {
            timeline->restoreDay(state);
        }
    }
    if (timeline) {
        timeline->blockSignals(blocked);
    }
}

TimeLinePanel* CentralPanel::timelinePanel() const
{
    // Null when the timeline has gone or is another kind of object. Connections by name work with
    // any QObject; direct calls need this cast and a test of its result.
    return qobject_cast<TimeLinePanel*>(m_timeline.data());
}

// ---------------------------------------------------------------- export tab

AbstractView* CentralPanel::addExportView()
{
    const CamerasView* view = currentCamerasView();
    return addExportView(view ? view->activeChannelInfos() : QList<ChannelInfo>());
}

AbstractView* CentralPanel::addExportView(QList<ChannelInfo> channels)
{
    const UserSession* session = userSession();
    // This also makes sure that session is not null, which the code below relies on when it reads
    // the export folder.
    if (!hasRight(session && session->userRights().exportRight, "addExportView")) {
        return nullptr;
    }
    // One export tab at a time: removeExportChannelsWithNoRights and stopExport count on this and
    // stop at the first one they find.
    for (int i = 0; i < count(); ++i) {
        if (viewRole(i) == VIEW_ROLE_EXPORT) {
            showMessage([] { return tr("Add Export Tab"); },
                        [] {
                            return tr("Can't add an export tab. You can stop the current export operation by closing "
                                      "existing export tab and then create another export tab.");
                        },
                        MessageDialog::KIND_ERROR);
            return nullptr;
        }
    }
    const QString name = nextCountedName(tr("Export View"), &m_exportCounter);
    const QString folder = session->setting(QStringLiteral("cs_export_path")).toString();
    const QList<ChannelInfo> allowed = filterExportChannels(channels);
    auto* view = new ExportView(boost::weak_ptr<CameraPanelHost>(m_self), name, timelinePanel(), folder, this,
                                currentCamerasView());
    view->setProperty(kExportNumberProperty, m_exportCounter);
    setExplorerChannelsCheckable(true);
    // Connected in full once, here. This sets the tab's connected flag, so its first activation
    // below does not connect it again.
    connectExportView(view, true);
    view->addChannels(allowed);
    // Its first activation, just below, keeps the timeline as it is (it has no state of
    // its own yet). The cameras tab entered next gets its own state back: its zoom,
    // day and place are the operator's, not the export tab's.
    const int index = addWidget(view);
    emit viewAdded(index, VIEW_ROLE_EXPORT, name);
    emit viewAdded(index);
    setCurrentIndex(index);
    if (TimeLinePanel* timeline = timelinePanel()) {
        timeline->startPlayback(false);
    }
    return view;
}

QList<ChannelInfo> CentralPanel::filterExportChannels(const QList<ChannelInfo>& channels) const
{
    QList<ChannelInfo> out;
    // Only the first maxChannelCount entries are looked at: one that is refused leaves its place
    // empty, and no later channel moves up.
    for (int i = 0; i < channels.size() && i < ExportView::maxChannelCount(); ++i) {
        if (!isChannelRestricted(channels[i], true, VIEW_ROLE_EXPORT, QStringLiteral("CP:filterExportChannels"))) {
            out.append(channels[i]);
        }
    }
    return out;
}

void CentralPanel::setExplorerChannelsCheckable(bool checkable)
{
    if (hasPartner(m_explorerModel)) {
        QMetaObject::invokeMethod(m_explorerModel, "setChannelsCheckable", Q_ARG(bool, checkable));
    }
}

// fullSet adds the connections that last as long as the tab, so that an export is still reported
// from the background. The two channel-list connections are cut when the tab is left and made
// again with fullSet false; asking for the full set then would double the lasting ones.
void CentralPanel::connectExportView(ExportView* view, bool fullSet)
{
    if (view->isConnected()) {
        return;
    }
    if (fullSet) {
        connect(view, &ExportView::selectExportChannelRequested, this, &CentralPanel::selectExportChannelRequested);
        connect(view, &ExportView::panelClosed, this, &CentralPanel::removeCurrentView);
        connect(view, &ExportView::exportRunning, this, &CentralPanel::runExportViewAnimation);
        connect(view, &ExportView::exportRunning, this, &CentralPanel::exportRunning);
        if (TimeLinePanel* timeline = timelinePanel()) {
            connect(view, &ExportView::exportIntervalChanged, timeline,
                    QOverload<const QDateTime&, const QDateTime&>::of(&TimeLinePanel::setSelection));
            connect(view, &ExportView::panelShowed, timeline, &TimeLinePanel::sendSelectionPosition);
            connect(timeline, &TimeLinePanel::selectionChanged, view, &ExportView::setExportInterval);
        }
    }
    connect(view, QOverload<QString>::of(&ExportView::activeChannelsListChanged), this,
            &CentralPanel::setPlaybackChannels);
    connect(view, QOverload<ChannelFullIdList>::of(&ExportView::activeChannelsListChanged), this,
            &CentralPanel::activeChannelsListChanged);
    view->setConnected(true);
}

void CentralPanel::leaveExportView(ExportView* view)
{
    TimelineState state;
    if (TimeLinePanel* timeline = timelinePanel()) {
        timeline->saveState(&state, QStringLiteral("processPreviousExportView"));
    }
    view->setTimelineState(state);
    Logger::Log(LOG_INFO, "TL_SAVE", "SAVE EXP TAB [%s]: zoom=%f day=%s sel=%s--%s enabled=%d", text(view->name()),
                state.zoom, text(Conversions::dateToString(state.day)),
                text(Conversions::dateTimeToString(state.selectionStart)),
                text(Conversions::dateTimeToString(state.selectionEnd)), state.selectionEnabled ? 1 : 0);
    // Only these two are cut, so a background export tab no longer announces its channels as the
    // active ones, while a running export goes on and is still reported.
    disconnect(view, QOverload<QString>::of(&ExportView::activeChannelsListChanged), this,
               &CentralPanel::setPlaybackChannels);
    disconnect(view, QOverload<ChannelFullIdList>::of(&ExportView::activeChannelsListChanged), this,
               &CentralPanel::activeChannelsListChanged);
    view->setConnected(false);
}

void CentralPanel::activateExportView(ExportView* view, bool doConnect)
{
    // Judged again at each activation, since rights may have changed while the tab was in the
    // background.
    const QList<ChannelInfo> allowed = filterExportChannels(view->channels());
    if (RsClient* client = CameraPanelHost::client()) {
        // The export tab counts as playback for the client, whichever mode the tab before it was
        // in.
        client->SetPlaybackMode(true, QStringLiteral("CP: processActivatedExportView"));
    }
    setExplorerChannelsCheckable(true);
    view->addChannels(allowed);
    if (TimeLinePanel* timeline = timelinePanel()) {
        timeline->toggle(true);
        timeline->setChannels(view->playbackChannels(), QStringLiteral("CP:restoreTimelineForExportView"));
        const TimelineState state = view->timelineState();
        // A valid day tells a saved state from none. On the first activation there is none yet, so
        // the timeline stays where it is and just shows its selection.
        if (state.day.isValid()) {
            timeline->restoreDay(state);
        } else {
            timeline->showSelection(true);
        }
        timeline->setEnablePlayback(true);
        timeline->toggle(true);
    }
    view->setCamerasActionMode(m_actionMode);
    if (!allowed.isEmpty()) {
        view->setPreviewChannel(allowed.first());
    }
    if (doConnect) {
        connectExportView(view, false);
    }
    emit viewRoleChanged(currentIndex(), VIEW_ROLE_EXPORT);
}

void CentralPanel::removeExportChannelsWithNoRights()
{
    for (int i = 0; i < count(); ++i) {
        auto* view = qobject_cast<ExportView*>(widget(i));
        if (!view) {
            continue;
        }
        for (const ChannelInfo& channel : view->channels()) {
            if (isChannelRestricted(channel, true, VIEW_ROLE_EXPORT,
                                    QStringLiteral("CentralPanel::doRemoveExportCamerasWithNoRights"))) {
                // Stopped before the channel is taken out, so that no export is left running on a
                // list that has changed under it.
                view->stopExport();
                view->removeChannel(channel);
            }
        }
        // Leaves after the first export tab, as addExportView allows no second one.
        return;
    }
}

void CentralPanel::showExportLinkedView(ExportView* exportView, bool playback)
{
    auto* linked = qobject_cast<CamerasView*>(exportView->linkedView());
    // A closed tab lives on until the event loop deletes it, so a pointer that is still set is not
    // enough: the tab must also be in the stack.
    if (linked && indexOf(linked) >= 0) {
        // Brought to the front before its mode changes, because doSetLiveView and
        // doSetPlaybackView announce the new role for the current index.
        setCurrentWidget(linked);
        if (playback) {
            doSetPlaybackView(linked);
        } else {
            doSetLiveView(linked);
        }
        return;
    }
    if (!isUserLogged()) {
        // Its cameras tab was closed and the session is ending: no tab is made for it,
        // only the mode follows, for the next user's first tab.
        emit viewRoleChanged(currentIndex(), playback ? VIEW_ROLE_PLAYBACK : VIEW_ROLE_LIVE);
        return;
    }
    // The linked tab is gone, so a new one takes the export's channels; a 2 by 2 grid has a tile
    // for each of the four an export tab may hold. It is linked below, so the next LIVE or
    // PLAYBACK returns to it and makes no further tab.
    ViewInfo info;
    info.cameraMode = playback ? 1 : 0;
    info.layout.resolution = 2;
    info.layout.name = QStringLiteral("New Layout");
    CamerasView* view = doAddCamerasView(info, false, true, true, true, false, nullptr, Qt::WindowFlags(),
                                         exportView->channels());
    LOG_ASSERT_MSG(view, "0");
    exportView->setLinkedView(view);
}

void CentralPanel::runExportViewAnimation(bool start)
{
    // The export tab that reports, which need not be the current tab: an export tab in
    // the background reports again when a recorder logs in anew.
    const int index = indexOf(qobject_cast<QWidget*>(sender()));
    if (index < 0 || viewRole(index) != VIEW_ROLE_EXPORT) {
        return;
    }
    emit viewAnimationExpected(index, start);
}

void CentralPanel::updateExportChannel(ChannelInfo channel, bool add)
{
    QWidget* page = currentWidget();
    // A channel ticked in the explorer counts only while the export tab is on show.
    if (!isExportView() || !page) {
        return;
    }
    bool done = false;
    if (auto* exportView = qobject_cast<ExportView*>(page)) {
        done = add ? exportView->addChannel(channel) : exportView->removeChannel(channel);
    }
    // The timeline is told only when the tab really took or gave up the channel.
    if (done) {
        setPlaybackChannels(QStringLiteral("CP:updateExportChannel"));
    }
}

void CentralPanel::stopExport()
{
    for (int i = 0; i < count(); ++i) {
        auto* exportView = qobject_cast<ExportView*>(widget(i));
        if (viewRole(i) == VIEW_ROLE_EXPORT && exportView) {
            exportView->stopExport();
            return;
        }
    }
}

// ---------------------------------------------------------------- monitors

void CentralPanel::setScreens(MonitorScreens* screens)
{
    // The earlier object is deleted only if the panel is still its parent. The new one becomes the
    // panel's child, so the caller must not delete it.
    if (m_screens != nullptr && m_screens->parent() == this) {
        delete m_screens;
    }
    m_screens = screens;
    m_screens->setParent(this);
    connect(m_screens, &MonitorScreens::screenCountChanged, this, &CentralPanel::updateMonitorsOnScreenChanged);
}

QList<CamerasView*> CentralPanel::independentMonitors() const
{
    QList<CamerasView*> out;
    // Walks the tabs, since independent windows have no list of their own: a window whose tab has
    // left the stack is no longer found here.
    for (int i = 0; i < count(); ++i) {
        const CamerasView* view = camerasViewAt(i);
        if (view && view->monitor()) {
            out.append(view->monitor());
        }
    }
    return out;
}

bool CentralPanel::isScreenFree(int screen) const
{
    // The screen the panel itself is on does not count as free, nor does one that a monitor has
    // taken. An index out of range, -1 included, is not free either, which sends
    // createMonitorWindow to firstFreeScreen.
    if (screen < 0 || screen >= m_screens->count() || screen == m_screens->screenOf(this)) {
        return false;
    }
    for (const CamerasView* mon : m_additionalMonitors + independentMonitors()) {
        if (mon->screenIndex() == screen) {
            return false;
        }
    }
    return true;
}

int CentralPanel::firstFreeScreen() const
{
    if (m_screens->count() < 2) {
        return -1;
    }
    for (int s = 0; s < m_screens->count(); ++s) {
        if (isScreenFree(s)) {
            return s;
        }
    }
    return -1;
}

void CentralPanel::placeMonitor(CamerasView* mon, int screen, bool additional)
{
    QRect area = m_screens->geometries().value(screen);
    if (additional) {
        // setTop moves the upper edge only, so the window gets shorter and still ends at the
        // bottom: a screen 1080 high gives a window 1050 high. Additional monitors are framed
        // windows, and setGeometry leaves the frame outside the area given.
        area.setTop(area.top() + 30);
    }
    mon->setFixedPosition(area.topLeft());
    mon->setGeometry(area);
}

CamerasView* CentralPanel::createMonitorWindow(MonitorType type, const ViewInfo& info, bool restoring)
{
    LOG_ASSERT_MSG(type != MONITOR_NONE, "monType != MONITOR_NONE");
    // A monitor goes back to the screen it was stored with if that is still free, and otherwise to
    // the lowest free one.
    const int screen = isScreenFree(info.monitorScreenIndex) ? info.monitorScreenIndex : firstFreeScreen();
    if (screen == -1) {
        // During restoring and closing a missing screen is just logged; a modal message would halt
        // a login or logout half way.
        if (restoring || m_closingMonitors) {
            Logger::Log(LOG_INFO, LOG_CLASS, "Monitor '%s' not made: no free screen", text(info.name));
        } else {
            showMessage([] { return tr("Monitor"); },
                        [] {
                            return tr("Can't add a monitor. No free extern screens available. \nConnect extern monitor "
                                      "and try again. ");
                        },
                        MessageDialog::KIND_ERROR);
        }
        return nullptr;
    }
    const Qt::WindowFlags flags = type == MONITOR_INDEPENDENT
        ? Qt::WindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        : Qt::WindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // Nothing is linked yet, so the window gets no parent. An independent one is joined to its tab
    // later, when addIndependentMonitor makes the tab.
    CamerasView* mon = createCamerasView(flags, info.name, info.cameraMode, type, nullptr, true,
                                         CameraLayout(info.layout), info, false);
    LOG_ASSERT_MSG(mon, "mon");
    mon->setScreenIndex(screen);
    // Without a parent nothing else frees the window, so it deletes itself when closed. A pointer
    // kept to it must be dropped then, which removeMonitor does for m_additionalMonitors.
    mon->setAttribute(Qt::WA_DeleteOnClose);
    mon->setWindowTitle(info.name);
    placeMonitor(mon, screen, type == MONITOR_ADDITIONAL);
    return mon;
}

CamerasView* CentralPanel::addAdditionalMonitor(ViewInfo info, bool restoring)
{
    if (!restoring) {
        // Counting starts at the number of windows open: with two there, "Additional Monitor 3" is
        // tried first.
        int number = m_additionalMonitors.size();
        info.name = nextCountedName(QStringLiteral("Additional Monitor"), &number);
    }
    info.monitorType = MONITOR_ADDITIONAL;
    CamerasView* mon = createMonitorWindow(MONITOR_ADDITIONAL, info, restoring);
    if (!mon) {
        return nullptr;
    }
    // A restored monitor already has its record and only takes its cameras back; a new one is
    // stored here for the first time.
    if (restoring) {
        mon->restore(info, true);
    } else if (UserSession* session = userSession()) {
        session->addView(false, mon->viewInfo());
    }
    m_additionalMonitors.append(mon);
    mon->show();
    return mon;
}

CamerasView* CentralPanel::addIndependentMonitor(ViewInfo info, bool restoring)
{
    if (!restoring) {
        int number = independentMonitors().size();
        info.name = nextCountedName(QStringLiteral("Monitor"), &number);
    }
    info.monitorType = MONITOR_INDEPENDENT;
    // Window and tab start from the same data, but the window gets an id of its own: the tab's id
    // names the stored record, and changeViewCamerasLayout tells the two apart by it.
    ViewInfo window = info;
    window.uuid = QUuid::createUuid();
    CamerasView* mon = createMonitorWindow(MONITOR_INDEPENDENT, window, restoring);
    if (!mon) {
        return nullptr;
    }
    // Passed with save false: for a new monitor the record is written below, once the window's
    // screen can go into it.
    CamerasView* tab = doAddCamerasView(info, false, false, true, false, true, mon, Qt::WindowFlags(), {});
    // No tab was made, for instance because nobody is logged in. The window has not been shown and
    // has no parent, so it is deleted by hand.
    if (!tab) {
        delete mon;
        return nullptr;
    }
    if (restoring) {
        tab->restore(info, true);
        mon->restore(window, true);
    }
    LOG_ASSERT_MSG(mon->isMonitor(), "mon->isMonitor()");
    if (!restoring) {
        if (UserSession* session = userSession()) {
            // The tab is stored on behalf of both; the monitor's type and screen in this record
            // let restoreView make the window again.
            ViewInfo stored = tab->viewInfo();
            stored.monitorType = MONITOR_INDEPENDENT;
            stored.monitorScreenIndex = mon->screenIndex();
            session->addView(false, stored);
        }
    }
    mon->show();
    return tab;
}

void CentralPanel::addNewMonitor(bool independent)
{
    const UserSession* session = userSession();
    if (!hasRight(session && session->userRights().multiMonitor, "addNewMonitor")) {
        return;
    }
    if (independent) {
        addIndependentMonitor(ViewInfo(), false);
    } else {
        addAdditionalMonitor(ViewInfo(), false);
    }
}

void CentralPanel::removeMonitor(CamerasView* mon, bool permanently)
{
    // An additional monitor only leaves the list and, if it was closed for good, the stored
    // records. An independent one takes its tab along; when the tab's removal was what closed the
    // window, doRemoveView finds the tab out of the stack and does nothing.
    if (m_additionalMonitors.removeOne(mon)) {
        if (permanently) {
            if (UserSession* session = userSession()) {
                session->removeView(false, mon->id());
            }
        }
        return;
    }
    if (CamerasView* tab = mon ? mon->linkedTab() : nullptr) {
        doRemoveView(tab, permanently, false, "CentralPanel::removeMonitor");
    }
}

void CentralPanel::removeMonitorWindow(CamerasView* mon)
{
    if (CamerasView* tab = mon->linkedTab()) {
        doRemoveView(tab, true, false, "CentralPanel::doRemoveMonitor 1");
    } else {
        mon->close();
        // Finds nothing if the closing already led to removeMonitor, and otherwise takes the
        // window off the list here. Only the pointer is compared.
        m_additionalMonitors.removeOne(mon);
    }
}

void CentralPanel::closeAllMonitors()
{
    m_closingMonitors = true;
    while (!m_additionalMonitors.isEmpty()) {
        CamerasView* mon = m_additionalMonitors.first();
        mon->close();
        // Makes sure that the list gets shorter on each pass, even when closing the window did not
        // lead to removeMonitor; the loop would not end without it.
        m_additionalMonitors.removeOne(mon);
    }
    // Each independent monitor goes with its tab, not permanently: both come back at the
    // next login. One that shows the alarm tab has no record (the alarm state dropped it):
    // a plain monitor for its screen is made and stored in its place, appended and closed
    // in its turn. That needs a user, so at logout, when the session is already empty,
    // it is only closed. Removing a tab closes its window, so nothing else is taken out
    // for it.
    const bool reopen = isUserLogged();
    // The index stays put after a removal, because the next tab slides into that place: monitor
    // tabs at 1 and 2 are both removed at 1.
    for (int i = 0; i < count();) {
        CamerasView* view = camerasViewAt(i);
        if (!view || !view->monitor()) {
            ++i;
            continue;
        }
        const bool replace = reopen && view->isAlarmViewState();
        doRemoveView(view, replace, replace, "CentralPanel::closeAllMonitors");
    }
    m_closingMonitors = false;
}

void CentralPanel::updateMonitorsOnScreenChanged(int screenCount)
{
    const auto check = [this, screenCount](CamerasView* mon) {
        LOG_ASSERT_MSG(mon->screenIndex() != -1, "monScreen != -1");
        mon->hide();
        if (screenCount <= 1) {
            removeMonitorWindow(mon);
            return;
        }
        const int screen = mon->screenIndex();
        // A monitor must move when its screen is gone or has become the primary one. With the main
        // window on screen 0 and monitors on 1 and 2, a drop from three screens to two leaves no
        // free screen for the second monitor, and it is removed.
        if (screen >= screenCount || screen == m_screens->primary()) {
            const int free = firstFreeScreen();
            if (free == -1) {
                removeMonitorWindow(mon);
                return;
            }
            placeMonitor(mon, free, true);
        }
        mon->show();
    };
    // Walks a copy, since check can take windows off m_additionalMonitors on the way.
    for (CamerasView* mon : QList<CamerasView*>(m_additionalMonitors)) {
        check(mon);
    }
    for (CamerasView* mon : independentMonitors()) {
        check(mon);
    }
}

// ---------------------------------------------------------------- bookmarks

void CentralPanel::saveBookmarkView(int index, QString name)
{
    QWidget* page = widget(index);
    if (!page) {
        return;
    }
    CamerasView* view = camerasViewAt(index);
    if (!view) {
        showMessage([] { return tr("Save error"); }, [] { return tr("Cannot save view as bookmark"); },
                    MessageDialog::KIND_ERROR);
        return;
    }
    // The tab of an independent monitor keeps its name and record, and only a copy of it becomes
    // the bookmark. A plain tab takes the bookmark's name at once and its id below.
    const bool independent = view->isIndependentMonitorState();
    if (!independent) {
        view->setName(name, false);
        emit viewRenamed(index, name);
    }
    // Taken from the live state, so a bookmark saved in playback holds what the tab shows in live.
    ViewInfo info = view->liveViewInfo();
    info.name = name;
    info.monitorType = independent ? MONITOR_INDEPENDENT : MONITOR_NONE;
    info.monitorScreenIndex = view->monitorWindowScreenIndex();
    info.uuid = QUuid::createUuid();
    UserSession* session = userSession();
    if (!session || !session->addView(true, info)) {
        showMessage([] { return tr("Save error"); }, [] { return tr("Cannot save view as bookmark"); },
                    MessageDialog::KIND_ERROR);
        return;
    }
    emit bookmarkSaved(info.uuid, name);
    if (!independent) {
        // The tab now goes on under the bookmark's id. Its record is stored by id, so the old one
        // is removed and a new one added in its place. The first argument of the session's calls
        // keeps bookmarks (true) and tabs (false) apart, so both may carry this id.
        const QUuid oldId = view->id();
        view->setBookmark(true);
        view->setId(info.uuid);
        session->removeView(false, oldId);
        ViewInfo tab = view->liveViewInfo();
        tab.tabIndex = index;
        session->addView(false, tab);
        session->setViewTabIndex(tab.uuid, index);
    }
}

void CentralPanel::replaceByBookmark(CamerasView* replaced, const ViewInfo& bookmark, bool makeCurrent)
{
    // Read before the tab is removed; afterwards it has no index, and the bookmark could not take
    // its place.
    const int index = indexOf(replaced);
    const ViewInfo old = replaced->viewInfo();
    ViewInfo copy = bookmark;
    // A fresh id, so that a bookmark opened twice gives two tabs, each with a record of its own.
    copy.uuid = QUuid::createUuid();
    copy.tabIndex = index;
    // The content comes from the bookmark, but place, monitor type and screen come from the tab
    // replaced: on an independent monitor the bookmark opens on that monitor again.
    copy.monitorType = old.monitorType;
    copy.monitorScreenIndex = old.monitorScreenIndex;
    copy.isBookmark = false;
    doRemoveView(replaced, true, false, "CentralPanel::doRestoreBookmarkView");
    CamerasView* view = restoreView(true, copy);
    if (!view) {
        showMessage([] { return tr("Restoring bookmark"); }, [] { return tr("Can't restore this bookmark view."); },
                    MessageDialog::KIND_INFO);
        return;
    }
    saveViewsOrder();
    // restoreView does not bring its tab to the front, and the removal above left another page
    // current.
    if (makeCurrent) {
        setCurrentWidget(view);
    }
}

void CentralPanel::showBookmarkView(QUuid id)
{
    UserSession* session = userSession();
    ViewRecord record;
    if (!session || !session->findView(true, id, record)) {
        showMessage([] { return tr("Restoring bookmark"); }, [] { return tr("Can't restore this bookmark view."); },
                    MessageDialog::KIND_INFO);
        return;
    }
    const ViewInfo info = UserSession::toViewInfo(record);
    if (CamerasView* view = currentCamerasView()) {
        replaceByBookmark(view, info, true);
        return;
    }
    if (auto* exportView = qobject_cast<ExportView*>(currentWidget())) {
        auto* linked = qobject_cast<CamerasView*>(exportView->linkedView());
        if (linked && indexOf(linked) >= 0) {
            // The export's cameras tab takes the bookmark; its replacement must come to
            // the front, or the removal leaves the operator on whatever tab was next.
            setCurrentWidget(linked);
            replaceByBookmark(linked, info, true);
            return;
        }
    }
    // No cameras tab can give up its place, so the bookmark is opened as a tab of its own.
    CamerasView* view = restoreView(true, info);
    if (!view) {
        showMessage([] { return tr("Restoring bookmark"); }, [] { return tr("Can't restore this bookmark view."); },
                    MessageDialog::KIND_INFO);
    }
}

void CentralPanel::removeBookmarkView(QUuid id)
{
    QWidget* window = mainWindow() ? mainWindow() : this;
    MessageDialog dialog(window, [] { return tr("Delete"); }, [] { return tr("Are you sure want to delete this bookmark?"); },
                         MessageDialog::KIND_DELETE);
    ModalRunner::exec(dialog);
    // Asked for after the dialog has closed: events were handled meanwhile, and a session fetched
    // before might be gone.
    UserSession* session = userSession();
    if (dialog.dialogResult() == MessageDialog::RESULT_DESTRUCT && session && session->removeView(true, id)) {
        emit bookmarkRemoved(id);
    }
}

void CentralPanel::renameBookmarkView(QUuid id)
{
    QWidget* window = mainWindow() ? mainWindow() : this;
    QString name;
    InputDialog dialog(window, tr("RENAME BOOKMARK"), tr("New name"), QString(), &name, 64);
    if (ModalRunner::exec(dialog) != QDialog::Accepted) {
        return;
    }
    UserSession* session = userSession();
    // An empty name changes nothing, as if the dialog had been cancelled. The signal goes out only
    // when the session has stored the new name.
    if (!name.isEmpty() && session && session->renameView(true, id, name)) {
        emit bookmarkUpdated(id, name);
    }
}
