// The locale-dependent pieces of the report lines: byte counts grouped by threes, the rate with
// two decimals, and the modification time, each with the usual separators and with others.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "LocaleFormat.h"

namespace {

TFormatSettings Settings(std::wstring Thousand, std::wstring Decimal, std::wstring Time) {
    TFormatSettings fmt;
    fmt.ThousandSeparator = std::move(Thousand);
    fmt.DecimalSeparator = std::move(Decimal);
    fmt.TimeSeparator = std::move(Time);
    return fmt;
}

const TFormatSettings English = Settings(L",", L".", L":");
const TFormatSettings German = Settings(L".", L",", L".");
// Some locales group with a no-break space, and a user may clear the separator altogether.
const TFormatSettings French = Settings(L"\u00A0", L",", L":");
const TFormatSettings NoGrouping = Settings(L"", L".", L":");

struct GroupedCase {
    int64_t Value;
    const wchar_t* English;
    const wchar_t* German;
};

TEST(FormatGrouped, GroupsByThreesFromTheRight) {
    const std::vector<GroupedCase> cases = {
        {0, L"0", L"0"},
        {7, L"7", L"7"},
        {999, L"999", L"999"},
        {1000, L"1,000", L"1.000"},
        {12345, L"12,345", L"12.345"},
        {999999, L"999,999", L"999.999"},
        {1000000, L"1,000,000", L"1.000.000"},
        {1234567, L"1,234,567", L"1.234.567"},
        {1234567890, L"1,234,567,890", L"1.234.567.890"},
        // Sizes beyond 32 bits must not wrap.
        {5000000000, L"5,000,000,000", L"5.000.000.000"},
        {std::numeric_limits<int64_t>::max(), L"9,223,372,036,854,775,807", L"9.223.372.036.854.775.807"},
        {-1, L"-1", L"-1"},
        {-1000, L"-1,000", L"-1.000"},
        {-123456, L"-123,456", L"-123.456"},
        {std::numeric_limits<int64_t>::min(), L"-9,223,372,036,854,775,808", L"-9.223.372.036.854.775.808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(FormatGrouped(c.Value, English), c.English);
        EXPECT_EQ(FormatGrouped(c.Value, German), c.German);
    }
}

TEST(FormatGrouped, UsesTheSeparatorAsGiven) {
    EXPECT_EQ(FormatGrouped(1234567, French), L"1\u00A0234\u00A0567");
    EXPECT_EQ(FormatGrouped(1234567, NoGrouping), L"1234567");
    EXPECT_EQ(FormatGrouped(1234567, Settings(L"'", L".", L":")), L"1'234'567");
}

struct FixedCase {
    double Value;
    const wchar_t* English;
    const wchar_t* German;
};

TEST(FormatFixed2, TwoDecimalsRoundedWithoutGrouping) {
    const std::vector<FixedCase> cases = {
        {0.0, L"0.00", L"0,00"},
        {5.0, L"5.00", L"5,00"},
        // 10,000,000 bytes in 2,000 ms; 1 byte in 1,001 ms.
        {10000000.0 / 2000.0 / 1000.0, L"5.00", L"5,00"},
        {1.0 / 1001.0 / 1000.0, L"0.00", L"0,00"},
        {0.004, L"0.00", L"0,00"},
        {0.006, L"0.01", L"0,01"},
        {1.994, L"1.99", L"1,99"},
        {1.996, L"2.00", L"2,00"},
        {9.999, L"10.00", L"10,00"},
        {123.456, L"123.46", L"123,46"},
        // The double nearest 2.675 lies just below it, the one nearest 0.005 just above.
        {2.675, L"2.67", L"2,67"},
        {0.005, L"0.01", L"0,01"},
        // Exactly halfway (250,000 bytes in 2,000 ms is 0.125): away from zero, never to even.
        {250000.0 / 2000.0 / 1000.0, L"0.13", L"0,13"},
        {0.375, L"0.38", L"0,38"},
        {0.625, L"0.63", L"0,63"},
        {1.125, L"1.13", L"1,13"},
        {4096.625, L"4096.63", L"4096,63"},
        // Large rates keep all their digits and get no thousands separator.
        {1234567.891, L"1234567.89", L"1234567,89"},
        {9223372036854.775807, L"9223372036854.78", L"9223372036854,78"},
        {1e20, L"100000000000000000000.00", L"100000000000000000000,00"},
        {-1.5, L"-1.50", L"-1,50"},
        {-0.125, L"-0.13", L"-0,13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(FormatFixed2(c.Value, English), c.English);
        EXPECT_EQ(FormatFixed2(c.Value, German), c.German);
    }
}

TEST(FormatFixed2, HugeValuesAreWrittenInFull) {
    const std::wstring text = FormatFixed2(1e300, English);
    ASSERT_EQ(text.size(), 301u + 3u);
    EXPECT_EQ(text.substr(0, 1), L"1");
    EXPECT_EQ(text.substr(text.size() - 3), L".00");
}

struct DateTimeCase {
    int Year, Month, Day, Hour, Minute, Second;
    const TFormatSettings* Fmt;
    const wchar_t* Expected;
};

TEST(FormatReportDateTime, PatternWithLeadingZerosAndTheTimeSeparator) {
    const std::vector<DateTimeCase> cases = {
        {2024, 3, 7, 9, 5, 3, &English, L"2024年03月07日，09:05:03"},
        {2024, 3, 7, 9, 5, 3, &German, L"2024年03月07日，09.05.03"},
        {2024, 3, 7, 9, 5, 3, &French, L"2024年03月07日，09:05:03"},
        // 24-hour clock: midnight is 00, the last second of the day 23:59:59.
        {2023, 12, 31, 23, 59, 59, &English, L"2023年12月31日，23:59:59"},
        {2000, 1, 1, 0, 0, 0, &English, L"2000年01月01日，00:00:00"},
        {2024, 10, 11, 12, 13, 14, &English, L"2024年10月11日，12:13:14"},
        // Month and minute must not be swapped.
        {2024, 2, 29, 14, 30, 0, &English, L"2024年02月29日，14:30:00"},
        // The year always has four digits.
        {1601, 1, 1, 0, 0, 0, &English, L"1601年01月01日，00:00:00"},
        {999, 1, 1, 0, 0, 0, &English, L"0999年01月01日，00:00:00"},
        {30827, 12, 31, 23, 59, 59, &English, L"30827年12月31日，23:59:59"},
        {2024, 3, 7, 9, 5, 3, &NoGrouping, L"2024年03月07日，09:05:03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Year << "-" << c.Month << "-" << c.Day << " " << c.Hour << ":" << c.Minute
                                        << ":" << c.Second);
        EXPECT_EQ(FormatReportDateTime(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second, *c.Fmt), c.Expected);
    }
}

TEST(FormatReportDateTime, LongerTimeSeparatorIsKeptWhole) {
    EXPECT_EQ(FormatReportDateTime(2024, 3, 7, 9, 5, 3, Settings(L",", L".", L" h ")), L"2024年03月07日，09 h 05 h 03");
}

// A default TFormatSettings holds what the usual regional settings give, and every formatter
// uses the process-wide settings when none are passed. The test sets the process-wide settings
// itself and puts back what it found, whatever the process did before.
TEST(FormatSettings, DefaultsAndProcessWideUse) {
    const TFormatSettings defaults;
    EXPECT_EQ(defaults.ThousandSeparator, L",");
    EXPECT_EQ(defaults.DecimalSeparator, L".");
    EXPECT_EQ(defaults.TimeSeparator, L":");

    struct TRestore {
        const TFormatSettings Saved = FormatSettings();
        ~TRestore() { FormatSettings() = Saved; }
    } restore;
    struct TCase {
        const TFormatSettings* Fmt;
        const wchar_t *Grouped, *Fixed, *Time;
    } const cases[] = {
        {&German, L"1.234.567", L"5,00", L"2024年03月07日，09.05.03"},
        {&English, L"1,234,567", L"5.00", L"2024年03月07日，09:05:03"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "grouped by \"" << (c.Fmt == &German ? "." : ",") << "\"");
        FormatSettings() = *c.Fmt;
        EXPECT_EQ(FormatGrouped(1234567), c.Grouped);
        EXPECT_EQ(FormatFixed2(5.0), c.Fixed);
        EXPECT_EQ(FormatReportDateTime(2024, 3, 7, 9, 5, 3), c.Time);
    }
}

} // namespace
