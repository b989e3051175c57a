#pragma once
// The kinds of the explorer tree's items and the data roles every explorer view and
// filter reads. A bookmark item and the bookmark section item share the kind
// Bookmark; the section item is told apart by ROLE_STUB.

#include <Qt>

namespace ExplorerItem {

enum Kind
{
    Server = 0,
    Channel = 1,
    Bookmark = 2,
};

enum Role
{
    ROLE_DATA = Qt::UserRole,        // ServerInfo, ChannelInfo or the bookmark's uuid text
    ROLE_KIND = Qt::UserRole + 1,    // Kind
    ROLE_SORT = Qt::UserRole + 2,    // the item's text
    ROLE_CHECKED = Qt::UserRole + 3, // the check state last taken over
    ROLE_STATUS = Qt::UserRole + 5,  // a channel's status text
    ROLE_STUB = Qt::UserRole + 6,    // true on the bookmark section item
};

}  // namespace ExplorerItem
