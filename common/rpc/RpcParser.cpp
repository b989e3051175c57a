/*
 * Decodes a serialized RpcCall envelope into the concrete protobuf message it names. The
 * constructor fills a map from type name to an empty prototype object; Parse looks up the name
 * found in the envelope, makes a fresh object from the prototype and parses the inner bytes into
 * it. Errors in the envelope, the name or the payload all end in an empty pointer, and for the
 * first two a log line is written here. A type that the constructor does not register is treated
 * as unknown, however well formed its payload is.
 */
#include "RpcParser.h"

#include "Logging.h"
#include "ProtobufLog.h"
#include "QuorelDirurodo.pb.h"
#include "Session.pb.h"
#include "Transport.pb.h"

#include <climits>
#include <cstring>

namespace {

// The name comes from the peer: no line breaks or control bytes into the log, and no
// unbounded text.
std::string PrintableName(const std::string& name)
{
    const std::size_t MAX_SHOWN = 128;
    std::string text = name.substr(0, MAX_SHOWN);
    for (char& c : text) {
        // The cast matters where char is signed: a byte of 0x80 or more would be negative there
        // and count as below 0x20. Such bytes pass unchanged, so UTF-8 text is kept, while a line
        // feed (0x0A) becomes a question mark.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    // Tests the size of the full name, since text is already cut: 128 bytes are shown whole, 129
    // bytes as the first 128 plus the dots.
    if (name.size() > MAX_SHOWN)
        text += "...";
    return text;
}

}  // namespace

// When several threads make the first call together, one builds the registry and the others wait
// for it: the initialisation of a local static sees to that.
RpcParser& RpcParser::Instance()
{
    // A constructor that throws leaves the static unbuilt; the next call tries again.
    // Never destroyed: a process that ends through exit() still has threads using it.
    static RpcParser& instance = *new RpcParser;
    return instance;
}

template <typename T>
void RpcParser::Register()
{
    boost::shared_ptr<const google::protobuf::Message> prototype(new T);
    // The key is the full protobuf name, package included, taken from the type itself. The name in
    // an envelope has to match it byte for byte.
    m_prototypes[T().GetTypeName()] = prototype;
}

RpcParser::RpcParser()
{
    // Before the first reply is decoded: its strings may give the library lines to write.
    rpcsupport::RouteProtobufLog();
    using namespace rpc::session;
    // A new message type needs a line in this list before Parse can return it. The order of the
    // lines is free, because the map sorts by name.
    Register<AuthRequest>();
    Register<AuthNeededResponse>();
    Register<AuthSuccessResponse>();
    Register<AuthFailedResponse>();
    Register<LogoutRequest>();
    Register<LogoutResponse>();
    Register<KeepAliveRequest>();
    Register<KeepAliveResponse>();
    Register<UnknownMessageResponse>();

    using namespace rpc::quorel;
    // Both namespaces are open from here on, so a type name that exists in both would be ambiguous
    // and would not compile without its namespace.
    Register<ServerInfoRequest>();
    Register<ServerInfoResponse>();
    Register<ServerUpdateRequest>();
    Register<HardwareInfoRequest>();
    Register<HardwareInfoResponse>();
    Register<HardwareUpdateRequest>();
    Register<VideoConnectRequest>();
    Register<VideoConnectResponse>();
    Register<VideoDisconnectRequest>();
    Register<VideoDisconnectResponse>();
    Register<PlaybackSpeedRequest>();
    Register<PlaybackPauseRequest>();
    Register<PlaybackPositionRequest>();
    Register<PlaybackPrevFrameRequest>();
    Register<PlaybackNextFrameRequest>();
    Register<PlaybackFrameRequest>();
    Register<PlaybackRequest>();
    Register<PlaybackResponse>();
    Register<TimelineRequest>();
    Register<TimelineResponse>();
    Register<TimelineCalendarRequest>();
    Register<TimelineCalendarResponse>();
    Register<TimelineChannelRequest>();
    Register<TimelineChannelResponse>();
    Register<TimelineIntervalRequest>();
    Register<TimelineIntervalResponse>();
    Register<TimelineNextRecordRequest>();
    Register<TimelineNextRecordResponse>();
    Register<AccessDeniedResponse>();
    Register<AccessInfoRequest>();
    Register<AccessInfoResponse>();
    Register<AccessPermissionRequest>();
    Register<AccessPermissionResponse>();
    Register<AccessOwnPermissionRequest>();
    Register<AccessOwnPermissionResponse>();
    Register<AccessDeleteRequest>();
    Register<UserUpdateRequest>();
    Register<GroupUpdateRequest>();
    Register<DoubleLoginUpdateRequest>();
    Register<ScheduleRecordInfoRequest>();
    Register<ScheduleRecordInfoResponse>();
    Register<ScheduleRecordUpdateRequest>();
    Register<ScheduleRecordDeleteRequest>();
    Register<ScheduleRecordActiveRequest>();
    Register<ArchiveInfoRequest>();
    Register<ArchiveInfoResponse>();
    Register<ArchiveSetupRequest>();
    Register<ArchiveUnmountRequest>();
    Register<ArchiveRemountRequest>();
    Register<AcceptedResponse>();
    Register<SuccessResponse>();
    Register<ErrorDuplicateIdResponse>();
    Register<ErrorUnknownIdResponse>();
    Register<ErrorInvalidValueResponse>();
    Register<ErrorInternalResponse>();
    Register<OutOfSyncResponse>();
    Register<ResourceBusyResponse>();
    Register<ChannelSetupRequest>();
    Register<ChannelInfoRequest>();
    Register<ChannelInfoResponse>();
    Register<RecordSetupRequest>();
    Register<RecordInfoRequest>();
    Register<RecordInfoResponse>();
    Register<ExportInfoRequest>();
    Register<ExportInfoResponse>();
    Register<ExportStartRequest>();
    Register<ExportStartResponse>();
    Register<ExportCantStartResponse>();
    Register<ExportFileRequest>();
    Register<ExportFileResponse>();
    Register<ExportFileNotReadyResponse>();
    Register<ExportFinishRequest>();
    Register<ExportFinishResponse>();
    Register<SourceInfoRequest>();
    Register<SourceInfoResponse>();
    Register<SourceActivateRequest>();
    Register<HardwareSourceUpdateRequest>();
    Register<SourceUpdateRequest>();
    Register<SourceRemoveRequest>();
    Register<Event>();
    Register<EventSearchRequest>();
    Register<EventSearchResponse>();
    Register<EventRequest>();
    Register<EventResponse>();
    Register<EventClassRequest>();
    Register<EventClassResponse>();
    Register<EventLink>();
    Register<EventLinksRequest>();
    Register<EventLinksResponse>();
    Register<EventLinkUpdate>();
    Register<EventLinkDelete>();
}

RpcParser::MessagePtr RpcParser::Parse(const void* data, std::size_t size, unsigned char* sessionId) const
{
    rpc::transport::RpcCall call;
    // The size is tested before the cast because ParseFromArray takes an int, which cannot hold a
    // larger value.
    if (size > static_cast<std::size_t>(INT_MAX) || !call.ParseFromArray(data, static_cast<int>(size))) {
        rpcsupport::ReportProtobufLinesLeftOut();
        Logger::Log(LOG_ERROR, "RpcParser", "Parse error.");
        return MessagePtr();
    }
    MessagePtr message;
    const auto it = m_prototypes.find(call.message_name());
    if (it == m_prototypes.end()) {
        Logger::Log(LOG_WARN, "RpcParser", "Unknown message in RpcCall: %s.", PrintableName(call.message_name()));
    } else {
        // New() gives an empty object of the prototype's own class. The shared prototype stays
        // untouched, so parallel calls never fill the same object.
        message.reset(it->second->New());
        // A failed parse can leave some fields filled, so the object is dropped rather than
        // returned half complete.
        if (!message->ParseFromString(call.message_data()))
            message.reset();
    }
    rpcsupport::ReportProtobufLinesLeftOut();
    // Reached for an unknown type or a broken payload as well. With a cookie of any other length
    // sessionId keeps what the caller had in it.
    if (call.has_cookie() && call.cookie().size() == SESSION_ID_SIZE)
        std::memcpy(sessionId, call.cookie().data(), SESSION_ID_SIZE);
    return message;
}

RpcParser::MessagePtr RpcParser::Parse(const void* data, std::size_t size) const
{
    // The other overload may write a session id, so it needs a real buffer of full size even when
    // the caller does not want the id.
    unsigned char scratch[SESSION_ID_SIZE];
    return Parse(data, size, scratch);
}

std::vector<std::string> RpcParser::GetNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_prototypes)
        names.push_back(entry.first);
    return names;
}
