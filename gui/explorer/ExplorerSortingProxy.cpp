/*
 * Decides which of two rows comes first in the explorer tree. lessThan reads the kind of both rows
 * and passes two channels or two servers to their own comparison, which takes the full record out
 * of ROLE_DATA. A server against a bookmark is settled by kind alone, and other pairs fall to Qt's
 * default comparison.
 */
#include "ExplorerSortingProxy.h"

#include "ExplorerItem.h"
#include "Logging.h"
#include "ServerInfo.h"
#include "Types.h"

#include <algorithm>

using namespace ExplorerItem;

ExplorerSortingProxy::ExplorerSortingProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

bool ExplorerSortingProxy::filterAcceptsRow(int, const QModelIndex&) const
{
    return true;
}

bool ExplorerSortingProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int leftKind = left.data(ROLE_KIND).toInt();
    const int rightKind = right.data(ROLE_KIND).toInt();
    if (leftKind == Channel && rightKind == Channel) {
        return lessThanChannels(left, right);
    }
    if (leftKind == Server && rightKind == Server) {
        return lessThanServers(left, right);
    }
    const auto serverOrBookmark = [](int kind) { return kind == Server || kind == Bookmark; };
    if (leftKind != rightKind && serverOrBookmark(leftKind) && serverOrBookmark(rightKind)) {
        // True only with the server on the left, so the swapped call gives false and the order
        // stays consistent.
        return leftKind == Server;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

bool ExplorerSortingProxy::lessThanChannels(const QModelIndex& left, const QModelIndex& right)
{
    const QVariant l = left.data(ROLE_DATA);
    const QVariant r = right.data(ROLE_DATA);
    LOG_ASSERT(l.canConvert<ChannelInfo>() && r.canConvert<ChannelInfo>());
    // Bytes as signed values: names starting with a non-ASCII character come first.
    const std::string a = l.value<ChannelInfo>().chan.name();
    const std::string b = r.value<ChannelInfo>().chan.name();
    // Compares byte by byte, not by number: "Cam 10" comes before "Cam 2" because '1' is 49 and
    // '2' is 50. The cast fixes the order where plain char is unsigned; a byte 0xC3 counts as -61,
    // below 'A' at 65.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<signed char>(x) < static_cast<signed char>(y);
    });
}

bool ExplorerSortingProxy::lessThanServers(const QModelIndex& left, const QModelIndex& right)
{
    const ServerInfo l = left.data(ROLE_DATA).value<ServerInfo>();
    const ServerInfo r = right.data(ROLE_DATA).value<ServerInfo>();
    // The greater state value sorts first; names count only when both states are equal.
    if (l.stateConnection != r.stateConnection) {
        return l.stateConnection > r.stateConnection;
    }
    if (l.stateAuthentication != r.stateAuthentication) {
        return l.stateAuthentication > r.stateAuthentication;
    }
    return QString::fromStdString(l.GetName()).localeAwareCompare(QString::fromStdString(r.GetName())) < 0;
}
