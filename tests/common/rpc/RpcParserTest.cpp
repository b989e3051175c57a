/*
 * Checks the message registry and its parser: which type names are registered, that threads racing
 * for the instance get the same object, and what a parse does with complete, broken and unknown
 * envelopes. The parse inputs are rows of a table run through one loop. For a row the loop
 * compares three results: the returned message, the bytes at the caller's session id, and the log
 * lines that name the registry. A row thus fixes the side effects of a refused input as well as
 * the refusal.
 */
#include "RpcParser.h"

#include "RpcTestSupport.h"
#include "QuorelDirurodo.pb.h"
#include "Session.pb.h"
#include "Transport.pb.h"

#include <gtest/gtest.h>

#include <google/protobuf/message.h>

#include <algorithm>
#include <array>
#include <set>
#include <thread>
#include <vector>

namespace {

typedef std::array<unsigned char, RpcParser::SESSION_ID_SIZE> SessionId;

// Preset before each parse so that an id left alone can be told from one overwritten, even with
// zeros: 9 occurs in none of the cookies used below.
const SessionId PREVIOUS_ID = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

// A null cookie leaves the field unset, which on the wire is not the same as a cookie that is set
// but empty.
std::string Envelope(const std::string& name, const std::string& data, const std::string* cookie)
{
    rpc::transport::RpcCall call;
    call.set_message_name(name);
    call.set_message_data(data);
    if (cookie)
        call.set_cookie(*cookie);
    return call.SerializeAsString();
}

TEST(RpcParserTest, RegistersExactlyTheHundredNames)
{
    const std::vector<std::string> names = RpcParser::Instance().GetNames();
    // Taken from the vector and not from the set, so a name listed twice would be counted twice
    // here.
    EXPECT_EQ(100u, names.size());
    const std::set<std::string> set(names.begin(), names.end());
    for (const char* name : {"rpc.session.AuthRequest", "rpc.session.UnknownMessageResponse", "rpc.quorel.Event",
                             "rpc.quorel.EventLink", "rpc.quorel.EventLinkDelete", "rpc.quorel.ServerInfoResponse",
                             "rpc.quorel.ExportFileNotReadyResponse", "rpc.quorel.ArchiveRemountRequest"})
        EXPECT_EQ(1u, set.count(name)) << name;
    for (const char* name : {"rpc.transport.RpcCall", "rpc.quorel.TimelineUpdateResponse", "rpc.quorel.Channel",
                             "rpc.quorel.TimelineUpdateRequest", "rpc.quorel.ArchiveInfo"})
        EXPECT_EQ(0u, set.count(name)) << name;
}

TEST(RpcParserTest, ConcurrentFirstCallsShareOneRegistry)
{
    std::vector<const RpcParser*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes an element of its own and the vector keeps its size, so no lock is
    // needed; the joins make the writes visible to the count.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &RpcParser::Instance(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(std::count(seen.begin(), seen.end(), seen.front())));
}

struct ParseCase
{
    // Printed when a row fails, and also compared in the loop to pick the expected cookie, so
    // renaming the "16 zero bytes" row changes what it expects.
    const char* what;
    std::string bytes;
    const char* expectedType;  // null: no message
    // Independent of expectedType: an unknown name or a bad payload returns no message, yet a
    // 16-byte cookie is still taken from its envelope.
    bool cookieTaken;
    const char* logLine;  // null: no line of the registry
};

TEST(RpcParserTest, DecodesOrRefusesEachInput)
{
    const std::string cookie16(16, '\xA7');
    const std::string zeros16(16, '\0');
    const std::string cookie15(15, '\xA7');
    const std::string cookie17(17, '\xA7');
    rpc::quorel::ExportFileNotReadyResponse notReady;
    // The two bytes appended below are a hand-made field: tag 0x10 is 2 << 3 with wire type 0, so
    // they read as field 2, varint, value 9.
    notReady.set_export_task(std::string(16, 'x'));
    const rpc::quorel::ServerInfoResponse info = rpctest::ServerInfo();
    // status 9 is no ExportStatus value: the payload does not parse.
    std::string badStatus = notReady.SerializePartialAsString() + std::string("\x10\x09", 2);
    // SerializePartialAsString skips the check for missing required fields, so an envelope without
    // message_data can still be encoded.
    rpc::transport::RpcCall noData;
    noData.set_message_name("rpc.session.KeepAliveResponse");

    // A broken envelope costs one error line and an unknown name one warning, but a bad payload
    // gives no registry line. In the line-break row the newline must come out as "?", so that a
    // name cannot begin a log line of its own.
    const std::vector<ParseCase> cases = {
        {"zero bytes", std::string(), nullptr, false, "[ERROR] RpcParser: Parse error."},
        {"no message_data", noData.SerializePartialAsString(), nullptr, false, "[ERROR] RpcParser: Parse error."},
        {"garbage", std::string("\xFF\xFF\xFF\x01garbage", 11), nullptr, false, "[ERROR] RpcParser: Parse error."},
        {"unregistered timeline update", Envelope("rpc.quorel.TimelineUpdateResponse", "", &cookie16), nullptr, true,
         "[WARN] RpcParser: Unknown message in RpcCall: rpc.quorel.TimelineUpdateResponse."},
        {"registered name in other case", Envelope("rpc.session.keepaliveresponse", "", &cookie16), nullptr, true,
         "[WARN] RpcParser: Unknown message in RpcCall: rpc.session.keepaliveresponse."},
        {"name with a line break", Envelope("x\n[ERROR] forged", "", nullptr), nullptr, false,
         "[WARN] RpcParser: Unknown message in RpcCall: x?[ERROR] forged."},
        {"payload status 9", Envelope("rpc.quorel.ExportFileNotReadyResponse", badStatus, &cookie16), nullptr, true,
         nullptr},
        {"payload missing a required field", Envelope("rpc.quorel.ServerInfoResponse", "", &cookie16), nullptr, true,
         nullptr},
        {"complete, 16-byte cookie", Envelope("rpc.quorel.ServerInfoResponse", info.SerializeAsString(), &cookie16),
         "rpc.quorel.ServerInfoResponse", true, nullptr},
        {"cookie of 15 bytes", Envelope("rpc.session.KeepAliveResponse", "", &cookie15),
         "rpc.session.KeepAliveResponse", false, nullptr},
        {"cookie of 17 bytes", Envelope("rpc.session.KeepAliveResponse", "", &cookie17),
         "rpc.session.KeepAliveResponse", false, nullptr},
        {"no cookie", Envelope("rpc.session.KeepAliveResponse", "", nullptr), "rpc.session.KeepAliveResponse", false,
         nullptr},
        {"16 zero bytes", Envelope("rpc.session.KeepAliveResponse", "", &zeros16), "rpc.session.KeepAliveResponse",
         true, nullptr},
        {"unknown-message reply", Envelope("rpc.session.UnknownMessageResponse", "", nullptr),
         "rpc.session.UnknownMessageResponse", false, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        SessionId id = PREVIOUS_ID;
        const RpcParser::MessagePtr message = RpcParser::Instance().Parse(c.bytes.data(), c.bytes.size(), id.data());
        if (c.expectedType) {
            // Fatal because the next two checks dereference the message; a failure ends the test
            // and the later rows do not run.
            ASSERT_TRUE(message);
            EXPECT_EQ(c.expectedType, message->GetTypeName());
            EXPECT_EQ(c.expectedType, message->GetDescriptor()->full_name());
        } else {
            EXPECT_FALSE(message);
        }
        if (c.cookieTaken) {
            const std::string& taken = std::string(c.what) == "16 zero bytes" ? zeros16 : cookie16;
            EXPECT_EQ(taken, std::string(id.begin(), id.end()));
        } else {
            EXPECT_EQ(PREVIOUS_ID, id);
        }
        const std::vector<std::string> lines = log.Lines();
        int registryLines = 0;
        // Only lines with the registry's tag count, so output from other sources does not fail a
        // row.
        for (const std::string& line : lines)
            registryLines += line.find("RpcParser") != std::string::npos ? 1 : 0;
        if (c.logLine) {
            EXPECT_EQ(1, registryLines);
            EXPECT_NE(-1, log.Find(c.logLine));
        } else {
            EXPECT_EQ(0, registryLines);
        }
    }
}

}  // namespace
