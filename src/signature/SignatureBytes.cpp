/*
 * Decodes base64, writes hexadecimal and reads big-endian fields from a byte view. The reader's
 * methods share one position: a read that succeeds moves it past the field, and one that fails
 * leaves both the position and the output as they were. Callers can therefore chain reads with ||
 * and stop at the first false.
 */
#include "SignatureBytes.h"

#include <array>

namespace {

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes base64 text whose length is a multiple of four, "=" only as the last one or two
// characters, and the unused bits of the last group zero (one spelling per byte string).
} // namespace

// Groups are appended as they are decoded, so after false Out may already hold the bytes of
// earlier groups. Empty text is valid and adds nothing.
bool DecodeBase64(std::string_view Text, TBytes& Out) {
    if (Text.size() % 4 != 0)
        return false;
    for (std::size_t i = 0; i < Text.size(); i += 4) {
        const bool last = i + 4 == Text.size();
        std::array<int, 4> v{};
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = Text[i + k];
            if (c == '=' && last && k >= 2) {
                ++padding;
                v[k] = 0;
                continue;
            }
            // Once "=" has been seen, nothing but "=" may follow.
            if (padding > 0)
                return false;
            v[k] = Base64Value(c);
            if (v[k] < 0)
                return false;
        }
        const uint32_t group = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        // "QQ==" gives 0x410000 and decodes to one byte, 0x41. "QR==" gives 0x411000, whose low 16
        // bits are not zero, so it is refused.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
            return false;
        Out.push_back(uint8_t(group >> 16));
        if (padding < 2)
            Out.push_back(uint8_t(group >> 8));
        if (padding < 1)
            Out.push_back(uint8_t(group));
    }
    return true;
}

std::string HexOf(TByteView Bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Bytes.size() * 2);
    for (uint8_t b : Bytes) {
        out.push_back(Digits[b >> 4]);
        out.push_back(Digits[b & 15]);
    }
    return out;
}

bool TByteReader::Byte(uint8_t& Value) {
    if (Left() < 1)
        return false;
    Value = data_[pos_++];
    return true;
}

bool TByteReader::Be16(uint32_t& Value) {
    if (Left() < 2)
        return false;
    Value = (uint32_t{data_[pos_]} << 8) | data_[pos_ + 1];
    pos_ += 2;
    return true;
}

bool TByteReader::Be32(uint32_t& Value) {
    if (Left() < 4)
        return false;
    Value = (uint32_t{data_[pos_]} << 24) | (uint32_t{data_[pos_ + 1]} << 16) | (uint32_t{data_[pos_ + 2]} << 8) |
            data_[pos_ + 3];
    pos_ += 4;
    return true;
}

bool TByteReader::Take(std::size_t Count, TByteView& Out) {
    // Comparing with what is left avoids adding Count to the position, a sum that could overflow.
    // Out is a view into the reader's data and not a copy.
    if (Left() < Count)
        return false;
    Out = data_.subspan(pos_, Count);
    pos_ += Count;
    return true;
}

TByteView TByteReader::Rest() {
    TByteView rest = data_.subspan(pos_);
    pos_ = data_.size();
    return rest;
}
