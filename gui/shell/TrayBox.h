#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class MainWindow;
class QAction;
class QMenu;

// The tray icon of the client: its menu switches the main window to Mini or Maximized
// mode or ends the program, and it shows the window's balloon notices. Clicking a
// balloon copies the last notice's text to the clipboard. The parent must be the
// main window.
class TrayBox : public QObject
{
    Q_OBJECT

public:
    explicit TrayBox(QObject* parent);
    ~TrayBox() override;

    void showMessage(const QString& message, const QString& title, QSystemTrayIcon::MessageIcon icon);
    QString lastMessage() const { return m_lastMessage; }
    QString lastTitle() const { return m_lastTitle; }
    QSystemTrayIcon::MessageIcon lastIcon() const { return m_lastIcon; }
    int messageCount() const { return m_messageCount; }
    QMenu* menu() const { return m_menu; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }

signals:
    void quitPressed();
    void restorePressed();
    void minimizePressed();
    void maximizePressed();

public slots:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void messageClicked();
    void prepareBeforeShow();

protected:
    // The menu has no parent widget: the language change reaches it as a window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    void retranslate();

    QAction* m_miniModeAction = nullptr;
    QAction* m_maximizeAction = nullptr;
    QAction* m_restoreAction = nullptr;
    QAction* m_quitAction = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_menu = nullptr;
    QString m_iconFolder;
    QString m_lastMessage;
    QString m_lastTitle;
    QSystemTrayIcon::MessageIcon m_lastIcon = QSystemTrayIcon::NoIcon;
    int m_messageCount = 0;
    int m_messageTimeout = 10000;
    MainWindow* m_mainWindow = nullptr;
};
