#include "UserLocale.h"

#include <windows.h>

#include <string>

#include "LocaleFormat.h"

namespace {

// Replaces Target with the user's value of one locale item; keeps it when the item is missing.
void ReadLocaleItem(LCTYPE Item, std::wstring& Target) {
    wchar_t buffer[16] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, Item, buffer, 16);
    if (length > 0)
        Target.assign(buffer, static_cast<size_t>(length - 1));
}

} // namespace

void LoadFormatSettings() {
    TFormatSettings& settings = FormatSettings();
    ReadLocaleItem(LOCALE_STHOUSAND, settings.ThousandSeparator);
    ReadLocaleItem(LOCALE_SDECIMAL, settings.DecimalSeparator);
    ReadLocaleItem(LOCALE_STIME, settings.TimeSeparator);
}
