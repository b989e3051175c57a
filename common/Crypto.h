#pragma once
// Base64 without line breaks, SHA-256 as lowercase hex text, a salted SHA-256,
// and Encode/Decode, which bind a text to this machine's identifier.
//
// Encode/Decode are obfuscation, not encryption: anybody on the same machine can
// decode. Never store a secret with them.

#include <string>

namespace Crypto {

// Standard Base64 (RFC 4648 alphabet, "=" padding) on one line. Empty input gives
// empty output.
void Base64Encode(const std::string& input, std::string& output);

// Decodes one line of standard Base64. Returns false and leaves the output empty
// for text that is not Base64 (wrong length, characters outside the alphabet,
// misplaced padding). Empty input decodes to empty output.
bool Base64Decode(const std::string& input, std::string& output);

// SHA-256 of the bytes as 64 lowercase hex digits.
void Sha256(const std::string& input, std::string& output);

// SHA-256 of the input followed by a fixed salt.
void SaltedSha256(const std::string& input, std::string& output);

// Base64 of: leading mark, machine identifier, text, trailing mark.
void Encode(const std::string& text, std::string& output);

// Reverses Encode on the same machine. Returns false with an empty output when the
// text is not accepted; an empty text gives true and an empty output.
bool Decode(const std::string& encoded, std::string& output);

// Encodes and decodes three sample texts and logs each step.
void SelfTest();

} // namespace Crypto

namespace System {
// SHA-256 of the machine identifier, 64 lowercase hex digits.
std::string GetMachineIDHash();
} // namespace System
