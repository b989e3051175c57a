/*
 * Assembles the client's main window and joins its parts: the constructor makes the panels,
 * connects them, starts the timers and lays everything out. Requests from the menu, explorer and
 * tabs reach the central panel through signals, and its own signals bring tabs, dock and timeline
 * up to date. The window keeps its own modes: the show methods save the geometry being left where
 * it is needed, and changeMode applies limits, panels and placement in a fixed order. Timers drive
 * the wait panels, the maximized rectangle and the recorder notices. closeApplication saves the
 * settings and stops running work before the window closes.
 */
#include "MainWindow.h"

#include "AlarmEventSource.h"
#include "AppMenu.h"
#include "BaseDialog.h"
#include "BorderFrame.h"
#include "CameraLayoutPanel.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "ViewCameraPanel.h"
#include "Client.h"
#include "ClientSetupDialog.h"
#include "ControlPanel.h"
#include "DeviceConnectionsDialog.h"
#include "EventPanel.h"
#include "EventTable.h"
#include "ExplorerModel.h"
#include "ExplorerPanel.h"
#include "LeftPanel.h"
#include "Logging.h"
#include "LoginDialog.h"
#include "MenuPanel.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "PtzPanel.h"
#include "QuorelApplication.h"
#include "RsClientPlaybackService.h"
#include "RsServerProxy.h"
#include "TimelineControl.h"
#include "SkinPaths.h"
#include "TabPanel.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineView.h"
#include "TrayBox.h"
#include "UiController.h"
#include "UserSetupDialog.h"
#include "WaitPanel.h"
#include "WindowLock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopWidget>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include <cerrno>
#include <cstring>

namespace {

const int GEOMETRY_INTERVAL_MS = 200;
// Also the time a recorder's login notice is held back: notifyLoginError speaks once per endpoint
// until this tick empties its list.
const int NOTICE_INTERVAL_MS = 30000;
// The UI panel shows at once and this delay takes it away; the device panel works the other way
// round and waits its delay before it shows.
const int UI_WAIT_MS = 100;
const int DVR_WAIT_MS = 1000;
// The expanded dock's width: the dock's form width.
const int CONTROL_PANEL_WIDTH = 226;
const char* const NOTICE_TITLE = "QuorelDirurodo Client";

// Set on the window by applyMinimumSize at each mode change; resizeByDrag reads them back as
// minimumWidth and minimumHeight to stop a drag.
const QSize NORMAL_MINIMUM(1024, 718);
const QSize MINI_MINIMUM(320, 240);

}  // namespace

MainWindow::MainWindow(boost::shared_ptr<UiController> controller, QWidget* parent)
    : QLabel(parent, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
    , m_controller(controller)
    , m_windowLock(new WindowLock(this))
{
    // Registered before any connection is made, so these types can travel as arguments of queued
    // signals by name.
    qRegisterMetaType<WindowMode>("WindowMode");
    qRegisterMetaType<MainWindowState>("MainWindowState");
    qRegisterMetaType<ViewRole>("ViewRole");
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(QIcon(skinPath + QStringLiteral("icons/quorelsecurity.png")));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    setProperty("controlPanelWidth", CONTROL_PANEL_WIDTH);

    // The order is fixed: connectSignals and createLayout use the panels, and startTimers asserts
    // that the wait panels exist. The style sheet is applied after them, when the panels are in
    // place.
    createPanels();
    connectSignals();
    startTimers();
    createLayout();
    setSkinFolder(skinPath);
    QCoreApplication::processEvents();
    setWindowTitle(tr("Quorel Zovevaze Client"));
    loginDialog();
}

MainWindow::~MainWindow()
{
    Logger::Log(LOG_INFO, "MAINWINDOW", "START DESTROYING");
    destroyWaitPanels();
    if (m_noticeTimer) {
        killTimer(m_noticeTimer);
    }
    if (m_geometryTimer) {
        killTimer(m_geometryTimer);
    }
    if (m_dvrWaitTimer) {
        killTimer(m_dvrWaitTimer);
    }
    // The lock was made with a pointer to this window, so it goes while the window is still whole
    // rather than with the members afterwards.
    m_windowLock.reset();
    Logger::Log(LOG_INFO, "MAINWINDOW", "XXX DESTROYED XXX");
}

void MainWindow::createPanels()
{
    m_uiWaitPanel = new WaitPanel(this, 0, QString());
    m_uiWaitPanel->setPanelWidth(450);
    m_uiWaitPanel->setModal(true);
    m_dvrWaitPanel = new WaitPanel(this, 0, QString());
    m_dvrWaitPanel->setPanelWidth(450);
    m_dvrWaitPanel->setModal(false);
    retranslateWaitPanels();

    ExplorerModel* model = new ExplorerModel(m_controller, this);
    m_borderFrame = new BorderFrame(this);
    m_borderFrame->setObjectName(QStringLiteral("borderFrame"));
    QCoreApplication::processEvents();
    m_menuPanel = new MenuPanel(m_controller, this, model);
    QCoreApplication::processEvents();
    m_controlPanel = new ControlPanel(m_controller, this);
    m_controlPanel->hide();
    QCoreApplication::processEvents();
    m_tabPanel = new TabPanel(m_controller, this);
    QCoreApplication::processEvents();
    m_leftPanel = new LeftPanel(m_controller, this);
    QCoreApplication::processEvents();
    m_timeLinePanel = new TimeLinePanel(this);
    QCoreApplication::processEvents();
    // The tiles reach the program's one recorder client through their host.
    if (!CameraPanelHost::client()) {
        CameraPanelHost::setClient(QuorelApplication::client());
    }
    // Needs what was made above: the timeline panel and the model are passed in, and the host must
    // have its client before tiles are created. The model in turn can ask about views only from
    // the next line on.
    m_centralPanel = new CentralPanel(m_controller, this, m_timeLinePanel, model);
    model->setViewQueries(m_centralPanel);
    wireTimeLinePanel();
    QCoreApplication::processEvents();
    m_trayBox = new TrayBox(this);
    QCoreApplication::processEvents();
    m_explorerPanel = m_leftPanel->explorerPanel();
    m_explorerPanel->setModel(model);
    QCoreApplication::processEvents();
    m_eventPanel = new EventPanel(this);
    // Without a recorder client there is no alarm source; wireEventPanel and leaveEvents test for
    // that.
    if (Client* client = QuorelApplication::client()) {
        m_alarmEventSource = new AlarmEventSource(client, this);
    }
}

void MainWindow::retranslateWaitPanels()
{
    // Both pointers are tested because a language change can still arrive after destroyWaitPanels
    // has set them to null.
    if (m_uiWaitPanel) {
        m_uiWaitPanel->setKind(0, tr("Please, wait until UI operation finished..."));
    }
    if (m_dvrWaitPanel) {
        m_dvrWaitPanel->setKind(0, tr("Please, wait for DVR's response..."));
    }
}

// Makes the wiring in one place, so the panels need no pointers to each other for it. Slots of one
// signal run in the order they are connected here, which matters where two of them touch the same
// tab or panel.
void MainWindow::connectSignals()
{
    ExplorerModel* model = m_explorerPanel->model();
    CameraLayoutPanel* layoutPanel = m_menuPanel->layoutPanel();
    AppMenu* appMenu = m_menuPanel->appMenu();
    CentralPanel* views = m_centralPanel;

    connect(m_timeLinePanel, &TimeLinePanel::toggled, m_controlPanel, &ControlPanel::checkTimelineButton);
    connect(m_menuPanel, &MenuPanel::liveViewRequested, views, &CentralPanel::setLiveView);
    connect(m_menuPanel, &MenuPanel::playbackViewRequested, views, &CentralPanel::setPlaybackView);
    connect(m_menuPanel, &MenuPanel::exportRequested, views, QOverload<>::of(&CentralPanel::addExportView));
    connect(m_menuPanel, &MenuPanel::alarmViewRequested, views, &CentralPanel::addAlarmView);
    connect(m_menuPanel, &MenuPanel::addNewMonitorRequested, views, &CentralPanel::addNewMonitor);
    connect(m_menuPanel, &MenuPanel::camerasActionModeChanged, views, &CentralPanel::setCamerasActionMode);
    connect(m_menuPanel, &MenuPanel::playbackLimitPrevRequired, views, &CentralPanel::playbackLimitPrevRequired);
    connect(m_menuPanel, &MenuPanel::playbackLimitNextRequired, views, &CentralPanel::playbackLimitNextRequired);
    connect(views, &CentralPanel::playbackLimitButtonsRequired, m_menuPanel, &MenuPanel::showPlaybackLimitButtons);
    connect(views, &CentralPanel::playbackLimitButtonsEnableRequest, m_menuPanel,
            &MenuPanel::enablePlaybackLimitButtons);
    connect(layoutPanel, &CameraLayoutPanel::layoutChanged, views, &CentralPanel::changeViewCamerasLayout);
    connect(appMenu, &AppMenu::userSetupRequested, this, &MainWindow::showUserSetupDialog);
    connect(appMenu, &AppMenu::deviceConnectionsDialogRequested, this,
            QOverload<>::of(&MainWindow::showDeviceConnectionsDialog));
    connect(appMenu, &AppMenu::clientSetupDialogRequested, this, &MainWindow::showClientSetupDialog);
    connect(m_explorerPanel, &ExplorerPanel::exportRequested, views,
            QOverload<QList<ChannelInfo>>::of(&CentralPanel::addExportView));
    connect(m_explorerPanel, &ExplorerPanel::addChannelRequested, views, &CentralPanel::addChannelToView);
    connect(m_explorerPanel, &ExplorerPanel::addChannelsToCurrentRequested, views,
            &CentralPanel::addChannelsToCurrentView);
    connect(m_explorerPanel, &ExplorerPanel::changeStreamTypeRequested, views, &CentralPanel::setStreamType);
    connect(views, &CentralPanel::bookmarkSaved, model, &ExplorerModel::addBookmarkItem);
    connect(views, &CentralPanel::bookmarkUpdated, model, &ExplorerModel::addBookmarkItem);
    connect(views, &CentralPanel::bookmarkRemoved, model, &ExplorerModel::removeBookmarkItem);
    connect(m_explorerPanel, &ExplorerPanel::deviceConnectionsDialogRequested, this,
            QOverload<ServerInfo>::of(&MainWindow::showDeviceConnectionsDialog));
    connect(m_explorerPanel, &ExplorerPanel::bookmarkRemoveRequested, views, &CentralPanel::removeBookmarkView);
    connect(m_explorerPanel, &ExplorerPanel::bookmarkRenameRequested, views, &CentralPanel::renameBookmarkView);
    connect(model, &ExplorerModel::bookmarkSelected, views, &CentralPanel::showBookmarkView);
    // Together with TabPanel::currentChanged further down this ties the two current indexes both
    // ways. The echo ends because QStackedWidget emits currentChanged only when its index really
    // changes.
    connect(views, &QStackedWidget::currentChanged, m_tabPanel, QOverload<int>::of(&TabPanel::setCurrentIndex));
    connect(views, &CentralPanel::viewRenamed, m_tabPanel, &TabPanel::renameTab);
    connect(views, &CentralPanel::viewRoleChanged, m_tabPanel, &TabPanel::changeTabIcon);
    connect(views, &CentralPanel::viewRoleChanged, m_menuPanel, &MenuPanel::onViewRoleChanged);
    connect(views, &CentralPanel::viewRoleChanged, m_timeLinePanel, &TimeLinePanel::onViewRoleChanged);
    connect(views, &CentralPanel::viewRoleChanged, model, &ExplorerModel::onViewRoleChanged);
    connect(views, &CentralPanel::viewRoleChanged, this, &MainWindow::onViewRoleChanged);
    connect(views, &CentralPanel::viewRemoved, m_tabPanel, &TabPanel::removeTab);
    connect(views, QOverload<int, ViewRole, QString>::of(&CentralPanel::viewAdded), m_tabPanel, &TabPanel::addTab);
    connect(views, &CentralPanel::currentViewLayoutChanged, layoutPanel, &CameraLayoutPanel::saveCurrentLayout);
    connect(views, QOverload<int, bool>::of(&CentralPanel::viewAnimationExpected), m_tabPanel,
            QOverload<int, bool>::of(&TabPanel::runAnimation));
    connect(views, QOverload<QList<int>>::of(&CentralPanel::viewAnimationExpected), m_tabPanel,
            QOverload<QList<int>>::of(&TabPanel::runAnimation));
    // A tab whose busy animation ends shows the sign of its kind again; an image of
    // the spinner left standing would say it is still busy.
    connect(views, QOverload<int, bool>::of(&CentralPanel::viewAnimationExpected), this, [this](int index, bool start) {
        // TabPanel::runAnimation is connected to the same signal just above and runs first, so the
        // icon is set after the animation was told to stop.
        if (!start) {
            showTabKind(index);
        }
    });
    connect(views, QOverload<QList<int>>::of(&CentralPanel::viewAnimationExpected), this, [this](QList<int> busy) {
        // The list holds the tabs still busy. With four tabs and busy holding 1 and 3, tabs 0 and
        // 2 get their icon set again.
        for (int i = 0; i < m_centralPanel->count(); ++i) {
            if (!busy.contains(i)) {
                showTabKind(i);
            }
        }
    });
    connect(views, &CentralPanel::exportRunning, m_timeLinePanel, &TimeLinePanel::setSelectionDisabled);
    connect(views, &CentralPanel::exportRunning, model, &ExplorerModel::disableCheckingChannels);
    connect(views, &CentralPanel::activeChannelsListChanged, model, &ExplorerModel::selectChannelsBold);
    connect(views, &CentralPanel::cameraSelected, this, &MainWindow::onSelectedCameraChanged);
    // The PTZ panel follows the tab: its commands go to the current tab's selected tile.
    m_leftPanel->ptzPanel()->setSelectedCameraLookup([central = QPointer<CentralPanel>(views)]() {
        // The PTZ panel keeps this lookup, so the pointer is guarded: once the central panel is
        // destroyed the answer is null.
        return central ? central->selectedCamera() : nullptr;
    });
    // The dock's PTZ and fisheye panels serve the current tab's selected tile while
    // that tab shows live pictures; every change of tab, mode, tile or channel, of the
    // recorders and of the session (rights, settings) takes the decision again.
    m_leftPanel->setSelectionQuery([this]() { return dockCamera(); });
    connect(views, &QStackedWidget::currentChanged, m_leftPanel, &LeftPanel::followSelection);
    connect(views, QOverload<ChannelFullIdList>::of(&CentralPanel::activeChannelsListChanged), m_leftPanel,
            &LeftPanel::followSelection);
    connect(views, &QStackedWidget::currentChanged, this, &MainWindow::updatePlaybackAvailability);
    connect(views, &CentralPanel::viewRoleChanged, this, &MainWindow::updatePlaybackAvailability);
    connect(views, QOverload<ChannelFullIdList>::of(&CentralPanel::activeChannelsListChanged), this,
            &MainWindow::updatePlaybackAvailability);
    connect(m_tabPanel, &TabPanel::tabAddRequested, views, &CentralPanel::addCamerasView);
    connect(m_tabPanel, &TabPanel::tabCloseRequested, views, QOverload<int>::of(&CentralPanel::removeView));
    connect(m_tabPanel, &TabPanel::tabClearRequested, views, &CentralPanel::clearCamerasView);
    connect(m_tabPanel, &TabPanel::tabMoved, views, &CentralPanel::moveView);
    connect(m_tabPanel, &TabPanel::currentChanged, views, &QStackedWidget::setCurrentIndex);
    connect(m_tabPanel, &TabPanel::tabRenameRequested, views, QOverload<int, QString>::of(&CentralPanel::renameView));
    connect(m_tabPanel, &TabPanel::tabSaveRequested, views, &CentralPanel::saveBookmarkView);
    connect(m_trayBox, &TrayBox::quitPressed, this, &MainWindow::exit);
    connect(m_trayBox, &TrayBox::maximizePressed, this, &MainWindow::showMaximized);
    connect(m_trayBox, &TrayBox::minimizePressed, this, &MainWindow::showMiniMode);
    connect(m_trayBox, &TrayBox::restorePressed, this, &MainWindow::showNormal);
    if (Client* client = QuorelApplication::client()) {
        // The client emits these on its own threads; they arrive queued.
        connect(client, &RsClient::serverMaxUsers, this, &MainWindow::notifyMaxUsers);
        connect(client, &RsClient::serverUserHasNoRights, this, &MainWindow::notifyUserHasNoRights);
        connect(client, &RsClient::serverPasswordError, this, &MainWindow::notifyPasswordError);
        // A recorder deleted or added again changes what its tiles' panels can drive.
        connect(client, &RsClient::serverRemoved, m_leftPanel, &LeftPanel::followSelection, Qt::QueuedConnection);
        connect(client, &RsClient::serverAdded, m_leftPanel, &LeftPanel::followSelection, Qt::QueuedConnection);
        // A login or logout changes the recorder's rights and whether its cameras' kinds
        // are known; the channel report after a login tells those kinds.
        connect(client, &RsClient::serverUpdated, m_leftPanel, &LeftPanel::followSelection, Qt::QueuedConnection);
        connect(client, &RsClient::channelUpdated, m_leftPanel, &LeftPanel::followChannelReport,
                Qt::QueuedConnection);
        // A recorder that goes or comes back changes whether the tab's playback can play.
        connect(client, &RsClient::serverUpdated, this, &MainWindow::updatePlaybackAvailability, Qt::QueuedConnection);
        connect(client, &RsClient::serverLogged, this, &MainWindow::updatePlaybackAvailability, Qt::QueuedConnection);
        connect(client, &RsClient::serverConnectClosed, this, &MainWindow::updatePlaybackAvailability,
                Qt::QueuedConnection);
        connect(client, &RsClient::serverRemoved, this, &MainWindow::updatePlaybackAvailability, Qt::QueuedConnection);
        if (boost::shared_ptr<RsClientPlaybackService> playback = client->GetPlaybackService()) {
            // Queued, so the wait panel and its timer are touched only in the window's thread,
            // whichever thread the service signals from.
            connect(playback.get(), &RsClientPlaybackService::waitingForDeviceResponse, this,
                    &MainWindow::showWaitDeviceResponsePanel, Qt::QueuedConnection);
        }
    }
    // Connected by name, so a mistake in either signature shows up only at run time; the signal's
    // screen number is dropped.
    connect(QApplication::desktop(), SIGNAL(resized(int)), this, SLOT(onDesktopResized()));
    wireEventPanel();
}

void MainWindow::startTimers()
{
    // These two run for the window's whole life. The wait panels' timers are started on demand and
    // keep 0 as their id while idle.
    m_geometryTimer = startTimer(GEOMETRY_INTERVAL_MS);
    m_noticeTimer = startTimer(NOTICE_INTERVAL_MS);
    LOG_ASSERT(m_dvrWaitPanel);
    LOG_ASSERT(m_uiWaitPanel);
}

// Puts one grip frame into each listed grid cell. The frames have no parent yet; setLayout gives
// them the window as parent later. The object name is what mousePressEvent compares, so a name
// changed here must change there too.
void MainWindow::createResizer(const char* name, Qt::CursorShape cursor, const QList<QPoint>& cells,
                               QGridLayout* grid)
{
    for (const QPoint& cell : cells) {
        QFrame* resizer = new QFrame();
        resizer->setCursor(cursor);
        resizer->setObjectName(QLatin1String(name));
        resizer->setProperty("class", QStringLiteral("Resizer"));
        m_resizers.append(resizer);
        grid->addWidget(resizer, cell.x(), cell.y());
    }
}

void MainWindow::createLayout()
{
    // Five by five cells: the outer ring holds the grips, and the content spans the inner three by
    // three. Each corner takes three cells, for instance (0,0), (0,1) and (1,0) at the top left,
    // so that the diagonal grip reaches a little way along both edges.
    QGridLayout* grid = new QGridLayout();
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);

    // Cells as (row, column).
    createResizer("resizerTopLeft", Qt::SizeFDiagCursor, {QPoint(0, 0), QPoint(0, 1), QPoint(1, 0)}, grid);
    createResizer("resizerTop", Qt::SizeVerCursor, {QPoint(0, 2)}, grid);
    createResizer("resizerTopRight", Qt::SizeBDiagCursor, {QPoint(0, 3), QPoint(0, 4), QPoint(1, 4)}, grid);
    createResizer("resizerRight", Qt::SizeHorCursor, {QPoint(2, 4)}, grid);
    createResizer("resizerBottomLeft", Qt::SizeBDiagCursor, {QPoint(3, 0), QPoint(4, 0), QPoint(4, 1)}, grid);
    createResizer("resizerBottom", Qt::SizeVerCursor, {QPoint(4, 2)}, grid);
    createResizer("resizerBottomRight", Qt::SizeFDiagCursor, {QPoint(3, 4), QPoint(4, 3), QPoint(4, 4)}, grid);
    createResizer("resizerLeft", Qt::SizeHorCursor, {QPoint(2, 0)}, grid);

    QVBoxLayout* content = new QVBoxLayout();
    content->addWidget(m_menuPanel, 0);
    QHBoxLayout* middle = new QHBoxLayout();
    QVBoxLayout* leftColumn = new QVBoxLayout();
    leftColumn->addWidget(m_controlPanel, 0);
    leftColumn->addWidget(m_leftPanel, 1);
    QVBoxLayout* rightColumn = new QVBoxLayout();
    rightColumn->addWidget(m_tabPanel, 0);
    rightColumn->addWidget(m_centralPanel, 1);
    middle->addLayout(leftColumn, 0);
    middle->addLayout(rightColumn, 1);
    middle->addWidget(m_eventPanel, 0);
    content->addLayout(middle, 1);
    content->addWidget(m_timeLinePanel, 0);
    grid->addLayout(content, 1, 1, 3, 3);
    setLayout(grid);
}

void MainWindow::setSkinFolder(const QString& path)
{
    m_skinFolder = path;
    loadStyleSheet(QDir(path).filePath(QStringLiteral("styles/mainwindow.css")));
}

void MainWindow::loadStyleSheet(const QString& path)
{
    // The text is cached by path: the same path applies the text again without reading the disk,
    // while an empty text is tried again each time. A file that cannot be opened leaves the cached
    // text as it was.
    if (path != m_styleSheetPath || m_styleSheet.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            m_styleSheet = readTextFile(path);
        }
        m_styleSheetPath = path;
    }
    setStyleSheet(m_styleSheet);
}

LoginDialog* MainWindow::loginDialog()
{
    // Made on first request and kept for later logins. The shadow belongs to the same moment,
    // because the connections below need both.
    if (!m_loginDialog) {
        m_loginShadow = new QWidget(this);
        m_loginShadow->setObjectName(QStringLiteral("loginShadow"));
        m_loginShadow->setAttribute(Qt::WA_StyledBackground);
        m_loginShadow->setGeometry(rect());
        m_loginShadow->hide();
        m_loginDialog = new LoginDialog(m_controller, this);
        connect(m_loginDialog, &LoginDialog::shown, this, &MainWindow::showLoginShadow);
        connect(m_loginDialog, &QDialog::finished, m_loginShadow, &QWidget::close);
        connect(m_loginDialog, &LoginDialog::quitRequested, this, &MainWindow::exit, Qt::QueuedConnection);
    }
    return m_loginDialog;
}

// ---- Login and logout

void MainWindow::showLoginDialog(bool ignoreAutologin)
{
    bool loggedIn = false;
    // A stored automatic user is tried first, flagged as automatic and without a password. A
    // failed attempt, no stored name or ignoreAutologin all lead to the dialog.
    if (!ignoreAutologin && m_controller) {
        const QString name = m_controller->autologinUserName();
        if (!name.isEmpty()) {
            loggedIn = m_controller->login(name, true, QString());
        }
    }
    if (!loggedIn) {
        BaseDialog::execCentered(loginDialog(), this);
    }
}

void MainWindow::showLoginShadow(bool show)
{
    if (m_loginShadow) {
        // The size is taken again at each call, and raise puts the shadow over the panels that are
        // its siblings.
        m_loginShadow->setGeometry(rect());
        m_loginShadow->raise();
        m_loginShadow->setVisible(show);
    }
}

void MainWindow::logout()
{
    // Copied before the logout, after which the session need not hold this user any more. Only a
    // user with automatic login is offered again.
    const UserRecord user = m_controller->userSession()->userInfo();
    loginDialog()->logout();
    if (user.autologin) {
        m_loginDialog->setUserInfo(user);
    }
    BaseDialog::execCentered(m_loginDialog, this);
}

// ---- Setup dialogs

bool MainWindow::mayOpen(bool right, const char* dialog) const
{
    // Each setup dialog passes this test whatever the menu offers, and a refusal leaves a line in
    // the log.
    if (!right) {
        Logger::Log(LOG_WARN, "MAINWINDOW", "%s refused: the logged-in user lacks the right", dialog);
    }
    return right;
}

void MainWindow::showUserSetupDialog()
{
    if (!mayOpen(m_controller && m_controller->userSession()->userRights().userSetup, "User setup")) {
        return;
    }
    if (!m_userSetupDialog) {
        // Kept between openings, like the client setup dialog, whereas the device dialog is built
        // anew for the recorder it is given. The weak pointer keeps the dialog from holding the
        // controller alive.
        m_userSetupDialog = new UserSetupDialog(boost::weak_ptr<UiController>(m_controller), this);
    }
    ModalRunner::exec(*m_userSetupDialog);
}

void MainWindow::showClientSetupDialog()
{
    if (!mayOpen(m_controller && m_controller->userSession()->userRights().clientSetup, "Client setup")) {
        return;
    }
    if (!m_clientSetupDialog) {
        m_clientSetupDialog = new ClientSetupDialog(this, boost::weak_ptr<UiController>(m_controller));
    }
    ModalRunner::exec(*m_clientSetupDialog);
}

void MainWindow::showDeviceConnectionsDialog(ServerInfo deviceInfo)
{
    if (!mayOpen(m_controller && m_controller->userSession()->userRights().devices, "Device connections")) {
        return;
    }
    DeviceConnectionsDialog dialog(this, deviceInfo, boost::weak_ptr<UiController>(m_controller));
    ModalRunner::exec(dialog);
}

void MainWindow::showDeviceConnectionsDialog()
{
    showDeviceConnectionsDialog(ServerInfo());
}

// ---- Session, roles and tiles

void MainWindow::userSessionUpdated(UserSession* session)
{
    // The session is passed on to each part in turn before the window's own share: the lock over
    // all windows follows the new user's setting, and a null or logged-out session empties the
    // event panel.
    loginDialog()->updateForUserSession(session);
    m_menuPanel->updateForUserSession(session);
    m_leftPanel->updateForUserSession(session);
    m_explorerPanel->updateForUserSession(session);
    m_centralPanel->updateForUserSession(session);
    m_tabPanel->updateForUserSession(session);
    m_timeLinePanel->updateForUserSession(session);
    m_controlPanel->updateForUserSession(session);
    if (m_clientSetupDialog) {
        m_clientSetupDialog->updateForUserSession(session);
    }
    setOverAllWindowsMode(session);
    if (!session || !session->isLogged()) {
        leaveEvents();
    }
}

void MainWindow::leaveEvents()
{
    // The events leave with the user who saw them, as the rest of that user's session
    // does: the next user starts with an empty, closed panel.
    if (m_alarmEventSource) {
        m_alarmEventSource->clear();
    }
    m_eventPanel->clearEvents();
    showEventPanel(false);
    m_menuPanel->checkEventButton(false);
}

void MainWindow::onViewRoleChanged(int, ViewRole role)
{
    // The range test rests on the order of the ViewRole values: a new role has to lie between
    // these two.
    LOG_ASSERT(role >= VIEW_ROLE_LIVE && role <= VIEW_ROLE_ALARM);
    m_leftPanel->followSelection();
    m_explorerPanel->model()->enableChannelsForViewRole(role);
}

void MainWindow::onSelectedCameraChanged(CameraPanel*)
{
    // The tile reported may belong to a tab that is not current, or to a playback tab.
    m_leftPanel->followSelection();
}

void MainWindow::updatePlaybackAvailability()
{
    m_timeLinePanel->control()->setPlaybackAvailable(currentTabCanPlay());
}

// Answers false only when nothing can play: a playback tab with active channels, none of them on a
// logged-in recorder. Of three channels, one on a logged-in recorder is enough. Other tabs, tabs
// without active channels and a missing client give true.
bool MainWindow::currentTabCanPlay() const
{
    const ViewRole role = m_centralPanel->currentViewRole();
    const CamerasView* view = m_centralPanel->currentCamerasView();
    if ((role != VIEW_ROLE_PLAYBACK && role != VIEW_ROLE_MONITOR_PLAYBACK) || !view || !view->hasActiveChannels()) {
        return true;
    }
    Client* client = QuorelApplication::client();
    if (!client) {
        return true;
    }
    for (const ChannelFullId& channel : view->activeChannels()) {
        const boost::shared_ptr<RsServerProxy> proxy = client->GetServerProxy(channel.second, "MainWindow");
        if (proxy && proxy->GetServerInfo().IsLoggedIn()) {
            return true;
        }
    }
    return false;
}

void MainWindow::showTabKind(int index)
{
    if (index < 0 || index >= m_centralPanel->count()) {
        return;
    }
    // The alarm view is asked for separately and wins over the stored role.
    m_tabPanel->changeTabIcon(index, m_centralPanel->isAlarmView(index) ? VIEW_ROLE_ALARM
                                                                         : m_centralPanel->viewRole(index));
}

CameraPanel* MainWindow::dockCamera() const
{
    // Null is the answer for no selected tile as well as for tabs the dock must not steer: those
    // that are not live, and alarm views.
    if (!m_centralPanel->isLiveView()) {
        return nullptr;
    }
    const CamerasView* view = m_centralPanel->currentCamerasView();
    if (!view || view->isAlarmViewState()) {
        return nullptr;
    }
    return view->selectedCamera();
}

// ---- Wait panels

void MainWindow::execWaitPanel(const char*)
{
    // The panel appears at once and its timer takes it away. The timer cannot fire while a long
    // operation holds up the event loop, so the panel stays through that work and goes about 100
    // ms after the start at the earliest. Calls in the meantime change nothing.
    if (m_uiWaitPanel && m_uiWaitTimer == 0) {
        m_uiWaitTimer = startTimer(UI_WAIT_MS);
        showUiWaitPanel(true);
    }
}

void MainWindow::showUiWaitPanel(bool show)
{
    if (!m_uiWaitPanel || show == m_uiWaitPanel->isVisible()) {
        return;
    }
    // Told in the log: while the panel shows, clicks on the window are swallowed.
    if (show) {
        m_uiWaitPanel->show();
        Logger::Log(LOG_DEBUG, "MAINWINDOW", "UI wait panel shown");
    } else {
        m_uiWaitPanel->accept();
        Logger::Log(LOG_DEBUG, "MAINWINDOW", "UI wait panel closed");
    }
}

void MainWindow::showDvrWaitPanelNow(bool show)
{
    if (!m_dvrWaitPanel) {
        return;
    }
    if (show) {
        m_dvrWaitPanel->show();
    } else {
        m_dvrWaitPanel->accept();
        m_dvrWaitPanel->hide();
    }
}

// Shows the panel only for a slow device. An answer after 300 ms stops the timer before it fires
// and no panel appears; one after 2500 ms finds the panel, shown since 1000 ms, and closes it.
// Repeated requests do not restart a delay that is running.
void MainWindow::showWaitDeviceResponsePanel(bool show)
{
    if (!m_dvrWaitPanel) {
        return;
    }
    if (show) {
        if (m_dvrWaitTimer == 0) {
            m_dvrWaitTimer = startTimer(DVR_WAIT_MS);
        }
        return;
    }
    if (m_dvrWaitTimer) {
        killTimer(m_dvrWaitTimer);
        m_dvrWaitTimer = 0;
    }
    showDvrWaitPanelNow(false);
}

void MainWindow::destroyWaitPanels()
{
    // Goes through the addresses of the members, so each is null after its panel is deleted and
    // the other methods' tests hold. The exit path and the destructor both come here; a second
    // pass finds no panel left to delete.
    for (WaitPanel** panel : {&m_dvrWaitPanel, &m_uiWaitPanel}) {
        if (*panel) {
            (*panel)->accept();
            (*panel)->hide();
            delete *panel;
            *panel = nullptr;
        }
    }
    if (m_uiWaitTimer) {
        killTimer(m_uiWaitTimer);
        m_uiWaitTimer = 0;
    }
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (id == m_geometryTimer) {
        keepMaximizedGeometry();
    } else if (id == m_noticeTimer) {
        clearNotifiedServers();
    } else if (id != 0 && id == m_dvrWaitTimer) {
        // Killed at its first tick, which makes the repeating Qt timer a single shot; the id 0
        // means not running, hence the test before the comparison.
        killTimer(m_dvrWaitTimer);
        m_dvrWaitTimer = 0;
        showDvrWaitPanelNow(true);
    } else if (id != 0 && id == m_uiWaitTimer && m_uiWaitPanel) {
        killTimer(m_uiWaitTimer);
        m_uiWaitTimer = 0;
        showUiWaitPanel(false);
    }
}

// ---- Moving and resizing with the mouse

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    if (isMaximizedMode() || isFullScreenMode() || event->button() != Qt::LeftButton) {
        return;
    }
    // m_pressPos is measured from the window's top left corner and serves moving and the top and
    // left edges; m_pressOffset is the distance from the bottom right corner and serves the other
    // two edges.
    m_pressPos = event->pos();
    m_pressOffset = event->globalPos() - geometry().bottomRight();
    if (const QWidget* under = QApplication::widgetAt(event->globalPos())) {
        static const char* const names[] = {"resizerTopLeft",     "resizerTop",    "resizerTopRight",
                                            "resizerRight",       "resizerBottomRight", "resizerBottom",
                                            "resizerBottomLeft",  "resizerLeft"};
        // Zero means moving the window; 1 to 8 go clockwise from the top left corner, in the order
        // of the names above: 3 is the top right, 5 the bottom right, 8 the left edge.
        m_resizeDirection = 0;
        for (int i = 0; i < 8; ++i) {
            if (under->objectName() == QLatin1String(names[i])) {
                m_resizeDirection = i + 1;
            }
        }
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (isMaximizedMode() || isFullScreenMode() || !(event->buttons() & Qt::LeftButton) || m_pressPos.isNull()) {
        return;
    }
    // The top left corner the window needs for the pressed point to stay under the cursor.
    const QPoint newPos = event->globalPos() - m_pressPos;
    if (m_resizeDirection == 0) {
        move(newPos);
        return;
    }
    m_resizing = true;
    resizeByDrag(newPos, QSize(event->x() - m_pressPos.x(), event->y() - m_pressPos.y()));
}

void MainWindow::resizeByDrag(const QPoint& newPos, const QSize& delta)
{
    // Top and left edges stop explicitly at the minimum. With a height of 800 and a minimum of
    // 718, a pull of 50 down leaves 750 and the top follows; a pull of 100 would leave 700, so the
    // top is fixed from the bottom edge instead. Without this, the size limit applied by
    // setGeometry would push the window along. The right and bottom edges need no such test, since
    // that limit leaves the top left corner in place.
    QRect r = geometry();
    const int d = m_resizeDirection;
    if (d == 1 || d == 2 || d == 3) {
        r.setTop(height() - delta.height() > minimumHeight() ? newPos.y() : geometry().bottom() - minimumHeight());
    }
    if (d == 1 || d == 7 || d == 8) {
        r.setLeft(width() - delta.width() > minimumWidth() ? newPos.x() : geometry().right() - minimumWidth());
    }
    if (d == 3 || d == 4 || d == 5) {
        // The edge keeps its distance from the cursor: pressed 2 pixels inside the right edge, the
        // offset is -2, and a cursor at 1500 puts the edge at 1502.
        r.setRight(QCursor::pos().x() - m_pressOffset.x());
    }
    if (d == 5 || d == 6 || d == 7) {
        r.setBottom(QCursor::pos().y() - m_pressOffset.y());
    }
    setGeometry(r);
}

void MainWindow::mouseReleaseEvent(QMouseEvent*)
{
    m_pressPos = QPoint();
    m_resizing = false;
}

// ---- Widget events

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    return QObject::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The border frame and the shadow are in no layout, so they are sized by hand here.
    m_borderFrame->resize(size());
    if (m_loginShadow) {
        m_loginShadow->setGeometry(rect());
    }
    m_timeLinePanel->setMaximumWidth(width());
    emit changed();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // One relayout of the frameless window.
    const QSize s = size();
    // A resize to the present size does nothing, so the window has to shrink by one pixel first.
    resize(s - QSize(1, 1));
    resize(s);
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    m_centralPanel->closeAllMonitors();
    QWidget::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateWaitPanels();
    }
    QLabel::changeEvent(event);
}

// ---- Window modes

bool MainWindow::changeMode(WindowMode mode, bool force)
{
    if (mode == WINDOW_MODE_NONE) {
        mode = WINDOW_MODE_NORMAL;
    }
    if (mode == m_windowMode && !force) {
        return false;
    }
    // The mode is recorded before anything is applied, because the helpers below read
    // m_windowMode; the previous one is what leaveFullScreen and showMaximized consult to find the
    // way back.
    m_previousWindowMode = m_windowMode;
    m_windowMode = mode;
    applyResizerSizes();
    // The limit has to change before the geometry does: going to a mini size of, say, 960 by 520,
    // the normal minimum of 1024 by 718 would still hold and stretch it.
    applyMinimumSize(mode);
    const auto special = [](WindowMode m) { return m == WINDOW_MODE_FULLSCREEN || m == WINDOW_MODE_MINI; };
    // Normal and maximized show the same panels, so a change between them skips this unless it is
    // forced.
    if (special(m_windowMode) || special(m_previousWindowMode) || force) {
        applyWindowClass();
    }
    emit windowModeChanged(m_previousWindowMode, m_windowMode);
    applyModeGeometry();
    return true;
}

void MainWindow::setWindowMode(WindowMode mode, bool force)
{
    changeMode(mode, force);
}

void MainWindow::applyMinimumSize(WindowMode mode)
{
    setMinimumSize(mode == WINDOW_MODE_MINI ? MINI_MINIMUM : NORMAL_MINIMUM);
}

void MainWindow::saveNormalGeometry()
{
    // Outside normal mode the call does nothing, so a maximized or mini rectangle cannot overwrite
    // the geometry to return to. It has to run before changeMode.
    if (isNormalMode()) {
        m_normalGeometry = saveGeometry();
    }
}

void MainWindow::showMode(WindowMode mode)
{
    switch (mode) {
    case WINDOW_MODE_MAXIMIZED:
        showMaximized();
        break;
    case WINDOW_MODE_FULLSCREEN:
        showFullScreen();
        break;
    case WINDOW_MODE_MINI:
        showMiniMode();
        break;
    default:
        showNormal();
        break;
    }
}

void MainWindow::applyResizerSizes()
{
    // Zero lets the content reach the screen edge in the two modes that cannot be dragged.
    const int size = (m_windowMode == WINDOW_MODE_NORMAL || m_windowMode == WINDOW_MODE_MINI) ? 3 : 0;
    for (QWidget* resizer : qAsConst(m_resizers)) {
        resizer->setMinimumSize(size, size);
    }
}

void MainWindow::applyWindowClass()
{
    const QString windowClass = windowModeName(m_windowMode);
    LOG_ASSERT(!windowClass.isEmpty());
    for (QWidget* panel : std::initializer_list<QWidget*>{m_borderFrame, m_menuPanel, m_leftPanel, m_tabPanel,
                                                           m_timeLinePanel}) {
        panel->setProperty("class", windowClass);
    }
    m_borderFrame->updateStyles(false);
    m_menuPanel->updateStyles(false);
    const bool panels = m_windowMode == WINDOW_MODE_NORMAL || m_windowMode == WINDOW_MODE_MAXIMIZED;
    m_timeLinePanel->setVisible(panels);
    m_leftPanel->setVisible(panels);
    m_tabPanel->setVisible(panels);
    // The event panel returns after full screen or mini mode only if it was open before;
    // m_eventPanelOpen remembers that while it is hidden.
    m_eventPanel->setVisible(panels && m_eventPanelOpen);
}

QRect MainWindow::maximizedRect() const
{
    const QScreen* screen = this->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    // Over all windows means the whole screen, taskbar included; otherwise the window gets the
    // area the desktop leaves free.
    if (m_overAllWindows) {
        return screen->geometry();
    }
    QRect r = screen->availableGeometry();
    // A window exactly the screen's size would be taken for a full-screen one.
    if (r == screen->geometry()) {
        r.setBottom(r.bottom() - 1);
    }
    return r;
}

void MainWindow::applyModeGeometry()
{
    switch (m_windowMode) {
    case WINDOW_MODE_NORMAL:
        restoreGeometry(m_normalGeometry);
        break;
    case WINDOW_MODE_MINI:
        // restoreGeometry answers false for an empty or unusable array, as before the first use of
        // mini mode. Then the window takes half the free area around its present centre: 1920 by
        // 1040 gives 960 by 520.
        if (!restoreGeometry(m_miniGeometry)) {
            const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
            const QRect available = screen->availableGeometry();
            const int w = available.width() / 2;
            const int h = available.height() / 2;
            const QPoint centre = geometry().center();
            setGeometry(centre.x() - w / 2, centre.y() - h / 2, w, h);
        }
        break;
    case WINDOW_MODE_MAXIMIZED:
        setGeometry(maximizedRect());
        break;
    // Full screen sets no geometry here; showFullScreen leaves that to Qt.
    default:
        break;
    }
}

void MainWindow::keepMaximizedGeometry()
{
    if (isMaximizedMode()) {
        const QRect r = maximizedRect();
        // Runs every 200 ms and so follows a moved taskbar or a changed screen; the comparison
        // avoids a resize on each tick.
        if (geometry() != r) {
            setGeometry(r);
        }
    }
}

void MainWindow::showPlain()
{
    // A window left full screen (or minimized) by Qt's own state would stay so on a
    // plain show; the modes place the window themselves.
    if (windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)) {
        QWidget::showNormal();
    } else {
        QWidget::show();
    }
}

void MainWindow::showNormal()
{
    // Taken before the mode changes, while the window still has the mini rectangle that a later
    // showMiniMode restores.
    if (isMiniMode()) {
        m_miniGeometry = saveGeometry();
    }
    showPlain();
    changeMode(WINDOW_MODE_NORMAL, false);
    m_menuPanel->setAlwaysOnTop(false);
    emit changed();
}

void MainWindow::showMaximized()
{
    // In maximized mode the same call works as a toggle and goes back to normal. When the lock
    // over all windows has just been taken off, a window that was maximized before it stays so,
    // and keepMaximizedGeometry shrinks it to the free area at its next tick.
    if (isMaximizedMode() && !m_overAllWindows) {
        if (!m_maximizedBeforeLock) {
            showNormal();
        }
        return;
    }
    if (isMiniMode()) {
        // Mini mode entered from normal goes back there; entered from another mode, it goes on to
        // maximized.
        if (m_previousWindowMode == WINDOW_MODE_NORMAL) {
            showNormal();
            return;
        }
        m_miniGeometry = saveGeometry();
    } else {
        saveNormalGeometry();
    }
    // Qt's own maximize would hand the frameless window to the window manager; the
    // maximized rectangle is the window's own.
    showPlain();
    changeMode(WINDOW_MODE_MAXIMIZED, false);
    m_menuPanel->setAlwaysOnTop(false);
    emit changed();
}

void MainWindow::showFullScreen()
{
    // Full screen hides the tabs and panels, so it needs a cameras view to show. Entered from
    // normal, the geometry is saved here and leaveFullScreen brings it back through showNormal;
    // entered from maximized, the earlier saved one stays.
    if (!m_centralPanel->currentCamerasView()) {
        return;
    }
    saveNormalGeometry();
    changeMode(WINDOW_MODE_FULLSCREEN, false);
    QWidget::showFullScreen();
    emit changed();
}

void MainWindow::showMiniMode()
{
    if (isMiniMode()) {
        return;
    }
    showPlain();
    // Comes after showPlain, since saveGeometry also records Qt's own maximized and full-screen
    // state.
    saveNormalGeometry();
    changeMode(WINDOW_MODE_MINI, false);
    m_menuPanel->setAlwaysOnTop(true);
    emit changed();
}

void MainWindow::showMinimized()
{
    QWidget::showMinimized();
    emit changed();
}

void MainWindow::showAlwaysOnTop(bool alwaysOnTop)
{
    m_windowLock->setTopMost(alwaysOnTop);
}

void MainWindow::setFullScreenMode(bool on)
{
    if (on) {
        showFullScreen();
    } else {
        leaveFullScreen();
    }
}

int MainWindow::controlPanelWidth() const
{
    return CONTROL_PANEL_WIDTH;
}

bool MainWindow::isLiveMode() const
{
    return m_menuPanel->isLiveMode();
}

CameraActionMode MainWindow::camerasActionMode() const
{
    return m_menuPanel->camerasActionMode();
}

void MainWindow::setCamerasActionMode(CameraActionMode mode)
{
    m_menuPanel->setCamerasActionMode(mode);
}

CameraLayoutPanel* MainWindow::layoutPanel() const
{
    return m_menuPanel->layoutPanel();
}

void MainWindow::leaveFullScreen()
{
    if (!isFullScreenMode()) {
        return;
    }
    showMode(m_previousWindowMode);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    QLabel::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && isFullScreenMode()) {
        leaveFullScreen();
    }
}

void MainWindow::onDesktopResized()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // Only shrinks: a 1920 by 1080 window on a desktop with 1600 by 860 free becomes 1600 by 860,
    // and a smaller one is left alone.
    QSize s = size();
    if (s.width() > available.width()) {
        s.setWidth(available.width());
    }
    if (s.height() > available.height()) {
        s.setHeight(available.height());
    }
    if (s != size()) {
        resize(s);
    }
}

void MainWindow::setState(const MainWindowState& s)
{
    // Stored before showMode, because the mode change it leads to restores the window from them in
    // applyModeGeometry.
    m_miniGeometry = s.miniGeometry;
    m_normalGeometry = s.normalGeometry;
    // A full-screen view needs a cameras tab, which exists only after login.
    const int mode = s.windowMode == WINDOW_MODE_FULLSCREEN ? WINDOW_MODE_MAXIMIZED : s.windowMode;
    showMode(static_cast<WindowMode>(mode));
    m_menuPanel->updateMaximizeButton(static_cast<WindowMode>(s.windowMode));
}

MainWindowState MainWindow::state() const
{
    MainWindowState s;
    // The geometry of the mode in force is read from the window; the other one is the last saved.
    s.normalGeometry = isNormalMode() ? saveGeometry() : m_normalGeometry;
    s.miniGeometry = isMiniMode() ? saveGeometry() : m_miniGeometry;
    s.windowMode = m_windowMode;
    s.language = QStringLiteral("eng");
    return s;
}

// ---- The lock over all windows

void MainWindow::setWindowLock(std::unique_ptr<WindowLock> lock)
{
    // The old lock is taken off before the assignment destroys it, so two are not in force
    // together.
    if (m_windowLock && m_windowLock->isInstalled()) {
        m_windowLock->remove();
    }
    m_windowLock = std::move(lock);
}

void MainWindow::setOverAllWindowsMode(UserSession* session)
{
    const bool on = session && session->setting(QStringLiteral("vs_enable_over_all_windows_mode")).toBool();
    // False covers both an unchanged setting and a lock that could not be set; in either case
    // window and menu stay as they are.
    if (!setOverAllWindowsFlag(on)) {
        return;
    }
    m_menuPanel->setOverAllWindowsMode(on);
    if (on && isMaximizedMode()) {
        // Already maximized: only the rectangle grows to the whole screen.
        setGeometry(maximizedRect());
    } else {
        showMaximized();
    }
    m_windowLock->setTopMost(on);
    // Cleared only now, since showMaximized above still reads it to decide whether the window
    // stays maximized.
    if (!on) {
        m_maximizedBeforeLock = false;
    }
}

bool MainWindow::setOverAllWindowsFlag(bool on)
{
    if (on == m_overAllWindows) {
        return false;
    }
    const bool wasMaximized = isMaximizedMode();
    if (!setKeyboardHook(on)) {
        return false;
    }
    // The flag follows the hook: set only once the lock is in force, so that a lock
    // that could not be set is never taken off.
    m_overAllWindows = on;
    if (on) {
        m_maximizedBeforeLock = wasMaximized;
    }
    return true;
}

QString MainWindow::lastSystemErrorText()
{
    // Saved first: a library call after it may change errno.
    const int code = errno;
    char buffer[256] = {};
    // The GNU form: the text may be a static one rather than the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text) + QLatin1Char('\n');
}

bool MainWindow::setKeyboardHook(bool on)
{
    if (!on) {
        // Taking the lock off reports success whether or not one was installed; only a failed
        // install gives false and makes setOverAllWindowsFlag leave its flag.
        if (m_windowLock->isInstalled()) {
            m_windowLock->remove();
        }
        return true;
    }
    if (m_windowLock->install()) {
        return true;
    }
    MessageDialog dialog(this, [] { return QObject::tr("Error"); }, [] { return QObject::tr("Can't set low-level hook"); },
                         MessageDialog::KIND_ERROR);
    ModalRunner::exec(dialog);
    return false;
}

// ---- Notices

void MainWindow::clearNotifiedServers()
{
    m_notifiedServers.clear();
}

void MainWindow::notifyLoginError(const ServerInfo& info, const QString& text)
{
    const std::string endpoint = info.GetEndpoint();
    // Keyed by the endpoint alone, so one recorder gives one notice between two ticks whatever the
    // reason. Refused at 5, 10 and 40 seconds with a tick at 30, it is announced at 5 and 40.
    if (m_notifiedServers.count(endpoint)) {
        return;
    }
    m_notifiedServers.insert(endpoint);
    m_trayBox->showMessage(QString::fromUtf8(endpoint.c_str()) + QStringLiteral(": ") + text,
                           QLatin1String(NOTICE_TITLE), QSystemTrayIcon::Information);
}

void MainWindow::notifyMaxUsers(ServerInfo info)
{
    notifyLoginError(info, tr("Too many users"));
}

void MainWindow::notifyPasswordError(ServerInfo info)
{
    notifyLoginError(info, tr("Password error"));
}

void MainWindow::notifyUserHasNoRights(ServerInfo info)
{
    notifyLoginError(info, tr("User has no rights to connect to this DVR"));
}

void MainWindow::notifyAlarmMessage(QString message)
{
    m_trayBox->showMessage(message, QObject::tr("ALARM TAB"), QSystemTrayIcon::Warning);
}

void MainWindow::showSystrayMessage(QString message, QSystemTrayIcon::MessageIcon icon)
{
    m_trayBox->showMessage(message, tr("QuorelDirurodo client"), icon);
}

// ---- Exit

void MainWindow::exit()
{
    m_exiting = true;
    Logger::Log(LOG_INFO, "MAINWINDOW", "START EXIT!!!!!!!!");
    // quit only asks the event loop to end, so the saving and stopping have to be done before it.
    closeApplication();
    QCoreApplication::quit();
    Logger::Log(LOG_INFO, "MAINWINDOW", "~EXIT!!!!!!");
}

void MainWindow::closeApplication()
{
    Logger::Log(LOG_INFO, "MAINWINDOW", "CLOSE");
    Logger::Log(LOG_INFO, "CONFIG", "FINAL SAVING:");
    if (m_controller) {
        m_controller->userSession()->setReady(false);
        // Settings are written first, while views and monitors are still in place. The window is
        // then disabled so no click reaches it while exports and monitors are being stopped.
        m_controller->saveConfigSettings();
    }
    Logger::Log(LOG_INFO, "CONFIG", "~FINAL SAVING");
    setEnabled(false);
    m_trayBox->showMessage(tr("Closing application..."), QLatin1String(NOTICE_TITLE), QSystemTrayIcon::Information);
    m_centralPanel->stopExport();
    m_centralPanel->closeAllMonitors();
    terminateWscript();
    destroyWaitPanels();
    // The lock refuses only the window manager's close request, not this one.
    close();
    Logger::Log(LOG_INFO, "MAINWINDOW", "~CLOSE");
}

// The timeline asks the window's other parts through plain queries, so that it
// needs neither the central panel nor the controller.
void MainWindow::wireTimeLinePanel()
{
    // The queries hold plain pointers, so the central panel must live as long as the timeline can
    // ask. createPanels calls this only after both exist.
    CentralPanel* central = m_centralPanel;
    m_timeLinePanel->setClient(QuorelApplication::client());
    m_timeLinePanel->setShowOnPlaybackOnly(m_controller->mainWindowState().showOnPlaybackOnly);
    m_timeLinePanel->setExportViewQuery([central] { return central->isExportView(); });
    // Play switches a live tab to playback, which needs something to play back.
    m_timeLinePanel->setLiveModeQuery(
        [central] { return central->liveMode() && central->currentViewHasActiveChannels(); });
    TimelineView* timeline = m_timeLinePanel->view();
    m_timeLinePanel->setPlaybackPositionQuery(
        [central, timeline](CameraPanel* quickCamera, qint64& position, bool& noData, bool& ranOut) {
            auto* tile = qobject_cast<ViewCameraPanel*>(quickCamera);
            // A quick playback tile answers through its own view, which need not be the current
            // tab's.
            CamerasView* view = tile ? tile->ownerView() : central->currentCamerasView();
            if (!view) {
                return false;
            }
            // An invalid cursor goes in as -1. The false above tells the timeline that there is no
            // view to ask, as distinct from a view without data.
            const QDateTime cursor = timeline->playbackPosition();
            position =
                view->currentPlaybackPosition(&noData, &ranOut, cursor.isValid() ? cursor.toMSecsSinceEpoch() : -1);
            return true;
        });
    // Each playback tile shows a picture of the cursor's time, or "NO VIDEO" on black
    // where its channel has no record then. A record play passes over the gaps: a
    // tile whose record begins again at the cursor is brought back to it.
    const auto applyCursorTime = [central, timeline] {
        CamerasView* view = central->currentCamerasView();
        if (!view) {
            return;
        }
        TimelineScene* scene = timeline->timelineScene();
        const QDateTime cursor = timeline->playbackPosition();
        const bool entered = view->applyCursorTime(
            [scene, cursor](const ChannelFullId& channel) { return scene->lineHasRecordAt(channel, cursor); });
        // Only a running record play is brought back; paused or in quick playback the cursor stays
        // where it is.
        if (entered && !timeline->isPaused() && !timeline->isQuickPlaybackMode()) {
            timeline->syncPlaybackPosition();
        }
    };
    connect(timeline, &TimelineView::playbackPositionChanged, this, applyCursorTime);
    // New record data can change the answer for a cursor that has not moved, so it applies the
    // time again.
    connect(timeline->timelineScene(), &TimelineScene::dataUpdated, this, applyCursorTime);
}

// The event panel beside the views: opened and closed by the menu's event button and
// its own close button, its buttons driving its pages, fed by the recorders' alarms.
void MainWindow::wireEventPanel()
{
    EventPanel* panel = m_eventPanel;
    // Buttons are found by object name, so these strings have to match the names the event panel
    // gives its children.
    const auto button = [panel](const char* name) { return panel->findChild<QPushButton*>(QLatin1String(name)); };
    // The menu's button starts checked in its form, the panel hidden: the first click opens it.
    m_menuPanel->checkEventButton(false);
    // The list page is the one shown first.
    button("eventShotButton")->setChecked(true);
    connect(m_menuPanel, &MenuPanel::toggleEventPanel, this, &MainWindow::showEventPanel);
    connect(button("closeButton"), &QPushButton::clicked, this, [this] {
        showEventPanel(false);
        // This button is not the menu's, so the menu's tick has to be taken off here.
        m_menuPanel->checkEventButton(false);
    });
    connect(button("sizeButton"), &QPushButton::clicked, panel, &EventPanel::toggle);
    connect(button("eventTableButton"), &QPushButton::clicked, panel, [panel] { panel->toggleView(true); });
    connect(button("eventShotButton"), &QPushButton::clicked, panel, [panel] { panel->toggleView(false); });
    connect(button("serverPrevButton"), &QPushButton::clicked, panel, &EventPanel::showPrevServer);
    connect(button("serverNextButton"), &QPushButton::clicked, panel, &EventPanel::showNextServer);
    connect(panel->findChild<EventTable*>(QStringLiteral("eventTable")), &EventTable::eventSelectionChanged, panel,
            &EventPanel::setCurrentEvent);
    if (m_alarmEventSource) {
        connect(m_alarmEventSource, &AlarmEventSource::eventsChanged, panel, &EventPanel::setEvents);
    }
}

void MainWindow::showEventPanel(bool show)
{
    m_eventPanelOpen = show;
    if (show) {
        // Opened from the menu, the panel shows its work area at once.
        m_eventPanel->toggle(true);
    }
    // The wish is kept in m_eventPanelOpen, while the panel itself shows only in the two modes
    // that have side panels; applyWindowClass puts it back on return.
    m_eventPanel->setVisible(show && (isNormalMode() || isMaximizedMode()));
}
