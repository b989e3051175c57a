#pragma once
// Stand-in until the user setup dialog lands.

#include "BaseDialog.h"

#include <boost/weak_ptr.hpp>

class UiController;

class UserSetupDialog : public BaseDialog
{
    Q_OBJECT

public:
    UserSetupDialog(boost::weak_ptr<UiController>, QWidget* parent) : BaseDialog(parent)
    {
        setObjectName(QStringLiteral("UserSetupDialog"));
    }
};
