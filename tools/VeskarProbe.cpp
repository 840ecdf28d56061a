// Reads Veskar's window from outside, for scripts that run the program without a person:
//   VeskarProbe wait [seconds]   waits until the window shows up and its job has ended, then
//                                writes the result view's text to stdout as UTF-8
//   VeskarProbe text             writes the result view's text now
//   VeskarProbe close            asks the window to close
//   VeskarProbe verify FILE [s]  runs the system menu's verify command on the checksum file
//                                FILE (answering its open dialog), waits until that job has
//                                ended, then writes the result view's text
// Exit code 0 on success, 2 when the window or its job did not appear or end in time.
#include <windows.h>

#include <string>

#include "Texts.h"
#include "WindowFinder.h"

namespace {

constexpr wchar_t FormClassName[] = L"TFormMain";
using Texts::StartCaption;
// The window's system menu item that opens a checksum file for verification.
constexpr WPARAM VerifyCommand = 1031;
// The explorer-style open dialog's file name field (cmb13 in dlgs.h).
constexpr int FileNameField = 0x47c;

void WriteUtf8(const std::wstring& Text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), static_cast<int>(Text.size()), bytes.data(), n, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The view's text with every line break as a single LF, for a Linux terminal.
std::wstring ViewText(HWND Form) {
    std::wstring raw = WindowText(FindChildWindow(Form, L"VeskarResultView"));
    std::wstring out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == L'\r') {
            if (i + 2 < raw.size() && raw[i + 1] == L'\r' && raw[i + 2] == L'\n')
                i += 2;
            else if (i + 1 < raw.size() && raw[i + 1] == L'\n')
                ++i;
            out += L'\n';
        } else {
            out += raw[i];
        }
    }
    return out;
}

// The open dialog the window shows for its verify command, once it is there.
HWND OwnedDialog(HWND Owner) {
    HWND dialog = nullptr;
    while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)))
        if (GetWindow(dialog, GW_OWNER) == Owner && IsWindowVisible(dialog))
            return dialog;
    return nullptr;
}

// Types the checksum file's name into the verify command's open dialog, confirms it and waits
// until the verification has ended: the view has grown and the start button is back.
bool RunVerifyCommand(HWND Form, const std::wstring& Path, ULONGLONG End) {
    const size_t viewBefore = ViewText(Form).size();
    PostMessageW(Form, WM_SYSCOMMAND, VerifyCommand, 0);
    HWND dialog = nullptr;
    while (!(dialog = OwnedDialog(Form))) {
        if (GetTickCount64() >= End || !IsWindow(Form))
            return false;
        Sleep(100);
    }
    HWND field = GetDlgItem(dialog, FileNameField);
    if (!field)
        return false;
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Path.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    while (ViewText(Form).size() == viewBefore || !FindChildWindow(Form, L"BUTTON", StartCaption)) {
        if (GetTickCount64() >= End || !IsWindow(Form))
            return false;
        Sleep(100);
    }
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring command = argc > 1 ? argv[1] : L"wait";
    std::wstring verifyPath;
    if (command == L"verify") {
        if (argc < 3)
            return 2;
        verifyPath = argv[2];
        --argc;
        ++argv;
    }
    const DWORD timeoutMs = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) * 1000u : 120000u;
    const ULONGLONG end = GetTickCount64() + timeoutMs;

    HWND form = nullptr;
    while (!(form = FindWindowW(FormClassName, nullptr)) && GetTickCount64() < end)
        Sleep(100);
    if (!form)
        return 2;

    if (command == L"close") {
        PostMessageW(form, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == L"verify" && !RunVerifyCommand(form, verifyPath, end))
        return 2;
    if (command == L"wait") {
        // The job has ended once the stop button offers to start again.
        while (!FindChildWindow(form, L"BUTTON", StartCaption)) {
            if (GetTickCount64() >= end || !IsWindow(form))
                return 2;
            Sleep(100);
        }
    }
    WriteUtf8(ViewText(form));
    return 0;
}
