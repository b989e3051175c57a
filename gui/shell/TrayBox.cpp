/*
 * Puts an icon in the system tray, builds its menu and passes the menu choices on as signals,
 * leaving the actual switching and quitting to whoever is connected. Construction creates the
 * icon, then the actions and the menu, then the texts, since each step uses objects made before
 * it. Each notice is also logged and remembered, and a click on a balloon reads that memory.
 */
#include "TrayBox.h"

#include "Logging.h"
#include "MainWindow.h"
#include "SkinPaths.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>

TrayBox::TrayBox(QObject* parent)
    : QObject(parent)
{
    // The cast yields null for a parent of another type, and prepareBeforeShow() relies on the
    // pointer being set.
    m_mainWindow = qobject_cast<MainWindow*>(parent);
    LOG_ASSERT(m_mainWindow);

    m_trayIcon = new QSystemTrayIcon(this);
    m_iconFolder = skinPath + QStringLiteral("icons/");
    m_trayIcon->setIcon(QIcon(m_iconFolder + QStringLiteral("quorelsecurity.png")));
    connect(m_trayIcon, &QSystemTrayIcon::messageClicked, this, &TrayBox::messageClicked);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TrayBox::iconActivated);
    createMenu();
    retranslate();
    // Without a tray on the desktop Qt shows nothing and says so once.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayIcon->show();
    }
}

TrayBox::~TrayBox()
{
    // The menu has no parent and setContextMenu() takes no ownership, so it is deleted here, after
    // the icon that refers to it.
    delete m_trayIcon;
    delete m_menu;
}

void TrayBox::createMenu()
{
    m_miniModeAction = new QAction(this);
    connect(m_miniModeAction, &QAction::triggered, this, &TrayBox::minimizePressed);
    m_maximizeAction = new QAction(this);
    connect(m_maximizeAction, &QAction::triggered, this, &TrayBox::maximizePressed);
    // Kept for the window's restore slot; the menu does not offer it.
    m_restoreAction = new QAction(this);
    connect(m_restoreAction, &QAction::triggered, this, &TrayBox::restorePressed);
    m_quitAction = new QAction(this);
    connect(m_quitAction, &QAction::triggered, this, &TrayBox::quitPressed);

    m_menu = new QMenu();
    m_menu->addAction(m_miniModeAction);
    m_menu->addAction(m_maximizeAction);
    m_menu->addSeparator();
    m_menu->addAction(m_quitAction);
    m_trayIcon->setContextMenu(m_menu);
    // The window's mode can change while the menu is closed, so the enabled states are worked out
    // each time it opens.
    connect(m_menu, &QMenu::aboutToShow, this, &TrayBox::prepareBeforeShow);
    m_menu->installEventFilter(this);
}

void TrayBox::retranslate()
{
    m_trayIcon->setToolTip(tr("QuorelDirurodo Client application"));
    m_miniModeAction->setText(tr("Mi&ni mode"));
    m_maximizeAction->setText(tr("Ma&ximize"));
    m_restoreAction->setText(tr("&Restore"));
    m_quitAction->setText(tr("&Quit"));
}

bool TrayBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_menu && event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    // The language change goes on to the menu as well, so it still handles the event itself.
    return QObject::eventFilter(watched, event);
}

void TrayBox::prepareBeforeShow()
{
    // The entry for the current mode is disabled; when the window is in neither mode, both can be
    // chosen.
    m_maximizeAction->setEnabled(!m_mainWindow->isMaximizedMode());
    m_miniModeAction->setEnabled(!m_mainWindow->isMiniMode());
    m_restoreAction->setEnabled(m_mainWindow->isMinimized());
}

void TrayBox::showMessage(const QString& message, const QString& title, QSystemTrayIcon::MessageIcon icon)
{
    // Qt takes the title first, this method the message first. The timeout is in milliseconds, so
    // 10000 asks for 10 seconds.
    m_trayIcon->showMessage(title, message, icon, m_messageTimeout);
    // Also where no tray shows it (a desktop without one): the log keeps what was said.
    Logger::Log(LOG_INFO, "TRAY", "Message \"%s\": %s", title.toStdString(), message.toStdString());
    m_lastMessage = message;
    m_lastTitle = title;
    m_lastIcon = icon;
    ++m_messageCount;
}

void TrayBox::messageClicked()
{
    QGuiApplication::clipboard()->setText(m_lastMessage, QClipboard::Clipboard);
}

void TrayBox::iconActivated(QSystemTrayIcon::ActivationReason)
{
    // Activating the icon has no effect of its own; the menu and the balloons act.
}
