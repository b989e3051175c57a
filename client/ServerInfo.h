#pragma once
// How the client reaches one recorder (ServerConnectionInfoEx) and what it knows
// of it (ServerInfo). Plain copyable values; whoever shares one between threads
// copies it under the lock of its owner.

#include <boost/uuid/uuid.hpp>

#include <QList>
#include <QMetaType>

#include <cstdint>
#include <map>
#include <string>

enum ConnectionMethod
{
    CONNECTION_METHOD_IP = 0,
    CONNECTION_METHOD_P2PID = 1,
};

enum ConnectionState
{
    CONNECTION_STATE_DISCONNECTED = 0,
    CONNECTION_STATE_CONNECTED = 1,
};

enum AuthenticationState
{
    AUTHENTICATION_STATE_NONE = 0,
    AUTHENTICATION_STATE_LOGGINGIN = 1,
    AUTHENTICATION_STATE_LOGGEDIN = 2,
};

enum LoginError
{
    LOGIN_ERROR_NONE = 0,
    LOGIN_ERROR_MAX_USERS = 1,
    LOGIN_ERROR_PASSWORD = 2,
    LOGIN_ERROR_FAILED = 3,
    LOGIN_ERROR_NO_RIGHT = 4,
};

// The password travels in this record because the recorder login needs it. No
// text form of the record (display text, endpoint, log lines) ever contains it.
class ServerConnectionInfoEx
{
public:
    // A placeholder, filled field by field and never connected as it is.
    ServerConnectionInfoEx();
    // Only valid combinations (IsValidCombination) may be given; anything else is a
    // programming error and ends the process. Records made from outside input
    // (search replies, stored rows) are to be tested with IsValidCombination first.
    ServerConnectionInfoEx(const std::string& address, uint16_t port, const std::string& mac,
                           const std::string& p2pId, const std::string& name, const std::string& login,
                           const std::string& password, int dmet, int connectionMethod);

    static bool IsValidCombination(int connectionMethod, const std::string& address, const std::string& p2pId,
                                   int port);

    std::string GetEndpoint() const;
    std::string GetAddress() const { return address; }
    std::string GetName() const { return name; }
    std::string GetP2pId() const { return p2pId; }
    std::string GetLogin() const { return login; }
    std::string GetPassword() const { return password; }
    std::string GetMac() const { return mac; }
    // The name held for the channel: one the user gave it, or the placeholder of a login.
    std::string GetChannelName(const boost::uuids::uuid& channelId) const;
    // The name the recorder last reported for the channel; empty while it has reported none.
    std::string GetReportedChannelName(const boost::uuids::uuid& channelId) const;
    // "name (host:port)", or "host:port" without a name.
    std::string GetDisplayText() const;

    void SetLogin(const std::string& value) { login = value; }
    void SetPassword(const std::string& value) { password = value; }
    void SetConnectionMethod(int value) { connectionMethod = value; }
    // Ignores the nil uuid and an empty name.
    void SetChannelName(const boost::uuids::uuid& channelId, const std::string& channelName);
    // Ignores the nil uuid and an empty name.
    void SetReportedChannelName(const boost::uuids::uuid& channelId, const std::string& channelName);

    // Records are the same server when their endpoints are equal.
    bool operator==(const ServerConnectionInfoEx& other) const;
    bool operator!=(const ServerConnectionInfoEx& other) const { return !(*this == other); }

    int dmet;              // 0 entered by the operator, 1 found by the network search
    int connectionMethod;  // ConnectionMethod
    std::string name;
    std::string address;
    int port;
    std::string p2pId;
    std::string mac;
    std::string login;
    std::string password;
    std::map<boost::uuids::uuid, std::string> channelNames;
    // Apart from the names above: a name the recorder reported is no name of the user's,
    // and its next report replaces it; it stands in for the placeholder at a new login
    // until that report comes.
    std::map<boost::uuids::uuid, std::string> reportedChannelNames;
};

typedef QList<ServerConnectionInfoEx> ServerConnectionInfoList;

// The endpoint from loose parts: "p2p://id:port" for a non-zero method, else "tcp://address:port".
std::string MakeEndpoint(int connectionMethod, int port, const std::string& address, const std::string& p2pId);
// Digits and dots only, and accepted by the system's IPv4 text conversion.
bool IsIpAddressText(const std::string& text);

class ServerInfo
{
public:
    ServerInfo();

    std::string GetEndpoint() const { return connection.GetEndpoint(); }
    std::string GetName() const { return connection.name; }
    bool IsConnected() const { return stateConnection == CONNECTION_STATE_CONNECTED; }
    bool IsLoggedIn() const { return stateAuthentication == AUTHENTICATION_STATE_LOGGEDIN; }
    bool IsLoggingIn() const { return stateAuthentication == AUTHENTICATION_STATE_LOGGINGIN; }
    bool IsOnline() const { return IsConnected() || IsLoggedIn(); }
    bool HasSameId(const ServerInfo& other) const { return id == other.id; }
    int GetLoginError() const { return loginError; }
    bool SupportsDeviceConfig() const { return supportsDeviceConfig; }

    bool operator==(const ServerInfo& other) const { return connection == other.connection; }
    bool operator!=(const ServerInfo& other) const { return !(*this == other); }

    ServerConnectionInfoEx connection;
    int stateConnection;      // ConnectionState
    int stateAuthentication;  // AuthenticationState
    boost::uuids::uuid id;
    std::string deviceText;
    bool deviceFlag;
    int loginError;  // LoginError; the last refusal stays until another replaces it
    bool supportsDeviceConfig;
};

typedef QList<ServerInfo> ServerInfoList;

Q_DECLARE_METATYPE(ServerConnectionInfoEx)
Q_DECLARE_METATYPE(ServerInfo)
