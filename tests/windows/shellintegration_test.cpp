// The Explorer verb keys (for all files and folders, and the verify verb on checksum files) and
// the Send To shortcut, without the window. HKEY_CURRENT_USER is
// redirected to a scratch key and the Send To folder to a scratch folder.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PlatformError.h"
#include "ShellIntegration.h"
#include "Texts.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/HkcuSandbox.h"
#include "support/windows/ShellSelection.h"

namespace {

const wchar_t Verb[] = L"Software\\Classes\\AllFileSystemObjects\\shell\\Veskar";
const wchar_t Command[] = L"Software\\Classes\\AllFileSystemObjects\\shell\\Veskar\\command";

TEST(VerbKeyTest, AddsCaptionAndQuotedCommandAndRemovesTheWholeKey) {
    THkcuSandbox sandbox;
    const std::wstring program = L"C:\\Program Files\\Hash Tools\\Veskar.exe";
    EXPECT_FALSE(VerbKeyExists());
    ASSERT_TRUE(AddVerbKey(program));
    EXPECT_TRUE(VerbKeyExists());
    EXPECT_EQ(TestRegGetString(Verb, L"MUIVerb"), Texts::VerbCaption);
    EXPECT_EQ(TestRegGetString(Command, L""), L"\"C:\\Program Files\\Hash Tools\\Veskar.exe\" \"%1\"");

    // A second registration over an existing key simply writes the values again.
    ASSERT_TRUE(AddVerbKey(L"D:\\Veskar.exe"));
    EXPECT_EQ(TestRegGetString(Command, L""), L"\"D:\\Veskar.exe\" \"%1\"");

    EXPECT_TRUE(RemoveVerbKey());
    EXPECT_FALSE(VerbKeyExists());
    EXPECT_FALSE(TestRegKeyExists(L"Software\\Classes\\AllFileSystemObjects\\shell\\Veskar"));
    EXPECT_FALSE(RemoveVerbKey()) << "removing a key that is gone fails";
}

// An empty key below HKEY_CURRENT_USER, as another program or the user may have left one.
void MakeEmptyKey(const std::wstring& Key) {
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
}

// Removing a verb takes the keys that adding it made, empty, and leaves every key that was there
// before, empty or not; keys made by adding that something else uses since stay too.
TEST(VerbKeyTest, RemovalTakesTheKeysAddingMadeAndLeavesTheOnesItFound) {
    const std::wstring classes = L"Software\\Classes";
    const std::wstring objects = classes + L"\\AllFileSystemObjects";
    const std::wstring associations = classes + L"\\SystemFileAssociations";
    struct TCase {
        const char* What;
        std::vector<std::wstring> Before;     // empty keys that were there before the verbs
        std::vector<std::wstring> UsedAfter;  // keys that get a subkey of another program's later
        std::vector<std::wstring> Kept;       // keys that must outlive the removal
        std::vector<std::wstring> Gone;       // keys that must go with it
    } const cases[] = {
        {"nothing before", {}, {}, {classes}, {objects, associations, associations + L"\\.md5"}},
        {"empty keys of the user's",
         {objects + L"\\shell", associations + L"\\.md5", associations + L"\\.sfv\\shell"},
         {},
         {objects + L"\\shell", associations + L"\\.md5", associations + L"\\.sfv\\shell"},
         {associations + L"\\.md5\\shell", associations + L"\\.sha256"}},
        {"a key made by adding that another program uses since",
         {},
         {associations + L"\\.sha1\\shell"},
         {associations + L"\\.sha1\\shell"},
         {objects, associations + L"\\.md5"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        THkcuSandbox sandbox;
        for (const std::wstring& key : c.Before)
            MakeEmptyKey(key);
        ASSERT_TRUE(AddVerbKey(L"C:\\Veskar.exe"));
        ASSERT_TRUE(AddVerifyVerbKeys(L"C:\\Veskar.exe"));
        // Adding again over the verbs changes nothing of what removal takes.
        ASSERT_TRUE(AddVerbKey(L"C:\\Veskar.exe"));
        ASSERT_TRUE(AddVerifyVerbKeys(L"C:\\Veskar.exe"));
        for (const std::wstring& key : c.UsedAfter)
            TestRegSetString(key + L"\\Other\\command", L"", L"other.exe \"%1\"");
        EXPECT_TRUE(RemoveVerbKey());
        EXPECT_TRUE(RemoveVerifyVerbKeys());
        EXPECT_FALSE(VerbKeyExists());
        for (const std::wstring& key : c.Kept)
            EXPECT_TRUE(TestRegKeyExists(key)) << Narrow(key);
        for (const std::wstring& key : c.Gone)
            EXPECT_FALSE(TestRegKeyExists(key)) << Narrow(key);
    }
}

TEST(VerbKeyTest, ACommandKeyThatCannotBeCreatedLeavesTheCaptionAlone) {
    THkcuSandbox sandbox;
    // Below a volatile key no lasting subkey can be created: the "command" step fails.
    HKEY verb = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Verb, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &verb,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(verb);

    EXPECT_FALSE(AddVerbKey(L"C:\\Veskar.exe"));
    EXPECT_EQ(TestRegGetString(Verb, L"MUIVerb"), Texts::VerbCaption);
    EXPECT_FALSE(TestRegKeyExists(Command));
    EXPECT_TRUE(VerbKeyExists());
}

const wchar_t Associations[] = L"Software\\Classes\\SystemFileAssociations";
// The checksum files, and the detached signatures verified against the file each names.
const wchar_t* const ChecksumExtensions[] = {L".sha256", L".sha1", L".md5",  L".sfv",   L".sha512", L".b3",
                                             L".b2",     L".sha3", L".xxh128", L".sig", L".asc",    L".minisig"};

std::wstring VerifyVerb(const std::wstring& Extension) {
    return std::wstring(Associations) + L"\\" + Extension + L"\\shell\\VeskarVerify";
}

TEST(VerifyVerbTest, EachChecksumExtensionGetsTheVerbAndLosesItWithNothingElse) {
    THkcuSandbox sandbox;
    // What other programs keep there: a verb of their own on .md5, a value on .sfv's key and a
    // verb on an extension that is not ours.
    TestRegSetString(std::wstring(Associations) + L"\\.md5\\shell\\Other\\command", L"", L"other.exe \"%1\"");
    TestRegSetString(std::wstring(Associations) + L"\\.sfv", L"PerceivedType", L"text");
    TestRegSetString(std::wstring(Associations) + L"\\.txt\\shell\\VeskarVerify", L"MUIVerb", L"not ours");

    const std::wstring program = L"C:\\Program Files\\Hash Tools\\Veskar.exe";
    ASSERT_TRUE(AddVerifyVerbKeys(program));
    for (const wchar_t* extension : ChecksumExtensions) {
        SCOPED_TRACE(Narrow(extension));
        EXPECT_EQ(VerifyVerbKeyPath(extension), VerifyVerb(extension));
        // Worded like the verb on all files, "计算Hash值".
        EXPECT_EQ(TestRegGetString(VerifyVerb(extension), L"MUIVerb"), Texts::VerifyVerbCaption);
        EXPECT_EQ(TestRegGetString(VerifyVerb(extension) + L"\\command", L""),
                  L"\"C:\\Program Files\\Hash Tools\\Veskar.exe\" /verify \"%1\"");
    }
    EXPECT_FALSE(VerbKeyExists()) << "the verb on all files is a key of its own";

    EXPECT_TRUE(RemoveVerifyVerbKeys());
    for (const wchar_t* extension : ChecksumExtensions)
        EXPECT_FALSE(TestRegKeyExists(VerifyVerb(extension))) << Narrow(extension);
    EXPECT_EQ(TestRegGetString(std::wstring(Associations) + L"\\.md5\\shell\\Other\\command", L""),
              L"other.exe \"%1\"");
    EXPECT_EQ(TestRegGetString(std::wstring(Associations) + L"\\.sfv", L"PerceivedType"), L"text");
    EXPECT_EQ(TestRegGetString(std::wstring(Associations) + L"\\.txt\\shell\\VeskarVerify", L"MUIVerb"), L"not ours");
    // The keys that only the verb needed go with it.
    EXPECT_FALSE(TestRegKeyExists(std::wstring(Associations) + L"\\.sha256"));
    EXPECT_FALSE(TestRegKeyExists(std::wstring(Associations) + L"\\.sfv\\shell"));

    // Nothing left to remove is no failure: the verb on all files may be older than these.
    EXPECT_TRUE(RemoveVerifyVerbKeys());
}

TEST(VerifyVerbTest, AVerbThatCannotBeWrittenFails) {
    THkcuSandbox sandbox;
    // Below a volatile key no lasting subkey can be created.
    HKEY shell = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(Associations) + L"\\.sfv\\shell").c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &shell, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(shell);
    EXPECT_FALSE(AddVerifyVerbKeys(L"C:\\Veskar.exe"));
    EXPECT_FALSE(TestRegKeyExists(VerifyVerb(L".sfv")));
}

TEST(SendToTest, LinkPathFollowsTheSendToFolderAndIsEmptyWithoutOne) {
    const std::wstring real = SpecialFolderPath(CSIDL_SENDTO);
    EXPECT_FALSE(real.empty());
    EXPECT_EQ(std::filesystem::path(real).filename(), L"SendTo");

    EXPECT_EQ(MakeSendToLinkPath(real), (std::filesystem::path(real) / Texts::SendToLinkName).wstring());
    TempDir dir;
    EXPECT_EQ(MakeSendToLinkPath(dir.Path().wstring()), (dir.Path() / Texts::SendToLinkName).wstring());
    EXPECT_EQ(MakeSendToLinkPath(dir.Path().wstring() + L"\\"), (dir.Path() / Texts::SendToLinkName).wstring());
    EXPECT_EQ(MakeSendToLinkPath(L""), L"") << "no folder: no path that would land beside the current folder";
}

TEST(SendToTest, CreateShortcutWritesALinkToTheProgram) {
    TComApartment com;
    TempDir dir;
    const std::wstring target = ProgramFilePath();
    const std::wstring link = (dir.Path() / Texts::SendToLinkName).wstring();
    CreateShortcut(target, link);
    ASSERT_TRUE(std::filesystem::exists(link));

    IShellLinkW* shellLink = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                              reinterpret_cast<void**>(&shellLink)));
    IPersistFile* file = nullptr;
    ASSERT_HRESULT_SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    ASSERT_HRESULT_SUCCEEDED(file->Load(link.c_str(), STGM_READ));

    wchar_t text[MAX_PATH + 1] = {};
    int icon = -1;
    EXPECT_HRESULT_SUCCEEDED(shellLink->GetPath(text, MAX_PATH, nullptr, 0));
    EXPECT_EQ(lstrcmpiW(text, target.c_str()), 0) << std::filesystem::path(text).string();
    EXPECT_HRESULT_SUCCEEDED(shellLink->GetWorkingDirectory(text, MAX_PATH));
    EXPECT_EQ(std::wstring(text), target.substr(0, target.find_last_of(L'\\') + 1));
    EXPECT_HRESULT_SUCCEEDED(shellLink->GetDescription(text, MAX_PATH));
    EXPECT_EQ(std::wstring(text), Texts::AppName);
    EXPECT_HRESULT_SUCCEEDED(shellLink->GetIconLocation(text, MAX_PATH, &icon));
    EXPECT_EQ(std::wstring(text), target);
    EXPECT_EQ(icon, 0);
    EXPECT_HRESULT_SUCCEEDED(shellLink->GetArguments(text, MAX_PATH));
    EXPECT_EQ(std::wstring(text), L"");
    file->Release();
    shellLink->Release();
}

TEST(SendToTest, CreateShortcutThrowsWhenComRefuses) {
    TempDir dir;
    const std::wstring link = (dir.Path() / L"x.lnk").wstring();
    bool threw = false;
    // A fresh thread has no COM apartment, so the shell link object cannot be created there.
    std::thread([&] {
        try {
            CreateShortcut(ProgramFilePath(), link);
        } catch (const EPlatformError&) {
            threw = true;
        }
    }).join();
    EXPECT_TRUE(threw);
    EXPECT_FALSE(std::filesystem::exists(link));
}

} // namespace
