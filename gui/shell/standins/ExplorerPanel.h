/*
 * A frame that holds the explorer's model, the controller and an expanded flag that starts as
 * true. The model is a plain pointer which the panel does not delete, and it is null until
 * setModel is called. The controller is held weakly, so the panel does not keep it alive.
 */
#pragma once
// Stand-in until the explorer lands: the "EXPLORER" panel of the dock.

#include "ExplorerModel.h"
#include "ServerInfo.h"
#include "Types.h"

#include <QFrame>
#include <QList>
#include <QUuid>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class UiController;
class UserSession;

class ExplorerPanel : public QFrame
{
    Q_OBJECT

public:
    explicit ExplorerPanel(QWidget* parent = nullptr) : QFrame(parent) { setObjectName(QStringLiteral("explorerPanel")); }

    void setModel(ExplorerModel* model) { m_model = model; }
    ExplorerModel* model() const { return m_model; }
    void setUiController(boost::weak_ptr<UiController> controller) { m_controller = controller; }
    void toggle(bool checked, bool sendSignal)
    {
        // The state changes in either case; sendSignal false lets a caller set it without toggled
        // coming back. The signal goes out even when the value is the same as before.
        m_expanded = checked;
        if (sendSignal) {
            emit toggled(checked);
        }
    }
    bool isExpanded() const { return m_expanded; }
    virtual void updateForUserSession(UserSession*) {}

signals:
    void toggled(bool checked);
    void exportRequested(QList<ChannelInfo> channels);
    void addChannelRequested(ChannelInfo data);
    void addChannelsToCurrentRequested(QList<ChannelInfo> channels);
    void changeStreamTypeRequested(StreamType streamType, std::string endpoint);
    void deviceConnectionsDialogRequested(ServerInfo serverInfo);
    void bookmarkRemoveRequested(QUuid id);
    void bookmarkRenameRequested(QUuid id);

private:
    ExplorerModel* m_model = nullptr;
    boost::weak_ptr<UiController> m_controller;
    bool m_expanded = true;
};
