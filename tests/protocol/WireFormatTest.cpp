// The wire form of the protocol is the peer's contract and, for Channel and
// the messages inside it, stored data (saved views, drag data): these tests pin
// it byte for byte.
#include "QuorelDirurodo.pb.h"
#include "Session.pb.h"
#include "Transport.pb.h"
#include "WireBytes.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using google::protobuf::Message;
using namespace rpc::quorel;

// Looks a type up by its full name, such as "rpc.quorel.Device", among the types compiled into
// this program, so that a table can name a type as text. The prototype belongs to the factory;
// New() makes a separate empty message that the caller owns. An unknown name gives a null pointer
// instead of a failure.
std::unique_ptr<Message> NewMessage(const std::string& typeName)
{
    const google::protobuf::Descriptor* descriptor =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(typeName);
    if (descriptor == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

// Hex text, not bytes, so it has to go through FromHex. A negative int32 or int64 is sign-extended
// to 64 bits and written as a varint of ten bytes: nine bytes carry 7 bits each (63 bits) and a
// last 01 carries the remaining bit. For -1 that is nine ff and 01; for -5 only the first byte
// differs, fb.
const std::string kFf9 = "ff ff ff ff ff ff ff ff ff";

// A channel as the recorder client makes it at login for channel number 0.
Channel ChannelAtLogin()
{
    // The empty strings, zeros and false values are set on purpose. These fields track presence,
    // so a field that was set is written even when it holds its default, and one that was not set
    // is left out. Dropping a setter that looks redundant would shorten the encoding and could
    // leave a required field missing.
    Channel channel;
    // The two identifiers use separate byte ranges, 10 to 1f and 40 to 4f, so an encoding that
    // swapped them would not compare equal.
    channel.set_id(Uuid(0x10));
    channel.set_device_id(Uuid(0x40));
    channel.set_name("Channel #01");
    channel.set_description("");
    channel.set_index(0);
    // All 32 bits set, as an unsigned varint, take five bytes: four ff carry 28 bits and 0f the
    // last four. A signed field would need ten bytes for the same bit pattern.
    channel.set_permission(0xFFFFFFFFu);
    channel.set_active(false);
    channel.set_motion(false);
    channel.set_record(ARCHIVE_RECORD_TYPE_NONE);
    channel.set_live_picture_uri("");
    channel.set_live_stream(false);
    channel.set_playback_stream(false);
    return channel;
}

// Raw bytes, with the name spliced in as plain text. A key is the field number times 8 plus the
// wire type: 0a is field 1 with a length, 28 is field 5 as a varint. The name has 11 characters,
// hence 0b. Fields 6 and 12 do not appear. Other tests cut this string at byte 53 and search it
// for the key of field 10, so a change here affects them too.
const std::string kChannelAtLogin = FromHex("0a 10") + Uuid(0x10) + FromHex("12 10") + Uuid(0x40) + FromHex("1a 0b") +
                                    "Channel #01" + FromHex("22 00 28 00 38 ff ff ff ff 0f 40 00 48 00 50 00 5a 00 68 00 70 00");

// Also hex text, so that it can be joined with further hex before conversion. It stands for 13
// bytes, which is the 0d in the live stream case. 1920 is 80 0f (0 + 15 * 128), 1080 is b8 08 (56
// + 8 * 128), and 25.0f is 41c80000 written with its low byte first.
const std::string kVideoParams1080 = "08 00 10 80 0f 18 b8 08 25 00 00 c8 41";

VideoParams VideoParams1080()
{
    VideoParams params;
    params.set_index(0);
    params.set_width(1920);
    params.set_height(1080);
    params.set_fps(25.0f);
    return params;
}

// A starting point for tests that remove one field and expect the device to become incomplete.
// That only shows something while the rest is filled in, so a new required field of the device, or
// of its video or audio parameters, has to be set here as well.
Device CompleteDevice()
{
    Device device;
    device.set_id(Uuid(0x40));
    device.set_name("dev");
    device.set_description("");
    device.mutable_video_params()->set_width(640);
    device.mutable_video_params()->set_height(480);
    device.mutable_video_params()->set_fps(25.0f);
    device.mutable_audio_params()->set_freq(8000.0f);
    device.set_active(true);
    return device;
}

// Sets no password, and the encoding pinned for this user jumps from field 2 to field 5. The empty
// strings still count as set; clearing just the e-mail is enough to make the user incomplete.
User CompleteUser()
{
    User user;
    user.set_id(1);
    user.set_login("op");
    user.set_group(2);
    user.set_first_name("");
    user.set_last_name("");
    user.set_password_exp_date(0);
    user.set_email("");
    user.set_phone("");
    user.set_fax("");
    return user;
}

// Leaves the channel unset, which an event may do and still be complete. The underscore in
// set_class_ comes from the code generator, because class is a C++ keyword; the field itself is
// called class.
Event CompleteEvent()
{
    Event event;
    event.set_time(1);
    event.set_class_("motion");
    event.set_type("start");
    event.set_active(true);
    event.set_data("{}");
    return event;
}

// One message and the exact encoding expected of it. The bytes are raw, not hex text, and the
// message is built only when the case runs.
struct GoldenCase {
    const char* name;
    std::function<std::unique_ptr<Message>()> build;
    std::string bytes;
};

// Turns a function that fills a T into a factory that hides T behind the Message base class, so
// that cases of different types fit in one table. T must be named at the call, as in
// Build<Channel>(...), because it cannot be deduced from a lambda that still has to be converted
// to std::function.
template <typename T>
std::function<std::unique_ptr<Message>()> Build(std::function<void(T&)> fill)
{
    // The filler is captured by value because the parameter is gone by the time the factory is
    // called. Each call starts from a new, empty message, so cases share no state.
    return [fill]() {
        auto message = std::make_unique<T>();
        fill(*message);
        return std::unique_ptr<Message>(std::move(message));
    };
}

// Checks each case in both directions: the built message must give exactly the listed bytes, and
// those bytes must decode to a message that encodes to them again. Many cases set just the field
// of interest and are incomplete, so the partial forms of serializing and parsing are used.
TEST(WireFormat, GoldenEncodings)
{
    // To work out expected bytes, write each set field in ascending number order as its key
    // followed by its value. Keys of fields 1 to 15 fit in one byte. Field 16 gives 16 * 8 = 128,
    // which as a varint is 80 01, so the fisheye flag adds three bytes: 80 01 01.
    const std::vector<GoldenCase> cases = {
        {"channel made at login", Build<Channel>([](Channel& m) { m = ChannelAtLogin(); }), kChannelAtLogin},
        {"fisheye channel ends with the two-byte key of field 16",
         Build<Channel>([](Channel& m) { m = ChannelAtLogin(); m.set_fisheye(true); }),
         kChannelAtLogin + FromHex("80 01 01")},
        {"channel with one live stream",
         Build<Channel>([](Channel& m) { m = ChannelAtLogin(); *m.add_live_stream_params() = VideoParams1080(); }),
         kChannelAtLogin + FromHex("7a 0d " + kVideoParams1080)},
        {"video parameters", Build<VideoParams>([](VideoParams& m) { m = VideoParams1080(); }),
         FromHex(kVideoParams1080)},
        {"device video fps is a little-endian float",
         Build<DeviceVideoParams>([](DeviceVideoParams& m) { m.set_fps(25.0f); }), FromHex("1d 00 00 c8 41")},
        {"record parameters",
         Build<ChannelRecordParams>([](ChannelRecordParams& m) {
             // DECIMATION_EQUAL is 2 on the wire. The keys 08, 10, 20 and 28 are fields 1, 2, 4
             // and 5, so number 3 is skipped.
             m.set_record_spatial(DECIMATION_EQUAL);
             m.set_record_temporal(DECIMATION_EQUAL);
             m.set_record_audio(false);
             m.set_record_limit(0);
         }),
         FromHex("08 02 10 02 20 00 28 00")},
        {"channel parameters numbered from 2, image with empty name",
         Build<ChannelParams>([](ChannelParams& m) { m.mutable_image()->set_name(""); }), FromHex("12 02 0a 00")},
        {"channel setup with empty parameters",
         Build<ChannelSetupRequest>([](ChannelSetupRequest& m) {
             m.set_id("abc");
             // Asking for the mutable submessage is enough to make it present, even if nothing is
             // set in it. It is then written as key 12 with length 0 and not omitted.
             m.mutable_params();
         }),
         FromHex("0a 03 61 62 63 12 00")},
        {"channel info response encodes like the setup request",
         Build<ChannelInfoResponse>([](ChannelInfoResponse& m) {
             m.set_id("abc");
             m.mutable_params();
         }),
         FromHex("0a 03 61 62 63 12 00")},
        {"negative contrast is a ten-byte varint",
         Build<ChannelImageParams>([](ChannelImageParams& m) { m.set_contrast(-1); }), FromHex("18 " + kFf9 + " 01")},
        {"negative motion grid width",
         Build<ChannelMotionParams>([](ChannelMotionParams& m) { m.set_width(-1); }), FromHex("10 " + kFf9 + " 01")},
        {"negative time zone of a span",
         Build<TimeInterval>([](TimeInterval& m) {
             m.set_start_time(1);
             m.set_end_time(2);
             // Encodes as 18 02. The negative zone after it, field 4, takes ten bytes of value, as
             // for any negative varint that is not zigzag-encoded.
             m.set_type(ARCHIVE_RECORD_TYPE_CONTINIOUS);
             m.set_timezone(-1);
         }),
         FromHex("08 01 10 02 18 02 20 " + kFf9 + " 01")},
        {"negative server time zone",
         Build<ServerInfoResponse>([](ServerInfoResponse& m) {
             m.set_name("n");
             m.set_software_version("v");
             // A single byte of value 1, not the digit "1": the encoding is key 1a, length 01,
             // then the byte 01.
             m.set_id("\x01");
             m.set_timezone(-1);
             m.set_events_limit(0);
         }),
         FromHex("0a 01 6e 12 01 76 1a 01 01 28 " + kFf9 + " 01 30 00")},
        {"negative source port",
         Build<SourceInfo>([](SourceInfo& m) {
             m.set_address("a");
             m.set_port(-1);
             m.set_brand("b");
         }),
         FromHex("0a 01 61 10 " + kFf9 + " 01 1a 01 62")},
        {"negative refused right", Build<AccessDeniedResponse>([](AccessDeniedResponse& m) { m.set_required_rule(-5); }),
         FromHex("08 fb ff ff ff ff ff ff ff ff 01")},
        {"negative frame step", Build<PlaybackFrameRequest>([](PlaybackFrameRequest& m) { m.set_step(-2); }),
         FromHex("08 fe ff ff ff ff ff ff ff ff 01")},
        {"event link ids are unpacked, negative ones sign-extended",
         Build<EventLinkDelete>([](EventLinkDelete& m) {
             // Each element gets its own key 08. A packed list would have a single key 0a and a
             // total length; that form is accepted on reading but is not what is written.
             m.add_ids(1);
             m.add_ids(-1);
         }),
         FromHex("08 01 08 " + kFf9 + " 01")},
        {"stream wish with its protocol set explicitly",
         Build<VideoConnectionParams>([](VideoConnectionParams& m) {
             m.set_channel_id(Uuid(0x10));
             // This value is 0 on the wire and still appears as 38 00, because setting it marks
             // the field as present. Without this call the two bytes would be missing and the
             // message incomplete.
             m.set_stream_protocol(STREAM_PROTOCOL_RTSP);
         }),
         FromHex("0a 10") + Uuid(0x10) + FromHex("38 00")},
        {"stream wish with every field, in number order",
         Build<VideoConnectionParams>([](VideoConnectionParams& m) {
             // The setters run from the highest field number down to 1, while the expected bytes
             // ascend, so the case shows that call order has no influence. Numbers 4 and 8 are not
             // used. DECIMATION_QUATER is 0 and DECIMATION_HALF is 1, and the zeros are written
             // too.
             m.set_playback_stream_type(STREAM_TYPE_SUB);
             m.set_live_stream_type(STREAM_TYPE_SUB);
             m.set_stream_select_method(STREAM_SELECT_METHOD_MAIN_SUB);
             m.set_playback_stream_index(4);
             m.set_live_stream_index(3);
             m.set_stream_protocol(STREAM_PROTOCOL_HLS);
             m.set_temporal_record(DECIMATION_QUATER);
             m.set_spatial_record(DECIMATION_HALF);
             m.set_temporal_live(DECIMATION_QUATER);
             m.set_spatial_live(DECIMATION_HALF);
             m.set_channel_id("c");
         }),
         FromHex("0a 01 63 10 01 18 00 28 01 30 00 38 03 48 03 50 04 58 02 60 02 68 02")},
        {"stream grant with only the channel",
         Build<VideoConnectResponse>([](VideoConnectResponse& m) { m.add_channels()->set_id(Uuid(0x10)); }),
         FromHex("0a 12 0a 10") + Uuid(0x10)},
        {"stream release of two channels",
         Build<VideoDisconnectRequest>([](VideoDisconnectRequest& m) {
             // Each identifier is written under its own key and length, in the order added. The
             // different starting bytes would reveal a changed order.
             m.add_channels(Uuid(0x10));
             m.add_channels(Uuid(0x30));
         }),
         FromHex("0a 10") + Uuid(0x10) + FromHex("0a 10") + Uuid(0x30)},
        {"stream release answer encodes like the request",
         Build<VideoDisconnectResponse>([](VideoDisconnectResponse& m) {
             m.add_channels(Uuid(0x10));
             m.add_channels(Uuid(0x30));
         }),
         FromHex("0a 10") + Uuid(0x10) + FromHex("0a 10") + Uuid(0x30)},
        {"archive unmount", Build<ArchiveUnmountRequest>([](ArchiveUnmountRequest& m) { m.set_id(Uuid(0x20)); }),
         FromHex("0a 10") + Uuid(0x20)},
        {"archive remount encodes like unmount",
         Build<ArchiveRemountRequest>([](ArchiveRemountRequest& m) { m.set_id(Uuid(0x20)); }),
         FromHex("0a 10") + Uuid(0x20)},
        {"empty source list with limit 0", Build<SourceInfoResponse>([](SourceInfoResponse& m) { m.set_limit(0); }),
         FromHex("10 00")},
        {"schedule hour", Build<ScheduleHour>([](ScheduleHour& m) {
             m.set_chunk(3);
             // The four quarters hold different values so that a mix-up between them would show.
             // On the wire these are 1, 2, 3 and 5; zero is not a declared value of this
             // enumeration.
             m.set_record0_min(SCHEDULE_RECORD_NORECORD);
             m.set_record15_min(SCHEDULE_RECORD_CONTINUOUS);
             m.set_record30_min(SCHEDULE_RECORD_ALARM);
             m.set_record45_min(SCHEDULE_RECORD_MOTIONALARM);
         }),
         FromHex("08 03 10 01 18 02 20 03 28 05")},
        {"span of an interval timeline has no field 1",
         Build<TimelineInterval>([](TimelineInterval& m) {
             // Start, end and type are fields 2, 3 and 4 here, but 1, 2 and 3 in TimeInterval. The
             // two types look alike and cannot be exchanged on the wire.
             m.set_start_time(1);
             m.set_end_time(2);
             m.set_type(ARCHIVE_RECORD_TYPE_NONE);
         }),
         FromHex("10 01 18 02 20 00")},
        {"interval timeline reply in number order, not declaration order",
         Build<TimelineIntervalResponse>([](TimelineIntervalResponse& m) {
             // Filled from the last field to the first. The output still starts with from_time (10
             // 01) and to_time (18 02), then the nested entry of six bytes (2a 06), the resolution
             // (30 03), and the zoom as four bytes of a float: 1.0f is 3f800000, low byte first.
             m.set_zoom(1.0f);
             m.set_resolution(TIMELINE_RESOLUTION_HOURS);
             TimelineIntervalInfo* info = m.add_timeline_data();
             info->set_channel_id("");
             info->set_timestamp_min(0);
             info->set_timestamp_max(0);
             m.set_to_time(2);
             m.set_from_time(1);
         }),
         FromHex("10 01 18 02 2a 06 0a 00 10 00 18 00 30 03 3d 00 00 80 3f")},
        {"interval timeline request zoom is a float",
         Build<TimelineIntervalRequest>([](TimelineIntervalRequest& m) { m.set_zoom(1.0f); }),
         FromHex("2d 00 00 80 3f")},
        {"timeline request resolution is a double",
         Build<TimelineRequest>([](TimelineRequest& m) { m.set_resolution(0.5); }),
         FromHex("21 00 00 00 00 00 00 e0 3f")},
        {"calendar months are unpacked fixed32, day 1 and day 31",
         Build<CalendarInfo>([](CalendarInfo& m) {
             // 2024 is e8 0f: 104 + 15 * 128. Each month is a bit mask in which bit n stands for
             // day n, so 2 is day 1 and 80000000 is day 31. As fixed32, each mask takes four bytes
             // after its key 15, whichever bits are set.
             m.set_year(2024);
             m.add_months(2);
             m.add_months(0x80000000u);
         }),
         FromHex("08 e8 0f 15 02 00 00 00 15 00 00 00 80")},
        {"envelope of a generic reply has present, empty data",
         Build<rpc::transport::RpcCall>([](rpc::transport::RpcCall& m) {
             // The envelope names the type of its content by full name; this one has 26
             // characters, hence 1a. A reply with nothing set serializes to an empty string, and
             // assigning that string still marks the data as present, which gives 12 00.
             m.set_message_name(SuccessResponse::descriptor()->full_name());
             m.set_message_data(SuccessResponse().SerializeAsString());
         }),
         FromHex("0a 1a") + "rpc.quorel.SuccessResponse" + FromHex("12 00")},
        {"envelope with a session identifier",
         Build<rpc::transport::RpcCall>([](rpc::transport::RpcCall& m) {
             m.set_message_name("a");
             m.set_message_data("b");
             m.set_cookie(Uuid(0x70));
         }),
         FromHex("0a 01 61 12 01 62 1a 10") + Uuid(0x70)},
        {"login without a second operator",
         Build<rpc::session::AuthRequest>([](rpc::session::AuthRequest& m) {
             m.set_username("op");
             m.set_password("pw");
             m.set_endpoint("tcp://h:1");
         }),
         FromHex("0a 02") + "op" + FromHex("12 02") + "pw" + FromHex("1a 09") + "tcp://h:1"},
        {"double login with an empty second password",
         Build<rpc::session::AuthRequest>([](rpc::session::AuthRequest& m) {
             m.set_username("op");
             m.set_password("pw");
             m.set_endpoint("tcp://h:1");
             m.set_username_second("op2");
             // Empty but set, so 2a 00 is written. A peer can thus tell a second operator with an
             // empty password from a login without a second operator, where fields 4 and 5 are
             // both absent.
             m.set_password_second("");
         }),
         FromHex("0a 02") + "op" + FromHex("12 02") + "pw" + FromHex("1a 09") + "tcp://h:1" + FromHex("22 03") + "op2" +
             FromHex("2a 00")},
        {"login accepted", Build<rpc::session::AuthSuccessResponse>(
                               [](rpc::session::AuthSuccessResponse& m) { m.set_notification_port(5555); }),
         FromHex("08 b3 2b")},
        {"event with every field, tags 10 to 50",
         Build<Event>([](Event& m) {
             // The tags in the case name are the key bytes in decimal: 0a is 10 (field 1) and 32
             // is 50 (field 6). The channel is set last and yet is written first, since it is
             // field 1.
             m = CompleteEvent();
             m.set_channel("c");
         }),
         FromHex("0a 01 63 10 01 1a 06") + "motion" + FromHex("22 05") + "start" + FromHex("28 01 32 02") + "{}"},
        {"search reply numbers class 5, type 6, active 7",
         Build<EventSearchResponse>([](EventSearchResponse& m) {
             // The three times occupy fields 2 to 4, which moves class, type and active to 5, 6
             // and 7. In Event the same names are fields 3, 4 and 5, so numbers must not be
             // carried over from one to the other.
             m.set_from_time(1);
             m.set_current_time(2);
             m.set_to_time(3);
             m.set_class_("c");
             m.set_type("t");
             m.set_active(true);
         }),
         FromHex("10 01 18 02 20 03 2a 01 63 32 01 74 38 01")},
        {"export size is field 2 of the info reply",
         Build<ExportInfoResponse>([](ExportInfoResponse& m) {
             m.set_channel("c");
             // The size is 9 and the times are 1 and 2, so each number in the bytes identifies its
             // field. The info reply and the start request both use varints in fields 2 to 4 but
             // in a different order, so bytes of one would decode as the other without an error
             // and with the values exchanged.
             m.set_size(9);
             m.set_start_time(1);
             m.set_end_time(2);
         }),
         FromHex("0a 01 63 10 09 18 01 20 02")},
        {"export size is field 4 of the start request",
         Build<ExportStartRequest>([](ExportStartRequest& m) {
             m.set_channel("c");
             m.set_size(9);
             m.set_start_time(1);
             m.set_end_time(2);
         }),
         FromHex("0a 01 63 10 01 18 02 20 09")},
        {"user without password encodes none",
         Build<User>([](User& m) { m = CompleteUser(); }),
         FromHex("08 01 12 02") + "op" + FromHex("28 02 32 00 3a 00 40 00 4a 00 52 00 5a 00")},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Message> message = c.build();
        // The complete form expects all required fields to be set, which many of these cases leave
        // out.
        const std::string bytes = message->SerializePartialAsString();
        // Both sides are compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(ToHex(bytes), ToHex(c.bytes));
        // The reported size has to match as well, because buffers are allocated from it before a
        // message is written into them.
        EXPECT_EQ(message->ByteSizeLong(), c.bytes.size());

        // Creates an empty message of the same concrete type through the base class, so the loop
        // does not need to know T.
        std::unique_ptr<Message> decoded(message->New());
        // A failed assertion leaves the whole test, so later cases do not run; the expectations
        // around it only record a failure and go on.
        ASSERT_TRUE(decoded->ParsePartialFromString(c.bytes));
        EXPECT_EQ(ToHex(decoded->SerializePartialAsString()), ToHex(c.bytes));
        // Decoding must restore which fields are present, not just their values; otherwise a
        // complete message could turn incomplete or the other way round.
        EXPECT_EQ(decoded->IsInitialized(), message->IsInitialized());
    }
}

TEST(WireFormat, ChannelMadeAtLoginIsCompleteAndStoredFormReadsBack)
{
    const Channel channel = ChannelAtLogin();
    ASSERT_TRUE(channel.IsInitialized());
    // The sum of the parts: 18 + 18 bytes for the identifiers, 13 for the name, 2 each for
    // description and index, 6 for the permission and 12 for the six fields after it.
    ASSERT_EQ(channel.ByteSizeLong(), 71u);

    // The stored form is written into an array of the reported size and read
    // back with a complete parse.
    std::string stored(channel.ByteSizeLong(), '\0');
    // The string already has its full size, because the message is written straight into its
    // memory and the string does not grow. The casts are needed as the array functions take an int
    // length.
    ASSERT_TRUE(channel.SerializeToArray(stored.data(), static_cast<int>(stored.size())));
    Channel restored;
    ASSERT_TRUE(restored.ParseFromArray(stored.data(), static_cast<int>(stored.size())));
    EXPECT_EQ(restored.id(), Uuid(0x10));
    EXPECT_EQ(restored.device_id(), Uuid(0x40));
    EXPECT_EQ(restored.name(), "Channel #01");
    EXPECT_EQ(restored.permission(), 0xFFFFFFFFu);
    // The uri was set to an empty string, and that it was set survives storage. The next two
    // fields were never set and must read back as absent.
    EXPECT_TRUE(restored.has_live_picture_uri());
    EXPECT_FALSE(restored.has_playback_picture_uri());
    EXPECT_FALSE(restored.has_fisheye());
    EXPECT_EQ(restored.SerializeAsString(), stored);
}

// Messages that lack a required field, at any depth: incomplete, and what they
// encode does not decode completely.
TEST(WireFormat, IncompleteMessagesDoNotDecode)
{
    // Each case leaves out one or more required fields, some of them in a nested message or a list
    // element. Several have a counterpart in CompleteMessagesDecode that sets the missing field to
    // an empty or default value, which is enough to make the message complete.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<Message>()>>> cases = {
        {"channel without live picture uri", Build<Channel>([](Channel& m) {
             m = ChannelAtLogin();
             m.clear_live_picture_uri();
         })},
        {"channel with a live stream lacking fps", Build<Channel>([](Channel& m) {
             m = ChannelAtLogin();
             *m.add_live_stream_params() = VideoParams1080();
             // A message is complete only if its submessages are, so a single missing fps in one
             // stream makes the whole channel incomplete.
             m.mutable_live_stream_params(0)->clear_fps();
         })},
        {"channel parameters with a nameless image",
         Build<ChannelParams>([](ChannelParams& m) { m.mutable_image()->set_brightness(1); })},
        {"record parameters with decimations only read, never set",
         Build<ChannelRecordParams>([](ChannelRecordParams& m) {
             // Reading an unset field returns its default but does not set it. Both decimations
             // are therefore still missing here, whatever their getters return.
             m.set_record_audio(false);
             m.set_record_limit(0);
         })},
        {"device lacking audio parameters", Build<Device>([](Device& m) {
             m = CompleteDevice();
             m.clear_audio_params();
         })},
        {"device info lacking description", Build<DeviceInfo>([](DeviceInfo& m) {
             m.set_id("d");
             m.set_name("n");
         })},
        {"inventory update with a channel lacking description",
         Build<HardwareUpdateRequest>([](HardwareUpdateRequest& m) {
             m.add_channels()->set_id("c");
             m.mutable_channels(0)->set_name("n");
         })},
        {"inventory with a device lacking its active flag", Build<HardwareInfoResponse>([](HardwareInfoResponse& m) {
             *m.add_devices() = CompleteDevice();
             m.mutable_devices(0)->clear_active();
         })},
        {"stream wish whose protocol only reads its default",
         Build<VideoConnectionParams>([](VideoConnectionParams& m) { m.set_channel_id(Uuid(0x10)); })},
        {"stream grant lacking the channel",
         Build<VideoConnectResponse>([](VideoConnectResponse& m) { m.add_channels()->set_live_uri("rtsp://x"); })},
        {"schedule hour with one quarter unset", Build<ScheduleHour>([](ScheduleHour& m) {
             m.set_chunk(0);
             // Three of the four quarters are set and the one for minute 30 is left out, so a
             // single missing quarter is enough.
             m.set_record0_min(SCHEDULE_RECORD_NORECORD);
             m.set_record15_min(SCHEDULE_RECORD_NORECORD);
             m.set_record45_min(SCHEDULE_RECORD_NORECORD);
         })},
        {"schedule update whose schedule lacks a name",
         Build<ScheduleRecordUpdateRequest>([](ScheduleRecordUpdateRequest& m) { m.mutable_schedule(); })},
        {"source list without limit", Build<SourceInfoResponse>([](SourceInfoResponse&) {})},
        {"source with incomplete optional hardware", Build<SourceInfo>([](SourceInfo& m) {
             m.set_address("a");
             m.set_brand("b");
             // The source itself is complete with address and brand. The hardware part is
             // optional, but once present it must be complete too, and merely touching it through
             // the mutable accessor makes it present.
             m.mutable_info()->set_mac("m");
         })},
        {"hardware whose login and password were never set", Build<HardwareSourceInfo>([](HardwareSourceInfo& m) {
             m.set_mac("m");
             m.set_active(true);
         })},
        {"channel info request whose channel was never set", Build<ChannelInfoRequest>([](ChannelInfoRequest&) {})},
        {"record info with an incomplete entry",
         Build<RecordInfoResponse>([](RecordInfoResponse& m) { m.add_channels()->set_id("c"); })},
        {"archive volume with nothing set", Build<ArchiveInfo>([](ArchiveInfo&) {})},
        {"timeline reply without end of range",
         Build<TimelineResponse>([](TimelineResponse& m) { m.set_from_time(1); })},
        {"timeline reply with a channel lacking its id", Build<TimelineResponse>([](TimelineResponse& m) {
             m.set_from_time(1);
             m.set_to_time(2);
             m.add_channels();
         })},
        {"channel page with a span lacking time zone", Build<TimelineChannelResponse>([](TimelineChannelResponse& m) {
             m.set_channel("c");
             m.set_start_time(1);
             m.set_finish_time(2);
             TimeInterval* span = m.add_timeline();
             span->set_start_time(1);
             span->set_end_time(2);
             span->set_type(ARCHIVE_RECORD_TYPE_MOTION);
         })},
        {"calendar reply with a year-less entry", Build<TimelineCalendarResponse>([](TimelineCalendarResponse& m) {
             m.set_fullcalendar(true);
             TimelineCalendarInfo* info = m.add_channels();
             info->set_channel_id("c");
             // Adds an entry with one month but no year. The missing field lies two levels down,
             // inside a list within a list.
             info->add_calendar()->add_months(0);
         })},
        {"calendar reply without full-calendar flag",
         Build<TimelineCalendarResponse>([](TimelineCalendarResponse&) {})},
        {"user without e-mail", Build<User>([](User& m) {
             m = CompleteUser();
             m.clear_email();
         })},
        {"user update with permissions lacking general rights", Build<UserUpdateRequest>([](UserUpdateRequest& m) {
             *m.mutable_user() = CompleteUser();
             m.mutable_permissions()->set_id(1);
         })},
        {"own permissions reply without permissions",
         Build<AccessOwnPermissionResponse>([](AccessOwnPermissionResponse&) {})},
        {"permission set with a channel entry lacking its mask", Build<Permissions>([](Permissions& m) {
             m.set_id(1);
             m.set_group_permission(0);
             m.add_hardware_permissions()->set_channel_id("c");
         })},
        {"playback start without speed", Build<PlaybackRequest>([](PlaybackRequest& m) { m.set_timestamp(5); })},
        {"frame step never set though it reads 1", Build<PlaybackFrameRequest>([](PlaybackFrameRequest&) {})},
        {"events with one lacking data", Build<EventResponse>([](EventResponse& m) {
             *m.add_events() = CompleteEvent();
             m.mutable_events(0)->clear_data();
         })},
        {"search reply with one incomplete event", Build<EventSearchResponse>([](EventSearchResponse& m) {
             m.set_from_time(1);
             m.set_current_time(2);
             m.set_to_time(3);
             *m.add_events() = CompleteEvent();
             // The first event is complete and the second has only a time, so one bad element is
             // enough to reject the whole reply.
             m.add_events()->set_time(4);
         })},
        {"link update holding a link without channel", Build<EventLinkUpdate>([](EventLinkUpdate& m) {
             m.mutable_link()->set_class_("c");
             m.mutable_link()->set_data("d");
         })},
        {"export file reply without subtitle uri", Build<ExportFileResponse>([](ExportFileResponse& m) {
             m.set_export_task(Uuid(1));
             m.set_start_time(1);
             m.set_end_time(2);
             m.set_avi_uri("a");
         })},
        {"login without endpoint", Build<rpc::session::AuthRequest>([](rpc::session::AuthRequest& m) {
             m.set_username("op");
             m.set_password("pw");
         })},
        {"login accepted without port", Build<rpc::session::AuthSuccessResponse>([](rpc::session::AuthSuccessResponse&) {})},
        {"envelope without data",
         Build<rpc::transport::RpcCall>([](rpc::transport::RpcCall& m) { m.set_message_name("rpc.quorel.Event"); })},
        {"envelope without type name",
         Build<rpc::transport::RpcCall>([](rpc::transport::RpcCall& m) { m.set_message_data(""); })},
    };
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<Message> message = build();
        // Completeness is checked before and after the wire. The partial form writes what is there
        // without insisting on required fields, and the full parse must then report failure
        // because they are absent from the bytes.
        EXPECT_FALSE(message->IsInitialized());
        std::unique_ptr<Message> decoded(message->New());
        EXPECT_FALSE(decoded->ParseFromString(message->SerializePartialAsString()));
    }
}

// Complete messages that are easy to get wrong in the other direction.
TEST(WireFormat, CompleteMessagesDecode)
{
    // Shows where the limit lies: optional parts may be missing, lists may be empty, and a
    // required field may hold an empty string, zero or its default as long as it was set.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<Message>()>>> cases = {
        {"channel parameters with no part", Build<ChannelParams>([](ChannelParams&) {})},
        {"channel info request with an empty identifier",
         Build<ChannelInfoRequest>([](ChannelInfoRequest& m) { m.set_channel(""); })},
        {"schedule without hours", Build<ScheduleRecord>([](ScheduleRecord& m) { m.set_name("s"); })},
        {"schedule update without old name", Build<ScheduleRecordUpdateRequest>([](ScheduleRecordUpdateRequest& m) {
             m.mutable_schedule()->set_name("s");
         })},
        {"hardware with empty credentials that were set", Build<HardwareSourceInfo>([](HardwareSourceInfo& m) {
             // Differs from the incomplete hardware case in that login and password are set, if
             // only to empty strings. Presence counts, not content.
             m.set_mac("m");
             m.set_login("");
             m.set_password("");
             m.set_active(false);
         })},
        {"permission set without channel entries", Build<Permissions>([](Permissions& m) {
             m.set_id(1);
             m.set_group_permission(0xFFFFFFFFu);
         })},
        {"user update without permissions",
         Build<UserUpdateRequest>([](UserUpdateRequest& m) { *m.mutable_user() = CompleteUser(); })},
        {"calendar entry with a year and twelve empty months", Build<CalendarInfo>([](CalendarInfo& m) {
             m.set_year(2024);
             // Elements of a repeated field are kept even when they are zero, so the entry carries
             // twelve masks and their positions stay meaningful.
             for (int i = 0; i < 12; ++i) {
                 m.add_months(0);
             }
         })},
        {"timeline update with only a version",
         Build<TimelineUpdateResponse>([](TimelineUpdateResponse& m) { m.set_version(3); })},
        {"playback start with only speed", Build<PlaybackRequest>([](PlaybackRequest& m) { m.set_speed(1.0f); })},
        {"frame step set to its default", Build<PlaybackFrameRequest>([](PlaybackFrameRequest& m) { m.set_step(1); })},
        {"event without channel", Build<Event>([](Event& m) { m = CompleteEvent(); })},
        {"link without id", Build<EventLink>([](EventLink& m) {
             m.set_channel_id("c");
             m.set_class_("c");
             m.set_data("d");
         })},
        {"export file reply with empty subtitle uri", Build<ExportFileResponse>([](ExportFileResponse& m) {
             m.set_export_task(Uuid(1));
             m.set_start_time(1);
             m.set_end_time(2);
             m.set_avi_uri("a");
             m.set_smi_uri("");
         })},
        {"server information without optional fields", Build<ServerInfoResponse>([](ServerInfoResponse& m) {
             m.set_name("n");
             m.set_software_version("v");
             m.set_id("i");
             m.set_timezone(0);
             m.set_events_limit(0);
         })},
    };
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<Message> message = build();
        EXPECT_TRUE(message->IsInitialized());
        std::unique_ptr<Message> decoded(message->New());
        EXPECT_TRUE(decoded->ParseFromString(message->SerializeAsString()));
    }
}

// An undeclared number in an enumeration field leaves the field unset and is
// kept among the undeclared fields; when the field is required the message
// does not decode.
TEST(WireFormat, UndeclaredEnumerationValues)
{
    // The type is a full message name for NewMessage, and the field is the name used in the
    // schema, not a C++ accessor. The last member tells whether a full parse succeeds in spite of
    // the undeclared value.
    struct Case {
        const char* type;
        std::string data;
        const char* field;
        int fieldNumber;
        uint64_t value;
        bool decodes;
    };
    // The undeclared value stands last in each input even if its number is lower than that of its
    // neighbour: in the first case 18 09 (field 3) follows 20 00 (field 4). For the schedule hour,
    // 0 and 6 lie just outside the values 1 to 5 on either side.
    const std::vector<Case> cases = {
        {"rpc.quorel.TimeInterval", FromHex("08 01 10 02 20 00 18 09"), "type", 3, 9, false},
        {"rpc.quorel.ScheduleHour", FromHex("08 00 10 01 18 01 28 01 20 00"), "record30_min", 4, 0, false},
        {"rpc.quorel.ScheduleHour", FromHex("08 00 10 01 18 01 28 01 20 06"), "record30_min", 4, 6, false},
        {"rpc.quorel.VideoConnectionParams", FromHex("0a 00 38 04"), "stream_protocol", 7, 4, false},
        {"rpc.quorel.TimelineIntervalRequest", FromHex("10 00 18 00 20 08"), "resolution", 4, 8, false},
        {"rpc.quorel.ArchiveInfo", FromHex("0a 00 12 00 1a 00 20 00 28 00 30 00 38 00 48 00 40 09"), "status", 8, 9,
         false},
        {"rpc.quorel.ExportCantStartResponse", FromHex("0a 00 18 00 20 00 10 00"), "status", 2, 0, false},
        {"rpc.quorel.ExportFileNotReadyResponse", FromHex("0a 00 10 06"), "status", 2, 6, false},
        {"rpc.quorel.SourceInfo", FromHex("0a 01 61 1a 01 62 20 00"), "status", 4, 0, true},
        {"rpc.quorel.SourceInfo", FromHex("0a 01 61 1a 01 62 20 05"), "status", 4, 5, true},
        {"rpc.quorel.VideoConnectionParams", FromHex("0a 00 38 00 60 03"), "live_stream_type", 12, 3, true},
        {"rpc.quorel.VideoParams", FromHex(kVideoParams1080 + " 28 03"), "spatial", 5, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + ToHex(c.data));
        std::unique_ptr<Message> message = NewMessage(c.type);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->ParseFromString(c.data), c.decodes);
        // Parses the same input again without requiring completeness. Parsing clears the message
        // first, so the checks below see the same state whether or not the full parse succeeded.
        ASSERT_TRUE(message->ParsePartialFromString(c.data));

        const google::protobuf::FieldDescriptor* field = message->GetDescriptor()->FindFieldByName(c.field);
        ASSERT_NE(field, nullptr);
        const google::protobuf::Reflection* reflection = message->GetReflection();
        EXPECT_FALSE(reflection->HasField(*message, field));
        // Reading the unset field must give the schema's default, not the undeclared number. This
        // holds for required and optional fields alike.
        EXPECT_EQ(reflection->GetEnum(*message, field), field->default_value_enum());

        const google::protobuf::UnknownFieldSet& unknown = reflection->GetUnknownFields(*message);
        // Exactly one entry means that the rest of the input was recognized. It is an assertion
        // because the next lines access entry 0.
        ASSERT_EQ(unknown.field_count(), 1);
        EXPECT_EQ(unknown.field(0).number(), c.fieldNumber);
        EXPECT_EQ(unknown.field(0).varint(), c.value);
        // Each input ends with the undeclared value, which is where re-encoding puts it.
        EXPECT_EQ(ToHex(message->SerializePartialAsString()), ToHex(c.data));
    }

    // A required enumeration inside a list makes the whole reply undecodable.
    ArchiveInfoResponse volumes;
    // Nine pairs of key and value, 18 bytes, which is the length 12 used in the enclosing reply.
    // Status 8 is the highest declared value and is accepted; the same volume with 9 is rejected.
    const std::string volume = FromHex("0a 00 12 00 1a 00 20 00 28 00 30 00 38 00 48 00 40 08");
    ASSERT_TRUE(volumes.ParseFromString(FromHex("0a 12") + volume));
    EXPECT_EQ(volumes.volumes(0).status(), ARCHIVE_STATUS_LAST);
    EXPECT_FALSE(volumes.ParseFromString(FromHex("0a 12 0a 00 12 00 1a 00 20 00 28 00 30 00 38 00 48 00 40 09")));
    Channel channel;
    std::string badRecord = kChannelAtLogin;
    // Finds the record type, key 50 with value 0, at byte 63. No earlier part of the channel
    // contains this pair, so the first match is the right one. Changes to the fixture have to keep
    // it that way, or the line below would alter some other field.
    const size_t recordAt = badRecord.find(FromHex("50 00"));
    ASSERT_NE(recordAt, std::string::npos);
    // Overwrites just the value byte with a number the enumeration does not declare. All lengths
    // remain valid, so the parse fails only because the required record type counts as missing.
    badRecord[recordAt + 1] = 7;
    EXPECT_FALSE(channel.ParseFromString(badRecord));
    EXPECT_FALSE(channel.has_record());
    EXPECT_FALSE(channel.ParseFromString(FromHex("50 07")));
    ScheduleRecordInfoResponse schedules;
    // The bad value sits in an hour (10 bytes) of a schedule (15 bytes) of the reply, and the
    // missing quarter makes each enclosing level incomplete.
    EXPECT_FALSE(schedules.ParseFromString(FromHex("0a 0f 0a 01 73 12 0a 08 00 10 01 18 01 28 01 20 06")));
}

// Fields that the schema does not declare survive a decode and re-encode,
// written after the declared fields.
TEST(WireFormat, UndeclaredFieldsAreKept)
{
    const std::string device = CompleteDevice().SerializeAsString();
    // Each entry holds a type, an input and the expected re-encoding. In the first, 98 06 is the
    // key of field 99 (99 * 8 = 792 = 24 + 6 * 128); it moves from the front to behind the device.
    // The last two show changes to declared fields: a bool sent as 2 is written as 1, and elements
    // of one list that arrive apart are written together.
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"rpc.quorel.Device", FromHex("98 06 01") + device, device + FromHex("98 06 01")},
        {"rpc.quorel.Channel", kChannelAtLogin.substr(0, 53) + FromHex("30 05") + kChannelAtLogin.substr(53),
         kChannelAtLogin + FromHex("30 05")},
        {"rpc.quorel.VideoParams", FromHex("08 00 10 80 0f 18 b8 08 25 00 00 c8 41 28 03 38 05"),
         FromHex("08 00 10 80 0f 18 b8 08 25 00 00 c8 41 38 05 28 03")},
        {"rpc.quorel.VideoConnectionParams", FromHex("0a 00 20 01 38 00 42 01 78"),
         FromHex("0a 00 38 00 20 01 42 01 78")},
        {"rpc.quorel.SourceInfo", FromHex("0a 01 61 20 05 1a 01 62"), FromHex("0a 01 61 1a 01 62 20 05")},
        {"rpc.quorel.SuccessResponse", FromHex("08 01 12 01 61"), FromHex("08 01 12 01 61")},
        {"rpc.quorel.ResourceBusyResponse", "", ""},
        {"rpc.quorel.ExportFileRequest", FromHex("0a 00 10 02"), FromHex("0a 00 10 01")},
        {"rpc.quorel.HardwareInfoResponse", FromHex("0a 00 12 00 0a 00"), FromHex("0a 00 0a 00 12 00")},
    };
    for (const auto& [type, input, output] : cases) {
        SCOPED_TRACE(std::string(type) + " " + ToHex(input));
        std::unique_ptr<Message> message = NewMessage(type);
        ASSERT_NE(message, nullptr);
        // Partial parsing and writing keep this test to what is preserved and where it is written,
        // independent of required fields.
        ASSERT_TRUE(message->ParsePartialFromString(input));
        EXPECT_EQ(ToHex(message->SerializePartialAsString()), ToHex(output));
    }

    // Byte 53 of the channel is where field 6 would stand: right after index (field 5).
    ASSERT_EQ(ToHex(kChannelAtLogin.substr(51, 2)), "28 00");

    VideoParams params;
    ASSERT_TRUE(params.ParseFromString(FromHex(kVideoParams1080 + " 28 03")));
    // The value 3 is kept for re-encoding, but code that reads the field sees it as unset with its
    // default.
    EXPECT_FALSE(params.has_spatial());
    EXPECT_EQ(params.spatial(), DECIMATION_EQUAL);
    ExportFileRequest request;
    ASSERT_TRUE(request.ParseFromString(FromHex("0a 00 10 02")));
    // Any nonzero varint reads as true, here 2. The trailing underscore is there because continue
    // is a C++ keyword.
    EXPECT_TRUE(request.continue_());
}

// Repeated numbers are written unpacked, but packed data reads the same.
TEST(WireFormat, PackedRepeatedNumbersReadLikeUnpacked)
{
    // Each entry gives the packed and the unpacked form of the same list. In the first, 0b counts
    // 11 bytes: one for the value 1 and ten for -1. The entry with 05 05 01 also shows that
    // duplicates and order are kept.
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"rpc.quorel.EventLinkDelete", FromHex("0a 0b 01 " + kFf9 + " 01"), FromHex("08 01 08 " + kFf9 + " 01")},
        {"rpc.quorel.CalendarInfo", FromHex("08 e8 0f 12 08 02 00 00 00 00 00 00 80"),
         FromHex("08 e8 0f 15 02 00 00 00 15 00 00 00 80")},
        {"rpc.quorel.AccessInfoRequest", FromHex("0a 03 05 05 01"), FromHex("08 05 08 05 08 01")},
        {"rpc.quorel.AccessDeleteRequest", FromHex("12 02 07 08"), FromHex("10 07 10 08")},
        {"rpc.quorel.AccessPermissionRequest", FromHex("1a 01 09"), FromHex("18 09")},
    };
    for (const auto& [type, packed, unpacked] : cases) {
        SCOPED_TRACE(type);
        std::unique_ptr<Message> fromPacked = NewMessage(type);
        std::unique_ptr<Message> fromUnpacked = NewMessage(type);
        ASSERT_TRUE(fromPacked->ParseFromString(packed));
        ASSERT_TRUE(fromUnpacked->ParseFromString(unpacked));
        // Both messages must encode to the unpacked form, so input that arrived packed does not
        // stay packed when it is passed on.
        EXPECT_EQ(ToHex(fromPacked->SerializeAsString()), ToHex(unpacked));
        EXPECT_EQ(ToHex(fromUnpacked->SerializeAsString()), ToHex(unpacked));
    }
}

TEST(WireFormat, EnvelopeCarriesAGenericReplyAsPresentEmptyData)
{
    rpc::transport::RpcCall call;
    // The type name has 31 characters, hence 1f. The data follows as a present field of length 0.
    ASSERT_TRUE(call.ParseFromString(FromHex("0a 1f") + "rpc.quorel.ResourceBusyResponse" + FromHex("12 00")));
    EXPECT_TRUE(call.has_message_data());
    EXPECT_TRUE(call.message_data().empty());
    EXPECT_FALSE(call.has_cookie());

    // The name in the envelope selects the type of the content, and only then can the data be
    // parsed. Comparing descriptor pointers is enough to identify the type, as both come from the
    // generated pool, which holds one descriptor per type.
    std::unique_ptr<Message> reply = NewMessage(call.message_name());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetDescriptor(), ResourceBusyResponse::descriptor());
    // Empty data is a valid encoding of this reply because it has no required fields.
    EXPECT_TRUE(reply->ParseFromString(call.message_data()));

    // A malformed envelope, or one without a required field, does not decode.
    for (const std::string& data : {FromHex("12 00"), FromHex("0a 01 61"), FromHex("0a 05 61"), FromHex("0a")}) {
        SCOPED_TRACE(ToHex(data));
        // In order: no type name, no data, a length of 5 with just one byte behind it, and a key
        // with no length at all. The message is reused from above, but parsing clears it first, so
        // its earlier fields cannot fill the gaps.
        EXPECT_FALSE(call.ParseFromString(data));
    }
}

}
