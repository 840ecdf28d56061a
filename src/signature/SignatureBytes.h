// Bytes as the signature formats see them, and a reader that checks every length before it
// hands anything out: a short or overlong field ends the read with false, never past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using TBytes = std::vector<uint8_t>;
using TByteView = std::span<const uint8_t>;

inline TByteView ViewOf(std::string_view Text) {
    return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

inline std::string_view TextOf(TByteView Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

// Upper-case hexadecimal of the bytes, no separators.
std::string HexOf(TByteView Bytes);

// Appends the bytes of base64 text to Out. The text's length is a multiple of four, "=" only as
// the last one or two characters, and the unused bits of the last group zero, so that each byte
// string has one spelling.
bool DecodeBase64(std::string_view Text, TBytes& Out);

class TByteReader {
public:
    explicit TByteReader(TByteView Data) : data_(Data) {}

    std::size_t Left() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ == data_.size(); }
    std::size_t Position() const { return pos_; }

    bool Byte(uint8_t& Value);
    bool Be16(uint32_t& Value);
    bool Be32(uint32_t& Value);
    bool Take(std::size_t Count, TByteView& Out);
    TByteView Rest();

private:
    TByteView data_;
    std::size_t pos_ = 0;
};
