/*
 * Pins down how a Uri splits its text, and how SplitString cuts a string at a separator. Each test
 * walks a table of inputs and expected results, streaming the input into a failed check so that
 * the row can be told. The odd results in the tables are expected behaviour too, so a change in
 * the parser that tidies them up fails here.
 */
#include "Uri.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

TEST(UriTest, SplitsIntoParts)
{
    struct Case
    {
        const char* text;
        const char* scheme;
        const char* authority;
        const char* path;
        const char* query;
        // "unchanged" means that SplitAuthority left the caller's string alone, which differs from
        // writing an empty host.
        const char* host;
        // 0 stands for a port that is absent or not a number, as in "host:abc".
        int port;
    };
    const Case cases[] = {
        {"tcp://192.168.1.10:5555", "tcp", "192.168.1.10:5555", "", "", "192.168.1.10", 5555},
        {"tcp://server", "tcp", "server", "", "", "server", 0},
        {"tcp://[fe80::1]:8080/live", "tcp", "[fe80::1]:8080", "live", "", "[fe80::1]", 8080},
        {"tcp://[fe80::1]", "tcp", "[fe80::1]", "", "", "[fe80::1]", 0},
        {"tcp://]x[:1", "tcp", "]x[:1", "", "", "unchanged", 0},  // "[" after "]": nothing taken
        {"http://host:abc/a/b?x=1#frag", "http", "host:abc", "a/b", "x=1", "host", 0},
        {"rtsp://cam:554/ch1/main?user=a&type=2", "rtsp", "cam:554", "ch1/main", "user=a&type=2", "cam", 554},
        {"relative/path", "", "", "elative/path", "", "", 0},  // the first character always goes
        {"mailto:someone", "mailto", "", "omeone", "", "", 0},
        {"", "", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        const Uri uri(c.text);
        EXPECT_EQ(c.scheme, uri.GetScheme()) << c.text;
        EXPECT_EQ(c.authority, uri.GetAuthority()) << c.text;
        EXPECT_EQ(c.path, uri.GetPath()) << c.text;
        EXPECT_EQ(c.query, uri.GetQuery()) << c.text;
        // Both start with values no parse yields, so an output left unwritten shows. For "]x[:1"
        // the host stays as it was while the port still becomes 0.
        std::string host = "unchanged";
        int port = -1;
        uri.SplitAuthority(host, port);
        EXPECT_EQ(c.port, port) << c.text;
        EXPECT_EQ(c.host, host) << c.text;
        // The fragment must be dropped, not moved into another part: "x=1#frag" leaves the query
        // "x=1".
        for (const std::string& part : {uri.GetScheme(), uri.GetAuthority(), uri.GetPath(), uri.GetQuery()})
            EXPECT_EQ(std::string::npos, part.find("frag")) << c.text;
    }
    EXPECT_EQ("192.168.1.10", Uri("tcp://192.168.1.10:5555").GetHost());
}

TEST(UriTest, PathSegments)
{
    // An inner empty segment counts, one after a trailing slash does not, and an "&" ends the
    // list: "a/b&c/d" gives only "a" and "b".
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"tcp://h/a/b", {"a", "b"}},
        {"tcp://h/a/b/", {"a", "b"}},
        {"tcp://h/a//b", {"a", "", "b"}},
        {"tcp://h/a/b&c/d", {"a", "b"}},
        {"tcp://h", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Uri(c.first).GetPathSegments()) << c.first;
}

TEST(UriTest, QueryParameters)
{
    typedef std::map<std::string, std::string> Map;
    // The last of two equal keys wins, nothing is decoded, and a missing query still gives one
    // entry with an empty key. With two equals signs the first piece is lost: "a=b=c" gives "b"
    // the value "c".
    const std::pair<const char*, Map> cases[] = {
        {"tcp://h/p?a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"tcp://h/p?a=1&a=2", {{"a", "2"}}},
        {"tcp://h/p?flag&a=1", {{"flag", ""}, {"a", "1"}}},
        {"tcp://h/p?a=1&", {{"a", "1"}, {"", ""}}},
        {"tcp://h/p?", {{"", ""}}},
        {"tcp://h/p", {{"", ""}}},
        {"tcp://h/p?a=b=c", {{"b", "c"}}},
        {"tcp://h/p?x=%20+y", {{"x", "%20+y"}}},
    };
    for (const auto& c : cases) {
        Map parameters;
        Uri(c.first).GetQueryParameters(parameters);
        EXPECT_EQ(c.second, parameters) << c.first;
    }
    // Parameters are added to the caller's map, and entries already there survive.
    Map existing = {{"kept", "yes"}};
    Uri("tcp://h/p?a=1").GetQueryParameters(existing);
    EXPECT_EQ((Map{{"kept", "yes"}, {"a", "1"}}), existing);
}

TEST(UriTest, SplitStringReadsLikeALineReader)
{
    // A separator at the end adds no empty piece, one at the start does, and empty text gives
    // none.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a"}}, {",a", {"", "a"}}, {"", {}},
    };
    for (const auto& c : cases) {
        // The piece put in beforehand shows that SplitString appends and does not clear.
        std::vector<std::string> pieces = {"before"};
        SplitString(c.first, ',', pieces);
        std::vector<std::string> expected = {"before"};
        expected.insert(expected.end(), c.second.begin(), c.second.end());
        EXPECT_EQ(expected, pieces) << c.first;
    }
}

}  // namespace
