/*
 * Wraps OpenSSL's one-shot EVP calls behind string functions and builds a machine-bound text form
 * on top of them. Encode joins marks, identifier and text and passes the whole to Base64Encode;
 * Decode goes back through Base64Decode, then checks both ends before it cuts the text out.
 * Nothing is kept between calls but the constants below. Text that cannot be decoded gives false,
 * while a failing encoder or digest call is caught by LOG_ASSERT.
 */
#include "Crypto.h"

#include "Logging.h"
#include "System.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>
#include <vector>

namespace {

// Both marks and the salt are part of the stored form: after a change, Decode rejects texts
// encoded earlier and salted digests no longer match older ones.
const std::string kLeadingMark = "QDRv1";
const std::string kTrailingMark = "~q~";
const std::string kSalt = "qd-salt1";

bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

namespace Crypto {

void Base64Encode(const std::string& input, std::string& output)
{
    // The output is cleared before the input is read, so the two must not be the same string;
    // Base64Decode and Decode need this too.
    output.clear();
    if (input.empty()) {
        return;
    }
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // appends: 4 bytes give 4 * 2 + 1 = 9.
    std::vector<unsigned char> buffer(4 * ((input.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(buffer.data(), reinterpret_cast<const unsigned char*>(input.data()),
                                  static_cast<int>(input.size()));
    LOG_ASSERT(n >= 0);
    output.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
}

bool Base64Decode(const std::string& input, std::string& output)
{
    output.clear();
    if (input.empty()) {
        return true;
    }
    // From here the size is at least 4, so the size - 2 below cannot wrap around.
    if (input.size() % 4 != 0) {
        return false;
    }
    size_t padding = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '=') {
            // Padding only in the last two places, and nothing but padding after it.
            if (i < input.size() - 2) {
                return false;
            }
            ++padding;
        } else if (!IsBase64Char(c) || padding > 0) {
            return false;
        }
    }
    std::vector<unsigned char> buffer(input.size() / 4 * 3 + 1);
    const int n = EVP_DecodeBlock(buffer.data(), reinterpret_cast<const unsigned char*>(input.data()),
                                  static_cast<int>(input.size()));
    // EVP_DecodeBlock counts padding as decoded zero bytes. "dGVzdA==" yields 6, and taking off
    // the 2 padding places leaves the 4 bytes of "test".
    if (n < 0 || static_cast<size_t>(n) < padding) {
        return false;
    }
    output.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n) - padding);
    return true;
}

void Sha256(const std::string& input, std::string& output)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    unsigned int length = 0;
    const bool ok = EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) == 1;
    LOG_ASSERT(ok);
    output.clear();
    output.reserve(2 * length);
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        // The buffer holds two digits and the NUL; the leading zero matters, since byte 10 must
        // give "0a" for the text to keep its fixed length.
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        output.append(hex, 2);
    }
}

void SaltedSha256(const std::string& input, std::string& output)
{
    Sha256(input + kSalt, output);
}

void Encode(const std::string& text, std::string& output)
{
    Base64Encode(kLeadingMark + System::GetMachineID() + text + kTrailingMark, output);
}

bool Decode(const std::string& encoded, std::string& output)
{
    output.clear();
    if (encoded.empty()) {
        return true;
    }
    std::string decoded;
    if (!Base64Decode(encoded, decoded)) {
        Logger::Log(LOG_WARN, "Crypto::Decode", "Not a Base64 text (%d characters)", encoded.size());
        return false;
    }
    const std::string machine = System::GetMachineID();
    if (machine.empty()) {
        Logger::Log(LOG_WARN, "", "GetMachineID is empty");
    }
    const std::string head = kLeadingMark + machine;
    // The size test comes first: it keeps the marks from overlapping and the subtractions from
    // wrapping. With a 32-character identifier the head is 37 long, so 40 bytes is the least
    // accepted and 44 bytes hold a text of 4.
    const bool accepted = decoded.size() >= head.size() + kTrailingMark.size()
        && decoded.compare(0, head.size(), head) == 0
        && decoded.compare(decoded.size() - kTrailingMark.size(), kTrailingMark.size(), kTrailingMark) == 0;
    if (!accepted) {
        // The decoded text is never logged: it may be what somebody meant to hide.
        Logger::Log(LOG_WARN, "Crypto::Decode", "Not made by Encode on this machine (%d bytes)", decoded.size());
        return false;
    }
    output = decoded.substr(head.size(), decoded.size() - head.size() - kTrailingMark.size());
    return true;
}

// Nothing is compared here; the result is judged by reading the log. The empty sample still
// encodes to a non-empty text, because marks and identifier are wrapped around it.
void SelfTest()
{
    for (const std::string& text : {std::string(), std::string("test"), std::string("some text")}) {
        std::string encoded;
        Encode(text, encoded);
        Logger::Log(LOG_INFO, "", "Encode %s == %s", text, encoded);
        std::string decoded;
        Decode(encoded, decoded);
        Logger::Log(LOG_INFO, "", "Decode %s == %s", encoded, decoded);
    }
}

} // namespace Crypto

namespace System {

std::string GetMachineIDHash()
{
    std::string hash;
    Crypto::Sha256(GetMachineID(), hash);
    return hash;
}

} // namespace System
