// The "校验值" page, in this process as Explorer runs it: registered per user (HKEY_CURRENT_USER is
// a scratch key), the handler made from what the registration names (the DLL beside the built
// program, its class object, IShellExtInit with a data object of the selection,
// IShellPropSheetExt adding its page to a real property sheet), then read from its controls.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <prsht.h>
#include <shlobj.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "DigestPage.h"
#include "ShellExtResource.h"
#include "ShellIntegration.h"
#include "Texts.h"
#include "support/TempDir.h"
#include "support/windows/BuiltProgram.h"
#include "support/windows/ClipboardText.h"
#include "support/windows/HkcuSandbox.h"
#include "support/windows/ShellSelection.h"
#include "support/windows/UnixSide.h"

namespace {

// The property sheet's page callback (stdcall on 32-bit Windows, which no lambda converts to).
BOOL CALLBACK CollectPage(HPROPSHEETPAGE Page, LPARAM Param) {
    reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(Param)->push_back(Page);
    return TRUE;
}

using TGetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using TCanUnloadNow = HRESULT(STDAPICALLTYPE*)();

const wchar_t SettingsKey[] = L"SOFTWARE\\Veskar";

std::wstring TextOf(HWND Window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Window)), L'\0');
    GetWindowTextW(Window, text.data(), static_cast<int>(text.size() + 1));
    return text;
}

// The extension as COM loads an in-process server for Explorer: the class named by the handler
// key, its InprocServer32 loaded, its class object asked for the handler. (Wine 8's COM does not
// read classes registered per user, so the test follows the registration itself.)
class TExtension {
public:
    TExtension() {
        const auto clsidText = TestRegGetString(PropertyPageHandlerKeyPath, L"");
        const std::wstring serverKey = std::wstring(L"Software\\Classes\\CLSID\\") + clsidText.value_or(L"") +
                                       L"\\InprocServer32";
        const auto server = TestRegGetString(serverKey, L"");
        threading_ = TestRegGetString(serverKey, L"ThreadingModel").value_or(L"");
        if (!clsidText || !server || FAILED(CLSIDFromString(clsidText->c_str(), &clsid_)))
            return;
        module_ = LoadLibraryW(server->c_str());
        if (!module_)
            return;
        getClassObject_ = reinterpret_cast<TGetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
        canUnloadNow_ =
            reinterpret_cast<TCanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    }
    ~TExtension() {
        if (module_)
            FreeLibrary(module_);
    }
    TExtension(const TExtension&) = delete;
    TExtension& operator=(const TExtension&) = delete;

    bool Loaded() const { return module_ && getClassObject_ && canUnloadNow_; }
    const std::wstring& ThreadingModel() const { return threading_; }
    HRESULT CanUnloadNow() const { return canUnloadNow_(); }

    // A handler initialised with Data, as Explorer makes one for the selection.
    TComPtr<IShellPropSheetExt> Handler(IDataObject* Data, HRESULT* InitResult = nullptr) const {
        TComPtr<IShellPropSheetExt> sheetExt;
        TComPtr<IClassFactory> factory;
        if (FAILED(getClassObject_(clsid_, IID_IClassFactory, factory.OutVoid())))
            return sheetExt;
        TComPtr<IShellExtInit> init;
        if (FAILED(factory->CreateInstance(nullptr, IID_IShellExtInit, init.OutVoid())))
            return sheetExt;
        const HRESULT result = init->Initialize(nullptr, Data, nullptr);
        if (InitResult)
            *InitResult = result;
        init->QueryInterface(IID_IShellPropSheetExt, sheetExt.OutVoid());
        return sheetExt;
    }

private:
    CLSID clsid_{};
    HMODULE module_ = nullptr;
    TGetClassObject getClassObject_ = nullptr;
    TCanUnloadNow canUnloadNow_ = nullptr;
    std::wstring threading_;
};

// Pumps the thread's messages, the sheet's dialog messages included, until Done or TimeoutMs.
bool PumpUntil(HWND Sheet, const std::function<bool()>& Done, DWORD TimeoutMs) {
    const ULONGLONG end = GetTickCount64() + TimeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (Sheet && IsWindow(Sheet) && PropSheet_IsDialogMessage(Sheet, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (Done())
            return true;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A modeless property sheet with the pages the handler added, as the shell shows Properties.
class TSheet {
public:
    explicit TSheet(IShellPropSheetExt* Handler) {
        Handler->AddPages(
            CollectPage,
            reinterpret_cast<LPARAM>(&pages_));
        if (pages_.empty())
            return;
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW;
        header.pszCaption = L"Properties";
        header.nPages = static_cast<UINT>(pages_.size());
        header.phpage = pages_.data();
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&header));
    }
    ~TSheet() { Close(); }
    TSheet(const TSheet&) = delete;
    TSheet& operator=(const TSheet&) = delete;

    size_t PageCount() const { return pages_.size(); }
    HWND Handle() const { return sheet_; }
    HWND Page() const { return sheet_ ? PropSheet_GetCurrentPageHwnd(sheet_) : nullptr; }
    HWND Item(int Id) const { return GetDlgItem(Page(), Id); }
    std::wstring Digests() const { return TextOf(Item(IDC_PAGE_DIGESTS)); }
    // The page has shown everything: its text no longer says it is working.
    bool Finished() const {
        const std::wstring text = Digests();
        return !text.empty() && text.find(Texts::PageWorking) == std::wstring::npos;
    }
    bool WaitFinished(DWORD TimeoutMs = 60000) const {
        return PumpUntil(sheet_, [this] { return Finished(); }, TimeoutMs);
    }
    int Progress() const { return static_cast<int>(SendMessageW(Item(IDC_PAGE_PROGRESS), PBM_GETPOS, 0, 0)); }
    std::wstring Verdict() const { return TextOf(Item(IDC_PAGE_VERDICT)); }
    // The colour the page gives the verdict's text.
    COLORREF VerdictColour() const {
        const HWND verdict = Item(IDC_PAGE_VERDICT);
        const HDC dc = GetDC(verdict);
        SetTextColor(dc, RGB(1, 2, 3));
        SendMessageW(Page(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(verdict));
        const COLORREF colour = GetTextColor(dc);
        ReleaseDC(verdict, dc);
        return colour;
    }
    // Typing or pasting into the field: its text changes.
    void Type(const std::wstring& Text) const { SetWindowTextW(Item(IDC_PAGE_COMPARE), Text.c_str()); }
    void Close() {
        if (sheet_)
            DestroyWindow(std::exchange(sheet_, nullptr));
    }

private:
    std::vector<HPROPSHEETPAGE> pages_;
    HWND sheet_ = nullptr;
};

// Subkeys of a key of (redirected) HKEY_CURRENT_USER; 0 when it is missing.
DWORD SubkeyCount(const wchar_t* Key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return 0;
    DWORD subkeys = 0;
    RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(opened);
    return subkeys;
}

constexpr COLORREF Green = RGB(0, 128, 0);
constexpr COLORREF Red = RGB(192, 0, 0);

// The digest of a file as a coreutils program prints it.
std::wstring CoreutilsDigest(const std::string& Tool, const std::filesystem::path& File) {
    const std::filesystem::path out = File.parent_path() / (Tool + ".out");
    if (!RunUnixScript(Tool + " '" + UnixPath(File.wstring()) + "' > '" + UnixPath(out.wstring()) + "'"))
        return std::wstring();
    std::ifstream in(out);
    std::string hex;
    in >> hex;
    return std::wstring(hex.begin(), hex.end());
}

class PropertyPageTest : public ::testing::Test {
protected:
    TComApartment com;
    THkcuSandbox sandbox;
    TempDir dir;

    void SetUp() override {
        ASSERT_FALSE(BuiltProgramPath().empty()) << "VESKAR_EXE is not set";
        ASSERT_TRUE(AddPropertyPage(BuiltProgramPath()));
        // The window's settings: MD5, SHA256 and SHA512 checked, SHA1 and CRC32 not.
        for (auto [name, on] : {std::pair{L"MD5", 1}, {L"SHA1", 0}, {L"SHA256", 1}, {L"CRC32", 0}, {L"SHA512", 1}})
            TestRegSetDword(SettingsKey, name, static_cast<DWORD>(on));
    }
    // Nothing of the DLL may run on once its objects are gone.
    static void ExpectUnloadable(const TExtension& Extension) {
        EXPECT_TRUE(PumpUntil(nullptr, [&] { return Extension.CanUnloadNow() == S_OK; }, 5000));
    }
};

TEST_F(PropertyPageTest, ThePageListsTheCheckedDigestsAndComparesTheClipboardAndWhatIsTyped) {
    // 7 MB of noise: more than one of the job's blocks.
    std::string bytes(7 << 20, '\0');
    std::mt19937 noise(26);
    for (char& c : bytes)
        c = static_cast<char>(noise());
    const std::filesystem::path file = dir.WriteFile("download.bin", bytes);
    const std::wstring md5 = CoreutilsDigest("md5sum", file), sha256 = CoreutilsDigest("sha256sum", file),
                       sha512 = CoreutilsDigest("sha512sum", file);
    ASSERT_EQ(sha256.size(), 64u);
    // As copied from a web page: upper case, blanks around it.
    std::wstring upper = sha256;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(towupper(c));
    SetClipboard(L"  " + upper + L"\r\n");

    TExtension extension;
    ASSERT_TRUE(extension.Loaded());
    EXPECT_EQ(extension.ThreadingModel(), L"Apartment");
    {
        const TComPtr<IDataObject> data = SelectionDataObject(Native(dir.Path()), {L"download.bin"});
        ASSERT_TRUE(data);
        const TComPtr<IShellPropSheetExt> handler = extension.Handler(data.Get());
        ASSERT_TRUE(handler);
        EXPECT_EQ(extension.CanUnloadNow(), S_FALSE) << "a live handler keeps the DLL";
        TSheet sheet(handler.Get());
        ASSERT_EQ(sheet.PageCount(), 1u);
        ASSERT_NE(sheet.Page(), nullptr);
        ASSERT_TRUE(sheet.WaitFinished()) << std::string(sheet.Digests().begin(), sheet.Digests().end());
        const std::wstring text = sheet.Digests();
        EXPECT_NE(text.find(Texts::FileNameLabel + std::wstring(L"download.bin\r\n")), std::wstring::npos);
        EXPECT_NE(text.find(L"MD5: " + md5 + L"\r\n"), std::wstring::npos);
        EXPECT_NE(text.find(L"SHA256: " + sha256 + L"\r\n"), std::wstring::npos);
        EXPECT_NE(text.find(L"SHA512: " + sha512 + L"\r\n"), std::wstring::npos);
        EXPECT_EQ(text.find(L"SHA1: "), std::wstring::npos) << "not checked in the settings";
        EXPECT_EQ(text.find(L"CRC32: "), std::wstring::npos) << "not checked in the settings";
        EXPECT_EQ(sheet.Progress(), 100);

        // The clipboard's digest was taken and compared at once.
        EXPECT_EQ(TextOf(sheet.Item(IDC_PAGE_COMPARE)), upper);
        EXPECT_EQ(sheet.Verdict(), Texts::PageMatchText(L"SHA256"));
        EXPECT_EQ(sheet.VerdictColour(), Green);

        const struct {
            const char* What;
            std::wstring Typed;
            std::wstring Verdict;
            std::optional<COLORREF> Colour;
        } cases[] = {
            {"another SHA256", std::wstring(64, L'0'), Texts::PageMismatch, Red},
            {"the MD5", md5, Texts::PageMatchText(L"MD5"), Green},
            {"an MD5 one digit off", md5.substr(0, 31) + (md5[31] == L'0' ? L'1' : L'0'), Texts::PageMismatch, Red},
            {"a SHA1, not computed", std::wstring(40, L'a'), Texts::PageNotComputedText(L"SHA1"), std::nullopt},
            {"no hex", L"not a digest", Texts::PageNotHex, std::nullopt},
            {"nothing", L"", L"", std::nullopt},
            {"the SHA512 pasted with a line break", sha512 + L"\r\n", Texts::PageMatchText(L"SHA512"), Green},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.What);
            sheet.Type(c.Typed);
            EXPECT_EQ(sheet.Verdict(), c.Verdict);
            if (c.Colour) {
                EXPECT_EQ(sheet.VerdictColour(), *c.Colour);
            }
        }

        // Copy puts every digest on the clipboard, as the page shows them.
        SendMessageW(sheet.Item(IDC_PAGE_COPY), BM_CLICK, 0, 0);
        EXPECT_EQ(ClipboardText(), text);
        sheet.Close();
    }
    ExpectUnloadable(extension);

    // Removing it leaves nothing of it in the profile: "Software\Classes", which every profile
    // has, is as empty as before.
    EXPECT_TRUE(RemovePropertyPage());
    EXPECT_EQ(SubkeyCount(L"Software\\Classes"), 0u);
}

// A file of 1 GiB (sparse: its reads cost no disk) is still being read when the sheet closes: the
// work stops at once and the DLL can go within a second.
TEST_F(PropertyPageTest, ClosingDuringAHugeFileEndsTheWorkWithinASecond) {
    const std::filesystem::path file = dir.Path() / "huge.iso";
    {
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD returned = 0;
        DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = 1LL << 30;
        EXPECT_TRUE(SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) && SetEndOfFile(handle));
        CloseHandle(handle);
    }
    TExtension extension;
    ASSERT_TRUE(extension.Loaded());
    {
        const TComPtr<IDataObject> data = SelectionDataObject(Native(dir.Path()), {L"huge.iso"});
        ASSERT_TRUE(data);
        TComPtr<IShellPropSheetExt> handler = extension.Handler(data.Get());
        ASSERT_TRUE(handler);
        TSheet sheet(handler.Get());
        ASSERT_NE(sheet.Page(), nullptr);
        // The bar moves while the file is read.
        ASSERT_TRUE(PumpUntil(sheet.Handle(), [&] { return sheet.Progress() > 0; }, 30000));
        EXPECT_LT(sheet.Progress(), 100);
        EXPECT_FALSE(sheet.Finished());
        handler.Reset();
        const ULONGLONG closedAt = GetTickCount64();
        sheet.Close();
        EXPECT_TRUE(PumpUntil(nullptr, [&] { return extension.CanUnloadNow() == S_OK; }, 1000))
            << "the work still ran a second after the close";
        std::cout << "[          ] the work ended " << GetTickCount64() - closedAt << " ms after the close began\n";
    }
}

// Selections no shell folder would make, or that change under it: the page never fails
// Explorer, says what it could not read, and the DLL can go afterwards.
TEST_F(PropertyPageTest, OddSelectionsGetAPageThatSaysWhatItCouldNotReadOrNoPage) {
    const std::wstring folder = Native(dir.MakeDir("a folder"));
    const std::wstring deleted = Native(dir.WriteFile("deleted.txt", "gone"));
    std::filesystem::remove(deleted);
    std::vector<std::wstring> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(Native(dir.WriteFile("many/" + std::to_string(i) + ".txt", std::to_string(i))));
    const std::wstring device = Native(dir.Path() / "NUL");

    TExtension extension;
    ASSERT_TRUE(extension.Loaded());
    struct TCase {
        const char* What;
        TComPtr<IDataObject> Data;
        bool Page;
        std::vector<std::wstring> Expected; // in the page's text, in this order
        std::wstring Absent;
    };
    std::vector<TCase> cases;
    cases.push_back({"no data object", TComPtr<IDataObject>(), false, {}, L""});
    cases.push_back({"no file", DropDataObject({}), false, {}, L""});
    cases.push_back({"a folder", DropDataObject({folder}), true, {folder, Texts::ReasonLabel}, L"MD5: "});
    cases.push_back({"a device name", DropDataObject({device}), true, {L"NUL", Texts::ReasonLabel}, L"MD5: "});
    cases.push_back({"a deleted file", DropDataObject({deleted}), true, {deleted, Texts::ReasonLabel}, L"MD5: "});
    std::vector<std::wstring> manyExpected{Texts::PageMoreFilesText(MaxPageFiles, 300)};
    for (int i = 0; i < 100; ++i)
        manyExpected.push_back(Texts::FileNameLabel + std::to_wstring(i) + L".txt\r\n");
    cases.push_back({"300 files", DropDataObject(many), true, manyExpected, L"100.txt"});
    for (TCase& c : cases) {
        SCOPED_TRACE(c.What);
        HRESULT init = E_FAIL;
        const TComPtr<IShellPropSheetExt> handler = extension.Handler(c.Data.Get(), &init);
        ASSERT_TRUE(handler);
        EXPECT_EQ(init, S_OK);
        TSheet sheet(handler.Get());
        EXPECT_EQ(sheet.PageCount(), c.Page ? 1u : 0u)
            << (sheet.Page() && sheet.WaitFinished() ? std::string(sheet.Digests().begin(), sheet.Digests().end()) : "");
        if (!c.Page)
            continue;
        ASSERT_TRUE(sheet.WaitFinished());
        const std::wstring text = sheet.Digests();
        size_t at = 0;
        for (const std::wstring& part : c.Expected) {
            const size_t found = text.find(part, at);
            EXPECT_NE(found, std::wstring::npos) << std::string(part.begin(), part.end()) << " in "
                                                 << std::string(text.begin(), text.end()).substr(0, 400);
            at = found == std::wstring::npos ? at : found;
        }
        EXPECT_EQ(text.find(c.Absent), std::wstring::npos);
        sheet.Close();
    }
    cases.clear();
    ExpectUnloadable(extension);
}

} // namespace
