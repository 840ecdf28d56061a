/*
 * Fetches the system's wording for an error code and builds the exception that carries both. The
 * narrow what() holds the number alone; the readable text travels as a wide string in Message().
 */
#include "PlatformError.h"

EPlatformError::EPlatformError(std::wstring Message, DWORD Code)
    : std::runtime_error("platform error " + std::to_string(Code)), message_(std::move(Message)), code_(Code) {
}

std::wstring SystemErrorText(DWORD Code) {
    // The system allocates the text and stores its address here, hence the cast below. On failure
    // it stays null with length 0, which gives an empty string.
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, Code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

std::wstring SysErrorMessage(DWORD Code) {
    std::wstring text = SystemErrorText(Code);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.'))
        text.pop_back();
    return text;
}

EPlatformError EPlatformError::FromCode(const std::wstring& What, DWORD Code) {
    const std::wstring system = SystemErrorText(Code);
    // Without a system text, What stands alone, with no dangling line break.
    return EPlatformError(system.empty() ? What : What + L"\r\n" + system, Code);
}
