// The log text of a message never shows a password, however deep it sits.
#include "MessageLogText.h"
#include "QuorelDirurodo.pb.h"
#include "Session.pb.h"
#include "Transport.pb.h"
#include "WireBytes.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using rpc::MessageLogText;
using namespace rpc::quorel;

const char kSecret[] = "hunter2-secret";
const char kSecondSecret[] = "s3cond-secret";

rpc::session::AuthRequest Login()
{
    rpc::session::AuthRequest login;
    login.set_username("op");
    login.set_password(kSecret);
    login.set_endpoint("tcp://10.0.0.1:5000");
    login.set_username_second("op2");
    login.set_password_second(kSecondSecret);
    return login;
}

HardwareSourceInfo Hardware(const std::string& password)
{
    HardwareSourceInfo hw;
    hw.set_mac("00:11:22:33:44:55");
    hw.set_login("admin");
    hw.set_password(password);
    hw.set_active(true);
    return hw;
}

rpc::transport::RpcCall Envelope(const Message& payload)
{
    rpc::transport::RpcCall call;
    call.set_message_name(payload.GetTypeName());
    call.set_message_data(payload.SerializeAsString());
    call.set_cookie(Uuid(0x30));
    return call;
}

TEST(MessageLogText, ShowsFieldsInOneLine)
{
    Device device;
    device.set_id(FromHex("01 ab"));
    device.set_name("cam \"1\"\n");
    device.mutable_video_params()->set_width(640);
    device.mutable_video_params()->set_fps(12.5f);
    device.add_audio_caps()->set_freq(8000.0f);
    device.add_audio_caps()->set_freq(16000.0f);
    device.set_active(true);
    EXPECT_EQ(MessageLogText(device),
              "rpc.quorel.Device { id: 0x01ab name: \"cam \\\"1\\\"\\x0a\" video_params: { width: 640 fps: 12.5 } "
              "active: true audio_caps: { freq: 8000 } audio_caps: { freq: 16000 } }");

    VideoConnectionParams connection;
    connection.set_stream_protocol(STREAM_PROTOCOL_HLS);
    EXPECT_EQ(MessageLogText(connection), "rpc.quorel.VideoConnectionParams { stream_protocol: STREAM_PROTOCOL_HLS }");
    EXPECT_EQ(MessageLogText(SuccessResponse()), "rpc.quorel.SuccessResponse { }");

    ChannelPrivacyParams privacy;
    privacy.set_blocks(std::string(65, 'x'));
    EXPECT_EQ(MessageLogText(privacy), "rpc.quorel.ChannelPrivacyParams { blocks: <65 bytes> }");
}

TEST(MessageLogText, MasksPasswordsAndPersonalDataWhereverTheySit)
{
    struct Case {
        const char* name;
        std::function<std::string()> render;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"login with two operators", [] { return MessageLogText(Login()); },
         {"username: ***", "password: ***", "username_second: ***", "password_second: ***",
          "endpoint: \"tcp://10.0.0.1:5000\""}},
        {"hardware record",
         [] {
             HardwareSourceUpdateRequest request;
             *request.mutable_hw() = Hardware(kSecret);
             return MessageLogText(request);
         },
         {"hw: {", "login: ***", "password: ***"}},
        {"repeated sources with nested hardware",
         [] {
             SourceInfoResponse response;
             response.set_limit(4);
             for (const char* password : {kSecret, kSecondSecret}) {
                 SourceInfo* source = response.add_sources();
                 source->set_address("10.0.0.2");
                 source->set_brand("b");
                 *source->mutable_info() = Hardware(password);
             }
             return MessageLogText(response);
         },
         {"limit: 4", "address: \"10.0.0.2\""}},
        {"repeated users",
         [] {
             AccessInfoResponse response;
             response.add_users()->set_password(kSecret);
             response.add_users()->set_password(kSecondSecret);
             response.add_groups()->set_name("g");
             return MessageLogText(response);
         },
         {"users: { password: *** }", "groups: { name: \"g\" }"}},
        {"user update",
         [] {
             UserUpdateRequest request;
             request.mutable_user()->set_login("op");
             request.mutable_user()->set_password(kSecret);
             return MessageLogText(request);
         },
         {"login: ***", "password: ***"}},
        {"login inside an envelope", [] { return MessageLogText(Envelope(Login())); },
         {"message_name: \"rpc.session.AuthRequest\"", "message_data: rpc.session.AuthRequest {",
          "password: ***", "cookie: 0x303132"}},
        {"envelope inside an envelope", [] { return MessageLogText(Envelope(Envelope(Login()))); },
         {"message_data: rpc.transport.RpcCall {", "message_data: rpc.session.AuthRequest {"}},
        {"envelope naming an unknown type",
         [] {
             rpc::transport::RpcCall call = Envelope(Login());
             call.set_message_name("rpc.quorel.NoSuchMessage");
             return MessageLogText(call);
         },
         {"message_data: <" + std::to_string(Login().ByteSizeLong()) + " bytes>"}},
        {"envelope whose data does not decode",
         [] {
             rpc::transport::RpcCall call = Envelope(Login());
             call.set_message_data(FromHex("0a 7f") + kSecret);
             return MessageLogText(call);
         },
         {"message_data: <" + std::to_string(2 + sizeof(kSecret) - 1) + " bytes>"}},
        {"password in an undeclared field",
         [] {
             rpc::session::AuthSuccessResponse reply;
             EXPECT_TRUE(reply.ParseFromString(FromHex("08 01 4a 0e") + kSecret));
             return MessageLogText(reply);
         },
         {"notification_port: 1", "9: <14 bytes>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.render();
        EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
        EXPECT_EQ(text.find(kSecondSecret), std::string::npos) << text;
        for (const std::string& part : c.shown) {
            EXPECT_NE(text.find(part), std::string::npos) << part << " missing in " << text;
        }
    }
}

// Every field of every message is filled, the password-like and personal ones
// with a marker; the marker must not show in any message's text.
class FillEverything {
public:
    void Fill(Message& message, int depth)
    {
        const Reflection* reflection = message.GetReflection();
        const Descriptor* descriptor = message.GetDescriptor();
        for (int i = 0; i < descriptor->field_count(); ++i) {
            const FieldDescriptor* field = descriptor->field(i);
            static const std::set<std::string> personal = {"login", "username", "username_second", "first_name",
                                                           "last_name", "email", "phone", "mac"};
            const bool secret =
                field->name().find("password") != std::string::npos || personal.count(field->name()) != 0;
            if (secret) {
                m_secretFields.insert(field->full_name());
            }
            for (int n = 0; n < (field->is_repeated() ? 2 : 1); ++n) {
                Set(message, reflection, field, secret, depth);
            }
        }
    }

    std::set<std::string> m_secretFields;

private:
    static void Set(Message& message, const Reflection* reflection, const FieldDescriptor* field, bool secret,
                    int depth)
    {
        const bool repeated = field->is_repeated();
        const std::string text = secret ? kSecret : "v";
        const int64_t number = secret ? 987654321 : 1;
        switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            repeated ? reflection->AddInt32(&message, field, number) : reflection->SetInt32(&message, field, number);
            break;
        case FieldDescriptor::CPPTYPE_INT64:
            repeated ? reflection->AddInt64(&message, field, number) : reflection->SetInt64(&message, field, number);
            break;
        case FieldDescriptor::CPPTYPE_UINT32:
            repeated ? reflection->AddUInt32(&message, field, number) : reflection->SetUInt32(&message, field, number);
            break;
        case FieldDescriptor::CPPTYPE_UINT64:
            repeated ? reflection->AddUInt64(&message, field, number) : reflection->SetUInt64(&message, field, number);
            break;
        case FieldDescriptor::CPPTYPE_DOUBLE:
            repeated ? reflection->AddDouble(&message, field, number) : reflection->SetDouble(&message, field, number);
            break;
        case FieldDescriptor::CPPTYPE_FLOAT:
            repeated ? reflection->AddFloat(&message, field, number) : reflection->SetFloat(&message, field, number);
            break;
        case FieldDescriptor::CPPTYPE_BOOL:
            repeated ? reflection->AddBool(&message, field, true) : reflection->SetBool(&message, field, true);
            break;
        case FieldDescriptor::CPPTYPE_ENUM:
            repeated ? reflection->AddEnum(&message, field, field->enum_type()->value(0))
                     : reflection->SetEnum(&message, field, field->enum_type()->value(0));
            break;
        case FieldDescriptor::CPPTYPE_STRING:
            repeated ? reflection->AddString(&message, field, text) : reflection->SetString(&message, field, text);
            break;
        case FieldDescriptor::CPPTYPE_MESSAGE:
            if (depth < 4) {
                FillEverything().Fill(repeated ? *reflection->AddMessage(&message, field)
                                               : *reflection->MutableMessage(&message, field),
                                      depth + 1);
            }
            break;
        }
    }
};

TEST(MessageLogText, NoMessageOfTheProtocolShowsAPasswordOrPersonalData)
{
    FillEverything filler;
    int messages = 0;
    for (const FileDescriptor* file : {Channel::descriptor()->file(), rpc::session::AuthRequest::descriptor()->file(),
                                       rpc::transport::RpcCall::descriptor()->file()}) {
        for (int i = 0; i < file->message_type_count(); ++i) {
            const Descriptor* descriptor = file->message_type(i);
            std::unique_ptr<Message> message(
                google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
            filler.Fill(*message, 0);
            const std::string text = MessageLogText(*message);
            EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
            EXPECT_EQ(text.find("987654321"), std::string::npos) << text;
            EXPECT_EQ(text.rfind(descriptor->full_name(), 0), 0u) << text;
            ++messages;
        }
    }
    EXPECT_EQ(messages, 136);
    EXPECT_EQ(filler.m_secretFields,
              (std::set<std::string>{"rpc.session.AuthRequest.password", "rpc.session.AuthRequest.password_second",
                                     "rpc.session.AuthRequest.username", "rpc.session.AuthRequest.username_second",
                                     "rpc.quorel.User.password", "rpc.quorel.User.password_exp_date",
                                     "rpc.quorel.User.login", "rpc.quorel.User.first_name", "rpc.quorel.User.last_name",
                                     "rpc.quorel.User.email", "rpc.quorel.User.phone",
                                     "rpc.quorel.HardwareSourceInfo.password", "rpc.quorel.HardwareSourceInfo.login",
                                     "rpc.quorel.HardwareSourceInfo.mac", "rpc.quorel.SourceActivateRequest.mac"}));
}

}
