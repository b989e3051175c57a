/*
 * An empty dialog known by its object name: the controller is dropped on construction and a user
 * session changes nothing in it.
 */
#pragma once
// Stand-in until the client setup dialog lands.

#include "BaseDialog.h"

#include <boost/weak_ptr.hpp>

class UiController;
class UserSession;

class ClientSetupDialog : public BaseDialog
{
    Q_OBJECT

public:
    ClientSetupDialog(QWidget* parent, boost::weak_ptr<UiController>) : BaseDialog(parent)
    {
        setObjectName(QStringLiteral("ClientSetupDialog"));
    }
    virtual void updateForUserSession(UserSession*) {}
};
