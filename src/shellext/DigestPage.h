// The "校验值" page: the listed files' blocks as the job renders them, a progress bar, the
// "比较" field with its verdict, and buttons that copy the digests and open the selection in the
// program's window. Each page owns its state (paths, work, records); nothing is shared between
// pages. The page lives until the property sheet releases it (PSPCB_RELEASE).
#pragma once

#include <windows.h>
#include <prsht.h>
#include <shlobj.h>

#include <string>
#include <vector>

// The most files one page computes; a larger selection lists these and says how many there were.
constexpr size_t MaxPageFiles = 100;

// The posted message by which the work tells its page that there is news.
constexpr UINT WM_PAGE_WORK = WM_APP + 1;

// Makes the page for Paths and hands it to AddPage; false when it could not be made or was
// refused (it is then destroyed).
bool AddDigestPage(const std::vector<std::wstring>& Paths, LPFNSVADDPROPSHEETPAGE AddPage, LPARAM Param);
