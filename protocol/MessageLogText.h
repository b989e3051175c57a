#pragma once

#include <string>

namespace google {
namespace protobuf {
class Message;
}
}

namespace rpc {

// One-line text of a message for log lines, error texts and dialogs.
// Every field whose name marks it as a password, and every field holding
// personal data (logins, user names, names, e-mail, phone, MAC addresses), is
// shown as "***", at any depth, in repeated fields too, and inside the payload
// of an envelope; no secret or personal datum leaves this function in the clear.
std::string MessageLogText(const google::protobuf::Message& message);

}
