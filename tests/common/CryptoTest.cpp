/*
 * Checks Base64, SHA-256 and the machine-bound Encode and Decode against known answers, round
 * trips and damaged input. The fixture points the logger at a fresh file before each test, so
 * tests can assert on what was logged as well as on return values. Output strings often start as
 * "stale", which exposes a call that returns without setting its result.
 */
#include "Crypto.h"
#include "Logging.h"
#include "System.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CryptoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID keeps test processes that run at the same time from sharing one log.
        m_logPath = "/tmp/quorel_crypto_test_" + std::to_string(::getpid()) + ".log";
        std::remove(m_logPath.c_str());
        SetLogger(std::make_unique<Logger>(m_logPath, LOG_ALL_LEVELS, false));
    }
    void TearDown() override
    {
        SetLogger(nullptr);
        std::remove(m_logPath.c_str());
    }
    std::string Log() const { return ReadFile(m_logPath); }

    std::string m_logPath;
};

TEST_F(CryptoTest, Base64EncodesTheStandardAlphabetWithPadding)
{
    // The last case, bytes 00 FF FE, splits into the 6-bit values 0, 15, 63 and 62: it reaches '/'
    // and '+' and shows that a zero byte does not end the input.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"abcd", "YWJjZA=="},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        std::string encoded;
        Crypto::Base64Encode(c.in, encoded);
        EXPECT_EQ(c.out, encoded) << c.out;
        std::string decoded = "stale";
        EXPECT_TRUE(Crypto::Base64Decode(encoded, decoded)) << c.out;
        EXPECT_EQ(c.in, decoded) << c.out;
    }
}

TEST_F(CryptoTest, Base64OfALongInputIsOneLine)
{
    std::string input;
    for (int i = 0; i < 5000; ++i)
        input.push_back(static_cast<char>(i % 251));
    std::string encoded;
    Crypto::Base64Encode(input, encoded);
    EXPECT_EQ(std::string::npos, encoded.find('\n'));
    // Four characters for each started group of three bytes: 5000 bytes make 1667 groups and 6668
    // characters.
    EXPECT_EQ((input.size() + 2) / 3 * 4, encoded.size());
    std::string decoded;
    ASSERT_TRUE(Crypto::Base64Decode(encoded, decoded));
    EXPECT_EQ(input, decoded);
}

TEST_F(CryptoTest, Base64DecodeRefusesTextThatIsNotBase64)
{
    // Wrong length, too much padding, padding before the end, a character outside the alphabet,
    // and whitespace, which is refused rather than skipped.
    for (const std::string bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "=Zm9", "Zm9v\n", "Zm 9"}) {
        std::string out = "stale";
        EXPECT_FALSE(Crypto::Base64Decode(bad, out)) << bad;
        EXPECT_TRUE(out.empty()) << bad;
    }
}

TEST_F(CryptoTest, Sha256IsLowercaseHex)
{
    std::string out;
    Crypto::Sha256("", out);
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", out);
    Crypto::Sha256("abc", out);
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", out);

    std::string salted;
    std::string again;
    Crypto::SaltedSha256("abc", salted);
    Crypto::SaltedSha256("abc", again);
    EXPECT_EQ(64u, salted.size());
    // Equal input gives an equal salted hash, so the salt must not change between calls.
    EXPECT_EQ(salted, again);
    EXPECT_NE(out, salted);

    std::string machine;
    Crypto::Sha256(System::GetMachineID(), machine);
    EXPECT_EQ(machine, System::GetMachineIDHash());
}

TEST_F(CryptoTest, EncodeAndDecodeRoundTripOnThisMachine)
{
    for (const std::string& text : {std::string(), std::string("test"), std::string("some text"),
                                   std::string("with\0zero", 9)}) {
        std::string encoded;
        Crypto::Encode(text, encoded);
        std::string decoded = "stale";
        EXPECT_TRUE(Crypto::Decode(encoded, decoded));
        EXPECT_EQ(text, decoded);
    }
    std::string out = "stale";
    EXPECT_TRUE(Crypto::Decode("", out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(std::string::npos, Log().find("WARN"));
}

TEST_F(CryptoTest, DecodeRefusesForeignAndDamagedTextsWithoutLoggingThem)
{
    const std::string secret = "hunter2-secret";
    std::string encoded;
    Crypto::Encode(secret, encoded);
    std::string plain;
    ASSERT_TRUE(Crypto::Base64Decode(encoded, plain));
    const std::string machine = System::GetMachineID();
    // Cuts the last 17 characters, the secret's 14 and 3 more. The replacement below works only if
    // what is left ends with the machine ID.
    const std::string head = plain.substr(0, plain.size() - secret.size() - 3);

    std::string foreignPlain = plain;
    foreignPlain.replace(head.size() - machine.size(), machine.size(), "other-" + machine);
    std::string foreign;
    Crypto::Base64Encode(foreignPlain, foreign);

    std::string shortened;
    // Keeps 2 of the 17 characters after the head, so this is valid Base64 whose content ends too
    // early.
    Crypto::Base64Encode(plain.substr(0, head.size() + 2), shortened);

    for (const std::string& bad : {foreign, shortened, std::string("not base64!")}) {
        std::string out = "stale";
        EXPECT_FALSE(Crypto::Decode(bad, out));
        EXPECT_TRUE(out.empty());
    }
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("[WARN] Crypto::Decode"));
    // Searching for the first part alone also catches a log that holds a cut-off secret.
    EXPECT_EQ(std::string::npos, log.find("hunter2"));
}

TEST_F(CryptoTest, SelfTestLogsEachStep)
{
    Crypto::SelfTest();
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Encode some text == "));
    EXPECT_NE(std::string::npos, log.find("Decode "));
    EXPECT_NE(std::string::npos, log.find("== some text"));
}

} // namespace
