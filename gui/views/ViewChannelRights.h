#pragma once
// The central panel's answer whether a channel may be shown in a tab of a
// role (role 0: the role of the current tab). A view finds it in the host its
// tiles are given; a host without it restricts nothing.

#include "ViewRole.h"

class ChannelInfo;

class ViewChannelRights
{
public:
    virtual bool isChannelRestricted(const ChannelInfo& channel, bool withServerRights, ViewRole role) = 0;

protected:
    ~ViewChannelRights() = default;
};
