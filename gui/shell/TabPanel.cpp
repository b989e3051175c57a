/*
 * Runs the row of view tabs: the tab bar, its scroll and add buttons, and the context menus.
 * Operator requests go out as signals such as tabCloseRequested and tabRenameRequested; tabs are
 * added, removed or renamed when the matching method is called, which also updates the hidden
 * folder menu and the scroll buttons. One timer runs for the panel's lifetime and changes the
 * icons of the tabs registered with runAnimation. The controller may be null; the views' roles are
 * then unknown and the add button is not adjusted to a session.
 */
#include "TabPanel.h"

#include "CentralPanel.h"
#include "InputDialog.h"
#include "MainWindow.h"
#include "ModalRunner.h"
#include "PlainText.h"
#include "SkinPaths.h"
#include "UiController.h"
#include "UserSession.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTimerEvent>
#include <QToolButton>
#include <QVariant>

namespace {

// Four frames at this interval make a cycle of 1.2 seconds while a single panel animates.
const int ANIMATION_INTERVAL_MS = 300;
// The width a tab is reckoned at when deciding whether the tabs fit.
const int TAB_WIDTH = 200;

// One frame counter for the whole program.
int s_animationFrame = 0;

QPushButton* barButton(QWidget* parent, const char* name)
{
    QPushButton* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QFrame* styledFrame(QWidget* parent, const char* name)
{
    QFrame* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

}  // namespace

TabPanel::TabPanel(boost::shared_ptr<UiController> controller, QWidget* parent)
    : StylesUpdatableFrame(parent)
    , m_controller(controller)
{
    setupUi();

    m_tabBar->setMovable(true);
    m_tabBar->setSelectionBehaviorOnRemove(QTabBar::SelectPreviousTab);
    m_tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tabBar->setTabsClosable(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setElideMode(Qt::ElideRight);
    connect(m_tabBar, &QTabBar::currentChanged, this, &TabPanel::currentChanged);
    connect(m_tabBar, &QTabBar::tabCloseRequested, this, &TabPanel::tabCloseRequested);
    connect(m_tabBar, &QTabBar::tabMoved, this, &TabPanel::tabMoved);
    // Connected after the relay above, so outside listeners hear of the move before moveAction
    // runs.
    connect(m_tabBar, &QTabBar::tabMoved, this, &TabPanel::moveAction);

    m_folderMenu = new QMenu(this);
    m_folderMenu->setObjectName(QStringLiteral("folderMenu"));
    m_folderButton->setMenu(m_folderMenu);
    connect(m_folderMenu, &QMenu::triggered, this, QOverload<QAction*>::of(&TabPanel::setCurrentIndex));
    // The tab list is kept up to date but not offered.
    m_folderButton->hide();

    m_tabMenu = new QMenu(this);
    m_tabMenu->setObjectName(QStringLiteral("tabMenu"));
    // The actions are made without text; retranslate() below gives them their captions and has to
    // run after the last one exists.
    m_renameAction = m_tabMenu->addAction(QString());
    m_clearTabAction = m_tabMenu->addAction(QString());
    m_closeAction = m_tabMenu->addAction(QString());
    m_closeAllAction = m_tabMenu->addAction(QString());
    m_closeOthersAction = m_tabMenu->addAction(QString());
    m_saveAction = m_tabMenu->addAction(QString());
    // In this menu only the clear action acts through a connection. The others are handled by
    // showTabContextMenu from the menu's answer, and a connection as well would send the request
    // twice.
    connect(m_clearTabAction, &QAction::triggered, this, &TabPanel::requestTabClear);
    // updateTabMenu does not touch these two close actions, so they stay hidden; the clear action
    // is shown there for tabs that are not alarm views.
    m_closeOthersAction->setVisible(false);
    m_closeAllAction->setVisible(false);
    m_clearTabAction->setVisible(false);
    connect(m_tabBar, &QWidget::customContextMenuRequested, this, &TabPanel::showTabContextMenu);

    m_barMenu = new QMenu(this);
    m_barMenu->setObjectName(QStringLiteral("barMenu"));
    m_addTabAction = m_barMenu->addAction(QString());
    connect(m_addTabAction, &QAction::triggered, this, &TabPanel::tabAddRequested);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TabPanel::showBarContextMenu);

    retranslate();

    // Files 1.png to 4.png become frames 0 to 3; frame 3 is also the picture left on a tab when
    // its animation is stopped.
    for (int i = 1; i <= 4; ++i) {
        m_animationFrames.append(
            loadSkinPixmap(QStringLiteral("%1%2.png").arg(skinPath + QStringLiteral("/icons/tabpanel/animation/")).arg(i)));
    }
    m_animationTimer = startTimer(ANIMATION_INTERVAL_MS);

    // QTabBar keeps its two scroll arrows as internal tool buttons. The panel's own buttons click
    // them, the first found serving as left and the second as right; with any other number found
    // they stay unconnected.
    const QList<QToolButton*> arrows = m_tabBar->findChildren<QToolButton*>();
    if (arrows.size() == 2) {
        connect(m_scrollLeftButton, &QPushButton::clicked, arrows.at(0), &QToolButton::click);
        connect(m_scrollRightButton, &QPushButton::clicked, arrows.at(1), &QToolButton::click);
    }
    connect(m_addTabButton, &QPushButton::clicked, this, &TabPanel::tabAddRequested);

    if (m_controller) {
        updateForUserSession(m_controller->userSession().get());
    }
}

TabPanel::~TabPanel()
{
    if (m_animationTimer) {
        killTimer(m_animationTimer);
    }
}

void TabPanel::setupUi()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("TabPanel"));
    }
    resize(411, 38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setWindowTitle(QStringLiteral("Frame"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    QHBoxLayout* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    m_scrollLeftButton = barButton(this, "scrollLeftButton");
    row->addWidget(m_scrollLeftButton);
    QFrame* tabFrame = styledFrame(this, "tabFrame");
    tabFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QHBoxLayout* tabRow = new QHBoxLayout(tabFrame);
    tabRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    tabRow->setSpacing(0);
    tabRow->setContentsMargins(0, 0, 0, 0);
    m_tabBar = new QTabBar(tabFrame);
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    m_tabBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    tabRow->addWidget(m_tabBar);
    row->addWidget(tabFrame);
    m_addTabButton = barButton(this, "addTabButton");
    row->addWidget(m_addTabButton);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_scrollRightButton = barButton(this, "scrollRightButton");
    row->addWidget(m_scrollRightButton);
    row->addWidget(styledFrame(this, "splitter"));
    m_folderButton = barButton(this, "folderButton");
    row->addWidget(m_folderButton);
}

void TabPanel::retranslate()
{
    m_renameAction->setText(tr("Rename"));
    m_closeAction->setText(tr("Close"));
    m_closeAllAction->setText(tr("Close All"));
    m_closeOthersAction->setText(tr("Close Others"));
    m_saveAction->setText(tr("SAVE"));
    m_addTabAction->setText(tr("Add tab"));
    m_clearTabAction->setText(tr("Clear tab"));
}

void TabPanel::updateScrollButtons()
{
    // Crowding is reckoned, not measured from the real tab widths: at a width of 1000, five tabs
    // still fit (1000 < 1000 is false) and a sixth brings up the scroll buttons.
    const bool crowded = width() < TAB_WIDTH * m_tabBar->count();
    m_scrollLeftButton->setVisible(crowded);
    m_scrollRightButton->setVisible(crowded);
}

QString TabPanel::viewRoleIconName(int role)
{
    switch (role) {
    case VIEW_ROLE_PLAYBACK:
        return QStringLiteral("playback");
    case VIEW_ROLE_MONITOR_LIVE:
        return QStringLiteral("monitor_live");
    case VIEW_ROLE_MONITOR_PLAYBACK:
        return QStringLiteral("monitor_play");
    case VIEW_ROLE_EXPORT:
        return QStringLiteral("export");
    // VIEW_ROLE_LIVE lands here, and so does any role without a case above.
    default:
        return QStringLiteral("live");
    }
}

void TabPanel::addTab(int insertIndex, ViewRole role, QString name)
{
    // A user's or a stored view's name: every '&' shows as itself.
    const int index = m_tabBar->insertTab(insertIndex, QIcon(), plainEntryText(name));
    // insertTab returns the place really used, since an insertIndex out of range appends. The
    // first tab becomes current inside that call, so currentChanged goes out before its icon and
    // role are set.
    changeTabIcon(index, role);
    QPushButton* closeButton = new QPushButton();
    closeButton->setObjectName(QStringLiteral("closebtn"));
    // Disabled, so it takes no clicks. setTabButton hands it over to the tab bar, hence no parent
    // above.
    closeButton->setEnabled(false);
    m_tabBar->setTabButton(index, QTabBar::RightSide, closeButton);
    m_tabBar->setTabData(index, static_cast<int>(role));
    m_folderMenu->addAction(plainEntryText(name));
    updateScrollButtons();
}

void TabPanel::removeTab(int index)
{
    m_tabBar->removeTab(index);
    // The list is a copy, so the action can still be reached after removeAction, which only
    // detaches it and leaves the deleting to this code.
    const QList<QAction*> actions = m_folderMenu->actions();
    if (index >= 0 && index < actions.size()) {
        m_folderMenu->removeAction(actions.at(index));
        delete actions.at(index);
    }
    updateScrollButtons();
}

void TabPanel::renameTab(int index, QString name)
{
    if (index >= 0 && index < m_tabBar->count()) {
        m_tabBar->setTabText(index, plainEntryText(name));
        const QList<QAction*> actions = m_folderMenu->actions();
        if (index < actions.size()) {
            actions.at(index)->setText(plainEntryText(name));
        }
    }
    updateScrollButtons();
}

void TabPanel::changeTabIcon(int index, ViewRole role)
{
    m_tabBar->setTabIcon(index, QIcon(skinPath + QStringLiteral("icons/tabpanel/") + viewRoleIconName(role) +
                                      QStringLiteral("_view.png")));
}

void TabPanel::setCurrentIndex(int index)
{
    m_tabBar->setCurrentIndex(index);
}

void TabPanel::setCurrentIndex(QAction* action)
{
    // The action's place in the menu serves as the tab index. An action that is not in the menu
    // gives -1, for which QTabBar does nothing.
    m_tabBar->setCurrentIndex(m_folderMenu->actions().indexOf(action));
}

void TabPanel::updateTabMenu(int index)
{
    // These defaults hold if the controller, the main window or the central panel is absent:
    // saving and renaming are then hidden and clearing is offered.
    ViewRole role = VIEW_ROLE_NONE;
    bool alarm = false;
    if (m_controller) {
        if (MainWindow* window = qobject_cast<MainWindow*>(m_controller->mainView())) {
            if (CentralPanel* views = window->centralPanel()) {
                role = views->viewRole(index);
                alarm = views->isAlarmView(index);
            }
        }
    }
    // Alarm views and roles such as export or monitor playback get neither saving nor renaming.
    const bool named = (role == VIEW_ROLE_LIVE || role == VIEW_ROLE_PLAYBACK || role == VIEW_ROLE_MONITOR_LIVE) && !alarm;
    m_saveAction->setVisible(named);
    m_renameAction->setVisible(named);
    m_clearTabAction->setVisible(!alarm);
}

void TabPanel::showTabContextMenu(QPoint point)
{
    if (point.isNull()) {
        return;
    }
    const int index = m_tabBar->tabAt(point);
    if (index == -1) {
        return;
    }
    updateTabMenu(index);
    const QString text = entryTextSource(m_tabBar->tabText(index));
    // Blocks until the menu closes; null means it was dismissed. The requests below go out as
    // signals, and no tab is changed here.
    QAction* chosen = ModalRunner::exec(*m_tabMenu, m_tabBar->mapToGlobal(point));
    if (!chosen) {
        return;
    }
    if (chosen == m_saveAction) {
        const QString name = askTabName(tr("SAVE VIEW AS BOOKMARK"), tr("Save with name:"), text);
        if (!name.isEmpty()) {
            emit tabSaveRequested(index, name);
        }
    } else if (chosen == m_renameAction) {
        const QString name = askTabName(tr("RENAME TAB"), tr("Tab name"), text);
        if (!name.isEmpty()) {
            emit tabRenameRequested(index, name);
        }
    } else if (chosen == m_closeAction) {
        emit tabCloseRequested(index);
    } else if (chosen == m_closeAllAction) {
        emit tabCloseAllRequested();
    } else if (chosen == m_closeOthersAction) {
        emit tabCloseOthersRequested(index);
    }
    // "Clear tab" acts through its own connection.
}

QString TabPanel::askTabName(const QString& title, const QString& label, const QString& text)
{
    QString result;
    InputDialog dialog(window(), title, label, text, &result, 64, true, Qt::FramelessWindowHint);
    // Anything but Accepted gives an empty string. The callers treat an empty name as a cancel, so
    // accepting an empty field requests nothing either.
    if (ModalRunner::exec(dialog) != QDialog::Accepted) {
        return QString();
    }
    return result;
}

void TabPanel::showBarContextMenu(QPoint point)
{
    if (point.isNull()) {
        return;
    }
    // The point is the panel's own: mapped through the panel, the menu opens at the click.
    // "Add tab" acts through its own connection.
    ModalRunner::exec(*m_barMenu, mapToGlobal(point));
}

void TabPanel::requestTabClear()
{
    emit tabClearRequested(m_tabBar->currentIndex());
}

// Registers a tab for the timer or takes it out. A repeated start is ignored, so this method lists
// no index twice; a stop leaves frame 3 as the icon until something sets another.
void TabPanel::runAnimation(int index, bool start)
{
    if (start) {
        if (!m_animatedTabs.contains(index)) {
            m_animatedTabs.append(index);
        }
        return;
    }
    if (index >= 0 && index < m_tabBar->count() && m_animationFrames.size() > 3) {
        m_tabBar->setTabIcon(index, QIcon(m_animationFrames.at(3)));
    }
    m_animatedTabs.removeAll(index);
}

void TabPanel::runAnimation(QList<int> tabs)
{
    // Replaces the whole set. Tabs that drop out keep the frame they showed last, unlike after a
    // stop through the other overload.
    m_animatedTabs = tabs;
}

void TabPanel::timerEvent(QTimerEvent* event)
{
    // The timer keeps ticking with nothing to animate, but then the frame counter is not advanced
    // here.
    if (event->timerId() != m_animationTimer || m_animatedTabs.isEmpty()) {
        return;
    }
    // With four frames the counter runs 0, 1, 2, 3 and back to 0. It advances once a tick, not
    // once a tab, so the tabs animated here show the same picture.
    s_animationFrame = s_animationFrame >= m_animationFrames.size() - 1 ? 0 : s_animationFrame + 1;
    // qAsConst keeps the loop from detaching the shared list, which could copy it.
    for (int index : qAsConst(m_animatedTabs)) {
        // A removed tab can leave its index behind; it is skipped.
        if (index >= 0 && index < m_tabBar->count()) {
            m_tabBar->setTabIcon(index, QIcon(m_animationFrames.value(s_animationFrame)));
        }
    }
}

void TabPanel::closeTab()
{
    // The tab is found by the button that sent the signal, because tab positions shift as tabs are
    // moved or removed. Without a sender nothing happens.
    QObject* button = sender();
    if (!button) {
        return;
    }
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (m_tabBar->tabButton(i, QTabBar::RightSide) == button) {
            emit tabCloseRequested(i);
            return;
        }
    }
    updateScrollButtons();
}

void TabPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateScrollButtons();
}

void TabPanel::showEvent(QShowEvent* event)
{
    // Qt's tab bar tells its layout nothing of tabs added, renamed or closed while it
    // is hidden (a login or a change in Mini or full-screen mode): the layout would
    // keep the size the bar had before, one tab with arrows or one stretched tab,
    // until the next change of its tabs.
    m_tabBar->updateGeometry();
    updateScrollButtons();
    QWidget::showEvent(event);
}

void TabPanel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void TabPanel::updateForUserSession(UserSession* session)
{
    // A null session hides the button, as does a setting that does not read as true.
    m_addTabButton->setVisible(session && session->setting(QStringLiteral("vs_show_add_tab_button")).toBool());
}
