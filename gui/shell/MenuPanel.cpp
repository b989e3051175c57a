/*
 * Builds the shell's button bar in three parts (main, action and title) and turns clicks into view
 * requests and window mode changes. LIVE, PLAYBACK, export and alarm clicks leave as signals,
 * while the window buttons call the MainWindow found through window(). The answer comes back
 * through onViewRoleChanged and onWindowModeChanged, which set checks, enabling and visibility, so
 * the buttons themselves hold the state that isLiveMode and isPlaybackMode read. The user session
 * decides by its rights which main buttons show. setupUi has to run first, because the rest works
 * on the widgets it stores in Form.
 */
#include "MenuPanel.h"

#include "AppMenu.h"
#include "CameraLayoutPanel.h"
#include "Logging.h"
#include "MainWindow.h"
#include "PlainText.h"
#include "QuickReplayPanel.h"
#include "UiController.h"
#include "UserSession.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// Visible neighbouring buttons overlap by this much; a hidden one leaves no gap.
const int OVERLAP = -20;

QFrame* frame(QWidget* parent, const char* name)
{
    QFrame* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

// The object name is what button() and part() search for later, so it has to stay unique within
// the panel. A null cssClass leaves the "class" property unset, as for the stick, minimize,
// maximize and event buttons. The caller still has to put the button into a layout.
QPushButton* makeButton(QWidget* parent, const char* name, const char* cssClass)
{
    QPushButton* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    if (cssClass) {
        b->setProperty("class", QLatin1String(cssClass));
    }
    return b;
}

// Starts without width; showMainButton gives it the overlap once its button is shown. The layout
// it is added to owns it.
QSpacerItem* fixedSpacer()
{
    return new QSpacerItem(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

}  // namespace

// The table of the bar's widgets. The pointers have no initial values, so nothing may read them
// before setupUi has filled them. It owns none of them: widgets belong to their Qt parents and
// spacers to their layouts.
struct MenuPanel::Form
{
    QFrame* mainMenu;
    QFrame* titleFrame;
    QLabel* titleIcon;
    QFrame* mainMenuButtonFrame;
    QPushButton* menuButton;
    // Sits directly left of its button. It is kept here because showMainButton has to resize it
    // whenever the button is shown or hidden.
    QSpacerItem* liveSpacer;
    QPushButton* liveButton;
    QSpacerItem* playbackSpacer;
    QPushButton* playbackButton;
    QSpacerItem* quickReplaySpacer;
    QPushButton* quickReplayButton;
    QSpacerItem* exportSpacer;
    QPushButton* exportButton;
    QSpacerItem* layoutSpacer;
    QPushButton* layoutButton;
    QFrame* actionMenu;
    QFrame* actionMenuButtonFrame;
    QPushButton* scrollLeftButton;
    QPushButton* handButton;
    QPushButton* moveButton;
    QPushButton* zoomInButton;
    QPushButton* zoomOutButton;
    QPushButton* logButton;
    QPushButton* playbackLimitPrevBtn;
    QPushButton* playbackLimitNextBtn;
    QPushButton* actionAlarmBtn;
    QPushButton* fullScreenButton;
    QPushButton* miniModeButton;
    QPushButton* scrollRightButton;
    QFrame* titleMenu;
    QFrame* titleMenuButtonFrame;
    QLabel* miniIcon;
    QLabel* miniLabel;
    QPushButton* stickButton;
    QPushButton* minimizeButton;
    QPushButton* maximizeButton;
    QPushButton* closeButton;
    QFrame* titleMenuEventFrame;
    QPushButton* eventButton;
    // Keeps one of the hand, move and two zoom buttons checked at a time.
    QButtonGroup* buttonGroup;
};

// The order of steps counts: widgets first, then the row's spacings and the indexes taken from
// them, then panels and menus, then connections, and the session last. A null controller is
// accepted; the bar then stays in its start state, without a user name or rights.
MenuPanel::MenuPanel(boost::shared_ptr<UiController> controller, QWidget* parent, ExplorerModel* model)
    : StylesUpdatableFrame(parent)
    , m_ui(new Form)
    , m_controller(controller)
{
    setupUi();
    retranslate();
    Form& ui = *m_ui;

    // Of these five buttons LAYOUT alone is visible at the start; updateForUserSession brings in
    // those the user's rights allow.
    showMainButton(ui.liveButton, ui.liveSpacer, false);
    showMainButton(ui.playbackButton, ui.playbackSpacer, false);
    showMainButton(ui.quickReplayButton, ui.quickReplaySpacer, false);
    showMainButton(ui.exportButton, ui.exportSpacer, false);
    showMainButton(ui.layoutButton, ui.layoutSpacer, true);

    ui.playbackLimitPrevBtn->hide();
    ui.playbackLimitNextBtn->hide();
    ui.playbackLimitPrevBtn->setText(QString());
    ui.playbackLimitNextBtn->setText(QString());
    ui.scrollLeftButton->hide();
    ui.scrollRightButton->hide();
    // These five leave the row but stay children of its frame, so setCamerasActionMode can still
    // click the hidden mode buttons. They have to go before the spacings are inserted and the
    // indexes taken, or both would count them in.
    for (QPushButton* b : {ui.logButton, ui.moveButton, ui.handButton, ui.zoomInButton, ui.zoomOutButton}) {
        m_actionRow->removeWidget(b);
        b->hide();
    }
    // Puts an overlap spacing after each button still in the row. The extra ++i steps over the
    // spacing just inserted, and count() is read anew because the row grows: 13 items with 7
    // buttons become 20.
    for (int i = 0; i < m_actionRow->count(); ++i) {
        if (m_actionRow->itemAt(i)->widget()) {
            m_actionRow->insertSpacing(i + 1, OVERLAP);
            ++i;
        }
    }
    const int indexLeft = m_actionRow->indexOf(ui.scrollLeftButton);
    const int indexRight = m_actionRow->indexOf(ui.scrollRightButton);
    LOG_ASSERT(indexLeft != -1);
    LOG_ASSERT(indexRight != -1);
    // The arithmetic takes a button and its spacing as two places. In the row built here the
    // scroll buttons stand at 1 and 17, which gives a count of (17 - 1) / 2 - 1 = 7, a first index
    // of 3 and a last of 15, the mini mode button. Adding or moving items in setupUi shifts these
    // numbers.
    m_actionCount = (indexRight - indexLeft) / 2 - 1;
    m_actionFirst = indexLeft + 2;
    m_actionLast = indexRight - 2;

    // The layout panel gets the plain session pointer, null without a controller. Both panels must
    // exist before createMenu wraps them, and the layout menu before heightChanged is connected,
    // since that slot resizes the menu.
    m_layoutPanel = new CameraLayoutPanel(m_controller ? m_controller->userSession().get() : nullptr, this, parent);
    m_quickReplayPanel = new QuickReplayPanel(m_controller, this);
    m_quickReplayMenu = CameraLayoutPanel::createMenu(m_quickReplayPanel, this);
    ui.quickReplayButton->setMenu(m_quickReplayMenu);
    m_layoutMenu = CameraLayoutPanel::createMenu(m_layoutPanel, this);
    ui.layoutButton->setMenu(m_layoutMenu);
    m_appMenu = new AppMenu(m_controller, this);
    m_appMenu->setModel(model);
    m_appMenu->setObjectName(QStringLiteral("appMenu"));
    ui.menuButton->setMenu(m_appMenu);
    ui.eventButton->setToolTip(QString());
    ui.eventButton->setText(QString());
    ui.playbackButton->setChecked(false);
    ui.liveButton->setChecked(true);
    for (QPushButton* b : {ui.liveButton, ui.playbackButton, ui.exportButton, ui.fullScreenButton, ui.miniModeButton}) {
        b->setEnabled(true);
    }

    connect(m_appMenu, &AppMenu::addNewMonitorRequested, this, &MenuPanel::addNewMonitorRequested);
    connect(m_layoutPanel, &CameraLayoutPanel::heightChanged, this, &MenuPanel::adjustLayoutPanelHeight);
    // Looked up once, here: if the panel is not yet inside a MainWindow when it is built, it will
    // not follow window mode changes. The button handlers below look the window up again at each
    // click.
    if (MainWindow* window = mainWindow()) {
        connect(window, &MainWindow::windowModeChanged, this, &MenuPanel::onWindowModeChanged);
    }
    connect(ui.liveButton, &QPushButton::clicked, this, &MenuPanel::onLiveClicked);
    connect(ui.playbackButton, &QPushButton::clicked, this, &MenuPanel::onPlaybackClicked);
    connect(ui.exportButton, &QPushButton::clicked, this, &MenuPanel::exportRequested);
    connect(ui.scrollLeftButton, &QPushButton::clicked, this, &MenuPanel::scrollActionMenuLeft);
    connect(ui.scrollRightButton, &QPushButton::clicked, this, &MenuPanel::scrollActionMenuRight);
    // The four buttons share one slot, which tells them apart by sender(). QOverload picks the
    // version without arguments, as the name is also used for the one taking a mode.
    for (QPushButton* b : {ui.handButton, ui.moveButton, ui.zoomInButton, ui.zoomOutButton}) {
        connect(b, &QPushButton::clicked, this, QOverload<>::of(&MenuPanel::setCamerasActionMode));
    }
    connect(ui.logButton, &QPushButton::clicked, this, &MenuPanel::showLog);
    connect(ui.playbackLimitPrevBtn, &QPushButton::clicked, this, &MenuPanel::playbackLimitPrevRequired);
    connect(ui.playbackLimitNextBtn, &QPushButton::clicked, this, &MenuPanel::playbackLimitNextRequired);
    connect(ui.actionAlarmBtn, &QPushButton::clicked, this, [this] {
        emit alarmViewRequested();
        if (MainWindow* window = mainWindow()) {
            window->showAlarmTab();
        }
    });
    connect(ui.fullScreenButton, &QPushButton::clicked, this, [this] {
        if (MainWindow* window = mainWindow()) {
            window->showFullScreen();
        }
    });
    connect(ui.miniModeButton, &QPushButton::clicked, this, [this] {
        if (MainWindow* window = mainWindow()) {
            window->showMiniMode();
        }
    });
    // toggled, unlike clicked, also fires when setAlwaysOnTop changes the check from code, so both
    // ways reach the window.
    connect(ui.stickButton, &QPushButton::toggled, this, [this](bool on) {
        if (MainWindow* window = mainWindow()) {
            window->showAlwaysOnTop(on);
        }
    });
    connect(ui.minimizeButton, &QPushButton::clicked, this, [this] {
        if (MainWindow* window = mainWindow()) {
            window->showMinimized();
        }
    });
    // The button is checkable, so the click has already flipped its check before the window acts.
    // The check follows the real mode again through updateMaximizeButton or onWindowModeChanged.
    connect(ui.maximizeButton, &QPushButton::clicked, this, [this] {
        if (MainWindow* window = mainWindow()) {
            window->showMaximized();
        }
    });
    // Takes the window's exit() path instead of closing the widget directly.
    connect(ui.closeButton, &QPushButton::clicked, this, [this] {
        if (MainWindow* window = mainWindow()) {
            window->exit();
        }
    });
    connect(ui.eventButton, &QPushButton::clicked, this, &MenuPanel::toggleEventPanel);
    // Queued, so the quick replay button is hidden after the slots connected directly to the
    // request have finished, not in the middle of them.
    connect(this, &MenuPanel::liveViewRequested, this, &MenuPanel::updateStreamModeButtons, Qt::QueuedConnection);
    connect(this, &MenuPanel::playbackViewRequested, this, &MenuPanel::updateStreamModeButtons, Qt::QueuedConnection);
    connect(m_quickReplayPanel, &QuickReplayPanel::timeRelSelected, this, &MenuPanel::quickPlaybackRequested);

    // Has to come after the connections: restoring the camera mode works by clicking a button, and
    // without the connected slot m_camerasActionMode would not be set.
    if (m_controller) {
        updateForUserSession(m_controller->userSession().get());
    }
}

// Frees the table alone; the widgets it points to are deleted by QObject as children of the panel.
MenuPanel::~MenuPanel()
{
    delete m_ui;
}

// Creates the widgets and layouts, fills all of Form and sets m_actionRow. Captions and tool tips
// are left to retranslate, so they can be set again when the language changes.
void MenuPanel::setupUi()
{
    Form& ui = *m_ui;
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("MenuPanel"));
    }
    resize(990, 76);
    setWindowTitle(QStringLiteral("Frame"));
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Raised);
    QHBoxLayout* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    ui.mainMenu = frame(this, "mainMenu");
    QVBoxLayout* mainColumn = new QVBoxLayout(ui.mainMenu);
    mainColumn->setSpacing(0);
    mainColumn->setContentsMargins(0, 3, 0, 0);
    ui.titleFrame = frame(ui.mainMenu, "titleFrame");
    ui.titleFrame->setFrameShape(QFrame::StyledPanel);
    ui.titleFrame->setFrameShadow(QFrame::Raised);
    QHBoxLayout* titleRow = new QHBoxLayout(ui.titleFrame);
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    ui.titleIcon = new QLabel(ui.titleFrame);
    ui.titleIcon->setObjectName(QStringLiteral("titleIcon"));
    ui.titleIcon->setProperty("class", QStringLiteral("Icon"));
    ui.titleIcon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    titleRow->addWidget(ui.titleIcon);
    mainColumn->addWidget(ui.titleFrame);
    ui.mainMenuButtonFrame = frame(ui.mainMenu, "mainMenuButtonFrame");
    QHBoxLayout* mainRow = new QHBoxLayout(ui.mainMenuButtonFrame);
    mainRow->setSpacing(0);
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->addSpacerItem(fixedSpacer());
    ui.menuButton = makeButton(ui.mainMenuButtonFrame, "menuButton", "MainButtonSub");
    mainRow->addWidget(ui.menuButton);
    // Adds a spacer and then its button, storing both through the references. The spacer goes
    // first, so it governs the overlap with the neighbour on the left.
    auto addMain = [&](QSpacerItem*& spacer, QPushButton*& button, const char* name, const char* cssClass) {
        spacer = fixedSpacer();
        mainRow->addSpacerItem(spacer);
        button = makeButton(ui.mainMenuButtonFrame, name, cssClass);
        mainRow->addWidget(button);
    };
    addMain(ui.liveSpacer, ui.liveButton, "liveButton", "MainButton");
    addMain(ui.playbackSpacer, ui.playbackButton, "playbackButton", "MainButton");
    addMain(ui.quickReplaySpacer, ui.quickReplayButton, "quickReplayButton", "MainButtonSub");
    addMain(ui.exportSpacer, ui.exportButton, "exportButton", "MainButton");
    addMain(ui.layoutSpacer, ui.layoutButton, "layoutButton", "MainButtonSub");
    mainRow->addSpacerItem(fixedSpacer());
    ui.liveButton->setCheckable(true);
    ui.liveButton->setChecked(true);
    ui.playbackButton->setCheckable(true);
    mainColumn->addWidget(ui.mainMenuButtonFrame);
    row->addWidget(ui.mainMenu);

    ui.actionMenu = frame(this, "actionMenu");
    // Ignored lets the layout shrink this part below what its buttons ask for, so they do not
    // force a minimum width on the bar.
    ui.actionMenu->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QVBoxLayout* actionColumn = new QVBoxLayout(ui.actionMenu);
    actionColumn->setSpacing(0);
    actionColumn->setContentsMargins(0, 3, 0, 0);
    actionColumn->addSpacerItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed));
    ui.actionMenuButtonFrame = frame(ui.actionMenu, "actionMenuButtonFrame");
    ui.actionMenuButtonFrame->setStyleSheet(QString());
    m_actionRow = new QHBoxLayout(ui.actionMenuButtonFrame);
    m_actionRow->setObjectName(QStringLiteral("horizontalLayout_6"));
    m_actionRow->setSpacing(0);
    m_actionRow->setContentsMargins(0, 0, 0, 0);
    QWidget* af = ui.actionMenuButtonFrame;
    auto expanding = [] { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); };
    m_actionRow->addSpacerItem(expanding());
    ui.scrollLeftButton = makeButton(af, "scrollLeftButton", "ActionButton");
    ui.handButton = makeButton(af, "handButton", "ActionButton");
    ui.moveButton = makeButton(af, "moveButton", "ActionButton");
    ui.zoomInButton = makeButton(af, "zoomInButton", "ActionButton");
    ui.zoomOutButton = makeButton(af, "zoomOutButton", "ActionButton");
    ui.logButton = makeButton(af, "logButton", "ActionButton");
    // The order in the row matters: the constructor measures the span from the left scroll button
    // here to the right one added last below.
    for (QPushButton* b : {ui.scrollLeftButton, ui.handButton, ui.moveButton, ui.zoomInButton, ui.zoomOutButton,
                           ui.logButton}) {
        m_actionRow->addWidget(b);
    }
    m_actionRow->addSpacerItem(expanding());
    ui.playbackLimitPrevBtn = makeButton(af, "playbackLimitPrevBtn", "ActionButton");
    m_actionRow->addWidget(ui.playbackLimitPrevBtn);
    m_actionRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    ui.playbackLimitNextBtn = makeButton(af, "playbackLimitNextBtn", "ActionButton");
    m_actionRow->addWidget(ui.playbackLimitNextBtn);
    m_actionRow->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_actionRow->addSpacerItem(expanding());
    ui.actionAlarmBtn = makeButton(af, "actionAlarmBtn", "ActionButton");
    ui.fullScreenButton = makeButton(af, "fullScreenButton", "ActionButton");
    ui.miniModeButton = makeButton(af, "miniModeButton", "ActionButton");
    ui.scrollRightButton = makeButton(af, "scrollRightButton", "ActionButton");
    for (QPushButton* b : {ui.actionAlarmBtn, ui.fullScreenButton, ui.miniModeButton, ui.scrollRightButton}) {
        m_actionRow->addWidget(b);
    }
    m_actionRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    actionColumn->addWidget(ui.actionMenuButtonFrame);
    row->addWidget(ui.actionMenu);
    for (QPushButton* b : {ui.handButton, ui.moveButton, ui.zoomInButton, ui.zoomOutButton}) {
        b->setCheckable(true);
    }
    // Matches CAMERA_ACTION_DRAG, which setCamerasActionMode() falls back to.
    ui.moveButton->setChecked(true);
    ui.buttonGroup = new QButtonGroup(this);
    ui.buttonGroup->setExclusive(true);
    for (QPushButton* b : {ui.handButton, ui.moveButton, ui.zoomInButton, ui.zoomOutButton}) {
        ui.buttonGroup->addButton(b);
    }

    ui.titleMenu = frame(this, "titleMenu");
    ui.titleMenu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QVBoxLayout* titleColumn = new QVBoxLayout(ui.titleMenu);
    titleColumn->setSpacing(0);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    ui.titleMenuButtonFrame = frame(ui.titleMenu, "titleMenuButtonFrame");
    QHBoxLayout* windowRow = new QHBoxLayout(ui.titleMenuButtonFrame);
    windowRow->setSpacing(0);
    windowRow->setContentsMargins(0, 0, 0, 0);
    ui.miniIcon = new QLabel(ui.titleMenuButtonFrame);
    ui.miniIcon->setObjectName(QStringLiteral("miniIcon"));
    ui.miniIcon->setProperty("class", QStringLiteral("Icon"));
    windowRow->addWidget(ui.miniIcon);
    ui.miniLabel = new QLabel(ui.titleMenuButtonFrame);
    ui.miniLabel->setObjectName(QStringLiteral("miniLabel"));
    windowRow->addWidget(ui.miniLabel);
    // Takes up the free width and so pushes the window buttons to the right edge.
    windowRow->addSpacerItem(new QSpacerItem(53, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QWidget* tf = ui.titleMenuButtonFrame;
    ui.stickButton = makeButton(tf, "stickButton", nullptr);
    ui.stickButton->setCheckable(true);
    ui.minimizeButton = makeButton(tf, "minimizeButton", nullptr);
    ui.maximizeButton = makeButton(tf, "maximizeButton", nullptr);
    ui.maximizeButton->setCheckable(true);
    ui.closeButton = makeButton(tf, "closeButton", "CloseButton");
    for (QPushButton* b : {ui.stickButton, ui.minimizeButton, ui.maximizeButton, ui.closeButton}) {
        windowRow->addWidget(b);
    }
    titleColumn->addWidget(ui.titleMenuButtonFrame);
    // Takes up the free height, which keeps the window buttons at the top and the event button at
    // the bottom.
    titleColumn->addSpacerItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ui.titleMenuEventFrame = frame(ui.titleMenu, "titleMenuEventFrame");
    QHBoxLayout* eventRow = new QHBoxLayout(ui.titleMenuEventFrame);
    eventRow->setSpacing(0);
    eventRow->setContentsMargins(0, 0, 0, 0);
    eventRow->addSpacerItem(new QSpacerItem(68, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.eventButton = makeButton(ui.titleMenuEventFrame, "eventButton", nullptr);
    ui.eventButton->setCheckable(true);
    ui.eventButton->setChecked(true);
    eventRow->addWidget(ui.eventButton);
    titleColumn->addWidget(ui.titleMenuEventFrame);
    row->addWidget(ui.titleMenu);
}

// Sets the fixed texts and may run any number of times. The event button is left out because its
// text is the user's name, which updateUserLabel writes.
void MenuPanel::retranslate()
{
    Form& ui = *m_ui;
    ui.playbackLimitPrevBtn->setToolTip(tr("Previous cameras"));
    ui.playbackLimitNextBtn->setToolTip(tr("Next cameras"));
    ui.menuButton->setText(tr("MENU"));
    ui.menuButton->setToolTip(tr("Main menu"));
    ui.liveButton->setText(tr("LIVE"));
    ui.liveButton->setToolTip(tr("Live mode"));
    ui.playbackButton->setText(tr("PLAYBACK"));
    ui.playbackButton->setToolTip(tr("Playback mode"));
    ui.playbackButton->setStatusTip(tr("Quick replay panel"));
    ui.quickReplayButton->setText(tr("QUICK\nREPLAY"));
    ui.quickReplayButton->setToolTip(tr("Quick replay panel"));
    ui.exportButton->setText(tr("EXPORT"));
    ui.exportButton->setToolTip(tr("Add Export tab"));
    ui.layoutButton->setToolTip(tr("Camera Layout panel"));
    ui.scrollLeftButton->setToolTip(tr("Move mode"));
    ui.handButton->setToolTip(tr("Hand mode"));
    ui.zoomInButton->setToolTip(tr("Zoom in"));
    ui.zoomOutButton->setToolTip(tr("Zoom out"));
    ui.logButton->setText(tr("LOG"));
    ui.logButton->setToolTip(tr("Show log"));
    ui.actionAlarmBtn->setToolTip(tr("Call Alarm tab"));
    ui.actionAlarmBtn->setProperty("class", QStringLiteral("ActionButton"));
    ui.fullScreenButton->setToolTip(tr("Full screen mode"));
    ui.miniModeButton->setToolTip(tr("Mini mode"));
    ui.miniLabel->setText(tr("QUOREL"));
    ui.stickButton->setToolTip(tr("Window on top"));
    ui.minimizeButton->setToolTip(tr("Minimize window"));
    ui.maximizeButton->setToolTip(tr("Maximize window"));
    ui.closeButton->setToolTip(tr("Close window"));
}

// Searches all descendants by object name and returns null when no button has that name.
QPushButton* MenuPanel::button(const char* name) const
{
    return findChild<QPushButton*>(QLatin1String(name));
}

// Like button(), but for a widget of any kind, so frames, labels and the "appMenu" menu are found
// too.
QWidget* MenuPanel::part(const char* name) const
{
    return findChild<QWidget*>(QLatin1String(name));
}

// Null when the top-level widget is no MainWindow, for example when the panel stands alone and
// window() returns the panel itself. Callers have to check.
MainWindow* MenuPanel::mainWindow() const
{
    return qobject_cast<MainWindow*>(window());
}

// Shows or hides a main button together with its overlap. A shown button 100 wide adds 100 - 20 =
// 80 to the row's wanted width; a hidden one adds nothing, because its spacer goes back to 0.
void MenuPanel::showMainButton(QPushButton* button, QSpacerItem* spacer, bool show)
{
    if (show) {
        spacer->changeSize(OVERLAP, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    } else {
        spacer->changeSize(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    button->setVisible(show);
    if (QLayout* layout = m_ui->mainMenuButtonFrame->layout()) {
        // Qt does not notice changeSize on a spacer already in a layout; without this the row
        // would keep its old measures.
        layout->invalidate();
    }
}

void MenuPanel::showLiveButton(bool show)
{
    showMainButton(m_ui->liveButton, m_ui->liveSpacer, show);
}

void MenuPanel::showPlaybackButton(bool show)
{
    showMainButton(m_ui->playbackButton, m_ui->playbackSpacer, show);
}

void MenuPanel::showQuickReplayButton(bool show)
{
    showMainButton(m_ui->quickReplayButton, m_ui->quickReplaySpacer, show);
}

void MenuPanel::showExportButton(bool show)
{
    showMainButton(m_ui->exportButton, m_ui->exportSpacer, show);
}

void MenuPanel::showLayoutButton(bool show)
{
    showMainButton(m_ui->layoutButton, m_ui->layoutSpacer, show);
}

void MenuPanel::updateStreamModeButtons()
{
    showQuickReplayButton(false);
}

// Brings the bar in line with a session after login, logout or a change of rights. A null session
// changes nothing. A session that is not logged in first resets the bar to the live role and then
// still passes through the steps below with its own rights.
void MenuPanel::updateForUserSession(UserSession* session)
{
    if (!session) {
        return;
    }
    if (!session->isLogged()) {
        applyViewRole(VIEW_ROLE_LIVE);
    }
    const UserRightsRecord rights = session->userRights();
    updateUserLabel();
    // A setting that is missing or no number reads as 0. A value that is none of the four modes is
    // dropped by the switch in setCamerasActionMode, and the current mode stays.
    setCamerasActionMode(static_cast<CameraActionMode>(session->setting(QStringLiteral("mw_cameras_action_mode")).toInt()));
    // LIVE and PLAYBACK depend on the same right, so a user without playback sees neither half of
    // the switch.
    showLiveButton(rights.playback);
    showPlaybackButton(rights.playback);
    showQuickReplayButton(false);
    showExportButton(rights.exportRight);
    m_appMenu->updateForUserSession(session);
    m_quickReplayPanel->updateForUserSession(session);
    m_layoutPanel->updateForUserSession(session);
}

// Writes the user's name on the event button. Without a controller or with an empty name both text
// and tool tip are cleared, which also removes the name of the previous user.
void MenuPanel::updateUserLabel()
{
    QString text;
    if (m_controller) {
        const QString name = m_controller->userSession()->userName();
        if (!name.isEmpty()) {
            text = tr("Logged as ") + name;
        }
    }
    // The user's name as it stands: no shortcut mark, no markup.
    m_ui->eventButton->setText(plainEntryText(text));
    m_ui->eventButton->setToolTip(plainToolTip(text));
}

// Selects a mode from code by clicking its button, so the check, m_camerasActionMode and
// camerasActionModeChanged go the same way as for the user's click. An unknown mode is ignored.
void MenuPanel::setCamerasActionMode(CameraActionMode mode)
{
    QPushButton* b = nullptr;
    switch (mode) {
    case CAMERA_ACTION_DRAG:
        b = m_ui->moveButton;
        break;
    case CAMERA_ACTION_PAN:
        b = m_ui->handButton;
        break;
    case CAMERA_ACTION_ZOOM_IN:
        b = m_ui->zoomInButton;
        break;
    case CAMERA_ACTION_ZOOM_OUT:
        b = m_ui->zoomOutButton;
        break;
    default:
        return;
    }
    // click() works on a hidden button as well. On one already checked the exclusive group keeps
    // the check, and clicked is still sent, so the mode is announced again.
    b->click();
}

// The slot behind the mode buttons. It depends on sender(), so it has to be reached through a
// signal; a plain call finds no known sender and selects Drag, just as the move button does.
void MenuPanel::setCamerasActionMode()
{
    const QObject* from = sender();
    int mode = CAMERA_ACTION_DRAG;
    if (from == m_ui->handButton) {
        mode = CAMERA_ACTION_PAN;
    } else if (from == m_ui->zoomInButton) {
        mode = CAMERA_ACTION_ZOOM_IN;
    } else if (from == m_ui->zoomOutButton) {
        mode = CAMERA_ACTION_ZOOM_OUT;
    }
    // Stored before the signal goes out, so listeners that ask the panel already get the new mode.
    m_camerasActionMode = mode;
    emit camerasActionModeChanged(static_cast<CameraActionMode>(mode));
}

// Read from the button's check, not from the tab. An alarm view counts as live here, an export
// view as neither live nor playback.
bool MenuPanel::isLiveMode() const
{
    return m_ui->liveButton->isChecked();
}

bool MenuPanel::isPlaybackMode() const
{
    return m_ui->playbackButton->isChecked();
}

// A real change fires toggled and so reaches the window's showAlwaysOnTop. Asking for the state
// already set does nothing, which ends a round trip if the window reports back.
void MenuPanel::setAlwaysOnTop(bool yes)
{
    if (m_ui->stickButton->isChecked() != yes) {
        m_ui->stickButton->setChecked(yes);
    }
}

// setChecked does not send clicked, so this corrects the look without asking the window to
// maximize.
void MenuPanel::updateMaximizeButton(WindowMode mode)
{
    m_ui->maximizeButton->setChecked(mode == WINDOW_MODE_MAXIMIZED);
}

// In Mini mode the bar shrinks to the title part: small icon, label and window buttons. The other
// modes bring back the main, action and event parts.
void MenuPanel::onWindowModeChanged(WindowMode oldMode, WindowMode newMode)
{
    const bool mini = newMode == WINDOW_MODE_MINI;
    m_ui->mainMenu->setVisible(!mini);
    m_ui->actionMenu->setVisible(!mini);
    m_ui->titleMenuEventFrame->setVisible(!mini);
    // setupUi leaves the icon and label shown, so the first mode change is what hides them outside
    // Mini mode.
    m_ui->miniIcon->setVisible(mini);
    m_ui->miniLabel->setVisible(mini);
    // Full screen and Mini leave the maximize check as it was, so it is set right on the way back.
    // For other changes updateMaximizeButton has to be called.
    if (oldMode == WINDOW_MODE_FULLSCREEN || oldMode == WINDOW_MODE_MINI) {
        if (newMode == WINDOW_MODE_MAXIMIZED) {
            m_ui->maximizeButton->setChecked(true);
        } else if (newMode == WINDOW_MODE_NORMAL) {
            m_ui->maximizeButton->setChecked(false);
        }
    }
}

// The tab's index does not matter to the bar. The check relies on the roles being numbered with
// live lowest and alarm highest.
void MenuPanel::onViewRoleChanged(int, ViewRole role)
{
    LOG_ASSERT(role >= VIEW_ROLE_LIVE && role <= VIEW_ROLE_ALARM);
    applyViewRole(role);
}

// Derives four switches from the role, starting from the values for a live view, and then applies
// them together. Roles without a case keep the live values.
void MenuPanel::applyViewRole(ViewRole role)
{
    bool live = true;
    bool playback = false;
    bool mainEnabled = true;
    bool windowModes = true;
    switch (role) {
    case VIEW_ROLE_PLAYBACK:
    case VIEW_ROLE_MONITOR_PLAYBACK:
        live = false;
        playback = true;
        break;
    case VIEW_ROLE_EXPORT:
        // An export view leaves both LIVE and PLAYBACK unchecked, so a click on either counts as a
        // new request. Full screen and Mini are disabled with it.
        live = false;
        windowModes = false;
        break;
    case VIEW_ROLE_ALARM:
        // LIVE stays checked but is disabled along with PLAYBACK and export, so an alarm view
        // cannot be switched from here.
        mainEnabled = false;
        break;
    default:
        break;
    }
    // Sends no clicked signal, so following a role change does not raise another view request.
    m_ui->liveButton->setChecked(live);
    m_ui->playbackButton->setChecked(playback);
    for (QPushButton* b : {m_ui->liveButton, m_ui->playbackButton, m_ui->exportButton}) {
        b->setEnabled(mainEnabled);
    }
    m_ui->fullScreenButton->setEnabled(windowModes);
    m_ui->miniModeButton->setEnabled(windowModes);
}

void MenuPanel::checkEventButton(bool checked)
{
    m_ui->eventButton->setChecked(checked);
}

void MenuPanel::adjustLayoutPanelHeight(int height)
{
    // The menu is kept 5 pixels taller than the panel inside it: a panel of 300 gives a menu of
    // 305.
    m_layoutMenu->setFixedHeight(height + 5);
}

// The click has already flipped the check when this runs. If LIVE was off, the view is requested;
// PLAYBACK keeps its own check until applyViewRole clears it, since the two share no exclusive
// group.
void MenuPanel::onLiveClicked(bool checked)
{
    if (checked) {
        emit liveViewRequested();
    } else {
        // A checked LIVE cannot be unchecked by a click.
        m_ui->liveButton->setChecked(true);
    }
}

// Mirrors onLiveClicked: clicking PLAYBACK while it is on restores the check and requests nothing.
void MenuPanel::onPlaybackClicked(bool checked)
{
    if (checked) {
        emit playbackViewRequested();
    } else {
        m_ui->playbackButton->setChecked(true);
    }
}

void MenuPanel::showPlaybackLimitButtons(bool show)
{
    m_ui->playbackLimitPrevBtn->setVisible(show);
    m_ui->playbackLimitNextBtn->setVisible(show);
}

// Independent of visibility: a button can be set up here while showPlaybackLimitButtons keeps it
// hidden.
void MenuPanel::enablePlaybackLimitButtons(bool enablePrevButton, bool enableNextButton)
{
    m_ui->playbackLimitPrevBtn->setEnabled(enablePrevButton);
    m_ui->playbackLimitNextBtn->setEnabled(enableNextButton);
}

// Returns the spacer right after a widget in its parent's layout, or null when the widget is last
// or another widget follows. In the constructor's row the mini mode button at 15 gives the spacing
// at 16. The layout keeps ownership, so the caller may resize the spacer but not delete it.
QSpacerItem* MenuPanel::spacingAfter(QWidget* widget) const
{
    QLayout* layout = widget->parentWidget() ? widget->parentWidget()->layout() : nullptr;
    LOG_ASSERT(layout);
    const int index = layout->indexOf(widget);
    LOG_ASSERT(index != -1);
    if (index + 1 >= layout->count()) {
        return nullptr;
    }
    QLayoutItem* item = layout->itemAt(index + 1);
    LOG_ASSERT(item);
    return item->spacerItem();
}

// While the lock is on, the buttons that would close, resize, unstick or minimize the window are
// hidden, and Mini mode with them. The full screen button is not touched.
void MenuPanel::setOverAllWindowsMode(bool on)
{
    m_overAllWindows = on;
    for (QPushButton* b : {m_ui->closeButton, m_ui->maximizeButton, m_ui->stickButton, m_ui->minimizeButton}) {
        b->setVisible(!on);
    }
    showMiniModeButton(!on);
}

void MenuPanel::showMiniModeButton(bool show)
{
    if (QSpacerItem* spacing = spacingAfter(m_ui->miniModeButton)) {
        // A hidden button has to give up its overlap too, or the next item would still be pulled
        // 20 to the left.
        spacing->changeSize(show ? OVERLAP : 0, 0);
        m_actionRow->invalidate();
    }
    m_ui->miniModeButton->setVisible(show);
}

// retranslate does not touch the event button, so the "Logged as" text is rebuilt separately in
// the new language.
void MenuPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        updateUserLabel();
    }
    QFrame::changeEvent(event);
}

// The scroll paths serve a row of buttons each followed by its overlap spacing. On
// this bar the mode and log buttons are out of the row and the scroll buttons stay
// hidden, so nothing reaches them; they keep to the walk the row was made for.
void MenuPanel::scrollActionMenuLeft()
{
    // In the row built by the constructor this runs from 15, the mini mode button, down to 3.
    scrollActionMenu(m_actionLast, m_actionFirst, -1);
}

void MenuPanel::scrollActionMenuRight()
{
    scrollActionMenu(2, m_actionCount - 4, 1);
}

// Walks the row from one index to the other: hides the first visible button met and
// takes away its overlap, then shows the next hidden one with its overlap.
void MenuPanel::scrollActionMenu(int from, int to, int step)
{
    bool hidden = false;
    for (int i = from; step > 0 ? i <= to : i >= to; i += step) {
        // Indexes outside the row and items without a widget are passed over, so the walk can
        // cross spacers.
        QLayoutItem* item = i >= 0 && i < m_actionRow->count() ? m_actionRow->itemAt(i) : nullptr;
        QWidget* w = item ? item->widget() : nullptr;
        if (!w) {
            continue;
        }
        QSpacerItem* before = i > 0 ? m_actionRow->itemAt(i - 1)->spacerItem() : nullptr;
        // isVisible is also false when a parent is hidden. While the bar is off screen no button
        // is hidden here, and therefore none is shown either.
        if (!hidden && w->isVisible()) {
            w->hide();
            if (before) {
                before->changeSize(0, 0);
            }
            hidden = true;
        } else if (hidden && w->isHidden()) {
            w->show();
            if (before) {
                before->changeSize(OVERLAP, 0);
            }
            break;
        }
    }
    m_actionRow->invalidate();
}

// Shows as many buttons of the measured range as fit and turns on the scroll buttons when some are
// left over.
void MenuPanel::fitActionMenu()
{
    // The hand button's width plus 3 stands for one place. With a width of 47 a place is 50, and a
    // frame of 230 fits 230 / 50 = 4; the remainder is dropped.
    const int step = m_ui->handButton->width() + 3;
    const int fitting = step > 0 ? m_ui->actionMenuButtonFrame->width() / step : 0;
    int shown = 0;
    for (int i = m_actionFirst; i <= m_actionLast && i < m_actionRow->count(); ++i) {
        if (QWidget* w = m_actionRow->itemAt(i)->widget()) {
            w->setVisible(shown < fitting);
            // Counts the buttons in the range, hidden ones included, so it can be compared with
            // what fits below.
            ++shown;
        }
    }
    // With 5 buttons and room for 4 this stores 4 and the scroll buttons appear; with room for 8
    // it stores 5 and they stay hidden.
    m_visibleActions = qMin(shown, fitting);
    const bool scroll = shown > fitting;
    m_ui->scrollLeftButton->setVisible(scroll);
    m_ui->scrollRightButton->setVisible(scroll);
}
