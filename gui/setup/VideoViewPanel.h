#pragma once

#include <QFrame>
#include <QString>
#include <QVariant>

#include <boost/shared_ptr.hpp>

class UiController;
class UserSession;

namespace Ui {
class VideoViewPanel;
}

// "View settings" of the menu's view entry: the logged-in user's display settings
// (camera overlay, aspect ratio, window lock, streaming mode, tab button, PTZ panel),
// each written at once through the controller, and the two buttons that ask for a
// monitor window. The groups follow the user's rights; the panel keeps no value of its
// own, everything comes back through the session's notification.
class VideoViewPanel : public QFrame
{
    Q_OBJECT

public:
    VideoViewPanel(boost::shared_ptr<UiController> controller, QWidget* parent);
    ~VideoViewPanel() override;

    int updateHeight();
    virtual void updateForUserSession(UserSession* session);
    void setWindowLockMode(bool locked);

signals:
    void addNewMonitorRequested(bool independent);

public slots:
    void saveShowServer(int state);
    void saveShowCamera(int state);
    void saveShowTimestamp(int state);
    void saveShowStatus(int state);
    void saveEnableStatistics(int state);
    void saveAspectRatio(int state);
    void saveWindowLockMode(int val);
    void saveStreamingMode(int val);
    void saveShowAddTabButton(int state);
    void saveShowPtzPanel(int state);
    void addNewMonitor();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyRights(UserSession* session);
    void loadSettings(UserSession* session);
    void loadStreamingMode(const QVariant& value);
    void loadWindowLockMode(const QVariant& value);
    void blockControlSignals(bool block);
    int computeHeight() const;
    // Writes one setting for the logged-in user when it holds the GUI setup right.
    void saveSetting(const QString& key, const QVariant& value);
    bool hasRight(bool multiMonitor, const char* what) const;

    Ui::VideoViewPanel* m_ui;
    boost::shared_ptr<UiController> m_controller;
    bool m_showViewSettings = true;
    bool m_showWindowLock = true;
    bool m_showStreamingMode = true;
    bool m_showMultiMonitor = true;
    bool m_showGuiSettings = true;
    int m_panelHeight = 0;
};
