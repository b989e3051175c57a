/*
 * An empty frame that ignores its controller and the session, and whose updateHeight answers 0
 * whatever the state.
 */
#pragma once
// Stand-in until the view settings panel lands.

#include <QFrame>

#include <boost/shared_ptr.hpp>

class UiController;
class UserSession;

class VideoViewPanel : public QFrame
{
    Q_OBJECT

public:
    VideoViewPanel(boost::shared_ptr<UiController>, QWidget* parent) : QFrame(parent) {}
    virtual void updateForUserSession(UserSession*) {}
    int updateHeight() { return 0; }

signals:
    void addNewMonitorRequested(bool independent);
};
