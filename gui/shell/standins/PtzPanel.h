/*
 * A named frame that keeps a weak reference to the controller, so the panel does not prolong its
 * life; a change of user session leaves it as it is.
 */
#pragma once
// Stand-in until the PTZ control panel lands.

#include <QFrame>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class UiController;
class UserSession;

class PtzPanel : public QFrame
{
    Q_OBJECT

public:
    explicit PtzPanel(QWidget* parent = nullptr) : QFrame(parent) { setObjectName(QStringLiteral("ptzPanel")); }

    void setController(boost::weak_ptr<UiController> controller) { m_controller = controller; }
    virtual void updateForUserSession(UserSession*) {}

signals:
    void ptzToggled(bool checked);

private:
    boost::weak_ptr<UiController> m_controller;
};
