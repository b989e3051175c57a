#pragma once
// Turns a reply envelope from the management server into a message of the class its
// type name denotes, and hands back the session id the server puts into the envelope.
// One registry per process, built on first use and read-only afterwards, so any number
// of threads may decode at once.

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace google {
namespace protobuf {
class Message;
}
}

class RpcParser : private boost::noncopyable
{
public:
    typedef boost::shared_ptr<google::protobuf::Message> MessagePtr;

    static const std::size_t SESSION_ID_SIZE = 16;

    static RpcParser& Instance();

    // An empty pointer when the envelope is broken, names an unknown type or carries a
    // payload that does not parse. A cookie of exactly SESSION_ID_SIZE bytes is copied into
    // sessionId whenever the envelope itself parses.
    MessagePtr Parse(const void* data, std::size_t size, unsigned char* sessionId) const;
    MessagePtr Parse(const void* data, std::size_t size) const;

    // The registered full type names, in name order.
    std::vector<std::string> GetNames() const;

private:
    RpcParser();

    template <typename T>
    void Register();

    std::map<std::string, boost::shared_ptr<const google::protobuf::Message>> m_prototypes;
};
