#include "LocaleFormat.h"

#include <cmath>
#include <cstdio>

#include "Texts.h"

TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

std::wstring FormatGrouped(int64_t Value, const TFormatSettings& Fmt) {
    // Work on the magnitude as unsigned so INT64_MIN has a representable absolute value.
    const bool negative = Value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    std::wstring digits = std::to_wstring(magnitude);

    std::wstring out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i != 0 && (n - i) % 3 == 0)
            out += Fmt.ThousandSeparator;
        out += digits[i];
    }
    return negative ? L"-" + out : out;
}

std::wstring FormatFixed2(double Value, const TFormatSettings& Fmt) {
    wchar_t buffer[400]; // room for the digits of the largest double
    // A value exactly halfway between two hundredths (0.125 = 250,000 bytes in 2 s) rounds away
    // from zero. printf rounds such ties to even, and C runtimes differ there, so they are
    // decided here: Value * 200 is then an odd integer, and fma shows the product is exact.
    const double doubled = Value * 200.0;
    const bool tie = std::isfinite(doubled) && std::fabs(doubled) < 9007199254740992.0 &&
                     std::fma(Value, 200.0, -doubled) == 0.0 && std::trunc(doubled) == doubled &&
                     std::fmod(doubled, 2.0) != 0.0;
    if (tie) {
        const int64_t halves = static_cast<int64_t>(doubled);
        const int64_t cents = (halves + (halves < 0 ? -1 : 1)) / 2;
        const uint64_t magnitude = static_cast<uint64_t>(cents < 0 ? -cents : cents);
        std::swprintf(buffer, 400, cents < 0 ? L"-%llu.%02u" : L"%llu.%02u",
                      static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned>(magnitude % 100));
    } else {
        std::swprintf(buffer, 400, L"%.2f", Value);
    }
    std::wstring text = buffer;
    const size_t dot = text.find(L'.');
    if (dot != std::wstring::npos)
        text.replace(dot, 1, Fmt.DecimalSeparator);
    return text;
}

std::wstring FormatReportDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                                  const TFormatSettings& Fmt) {
    wchar_t date[64];
    std::swprintf(date, 64, Texts::DateFormat, Year, Month, Day);
    wchar_t hh[8], mm[8], ss[8];
    std::swprintf(hh, 8, L"%02d", Hour);
    std::swprintf(mm, 8, L"%02d", Minute);
    std::swprintf(ss, 8, L"%02d", Second);
    return std::wstring(date) + hh + Fmt.TimeSeparator + mm + Fmt.TimeSeparator + ss;
}
