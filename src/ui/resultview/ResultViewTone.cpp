/*
 * Picks a line's tone by comparing its text with the report's own labels, then turns that tone
 * into a colour readable on a given background. LineTone looks only at the text, and ToneColour
 * only at the tone and the two colours passed in. Nothing is kept between calls, so their order is
 * free.
 */
#include "ResultViewTone.h"

#include <algorithm>
#include <cmath>

#include "Texts.h"

namespace {

constexpr std::wstring_view MismatchPrefix = Texts::MismatchText;
constexpr std::wstring_view MatchLine = Texts::MatchText;
constexpr std::wstring_view ReasonPrefix = Texts::ReasonLabel;
// The summary's count line: "共 N 个文件：一致 A 个，不一致 B 个，无法读取 C 个".
constexpr std::wstring_view CountPrefix = Texts::CountTotalLabel;
constexpr std::wstring_view DifferentLabel = Texts::CountDifferentLabel;
constexpr std::wstring_view UnreadableLabel = Texts::CountUnreadableLabel;
constexpr std::wstring_view SignatureValid = Texts::SignatureValidLabel;
constexpr std::wstring_view SignatureInvalid = Texts::SignatureInvalidLabel;
constexpr std::wstring_view SignatureUnverified = Texts::SignatureUnverifiedLabel;

constexpr uint32_t Rgb(unsigned R, unsigned G, unsigned B) {
    // Red sits in the low byte: Rgb(255, 110, 110) gives 0x006E6EFF. Luminance unpacks the
    // channels in the same order.
    return R | (G << 8) | (B << 16);
}

// Dark variants for light backgrounds, light ones for dark backgrounds; each stands at least
// 4.5:1 against white or black respectively.
constexpr uint32_t DarkRed = Rgb(192, 0, 0);
constexpr uint32_t LightRed = Rgb(255, 110, 110);
constexpr uint32_t DarkGreen = Rgb(0, 120, 0);
constexpr uint32_t LightGreen = Rgb(90, 210, 90);
constexpr uint32_t DarkYellow = Rgb(130, 86, 0);
constexpr uint32_t LightYellow = Rgb(240, 200, 60);

bool StartsWith(std::wstring_view Text, std::wstring_view Prefix) {
    // A Text shorter than Prefix gives a shorter piece and compares unequal, so an empty line is
    // no special case.
    return Text.substr(0, Prefix.size()) == Prefix;
}

// Whether the number right after Label is there and not zero.
bool NonZeroCountAfter(std::wstring_view Line, std::wstring_view Label) {
    const size_t at = Line.find(Label);
    if (at == std::wstring_view::npos)
        return false;
    bool nonZero = false;
    // Digits are only looked at, never summed, so a long number can't overflow: "10" counts as
    // non-zero, "00" doesn't. A space before the digits ends the loop at once, so Label has to
    // include it.
    for (size_t i = at + Label.size(); i < Line.size() && Line[i] >= L'0' && Line[i] <= L'9'; ++i)
        nonZero = nonZero || Line[i] != L'0';
    return nonZero;
}

// Relative luminance as WCAG defines it, from 0 (black) to 1 (white).
double Luminance(uint32_t Colour) {
    auto channel = [](uint32_t Value) {
        const double c = static_cast<double>(Value & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(Colour) + 0.7152 * channel(Colour >> 8) + 0.0722 * channel(Colour >> 16);
}

double Contrast(uint32_t A, uint32_t B) {
    const double a = Luminance(A), b = Luminance(B);
    // Runs from 1 for equal luminances to 21 for black on white; the order of the arguments
    // doesn't matter.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

TLineTone LineTone(std::wstring_view Line) {
    if (StartsWith(Line, MismatchPrefix) || StartsWith(Line, ReasonPrefix))
        return TLineTone::Fault;
    // The match line must be equal as a whole; with anything after it, it isn't a match here.
    if (Line == MatchLine || StartsWith(Line, SignatureValid))
        return TLineTone::Match;
    if (StartsWith(Line, SignatureInvalid))
        return TLineTone::Fault;
    if (StartsWith(Line, SignatureUnverified))
        return TLineTone::Warning;
    if (StartsWith(Line, CountPrefix) &&
        (NonZeroCountAfter(Line, DifferentLabel) || NonZeroCountAfter(Line, UnreadableLabel)))
        return TLineTone::Fault;
    return TLineTone::Plain;
}

uint32_t ToneColour(TLineTone Tone, uint32_t Background, uint32_t Text) {
    // Plain has to leave here, since the choices below would give it yellow.
    if (Tone == TLineTone::Plain)
        return Text;
    const uint32_t dark = Tone == TLineTone::Fault ? DarkRed : Tone == TLineTone::Match ? DarkGreen : DarkYellow;
    const uint32_t light = Tone == TLineTone::Fault ? LightRed : Tone == TLineTone::Match ? LightGreen : LightYellow;
    // On white, dark red has about 6.5:1 and light red about 2.7:1, so dark wins; a tie also goes
    // to dark.
    return Contrast(dark, Background) >= Contrast(light, Background) ? dark : light;
}
