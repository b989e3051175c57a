/*
 * An empty frame that declares the replay signals for others to connect to; it keeps neither the
 * controller nor the session.
 */
#pragma once
// Stand-in until the quick-replay panel lands.

#include <QFrame>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class UiController;
class UserSession;

class QuickReplayPanel : public QFrame
{
    Q_OBJECT

public:
    QuickReplayPanel(boost::weak_ptr<UiController>, QWidget* parent) : QFrame(parent) {}
    virtual void updateForUserSession(UserSession*) {}

signals:
    void triggered();
    void timeRelSelected(uint secs);
};
