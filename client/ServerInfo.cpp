/*
 * Builds, checks and compares the records that say how a recorder is reached and what state it is
 * in. Identity rests on the endpoint text: the connection method picks the address or the P2P id,
 * the port is appended, and equality compares the resulting strings, so name, login and password
 * play no part. Channel names sit in two separate maps keyed by uuid, one for held names and one
 * for reported ones.
 */
#include "ServerInfo.h"

#include "Logging.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace {

// The record is a queued-signal argument; it makes itself known to Qt under its
// own name the first time one is made.
void RegisterConnectionInfoType()
{
    // A local static is initialised once, even with several threads arriving together, so making
    // further records costs only a check.
    static const int id = qRegisterMetaType<ServerConnectionInfoEx>("ServerConnectionInfoEx");
    (void)id;
}

}  // namespace

// The -1 values match no connection method or port, so GetEndpoint stays empty until a method and
// a host are filled in.
ServerConnectionInfoEx::ServerConnectionInfoEx()
    : dmet(-1)
    , connectionMethod(-1)
    , port(-1)
{
    RegisterConnectionInfoType();
}

ServerConnectionInfoEx::ServerConnectionInfoEx(const std::string& address_, uint16_t port_, const std::string& mac_,
                                               const std::string& p2pId_, const std::string& name_,
                                               const std::string& login_, const std::string& password_, int dmet_,
                                               int connectionMethod_)
    : dmet(dmet_)
    , connectionMethod(connectionMethod_)
    , name(name_)
    , address(address_)
    , port(port_)
    , p2pId(p2pId_)
    , mac(mac_)
    , login(login_)
    , password(password_)
{
    RegisterConnectionInfoType();
    // The port arrives as uint16_t, so zero is the only value left to exclude.
    LOG_ASSERT((connectionMethod == CONNECTION_METHOD_P2PID && !p2pId.empty() && port) ||
               (connectionMethod == CONNECTION_METHOD_IP && !address.empty() && port));
}

bool ServerConnectionInfoEx::IsValidCombination(int connectionMethod, const std::string& address,
                                                const std::string& p2pId, int port)
{
    // The port is an int here so that a bad value is caught before it is narrowed to uint16_t,
    // where 65537 would become 1.
    if (port <= 0 || port > 65535) {
        return false;
    }
    return (connectionMethod == CONNECTION_METHOD_P2PID && !p2pId.empty()) ||
           (connectionMethod == CONNECTION_METHOD_IP && !address.empty());
}

std::string ServerConnectionInfoEx::GetEndpoint() const
{
    if (address.empty() && p2pId.empty()) {
        return std::string();
    }
    if (connectionMethod == CONNECTION_METHOD_P2PID) {
        return "p2p://" + p2pId + ":" + std::to_string(port);
    }
    if (connectionMethod == CONNECTION_METHOD_IP) {
        return "tcp://" + address + ":" + std::to_string(port);
    }
    return std::string();
}

std::string ServerConnectionInfoEx::GetChannelName(const boost::uuids::uuid& channelId) const
{
    const auto it = channelNames.find(channelId);
    return it == channelNames.end() ? std::string() : it->second;
}

std::string ServerConnectionInfoEx::GetReportedChannelName(const boost::uuids::uuid& channelId) const
{
    const auto it = reportedChannelNames.find(channelId);
    return it == reportedChannelNames.end() ? std::string() : it->second;
}

std::string ServerConnectionInfoEx::GetDisplayText() const
{
    const std::string host = connectionMethod == CONNECTION_METHOD_IP ? address : p2pId;
    const std::string where = host + ":" + std::to_string(port);
    // Name "Gate", host "cam" and port 9000 give "Gate (cam:9000)".
    return name.empty() ? where : name + " (" + where + ")";
}

void ServerConnectionInfoEx::SetChannelName(const boost::uuids::uuid& channelId, const std::string& channelName)
{
    // Ignoring an empty name means a name already held cannot be wiped this way.
    if (channelId.is_nil() || channelName.empty()) {
        return;
    }
    channelNames[channelId] = channelName;
}

void ServerConnectionInfoEx::SetReportedChannelName(const boost::uuids::uuid& channelId,
                                                    const std::string& channelName)
{
    if (channelId.is_nil() || channelName.empty()) {
        return;
    }
    reportedChannelNames[channelId] = channelName;
}

bool ServerConnectionInfoEx::operator==(const ServerConnectionInfoEx& other) const
{
    // Records without an endpoint all yield the empty string and so compare equal.
    return GetEndpoint() == other.GetEndpoint();
}

std::string MakeEndpoint(int connectionMethod, int port, const std::string& address, const std::string& p2pId)
{
    // Unlike GetEndpoint, this does not test for empty parts and treats every method but IP as
    // P2P; for valid combinations both give the same text.
    if (connectionMethod != CONNECTION_METHOD_IP) {
        return "p2p://" + p2pId + ":" + std::to_string(port);
    }
    return "tcp://" + address + ":" + std::to_string(port);
}

bool IsIpAddressText(const std::string& text)
{
    const bool digitsAndDots = std::all_of(text.begin(), text.end(), [](char c) {
        // The cast matters because isdigit is undefined for negative char values.
        return c == '.' || std::isdigit(static_cast<unsigned char>(c));
    });
    return digitsAndDots && inet_addr(text.c_str()) != INADDR_NONE;
}

// A default record reads as offline, not logged in and without a login error.
ServerInfo::ServerInfo()
    : stateConnection(CONNECTION_STATE_DISCONNECTED)
    , stateAuthentication(AUTHENTICATION_STATE_NONE)
    , id()
    , deviceFlag(false)
    , loginError(LOGIN_ERROR_NONE)
    , supportsDeviceConfig(false)
{
    // boost::uuids::uuid is a POD: value-initialising it above makes it nil.
}
