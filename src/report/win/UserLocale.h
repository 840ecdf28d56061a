// The user's regional settings behind the report's numbers and times (LocaleFormat).
#pragma once

// Fills FormatSettings() from the user's regional settings; call once at start-up.
void LoadFormatSettings();
