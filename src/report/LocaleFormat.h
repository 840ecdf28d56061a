// The locale-dependent pieces of report lines, kept free of any platform call so that they
// can be checked with any separators. The Windows side fills TFormatSettings once at start-up
// from the user's regional settings (LoadFormatSettings in win/UserLocale).
#pragma once

#include <cstdint>
#include <string>

struct TFormatSettings {
    std::wstring ThousandSeparator = L",";
    std::wstring DecimalSeparator = L".";
    std::wstring TimeSeparator = L":";
};

// The process-wide settings. Written once before any worker starts, then only read.
TFormatSettings& FormatSettings();

// Decimal digits grouped by threes from the right ("#,#"): 1234567 -> 1,234,567; 0 -> 0.
std::wstring FormatGrouped(int64_t Value, const TFormatSettings& Fmt = FormatSettings());

// Fixed point with exactly two decimals, rounded, no grouping ("%f" of the formatting routine).
std::wstring FormatFixed2(double Value, const TFormatSettings& Fmt = FormatSettings());

// "yyyy年mm月dd日，HH:MM:ss" with the locale's time separator and leading zeros.
std::wstring FormatReportDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                                  const TFormatSettings& Fmt = FormatSettings());
