#pragma once
// What the explorer asks of the host of the tabs about the current tab: whether a
// channel may be shown, whether it is shown, and what kind of tab is current. The
// central panel answers; the window hands it to the explorer model. Without an
// answerer nothing is restricted and no tab is current.

#include "ViewChannelRights.h"
#include "ViewRole.h"

class ChannelInfo;

class ExplorerViewQueries : public ViewChannelRights
{
public:
    // Role 0 in isChannelRestricted means the role of the current tab.
    virtual bool isActiveChannel(const ChannelInfo& channel) = 0;
    virtual ViewRole currentViewRole() = 0;
    // The current tab is an export tab that holds its maximum of channels.
    virtual bool isExportViewFull() = 0;
    // The current tab's role is live or monitor live.
    virtual bool isLiveView() = 0;
    virtual bool isPlaybackLimitActive() = 0;
    // The current tab is a grid of cameras.
    virtual bool hasCurrentCamerasView() = 0;

protected:
    ~ExplorerViewQueries() = default;
};
