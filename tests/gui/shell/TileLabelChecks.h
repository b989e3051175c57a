#pragma once
// The rule that each tile names its camera as the operator named it, for the window
// tests and the random walks through the main window. Like the other checks beside it,
// it answers with an empty text when the rule holds and otherwise says what breaks it.
//
//   tileLabelsBreach   every tile of the current tab (and of the shown monitors) that
//                      shows a camera and its camera-name label paints the name the
//                      logged-in user gave that camera, as their row of the channel
//                      holds it now; for a camera they never named (its row still holds
//                      the name the client made up at the recorder's first login, or it
//                      has no row) the name its recorder reports, as the client holds it.
//
// What is read is what the label paints: the tile's overlay lays the label's kept text
// over the picture (or the label paints it itself while no picture plays), so the
// label's text is what the operator reads; a hidden label is left to the checks of the
// controls.

#include "CameraIndicatorPanel.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "Client.h"
#include "DatabaseManager.h"
#include "MainWindow.h"
#include "QuorelApplication.h"
#include "Types.h"
#include "UserSession.h"

#include <boost/uuid/uuid_io.hpp>

#include <QLabel>
#include <QStringList>

namespace truth {

// The name the operator should read on a tile of the channel, or a null text when
// nothing tells it (the user's rows cannot be read, or neither a row nor the client
// knows the channel). `devices` are the user's recorders as the database holds them.
inline QString expectedCameraName(const QList<DeviceRecord>& devices, const ChannelInfo& channel)
{
    const QString endpoint = QString::fromStdString(channel.endpoint);
    const QString uuid = QString::fromStdString(boost::uuids::to_string(channel.id));
    for (const DeviceRecord& device : devices) {
        if (device.endpoint() != endpoint) {
            continue;
        }
        const auto row = device.channels.constFind(uuid);
        const QString unnamed = QString::fromStdString(MakeDefaultChannelName(static_cast<int>(channel.chan.index())));
        if (row != device.channels.constEnd() && !row->name.isEmpty() && row->name != unnamed) {
            return row->name;
        }
        break;
    }
    Client* client = QuorelApplication::client();
    if (!client) {
        return QString();
    }
    const ChannelInfo held = client->GetChannelById(channel.GetFullId());
    return held.id.is_nil() ? QString() : QString::fromStdString(held.chan.name());
}

inline QString tileLabelsBreach(MainWindow& w, const UserSession& session)
{
    if (!session.isLogged()) {
        return QString();
    }
    QList<DeviceRecord> devices;
    if (!DatabaseManager::loadUserDevices(session.userId(), devices)) {
        return QStringLiteral("the user's recorders could not be read");
    }
    CentralPanel* views = w.centralPanel();
    QList<CamerasView*> shown;
    if (CamerasView* current = views->currentCamerasView()) {
        shown << current;
    }
    for (CamerasView* monitor : views->additionalMonitors()) {
        if (monitor->isVisible()) {
            shown << monitor;
        }
    }
    QStringList wrong;
    for (CamerasView* view : shown) {
        for (int i = 0; i < view->camerasCount(); ++i) {
            CameraPanel* tile = view->cameraAt(i);
            if (!tile || tile->isEmpty() || !tile->isVisible() || tile->channel().id.is_nil()) {
                continue;
            }
            CameraIndicatorPanel* overlay = tile->indicatorPanel();
            const QLabel* label = overlay ? overlay->form().cameraNameLabel : nullptr;
            if (!label || !label->isVisibleTo(overlay)) {
                continue;
            }
            const QString expected = expectedCameraName(devices, tile->channel());
            if (!expected.isNull() && label->text() != expected) {
                wrong << QStringLiteral("tile %1 of tab '%2' reads \"%3\" for the camera named \"%4\"")
                             .arg(i)
                             .arg(view->name(), label->text(), expected);
            }
        }
    }
    return wrong.join(QStringLiteral("; "));
}

}  // namespace truth
