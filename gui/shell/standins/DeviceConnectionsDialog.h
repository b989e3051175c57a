#pragma once
// Stand-in until the device connections dialog lands.

#include "BaseDialog.h"
#include "ServerInfo.h"

class DeviceConnectionsDialog : public BaseDialog
{
    Q_OBJECT

public:
    DeviceConnectionsDialog(QWidget* parent, const ServerInfo&) : BaseDialog(parent)
    {
        setObjectName(QStringLiteral("DeviceConnectionsDialog"));
    }
};
