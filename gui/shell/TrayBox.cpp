#include "TrayBox.h"

#include "Logging.h"
#include "MainWindow.h"
#include "SkinPaths.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>

TrayBox::TrayBox(QObject* parent)
    : QObject(parent)
{
    m_mainWindow = qobject_cast<MainWindow*>(parent);
    LOG_ASSERT(m_mainWindow);

    m_trayIcon = new QSystemTrayIcon(this);
    m_iconFolder = skinPath + QStringLiteral("icons/");
    m_trayIcon->setIcon(QIcon(m_iconFolder + QStringLiteral("quorelsecurity.png")));
    connect(m_trayIcon, &QSystemTrayIcon::messageClicked, this, &TrayBox::messageClicked);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TrayBox::iconActivated);
    m_trayIcon->setToolTip(tr("QuorelDirurodo Client application"));
    createMenu();
    // Without a tray on the desktop Qt shows nothing and says so once.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayIcon->show();
    }
}

TrayBox::~TrayBox()
{
    delete m_trayIcon;
    delete m_menu;
}

void TrayBox::createMenu()
{
    m_miniModeAction = new QAction(tr("Mi&ni mode"), this);
    connect(m_miniModeAction, &QAction::triggered, this, &TrayBox::minimizePressed);
    m_maximizeAction = new QAction(tr("Ma&ximize"), this);
    connect(m_maximizeAction, &QAction::triggered, this, &TrayBox::maximizePressed);
    // Kept for the window's restore slot; the menu does not offer it.
    m_restoreAction = new QAction(tr("&Restore"), this);
    connect(m_restoreAction, &QAction::triggered, this, &TrayBox::restorePressed);
    m_quitAction = new QAction(tr("&Quit"), this);
    connect(m_quitAction, &QAction::triggered, this, &TrayBox::quitPressed);

    m_menu = new QMenu();
    m_menu->addAction(m_miniModeAction);
    m_menu->addAction(m_maximizeAction);
    m_menu->addSeparator();
    m_menu->addAction(m_quitAction);
    m_trayIcon->setContextMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &TrayBox::prepareBeforeShow);
}

void TrayBox::prepareBeforeShow()
{
    m_maximizeAction->setEnabled(!m_mainWindow->isMaximizedMode());
    m_miniModeAction->setEnabled(!m_mainWindow->isMiniMode());
    m_restoreAction->setEnabled(m_mainWindow->isMinimized());
}

void TrayBox::showMessage(const QString& message, const QString& title, QSystemTrayIcon::MessageIcon icon)
{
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
