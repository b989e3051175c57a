#pragma once
// What the RPC benchmarks' servers answer with: ready-made envelopes.

#include "QuorelDirurodo.pb.h"
#include "Transport.pb.h"

#include <string>

namespace rpcbench {

// The message in an envelope with a session id, as a server sends it.
inline std::string EnvelopeOf(const google::protobuf::Message& message)
{
    rpc::transport::RpcCall call;
    call.set_message_name(message.GetTypeName());
    call.set_message_data(message.SerializeAsString());
    call.set_cookie(std::string(16, '\x42'));
    return call.SerializeAsString();
}

inline rpc::quorel::ServerInfoResponse ServerInfo(const std::string& name = "bench")
{
    rpc::quorel::ServerInfoResponse info;
    info.set_name(name);
    info.set_software_version("1.0");
    info.set_id(std::string(16, '\x01'));
    info.set_timezone(0);
    info.set_events_limit(10);
    return info;
}

}  // namespace rpcbench
