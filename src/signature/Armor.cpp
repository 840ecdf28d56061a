/*
 * Turns armoured text into bytes and takes clear-signed messages apart, walking the text line by
 * line. DecodeArmor looks for BEGIN lines and lets ReadBlock consume the rest of the block through
 * the same TLineWalker, so the search goes on behind the END line. SplitClearSigned only cuts: the
 * signature it stores is still armoured, in the form DecodeArmor reads, and CanonicalSignedText
 * builds the signed bytes from the lines it collected. The helpers pass views into the caller's
 * text, while the results are copies.
 */
#include "Armor.h"

#include <array>
#include <optional>

#include "Digests.h"

namespace {

constexpr std::string_view BeginPrefix = "-----BEGIN PGP ";
constexpr std::string_view EndPrefix = "-----END PGP ";
constexpr std::string_view Dashes = "-----";
constexpr std::string_view SignedMessageLabel = "SIGNED MESSAGE";
constexpr std::string_view SignatureLabel = "SIGNATURE";

// CR counts as a blank, so text with CR LF line ends is read like text with LF alone.
std::string_view TrimTrailingBlanks(std::string_view Line) {
    while (!Line.empty() && (Line.back() == ' ' || Line.back() == '\t' || Line.back() == '\r'))
        Line.remove_suffix(1);
    return Line;
}

// Walks the text line by line; a line is returned without its LF.
class TLineWalker {
public:
    explicit TLineWalker(std::string_view Text) : text_(Text) {}
    // A final LF opens no further line: "a\nb\n" gives "a", "b" and then false. Empty lines in
    // between are returned.
    bool Next(std::string_view& Line) {
        if (pos_ >= text_.size())
            return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        Line = text_.substr(pos_, end - pos_);
        lineStart_ = pos_;
        pos_ = end + 1;
        ++number_;
        return true;
    }
    int Number() const { return number_; }
    std::size_t LineStart() const { return lineStart_; }
    // After a last line without LF, pos_ is one past the end of the text, so it is cut back to the
    // size.
    std::size_t Position() const { return pos_ < text_.size() ? pos_ : text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t lineStart_ = 0;
    int number_ = 0;
};

// The label of a BEGIN line ("SIGNATURE" of "-----BEGIN PGP SIGNATURE-----"), else nullopt.
std::optional<std::string_view> BeginLabel(std::string_view Line) {
    Line = TrimTrailingBlanks(Line);
    // The length test keeps the two substr calls in range and refuses an empty label. In the
    // example above, 29 characters less 15 in front and 5 behind leave the 9 of SIGNATURE.
    if (Line.size() <= BeginPrefix.size() + Dashes.size() || Line.substr(0, BeginPrefix.size()) != BeginPrefix ||
        Line.substr(Line.size() - Dashes.size()) != Dashes)
        return std::nullopt;
    return Line.substr(BeginPrefix.size(), Line.size() - BeginPrefix.size() - Dashes.size());
}

bool IsEndLine(std::string_view Line, std::string_view Label) {
    Line = TrimTrailingBlanks(Line);
    // The exact length comes first, 13 + 9 + 5 = 27 for SIGNATURE, so the substr calls stay inside
    // the line.
    return Line.size() == EndPrefix.size() + Label.size() + Dashes.size() &&
           Line.substr(0, EndPrefix.size()) == EndPrefix && Line.substr(EndPrefix.size(), Label.size()) == Label &&
           Line.substr(EndPrefix.size() + Label.size()) == Dashes;
}

bool IsHeaderLine(std::string_view Line) {
    const std::size_t colon = Line.find(": ");
    if (colon == std::string_view::npos || colon == 0)
        return false;
    // The key must be printable ASCII without spaces. A byte above 127 fails one of the two
    // comparisons whether char is signed or not.
    for (char c : Line.substr(0, colon))
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

// Reads one block after its BEGIN line: headers, blank line, body, checksum, END line.
TArmorStatus ReadBlock(TLineWalker& Lines, std::string_view Label, std::size_t MaxBytes, TArmorBlock& Block) {
    Block.Label = "PGP " + std::string(Label);
    std::string_view line;
    // Headers up to the blank line.
    for (;;) {
        if (!Lines.Next(line))
            return TArmorStatus::Malformed;
        line = TrimTrailingBlanks(line);
        if (line.empty())
            break;
        if (!IsHeaderLine(line))
            return TArmorStatus::Malformed;
        Block.Headers.emplace_back(line);
    }
    std::string body;
    std::optional<std::string> crcText;
    for (;;) {
        if (!Lines.Next(line))
            return TArmorStatus::Malformed; // no END line
        line = TrimTrailingBlanks(line);
        if (IsEndLine(line, Label))
            break;
        if (crcText || line.empty())
            return TArmorStatus::Malformed; // only the END line may follow the checksum
        // Four base64 characters carry 24 bits, exactly the 3 bytes of a CRC-24, hence the length
        // of 5 with the "=".
        if (line.front() == '=' && line.size() == 5) {
            crcText = std::string(line.substr(1));
            continue;
        }
        // Stops a huge body from piling up before it is decoded. With MaxBytes 30, 40 characters
        // held (30 bytes) let another line in, while 44 (33 bytes) do not. The line just added is
        // not counted yet, so the decoded size is compared again below.
        if (body.size() / 4 * 3 > MaxBytes)
            return TArmorStatus::TooLarge;
        body.append(line);
    }
    if (!DecodeBase64(body, Block.Data))
        return TArmorStatus::Malformed;
    if (Block.Data.size() > MaxBytes)
        return TArmorStatus::TooLarge;
    // A block without a checksum line is accepted. One that is present must decode to 3 bytes,
    // else the block is Malformed; BadChecksum means that it was readable but did not match.
    if (crcText) {
        TBytes crc;
        if (!DecodeBase64(*crcText, crc) || crc.size() != 3)
            return TArmorStatus::Malformed;
        const std::optional<TBytes> computed = DigestOf(TDigestKind::Crc24, Block.Data);
        if (!computed || *computed != crc)
            return TArmorStatus::BadChecksum;
    }
    return TArmorStatus::Ok;
}

} // namespace

// Stops at the first BEGIN line and looks no further, so DecodeArmor may still refuse a text for
// which this is true.
bool LooksArmored(std::string_view Text) {
    TLineWalker lines(Text);
    std::string_view line;
    while (lines.Next(line))
        if (BeginLabel(line))
            return true;
    return false;
}

TArmorStatus DecodeArmor(std::string_view Text, std::size_t MaxBytes, std::size_t MaxBlocks,
                         std::vector<TArmorBlock>& Blocks) {
    // Blocks is emptied first but not on a failure: those decoded before the bad one stay in it,
    // so the status has to be looked at.
    Blocks.clear();
    TLineWalker lines(Text);
    std::string_view line;
    std::size_t total = 0;
    while (lines.Next(line)) {
        const std::optional<std::string_view> label = BeginLabel(line);
        if (!label)
            continue;
        if (Blocks.size() == MaxBlocks)
            return TArmorStatus::TooLarge;
        TArmorBlock block;
        // Each block gets what the earlier ones left: with a limit of 1000 and 400 bytes decoded,
        // the next may have 600. ReadBlock returns Ok only within that limit, so the subtraction
        // cannot wrap.
        const TArmorStatus status = ReadBlock(lines, *label, MaxBytes - total, block);
        if (status != TArmorStatus::Ok)
            return status;
        total += block.Data.size();
        Blocks.push_back(std::move(block));
    }
    return Blocks.empty() ? TArmorStatus::NotArmored : TArmorStatus::Ok;
}

TClearSignedStatus SplitClearSigned(std::string_view Text, std::size_t MaxBytes, TClearSigned& Out) {
    Out = {};
    if (Text.size() > MaxBytes)
        return TClearSignedStatus::TooLarge;
    // The parts follow one another in this order and never go back. Reaching After is the only way
    // to Ok.
    enum class TPart { Before, Headers, SignedText, Signature, After } part = TPart::Before;
    TLineWalker lines(Text);
    std::string_view line;
    std::size_t signatureStart = 0;
    while (lines.Next(line)) {
        const std::string_view trimmed = TrimTrailingBlanks(line);
        const std::optional<std::string_view> label = BeginLabel(trimmed);
        switch (part) {
        case TPart::Before:
            if (label && *label == SignedMessageLabel)
                part = TPart::Headers;
            else if (!trimmed.empty())
                ++Out.LinesBefore;
            break;
        case TPart::Headers:
            if (trimmed.empty()) {
                part = TPart::SignedText;
                Out.FirstLine = lines.Number() + 1;
            } else if (trimmed.substr(0, 6) == "Hash: ") {
                Out.HashNames.emplace_back(trimmed.substr(6));
            } else {
                return TClearSignedStatus::Malformed;
            }
            break;
        case TPart::SignedText:
            // The order of these tests matters. An unescaped signature header ends the text before
            // the dash rule could refuse it, and the escape is looked for in the untrimmed line,
            // because an escaped empty line, "- ", would be trimmed to "-" and refused.
            if (label && *label == SignatureLabel) {
                part = TPart::Signature;
                signatureStart = lines.LineStart();
            } else if (line.substr(0, 2) == "- ") {
                Out.Lines.emplace_back(TrimTrailingBlanks(line.substr(2)));
            } else if (!trimmed.empty() && trimmed.front() == '-') {
                return TClearSignedStatus::Malformed;
            } else {
                Out.Lines.emplace_back(trimmed);
            }
            break;
        case TPart::Signature:
            if (IsEndLine(trimmed, SignatureLabel)) {
                part = TPart::After;
                // The slice runs from the start of the BEGIN line through the END line and its LF,
                // if there is one. What lies between is not checked here.
                Out.SignatureArmor = std::string(Text.substr(signatureStart, lines.Position() - signatureStart));
            }
            break;
        case TPart::After:
            if (label && *label == SignedMessageLabel)
                return TClearSignedStatus::Malformed; // one message per file
            if (!trimmed.empty())
                ++Out.LinesAfter;
            break;
        }
    }
    if (part == TPart::Before)
        return TClearSignedStatus::NotClearSigned;
    // Text that ends within the headers, the signed lines or the signature is Malformed, and Out
    // then keeps what was collected so far.
    return part == TPart::After ? TClearSignedStatus::Ok : TClearSignedStatus::Malformed;
}

std::string CanonicalSignedText(const TClearSigned& Message) {
    std::string text;
    for (std::size_t i = 0; i < Message.Lines.size(); ++i) {
        // The separator goes in front of every line but the first: "a" and "b" give "a\r\nb", "a"
        // and an empty line give "a\r\n", and no lines give an empty text.
        if (i > 0)
            text += "\r\n";
        text += Message.Lines[i];
    }
    return text;
}
