#pragma once

#include <cctype>
#include <stdexcept>
#include <string>

// Byte strings written as hex text ("0a 10 ff"), so that expected encodings
// read like the bytes on the wire and failures print them the same way.
inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    int high = -1;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            throw std::invalid_argument("not a hex digit in: " + hex);
        }
        const int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = nibble;
        } else {
            bytes += static_cast<char>(high << 4 | nibble);
            high = -1;
        }
    }
    if (high >= 0) {
        throw std::invalid_argument("odd number of hex digits in: " + hex);
    }
    return bytes;
}

inline std::string ToHex(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        if (!hex.empty()) {
            hex += ' ';
        }
        hex += kHex[c >> 4];
        hex += kHex[c & 0x0F];
    }
    return hex;
}

// A 16-byte identifier whose bytes are first, first+1, ... so that encodings
// of different identifiers stay apart.
inline std::string Uuid(unsigned char first)
{
    std::string id;
    for (int i = 0; i < 16; ++i) {
        id += static_cast<char>(first + i);
    }
    return id;
}
