/*
 * Converts between wide strings and the bytes of UTF-8 or UTF-16, one code point at a time, with
 * no state kept between calls. The size of wchar_t settles at compile time whether wide strings
 * hold surrogate pairs. ToUtf8 and FromUtf16 put a replacement character in place of a bad unit
 * and go on, while FromUtf8 gives up the whole result at the first bad sequence.
 */
#include "TextCodec.h"

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr bool WideIsUtf16 = sizeof(wchar_t) == 2;

bool IsHighSurrogate(char32_t C) {
    return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogate(char32_t C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}

// C must not exceed 0x10FFFF, or the first unit would leave the surrogate range; both callers see
// to that. With 16-bit units U+1F600 becomes 0xF600 after the subtraction: its upper bits 0x3D
// give 0xD83D, its lower ten bits 0x200 give 0xDE00.
void AppendCodePoint(std::wstring& Out, char32_t C) {
    if (WideIsUtf16 && C > 0xFFFF) {
        C -= 0x10000;
        Out.push_back(static_cast<wchar_t>(0xD800 + (C >> 10)));
        Out.push_back(static_cast<wchar_t>(0xDC00 + (C & 0x3FF)));
    } else {
        Out.push_back(static_cast<wchar_t>(C));
    }
}

} // namespace

void AppendUtf8(std::string& Out, char32_t C) {
    // The bounds are what 7, 11 and 16 payload bits can hold, so a value takes its shortest form:
    // U+20AC becomes E2 82 AC.
    if (C < 0x80) {
        Out.push_back(static_cast<char>(C));
    } else if (C < 0x800) {
        Out.push_back(static_cast<char>(0xC0 | (C >> 6)));
        Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
        Out.push_back(static_cast<char>(0xE0 | (C >> 12)));
        Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else {
        Out.push_back(static_cast<char>(0xF0 | (C >> 18)));
        Out.push_back(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    }
}

std::string ToUtf8(std::wstring_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        char32_t c = static_cast<char32_t>(Text[i]);
        // The length is tested before the next unit is read. A high surrogate without its partner
        // is replaced alone, and the unit after it is judged afresh in the next round.
        if (WideIsUtf16 && IsHighSurrogate(c) && i + 1 < Text.size() &&
            IsLowSurrogate(static_cast<char32_t>(Text[i + 1]))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(Text[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) {
            c = ReplacementCharacter;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::optional<std::wstring> FromUtf8(std::string_view Bytes) {
    std::wstring out;
    // Enough for any input: a sequence of n bytes yields at most n wide units, four bytes giving
    // two at most.
    out.reserve(Bytes.size());
    std::size_t i = 0;
    while (i < Bytes.size()) {
        const auto lead = static_cast<unsigned char>(Bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        // Sequence length, payload bits of the lead byte, smallest code point of that length.
        std::size_t length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1Fu;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07u;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // i is below the size here, so the subtraction cannot wrap. The test keeps the loop below
        // from reading past a sequence cut off at the end.
        if (Bytes.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(Bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3Fu);
        }
        // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and so
        // refused.
        if (c < minimum || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c))
            return std::nullopt;
        AppendCodePoint(out, c);
        i += length;
    }
    return out;
}

std::wstring FromUtf16(std::string_view Bytes, bool BigEndian) {
    std::wstring out;
    out.reserve(Bytes.size() / 2);
    // Offset of the low byte within a pair; 1 - low is the other one. Big-endian 20 AC takes AC
    // from offset 1 and 20 from offset 0, giving 0x20AC.
    const std::size_t low = BigEndian ? 1 : 0;
    auto unit = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(Bytes[2 * k + low]) |
                                     (static_cast<unsigned char>(Bytes[2 * k + 1 - low]) << 8));
    };
    const std::size_t units = Bytes.size() / 2;
    for (std::size_t k = 0; k < units; ++k) {
        char32_t c = unit(k);
        if (IsHighSurrogate(c) && k + 1 < units && IsLowSurrogate(unit(k + 1))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
            ++k;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = ReplacementCharacter;
        }
        AppendCodePoint(out, c);
    }
    return out;
}
