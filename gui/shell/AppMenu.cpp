/*
 * Builds the application menu from button tiles, with a submenu that holds the view settings panel
 * and one for the setup dialogs. A click on a tile triggers its action, which emits a request or
 * calls the main window, and hides the menu. Before the menu shows, the user's rights decide which
 * entries are visible; showEvent then computes the sizes. Hovering is handled in the event filter,
 * because the tiles and not the menu receive the mouse, and m_checked lists the tiles lit at the
 * moment.
 */
#include "AppMenu.h"

#include "AboutDialog.h"
#include "AppMenuButton.h"
#include "BaseDialog.h"
#include "Logging.h"
#include "MainWindow.h"
#include "ModalRunner.h"
#include "UiController.h"
#include "UserSession.h"
#include "VideoViewPanel.h"

#include <QEvent>
#include <QWidgetAction>

AppMenu::AppMenu(boost::shared_ptr<UiController> controller, QWidget* parent)
    : QMenu(parent)
    , m_controller(controller)
{
    m_viewMenu = new QMenu(this);
    QWidgetAction* viewPanelAction = new QWidgetAction(m_viewMenu);
    m_viewPanel = new VideoViewPanel(m_controller, this);
    viewPanelAction->setDefaultWidget(m_viewPanel);
    m_viewMenu->addAction(viewPanelAction);
    // The entries are created without texts; retranslate fills them in once all seven exist.
    m_viewAction = addEntry(this, QStringLiteral("view"), QString(), QString(), true);
    m_viewAction->setMenu(m_viewMenu);
    // Connected signal to signal: the panel's request is passed on unchanged, with its flag for an
    // independent monitor.
    connect(m_viewPanel, &VideoViewPanel::addNewMonitorRequested, this, &AppMenu::addNewMonitorRequested);

    m_setupMenu = new QMenu(this);
    m_setupMenu->setObjectName(QStringLiteral("setupmenu"));
    m_deviceConnectionsAction = addEntry(m_setupMenu, QStringLiteral("setup_device_connect"), QString(), QString(), false);
    m_clientSetupAction = addEntry(m_setupMenu, QString(), QString(), QString(), false);
    m_userSetupAction = addEntry(m_setupMenu, QStringLiteral("setup_user"), QString(), QString(), false);
    m_setupAction = addEntry(this, QStringLiteral("setup"), QString(), QString(), true);
    m_setupAction->setMenu(m_setupMenu);

    m_logoutAction = addEntry(this, QStringLiteral("logout"), QString(), QString(), false);
    m_closeAction = addEntry(this, QStringLiteral("close"), QString(), QString(), false);
    retranslate();

    // The setup requests and the logout run after the menu has closed.
    connect(m_deviceConnectionsAction, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(this, &AppMenu::deviceConnectionsDialogRequested, Qt::QueuedConnection);
    });
    connect(m_clientSetupAction, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(this, &AppMenu::clientSetupDialogRequested, Qt::QueuedConnection);
    });
    connect(m_userSetupAction, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(this, &AppMenu::userSetupRequested, Qt::QueuedConnection);
    });
    connect(m_logoutAction, &QAction::triggered, this, [this] {
        // The menu may have no parent, or one in another kind of window; then the click only
        // closes the menu. Using the window as the context object drops the queued logout if the
        // window is destroyed first.
        if (MainWindow* window = parentWidget() ? qobject_cast<MainWindow*>(parentWidget()->window()) : nullptr) {
            QMetaObject::invokeMethod(window, [window]() { window->logout(); }, Qt::QueuedConnection);
        }
    });
    connect(m_closeAction, &QAction::triggered, this, [this] {
        if (MainWindow* window = parentWidget() ? qobject_cast<MainWindow*>(parentWidget()->window()) : nullptr) {
            window->exit();
        }
    });

    // Clears the highlight on closing, so the menu does not open next time with an old tile lit.
    connect(this, &QMenu::aboutToHide, this, &AppMenu::uncheckItems);
    connect(this, &QMenu::aboutToShow, this, &AppMenu::prepareBeforeShow);
    if (m_controller) {
        m_viewPanel->updateForUserSession(m_controller->userSession().get());
    }
}

// The tile starts as a child of this menu, but QWidgetAction moves it into the menu that shows it.
// The event filter relies on that when it takes the tile's parent as its menu.
QWidgetAction* AppMenu::addEntry(QMenu* menu, const QString& name, const QString& title, const QString& info,
                                 bool hasSubmenu)
{
    QWidgetAction* action = new QWidgetAction(this);
    AppMenuButton* button = new AppMenuButton(m_controller, this, title, info, name, QString(), hasSubmenu);
    button->setCheckable(true);
    button->setObjectName(QStringLiteral("appmenubutton"));
    button->installEventFilter(this);
    action->setDefaultWidget(button);
    m_buttons.append(button);
    // Slots run in the order they were connected, so the action fires while the menu is still open
    // and the hide follows. That is why requests that open a dialog are queued.
    connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
    connect(button, &QPushButton::clicked, this, &QMenu::hide);
    menu->addAction(action);
    return action;
}

void AppMenu::retranslate()
{
    entryButton(m_viewAction)->setTexts(tr("View"), tr("Customize the display mode."));
    entryButton(m_setupAction)->setTexts(tr("Setup"), tr("Configure servers, cameras and streaming."));
    entryButton(m_deviceConnectionsAction)->setTexts(tr("Manage device connections"), QString());
    entryButton(m_clientSetupAction)->setTexts(tr("Client Setup"), QString());
    entryButton(m_userSetupAction)->setTexts(tr("User Setup"), QString());
    entryButton(m_logoutAction)->setTexts(tr("Logout"), tr("Logout current logged user."));
    entryButton(m_closeAction)->setTexts(tr("Close"), tr("Quit the application."));
}

// Null for a missing action or one that holds another widget, such as the view panel's.
AppMenuButton* AppMenu::entryButton(QWidgetAction* action) const
{
    return action ? qobject_cast<AppMenuButton*>(action->defaultWidget()) : nullptr;
}

void AppMenu::setModel(ExplorerModel* model)
{
    LOG_ASSERT(model);
    m_model = model;
}

void AppMenu::updateForUserSession(UserSession* session)
{
    m_viewPanel->updateForUserSession(session);
}

// Runs on aboutToShow, ahead of showEvent, which relies on the visibility set here to size the
// setup submenu.
void AppMenu::prepareBeforeShow()
{
    UserRightsRecord rights;
    if (m_controller) {
        rights = m_controller->userSession()->userRights();
    }
    m_viewAction->setVisible(rights.guiSetup || rights.multiMonitor);
    m_userSetupAction->setVisible(rights.userSetup);
    m_deviceConnectionsAction->setVisible(rights.devices);
    m_clientSetupAction->setVisible(rights.clientSetup);
    // Setup appears as soon as one of its three entries does: with only the devices right it opens
    // a submenu of a single row.
    m_setupAction->setVisible(rights.userSetup || rights.devices || rights.clientSetup);
    m_logoutAction->setVisible(true);
    bool locked = false;
    if (m_controller) {
        if (MainWindow* window = qobject_cast<MainWindow*>(m_controller->mainView())) {
            locked = window->isOverAllWindowsMode();
        }
    }
    // While the main window is locked over all other windows, the menu offers no way to close the
    // application.
    m_closeAction->setVisible(!locked);
}

void AppMenu::uncheckItems()
{
    for (AppMenuButton* button : qAsConst(m_checked)) {
        button->setChecked(false);
    }
    m_checked.clear();
}

void AppMenu::showAboutDialog()
{
    AboutDialog dialog(window());
    BaseDialog::execCentered(&dialog, window());
}

void AppMenu::highlight(AppMenuButton* button)
{
    // Clears the previous tiles first, so only the new tile and the entry leading to it are lit.
    // Hovering over User Setup lights that tile and Setup.
    uncheckItems();
    button->setChecked(true);
    m_checked.append(button);
    // An open submenu keeps its entry in the menu above lit.
    for (QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
        QMenu* menu = qobject_cast<QMenu*>(up);
        if (!menu || !menu->menuAction()) {
            continue;
        }
        for (QWidgetAction* entry : {m_viewAction, m_setupAction}) {
            if (entry->menu() == menu) {
                AppMenuButton* parentButton = entryButton(entry);
                parentButton->setChecked(true);
                m_checked.append(parentButton);
            }
        }
    }
}

bool AppMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (AppMenuButton* button = qobject_cast<AppMenuButton*>(watched)) {
        if (event->type() == QEvent::Enter) {
            highlight(button);
            // The tile takes the mouse, not the menu: the menu makes its entry the active
            // one itself, which opens the entry's submenu (and closes another's).
            if (QMenu* menu = qobject_cast<QMenu*>(button->parentWidget())) {
                for (QAction* action : menu->actions()) {
                    QWidgetAction* entry = qobject_cast<QWidgetAction*>(action);
                    // Skips an entry that is already active, so moving back onto its tile does not
                    // activate it a second time.
                    if (entry && entry->defaultWidget() == button && menu->activeAction() != entry) {
                        menu->setActiveAction(entry);
                    }
                }
            }
        } else if (event->type() == QEvent::Leave) {
            QMenu* menu = qobject_cast<QMenu*>(button->parentWidget());
            QAction* active = menu ? menu->activeAction() : nullptr;
            // A tile whose submenu is open stays lit when the mouse leaves it for that submenu.
            if (!(active && active->menu())) {
                button->setChecked(false);
            }
        }
    }
    // The event is only observed here and still reaches the tile.
    return QMenu::eventFilter(watched, event);
}

// Works from the tiles' actual sizes, so the result is right only after showEvent has fixed them.
// The width is that of the first tile found.
QSize AppMenu::sizeHint() const
{
    int width = 0;
    for (QWidgetAction* entry : {m_setupAction, m_closeAction, m_viewAction, m_logoutAction}) {
        if (AppMenuButton* button = entryButton(entry)) {
            width = button->width();
            break;
        }
    }
    int height = 0;
    for (QWidgetAction* entry : {m_viewAction, m_logoutAction, m_setupAction, m_closeAction}) {
        if (AppMenuButton* button = entryButton(entry)) {
            height += button->height();
        }
    }
    return QSize(width, height);
}

void AppMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Comes first, because the menu's size and the submenu's height below are read from the tiles.
    for (AppMenuButton* button : qAsConst(m_buttons)) {
        button->updateSize();
        button->setFixedSize(button->sizeHint());
    }
    const int viewHeight = m_viewPanel->updateHeight();
    // The height is 0 when the user has neither view right; the View entry is hidden then, and its
    // submenu keeps its size. Otherwise 5 pixels are added, so a panel of 450 gets a menu of 455.
    if (viewHeight != 0) {
        m_viewMenu->setFixedHeight(viewHeight + 5);
    }
    setFixedSize(sizeHint());
    // The submenu is as tall as the entries the user may use: a hidden one leaves no empty row.
    int setupHeight = 0;
    for (QWidgetAction* entry : {m_deviceConnectionsAction, m_clientSetupAction, m_userSetupAction}) {
        // Asks the action, not the tile: a tile in a closed submenu is not visible on screen even
        // when its entry is allowed.
        if (entry->isVisible()) {
            setupHeight += entryButton(entry)->height();
        }
    }
    m_setupMenu->setFixedSize(entryButton(m_deviceConnectionsAction)->width(), setupHeight);
}

void AppMenu::changeEvent(QEvent* event)
{
    QMenu::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
