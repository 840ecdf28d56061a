// OpenPGP's ASCII armour (RFC 9580, section 6): "-----BEGIN PGP <label>-----", optional
// "Key: value" headers, a blank line, base64 lines, an optional "=" line with the CRC-24 of the
// data, "-----END PGP <label>-----". And the clear-signed message (section 7), whose signed text
// stands in front of an armoured signature. Everything is checked: a stray character, a wrong
// CRC, a missing end or a block beyond the limit makes the whole input malformed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "SignatureBytes.h"

enum class TArmorStatus { Ok, NotArmored, Malformed, BadChecksum, TooLarge };

struct TArmorBlock {
    std::string Label; // "PGP SIGNATURE", "PGP PUBLIC KEY BLOCK", ...
    std::vector<std::string> Headers;
    TBytes Data;
};

// True when a line of the text is the start of an armoured block of any kind.
bool LooksArmored(std::string_view Text);

// Every armoured block in the text, in order; text between blocks is ignored (key files carry
// notes around their keys). MaxBytes bounds the decoded data of all blocks together and
// MaxBlocks their number. NotArmored when the text holds no block at all.
TArmorStatus DecodeArmor(std::string_view Text, std::size_t MaxBytes, std::size_t MaxBlocks,
                         std::vector<TArmorBlock>& Blocks);

// A clear-signed message taken apart.
struct TClearSigned {
    std::vector<std::string> HashNames; // from the "Hash:" headers, as written
    // The signed lines: dash escapes undone and trailing blanks removed, as the signature covers
    // them. FirstLine is the 1-based number of the first one in the file.
    std::vector<std::string> Lines;
    int FirstLine = 0;
    std::string SignatureArmor;   // the armoured signature, from its BEGIN line to its END line
    std::size_t LinesBefore = 0;  // non-blank lines in front of the message's header
    std::size_t LinesAfter = 0;   // non-blank lines after the signature's END line
};

enum class TClearSignedStatus { Ok, NotClearSigned, Malformed, TooLarge };

// Splits a clear-signed message. NotClearSigned when no line is the message's header.
// Malformed: a header other than "Hash:", no blank line after the headers, an undashed line that
// starts with "-" in the text, a second message, or no complete signature block.
TClearSignedStatus SplitClearSigned(std::string_view Text, std::size_t MaxBytes, TClearSigned& Out);

// The bytes the signature of a clear-signed message is computed over: its lines joined by CR LF,
// without a line end after the last.
std::string CanonicalSignedText(const TClearSigned& Message);
