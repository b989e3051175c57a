// What the three schema files declare as a whole: names, order, counts,
// enumerations, declared defaults and the options; and what the generated
// classes read before anything is set.
#include "QuorelDirurodo.pb.h"
#include "Session.pb.h"
#include "Transport.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using namespace rpc::quorel;

const FileDescriptor* File(const char* name)
{
    // Touch one class of each file so that its generated code is linked in.
    rpc::transport::RpcCall::descriptor();
    rpc::session::AuthRequest::descriptor();
    Channel::descriptor();
    return DescriptorPool::generated_pool()->FindFileByName(name);
}

std::vector<const FileDescriptor*> AllFiles()
{
    return {File("QuorelDirurodo.proto"), File("Transport.proto"), File("Session.proto")};
}

std::vector<const Descriptor*> AllMessages()
{
    std::vector<const Descriptor*> messages;
    for (const FileDescriptor* file : AllFiles()) {
        for (int i = 0; i < file->message_type_count(); ++i) {
            messages.push_back(file->message_type(i));
        }
    }
    return messages;
}

TEST(Schema, FilesAsAWhole)
{
    struct Case {
        const char* file;
        const char* package;
        int messages;
        int enums;
        int fields;
        size_t descriptorBytes;
    };
    const std::vector<Case> cases = {
        {"QuorelDirurodo.proto", "rpc.quorel", 126, 14, 342, 14021},
        {"Transport.proto", "rpc.transport", 1, 0, 3, 107},
        {"Session.proto", "rpc.session", 9, 0, 6, 347},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FileDescriptor* file = File(c.file);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->package(), c.package);
        EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
        EXPECT_EQ(file->message_type_count(), c.messages);
        EXPECT_EQ(file->enum_type_count(), c.enums);
        EXPECT_EQ(file->dependency_count(), 0);
        EXPECT_EQ(file->service_count(), 0);
        EXPECT_EQ(file->extension_count(), 0);

        int fields = 0;
        for (int i = 0; i < file->message_type_count(); ++i) {
            const Descriptor* message = file->message_type(i);
            SCOPED_TRACE(message->name());
            fields += message->field_count();
            EXPECT_EQ(message->nested_type_count(), 0);
            EXPECT_EQ(message->enum_type_count(), 0);
            EXPECT_EQ(message->oneof_decl_count(), 0);
            EXPECT_EQ(message->extension_range_count(), 0);
            EXPECT_EQ(message->reserved_range_count(), 0);
            for (int f = 0; f < message->field_count(); ++f) {
                EXPECT_FALSE(message->field(f)->is_packed()) << message->field(f)->name();
                EXPECT_EQ(message->field(f)->options().ByteSizeLong(), 0u) << message->field(f)->name();
            }
        }
        EXPECT_EQ(fields, c.fields);

        // The one file option; any other option or declaration changes the
        // length of the serialized descriptor.
        google::protobuf::FileDescriptorProto proto;
        file->CopyTo(&proto);
        google::protobuf::FileOptions speedOnly;
        speedOnly.set_optimize_for(google::protobuf::FileOptions::SPEED);
        EXPECT_EQ(proto.options().SerializeAsString(), speedOnly.SerializeAsString());
        EXPECT_EQ(proto.ByteSizeLong(), c.descriptorBytes);
    }
}

TEST(Schema, DeclarationOrder)
{
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"QuorelDirurodo.proto",
         {"DeviceVideoParams", "DeviceAudioParams", "DeviceInfo", "Device", "ChannelRecordParams",
          "ChannelPrivacyParams", "ChannelImageParams", "ChannelMotionParams", "ChannelInfo", "ChannelParams",
          "RecordParams", "VideoParams", "Channel", "VideoConnectionParams", "ConnectionInfo", "TimeInterval",
          "TimelineInfo", "AccessDeniedResponse", "User", "Group", "DoubleLogin", "AccessInfoRequest",
          "AccessInfoResponse", "HardwarePermission", "Permissions", "AccessOwnPermissionRequest",
          "AccessOwnPermissionResponse", "AccessPermissionRequest", "AccessPermissionResponse", "AccessDeleteRequest",
          "UserUpdateRequest", "GroupUpdateRequest", "DoubleLoginUpdateRequest", "ScheduleHour", "ScheduleRecord",
          "ScheduleRecordInfoRequest", "ScheduleRecordInfoResponse", "ScheduleRecordUpdateRequest",
          "ScheduleRecordDeleteRequest", "ScheduleRecordActiveRequest", "AcceptedResponse", "SuccessResponse",
          "ErrorDuplicateIdResponse", "ErrorUnknownIdResponse", "ErrorInvalidValueResponse", "ErrorInternalResponse",
          "OutOfSyncResponse", "ResourceBusyResponse", "HardwareInfoRequest", "HardwareInfoResponse",
          "HardwareUpdateRequest", "HardwareSourceInfo", "SourceInfo", "SourceInfoRequest", "SourceInfoResponse",
          "SourceActivateRequest", "SourceUpdateRequest", "HardwareSourceUpdateRequest", "SourceRemoveRequest",
          "RecordInfoRequest", "RecordInfoResponse", "RecordSetupRequest", "ChannelInfoRequest", "ChannelInfoResponse",
          "ChannelSetupRequest", "VideoConnectRequest", "VideoConnectResponse", "VideoDisconnectRequest",
          "VideoDisconnectResponse", "PlaybackRequest", "PlaybackResponse", "PlaybackSpeedRequest",
          "PlaybackPositionRequest", "PlaybackPauseRequest", "PlaybackNextFrameRequest", "PlaybackPrevFrameRequest",
          "PlaybackFrameRequest", "TimelineRequest", "TimelineResponse", "TimelineCalendarRequest", "CalendarInfo",
          "TimelineCalendarInfo", "TimelineCalendarResponse", "TimelineChannelRequest", "TimelineChannelResponse",
          "TimelineUpdateRequest", "TimelineUpdateInvalidateAllResponse", "TimelineUpdateResponse",
          "TimelineInterval", "TimelineIntervalInfo", "TimelineIntervalRequest", "TimelineIntervalResponse",
          "TimelineNextRecordRequest", "TimelineNextRecordResponse", "ServerInfoRequest", "ServerInfoResponse",
          "ServerUpdateRequest", "ArchiveInfo", "ArchiveParam", "ArchiveInfoRequest", "ArchiveInfoResponse",
          "ArchiveSetupRequest", "ArchiveUnmountRequest", "ArchiveRemountRequest", "Event", "EventSearchRequest",
          "EventSearchResponse", "EventRequest", "EventResponse", "EventClassRequest", "EventClassResponse",
          "EventLink", "EventLinksRequest", "EventLinksResponse", "EventLinkUpdate", "EventLinkDelete",
          "ExportInfoRequest", "ExportInfoResponse", "ExportStartRequest", "ExportStartResponse",
          "ExportCantStartResponse", "ExportFileRequest", "ExportFileNotReadyResponse", "ExportFileResponse",
          "ExportFinishRequest", "ExportFinishResponse"}},
        {"Transport.proto", {"RpcCall"}},
        {"Session.proto",
         {"AuthRequest", "AuthSuccessResponse", "AuthFailedResponse", "AuthNeededResponse", "KeepAliveRequest",
          "KeepAliveResponse", "LogoutRequest", "LogoutResponse", "UnknownMessageResponse"}},
    };
    for (const auto& [fileName, names] : cases) {
        SCOPED_TRACE(fileName);
        const FileDescriptor* file = File(fileName);
        ASSERT_EQ(file->message_type_count(), static_cast<int>(names.size()));
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(file->message_type(static_cast<int>(i))->name(), names[i]) << "position " << i + 1;
        }
    }

    // Fields as declared where declaration order is not number order.
    const Descriptor* reply = TimelineIntervalResponse::descriptor();
    std::vector<int> numbers;
    for (int i = 0; i < reply->field_count(); ++i) {
        numbers.push_back(reply->field(i)->number());
    }
    EXPECT_EQ(numbers, (std::vector<int>{2, 3, 6, 7, 5}));
}

// Every enumeration, value by value, names as written.
TEST(Schema, Enumerations)
{
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ServerStatus",
         "SERVER_STATUS_WRONG_DATE=1 SERVER_STATUS_NO_FREE_SPACE=2 SERVER_STATUS_LIVE555_HANGS=4 "
         "SERVER_STATUS_NETWORK_LOSSESS=8 SERVER_STATUS_CPU_OVERLOAD=16 SERVER_STATUS_DISK_OVERLOAD=32"},
        {"ScheduleRecordMode",
         "SCHEDULE_RECORD_NORECORD=1 SCHEDULE_RECORD_CONTINUOUS=2 SCHEDULE_RECORD_ALARM=3 SCHEDULE_RECORD_MOTION=4 "
         "SCHEDULE_RECORD_MOTIONALARM=5"},
        {"ChannelPermission",
         "CHANNEL_PERMISSION_LIVE=1 CHANNEL_PERMISSION_PLAYBACK=2 CHANNEL_PERMISSION_SEARCH=4 CHANNEL_PERMISSION_PTZ=8 "
         "CHANNEL_PERMISSION_PRESETS=16 CHANNEL_PERMISSION_EVENTS=32 CHANNEL_PERMISSION_EXPORT=64 "
         "CHANNEL_PERMISSION_AUDIOIN=128 CHANNEL_PERMISSION_AUDIOOUT=256 CHANNEL_PERMISSION_AUDIOREC=512 "
         "CHANNEL_PERMISSION_QUICKREPLAY=1024"},
        {"GroupPermission",
         "GROUP_PERMISSION_LIVE=1 GROUP_PERMISSION_PLAYBACK=2 GROUP_PERMISSION_SEARCH=4 GROUP_PERMISSION_EVENTS=8 "
         "GROUP_PERMISSION_EXPORT=16 GROUP_PERMISSION_SETUP=32 GROUP_PERMISSION_QUICKREPLAY=64 "
         "GROUP_PERMISSION_TABS=128 GROUP_PERMISSION_CAMERAS=256 GROUP_PERMISSION_MONITORS=512 "
         "GROUP_PERMISSION_MULTIVIEW=1024 GROUP_PERMISSION_TIMELINE=2048"},
        {"Decimation", "DECIMATION_EQUAL=2 DECIMATION_HALF=1 DECIMATION_QUATER=0"},
        {"RecordType",
         "ARCHIVE_RECORD_TYPE_NONE=0 ARCHIVE_RECORD_TYPE_PRE=1 ARCHIVE_RECORD_TYPE_CONTINIOUS=2 "
         "ARCHIVE_RECORD_TYPE_MOTION=3 ARCHIVE_RECORD_TYPE_POST=4 ARCHIVE_RECORD_TYPE_ALARM=5 "
         "ARCHIVE_RECORD_TYPE_EVENT=6"},
        {"StreamProtocol",
         "STREAM_PROTOCOL_RTSP=0 STREAM_PROTOCOL_RTMP=1 STREAM_PROTOCOL_RTSP_LOCAL_IPC=2 STREAM_PROTOCOL_HLS=3"},
        {"StreamType", "STREAM_TYPE_MAIN=1 STREAM_TYPE_SUB=2"},
        {"StreamSelectMethod",
         "STREAM_SELECT_METHOD_DECIMATION=0 STREAM_SELECT_METHOD_INDEX=1 STREAM_SELECT_METHOD_MAIN_SUB=2"},
        {"HardwareSourceStatus",
         "SOURCE_STATUS_NEW=1 SOURCE_STATUS_OFFLINE=2 SOURCE_STATUS_IVALID_CREDENTIALS=3 SOURCE_STATUS_ONLINE=4"},
        {"TimelineResolution",
         "TIMELINE_RESOLUTION_DEFAULT=0 TIMELINE_RESOLUTION_SECONDS=1 TIMELINE_RESOLUTION_MINUTES=2 "
         "TIMELINE_RESOLUTION_HOURS=3 TIMELINE_RESOLUTION_DAYS=4 TIMELINE_RESOLUTION_WEEKS=5 "
         "TIMELINE_RESOLUTION_MONTHS=6 TIMELINE_RESOLUTION_YEARS=7"},
        {"ArchiveStatus",
         "ARCHIVE_STATUS_OFFLINE=0 ARCHIVE_STATUS_OFFLINE_ERR=1 ARCHIVE_STATUS_ONLINE_RO=2 "
         "ARCHIVE_STATUS_ONLINE_RO_ERR=3 ARCHIVE_STATUS_ONLINE_RW=4 ARCHIVE_STATUS_ONLINE_RW_REC=5 "
         "ARCHIVE_STATUS_ONLINE_RW_FULL=6 ARCHIVE_STATUS_BUSY=7 ARCHIVE_STATUS_LAST=8"},
        {"ExportStartStatus", "EXPORT_START_NO_DATA=1 EXPORT_START_NO_FREE_DATA=2"},
        {"ExportStatus",
         "EXPORT_STATUS_FILE_NOT_READY=1 EXPORT_STATUS_UNKNOWN_ID=2 EXPORT_STATUS_FAILED=3 "
         "EXPORT_STATUS_NO_FREE_SPACE=4 EXPORT_STATUS_END_REACHED=5"},
    };
    const FileDescriptor* file = File("QuorelDirurodo.proto");
    ASSERT_EQ(file->enum_type_count(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const EnumDescriptor* enumeration = file->enum_type(static_cast<int>(i));
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(enumeration->name(), expected[i].first);
        std::string values;
        for (int v = 0; v < enumeration->value_count(); ++v) {
            values += (v == 0 ? "" : " ") + enumeration->value(v)->name() + "=" +
                      std::to_string(enumeration->value(v)->number());
        }
        EXPECT_EQ(values, expected[i].second);
    }
    // Enumerators stand directly in the package namespace.
    EXPECT_EQ(rpc::quorel::DECIMATION_EQUAL, 2);
    EXPECT_EQ(rpc::quorel::SOURCE_STATUS_IVALID_CREDENTIALS, 3);
}

TEST(Schema, EnumerationValidityAtTheEdges)
{
    struct Case {
        const char* name;
        std::function<bool(int)> isValid;
        std::vector<int> accepted;
        std::vector<int> refused;
    };
    const std::vector<Case> cases = {
        {"ServerStatus", ServerStatus_IsValid, {1, 2, 4, 8, 16, 32}, {0, 3, 64}},
        {"ScheduleRecordMode", ScheduleRecordMode_IsValid, {1, 5}, {0, 6}},
        {"ChannelPermission", ChannelPermission_IsValid, {1, 1024}, {0, 3, 2048}},
        {"GroupPermission", GroupPermission_IsValid, {1, 2048}, {0, 4096}},
        {"Decimation", Decimation_IsValid, {0, 1, 2}, {3, -1}},
        {"RecordType", RecordType_IsValid, {0, 6}, {-1, 7}},
        {"StreamProtocol", StreamProtocol_IsValid, {0, 3}, {-1, 4}},
        {"StreamType", StreamType_IsValid, {1, 2}, {0, 3}},
        {"StreamSelectMethod", StreamSelectMethod_IsValid, {0, 2}, {-1, 3}},
        {"HardwareSourceStatus", HardwareSourceStatus_IsValid, {1, 4}, {0, 5}},
        {"TimelineResolution", TimelineResolution_IsValid, {0, 7}, {-1, 8}},
        {"ArchiveStatus", ArchiveStatus_IsValid, {0, 8}, {-1, 9}},
        {"ExportStartStatus", ExportStartStatus_IsValid, {1, 2}, {0, 3}},
        {"ExportStatus", ExportStatus_IsValid, {1, 5}, {0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int value : c.accepted) {
            EXPECT_TRUE(c.isValid(value)) << value;
        }
        for (int value : c.refused) {
            EXPECT_FALSE(c.isValid(value)) << value;
        }
    }
}

TEST(Schema, FullTypeNames)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Channel().GetTypeName(), "rpc.quorel.Channel"},
        {rpc::transport::RpcCall().GetTypeName(), "rpc.transport.RpcCall"},
        {rpc::session::AuthRequest().GetTypeName(), "rpc.session.AuthRequest"},
        {ExportFinishResponse().GetTypeName(), "rpc.quorel.ExportFinishResponse"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
    // Every message is found, by its full name, by the generated factory.
    for (const Descriptor* descriptor : AllMessages()) {
        const Message* prototype = MessageFactory::generated_factory()->GetPrototype(descriptor);
        ASSERT_NE(prototype, nullptr) << descriptor->full_name();
        EXPECT_EQ(prototype->GetTypeName(), descriptor->full_name());
    }
}

TEST(Schema, DeclaredDefaultsAreExactlyFour)
{
    std::set<std::string> withDefault;
    for (const Descriptor* message : AllMessages()) {
        for (int i = 0; i < message->field_count(); ++i) {
            if (message->field(i)->has_default_value()) {
                withDefault.insert(message->field(i)->full_name());
            }
        }
    }
    EXPECT_EQ(withDefault, (std::set<std::string>{"rpc.quorel.VideoConnectionParams.stream_protocol",
                                                  "rpc.quorel.PlaybackNextFrameRequest.frames_count",
                                                  "rpc.quorel.PlaybackPrevFrameRequest.frames_count",
                                                  "rpc.quorel.PlaybackFrameRequest.step"}));
}

TEST(Schema, UnsetFieldsReadTheirDefaults)
{
    const VideoParams video;
    EXPECT_FALSE(video.has_spatial());
    EXPECT_FALSE(video.has_temporal());
    EXPECT_EQ(video.spatial(), DECIMATION_EQUAL);
    EXPECT_EQ(video.temporal(), DECIMATION_EQUAL);

    const VideoConnectionParams connection;
    EXPECT_EQ(connection.stream_protocol(), STREAM_PROTOCOL_RTSP);
    EXPECT_FALSE(connection.has_stream_protocol());
    EXPECT_EQ(connection.stream_select_method(), STREAM_SELECT_METHOD_DECIMATION);
    EXPECT_EQ(connection.live_stream_type(), STREAM_TYPE_MAIN);
    EXPECT_EQ(connection.playback_stream_type(), STREAM_TYPE_MAIN);
    for (Decimation d : {connection.spatial_live(), connection.temporal_live(), connection.spatial_record(),
                         connection.temporal_record()}) {
        EXPECT_EQ(d, DECIMATION_EQUAL);
    }

    const ScheduleHour hour;
    EXPECT_EQ(hour.chunk(), 0u);
    for (ScheduleRecordMode mode :
         {hour.record0_min(), hour.record15_min(), hour.record30_min(), hour.record45_min()}) {
        EXPECT_EQ(mode, SCHEDULE_RECORD_NORECORD);
    }
    EXPECT_EQ(SourceInfo().status(), SOURCE_STATUS_NEW);
    EXPECT_EQ(Channel().record(), ARCHIVE_RECORD_TYPE_NONE);
    EXPECT_EQ(ArchiveInfo().status(), ARCHIVE_STATUS_OFFLINE);
    EXPECT_EQ(ChannelRecordParams().record_spatial(), DECIMATION_EQUAL);
    EXPECT_EQ(ExportCantStartResponse().status(), EXPORT_START_NO_DATA);
    EXPECT_EQ(ExportFileNotReadyResponse().status(), EXPORT_STATUS_FILE_NOT_READY);
    EXPECT_EQ(TimelineIntervalRequest().resolution(), TIMELINE_RESOLUTION_DEFAULT);

    // The frame counts read 1 while unset, and clearing brings 1 back.
    PlaybackNextFrameRequest next;
    PlaybackPrevFrameRequest prev;
    PlaybackFrameRequest frame;
    EXPECT_EQ(next.frames_count(), 1);
    EXPECT_EQ(prev.frames_count(), 1);
    EXPECT_EQ(frame.step(), 1);
    EXPECT_FALSE(next.has_frames_count());
    EXPECT_FALSE(frame.has_step());
    EXPECT_TRUE(next.IsInitialized());
    EXPECT_FALSE(frame.IsInitialized());
    next.set_frames_count(-3);
    prev.set_frames_count(0);
    frame.set_step(7);
    EXPECT_TRUE(frame.IsInitialized());
    next.Clear();
    prev.clear_frames_count();
    frame.Clear();
    EXPECT_EQ(next.frames_count(), 1);
    EXPECT_EQ(prev.frames_count(), 1);
    EXPECT_EQ(frame.step(), 1);
    EXPECT_FALSE(frame.IsInitialized());

    // An unset singular message reads the default instance of its type.
    const Device device;
    EXPECT_EQ(&device.video_params(), &DeviceVideoParams::default_instance());
    EXPECT_EQ(device.video_params().width(), 0u);
    EXPECT_EQ(device.video_params().height(), 0u);
}

TEST(Schema, MessagesWithoutFields)
{
    const std::set<std::string> expected = {
        "rpc.quorel.AccessOwnPermissionRequest", "rpc.quorel.AcceptedResponse", "rpc.quorel.SuccessResponse",
        "rpc.quorel.ErrorDuplicateIdResponse", "rpc.quorel.ErrorUnknownIdResponse",
        "rpc.quorel.ErrorInvalidValueResponse", "rpc.quorel.ErrorInternalResponse", "rpc.quorel.OutOfSyncResponse",
        "rpc.quorel.ResourceBusyResponse", "rpc.quorel.HardwareInfoRequest", "rpc.quorel.SourceInfoRequest",
        "rpc.quorel.ServerInfoRequest", "rpc.quorel.ArchiveInfoRequest", "rpc.quorel.EventRequest",
        "rpc.quorel.EventClassRequest", "rpc.quorel.EventLinksRequest", "rpc.session.AuthFailedResponse",
        "rpc.session.AuthNeededResponse", "rpc.session.KeepAliveRequest", "rpc.session.KeepAliveResponse",
        "rpc.session.LogoutRequest", "rpc.session.LogoutResponse", "rpc.session.UnknownMessageResponse"};
    std::set<std::string> actual;
    for (const Descriptor* descriptor : AllMessages()) {
        if (descriptor->field_count() == 0) {
            actual.insert(descriptor->full_name());
            std::unique_ptr<Message> message(MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
            EXPECT_TRUE(message->IsInitialized()) << descriptor->full_name();
            EXPECT_EQ(message->SerializeAsString(), "") << descriptor->full_name();
            EXPECT_TRUE(message->ParseFromString("")) << descriptor->full_name();
        }
    }
    EXPECT_EQ(actual, expected);
}

// The singular message fields, which the start-up registration points at the
// default instances of their types.
TEST(Schema, SingularMessageFields)
{
    std::set<std::string> actual;
    for (const Descriptor* descriptor : AllMessages()) {
        const Message* prototype = MessageFactory::generated_factory()->GetPrototype(descriptor);
        for (int i = 0; i < descriptor->field_count(); ++i) {
            const FieldDescriptor* field = descriptor->field(i);
            if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE && !field->is_repeated()) {
                actual.insert(descriptor->name() + "." + field->name());
                const Message& value = prototype->GetReflection()->GetMessage(*prototype, field);
                EXPECT_EQ(&value, MessageFactory::generated_factory()->GetPrototype(field->message_type()))
                    << field->full_name();
            }
        }
    }
    EXPECT_EQ(actual, (std::set<std::string>{
                          "Device.video_params", "Device.audio_params", "ChannelParams.image", "ChannelParams.motion",
                          "ChannelParams.privacy", "RecordParams.params", "AccessOwnPermissionResponse.permissions",
                          "UserUpdateRequest.user", "UserUpdateRequest.permissions", "GroupUpdateRequest.group",
                          "GroupUpdateRequest.permissions", "DoubleLoginUpdateRequest.double_login",
                          "DoubleLoginUpdateRequest.permissions", "ScheduleRecordUpdateRequest.schedule",
                          "SourceInfo.info", "SourceUpdateRequest.source", "HardwareSourceUpdateRequest.hw",
                          "ChannelInfoResponse.params", "ChannelSetupRequest.params", "EventLinkUpdate.link"}));
}

}
