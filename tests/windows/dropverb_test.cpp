// The Explorer verb's drop target, end to end: the keys the verb item writes, the program started
// as COM starts a local server, one drop of a whole selection as Explorer makes it (the shell
// folder's data object for the selected items, DragEnter then Drop through COM), and the one
// window that results.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "ShellClasses.h"
#include "ShellDataObject.h"
#include "ShellIntegration.h"
#include "Texts.h"
#include "support/TempDir.h"
#include "support/windows/BuiltProgram.h"
#include "support/windows/HkcuSandbox.h"
#include "support/windows/ShellSelection.h"

namespace {

// Every top-level window of the program's class that belongs to another process than the test.
std::vector<HWND> ProgramWindows() {
    struct TFound {
        std::vector<HWND> Windows;
    } found;
    EnumWindows(
        [](HWND Window, LPARAM Param) -> BOOL {
            wchar_t name[64] = {};
            DWORD process = 0;
            GetWindowThreadProcessId(Window, &process);
            if (GetClassNameW(Window, name, 64) && std::wstring(name) == L"TFormMain" &&
                process != GetCurrentProcessId())
                reinterpret_cast<TFound*>(Param)->Windows.push_back(Window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.Windows;
}

// The class object of a local server that is starting: asked again until the server has
// registered it (COM itself waits so for a server it started).
HRESULT ConnectToServer(const CLSID& Class, TComPtr<IClassFactory>& Factory) {
    HRESULT result = E_FAIL;
    for (int attempt = 0; attempt < 200; ++attempt) {
        result = CoGetClassObject(Class, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, Factory.OutVoid());
        if (SUCCEEDED(result))
            return result;
        Sleep(100);
    }
    return result;
}

TEST(DropVerb, TheVerbItemWritesTheDropTargetAndItsLocalServerAndRemovesExactlyThem) {
    THkcuSandbox sandbox;
    const std::wstring program = L"C:\\Program Files\\Hash Tools\\Veskar.exe";
    ASSERT_TRUE(AddVerbKey(program));
    ASSERT_TRUE(AddDropTargetKeys(program));
    // What Explorer follows: the verb's DropTarget names the class, the class its local server.
    EXPECT_EQ(TestRegGetString(DropTargetKeyPath(), L"CLSID"), DropTargetClsid);
    EXPECT_EQ(TestRegGetString(UserClassKeyPath(DropTargetClsid) + L"\\LocalServer32", L""), L"\"" + program + L"\"");
    // The verb's command stays as it was for systems that ignore the drop target.
    EXPECT_EQ(TestRegGetString(std::wstring(VerbKeyPath) + L"\\command", L""), VerbCommandLine(program));

    // A class of another program beside ours stays.
    const std::wstring other = L"Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}";
    TestRegSetString(other, L"", L"other");
    EXPECT_TRUE(RemoveDropTargetKeys());
    EXPECT_FALSE(TestRegKeyExists(DropTargetKeyPath()));
    EXPECT_FALSE(TestRegKeyExists(UserClassKeyPath(DropTargetClsid)));
    EXPECT_TRUE(TestRegKeyExists(other));
    EXPECT_TRUE(TestRegKeyExists(VerbKeyPath)) << "the verb itself is RemoveVerbKey's";
    EXPECT_TRUE(RemoveVerbKey());
    EXPECT_TRUE(RemoveDropTargetKeys()) << "nothing left to remove is no failure";

    // Alone in the profile, the class takes "CLSID" with it.
    ASSERT_TRUE(AddDropTargetKeys(program));
    RegDeleteTreeW(HKEY_CURRENT_USER, other.c_str());
    EXPECT_TRUE(RemoveDropTargetKeys());
    EXPECT_FALSE(TestRegKeyExists(L"Software\\Classes\\CLSID"));
}

// The data object is read for its paths in its own order, from CF_HDROP or, without it, from the
// shell's ID list; one that offers neither gives none.
TEST(DropVerb, TheDataObjectsPathsComeInItsOrder) {
    TComApartment com;
    TempDir dir;
    const std::wstring folder = Native(dir.MakeDir("sel"));
    const std::vector<std::wstring> names = {L"b.txt", L"a.txt", L"c d.txt"};
    for (const std::wstring& name : names)
        dir.WriteFile(std::filesystem::path(L"sel") / name, "x");
    const TComPtr<IDataObject> data = SelectionDataObject(folder, names);
    ASSERT_TRUE(data);
    EXPECT_EQ(DataObjectPaths(data.Get()),
              (std::vector<std::wstring>{folder + L"\\b.txt", folder + L"\\a.txt", folder + L"\\c d.txt"}));
    EXPECT_TRUE(DataObjectPaths(nullptr).empty());
}

TEST(DropVerb, OneDropOf200FilesOpensOneWindowWithTheirBlocksInThatOrder) {
    TComApartment com;
    THkcuSandbox sandbox;
    const std::wstring exe = BuiltProgramPath();
    ASSERT_FALSE(exe.empty()) << "VESKAR_EXE is not set";
    ASSERT_TRUE(AddVerbKey(exe) && AddDropTargetKeys(exe));
    const auto clsidText = TestRegGetString(DropTargetKeyPath(), L"CLSID");
    const auto server = TestRegGetString(UserClassKeyPath(DropTargetClsid) + L"\\LocalServer32", L"");
    ASSERT_TRUE(clsidText && server);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromString(clsidText->c_str(), &clsid), S_OK);

    // 200 files whose names, in the order of the selection, are not sorted: the window must keep
    // the selection's order, not the folder's.
    TempDir dir;
    const std::wstring folder = Native(dir.MakeDir("sel"));
    std::vector<std::wstring> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back(L"f" + std::to_wstring((i * 73) % 200) + L".txt");
        dir.WriteFile(std::filesystem::path(L"sel") / names.back(), std::to_string(i));
    }
    ASSERT_TRUE(ProgramWindows().empty()) << "another program window is open already";

    // COM starts a local server with its registered command and "-Embedding"; Wine 8's COM does
    // not read classes registered per user, so the test starts it so itself and then connects
    // through COM to the class object the program registers.
    TProcessGuard verbProcess;
    DWORD verbProcessId = 0;
    ASSERT_TRUE(StartProgram(*server + L" -Embedding", verbProcess, verbProcessId));
    TComPtr<IClassFactory> factory;
    ASSERT_EQ(ConnectToServer(clsid, factory), S_OK);
    TComPtr<IDropTarget> target;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDropTarget, target.OutVoid()), S_OK);
    {
        const TComPtr<IDataObject> data = SelectionDataObject(folder, names);
        ASSERT_TRUE(data);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
        const POINTL point{0, 0};
        ASSERT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, point, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
        ASSERT_EQ(target->Drop(data.Get(), 0, point, &effect), S_OK);
    }
    target.Reset();
    factory.Reset();

    const HWND form = WaitForProgramWindow(verbProcessId, 60000);
    ASSERT_NE(form, nullptr) << "the window did not appear";
    ASSERT_TRUE(WaitForProgramJobEnd(form, 120000)) << "the job did not end";
    EXPECT_EQ(ProgramWindows().size(), 1u) << "one window for the whole selection";
    const std::wstring text = ProgramViewText(form);
    size_t at = 0;
    int blocks = 0;
    for (const std::wstring& name : names) {
        const size_t found = text.find(Texts::FileNameLabel + folder + L"\\" + name + L"\r\n");
        ASSERT_NE(found, std::wstring::npos) << "no block for " << std::string(name.begin(), name.end());
        EXPECT_GT(found + 1, at) << "out of order: " << std::string(name.begin(), name.end());
        at = found + 1;
        ++blocks;
    }
    EXPECT_EQ(blocks, 200);
    size_t count = 0;
    for (size_t pos = text.find(Texts::FileNameLabel); pos != std::wstring::npos;
         pos = text.find(Texts::FileNameLabel, pos + 1))
        ++count;
    EXPECT_EQ(count, 200u) << "one block per file and no other";

    // A second program started by hand still opens a window of its own.
    TProcessGuard byHand;
    DWORD byHandId = 0;
    ASSERT_TRUE(StartProgram(L"\"" + exe + L"\" \"" + folder + L"\\" + names[0] + L"\"", byHand, byHandId));
    const HWND second = WaitForProgramWindow(byHandId, 60000);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, form);
    EXPECT_EQ(ProgramWindows().size(), 2u);

    for (auto [window, guard] : {std::pair{form, &verbProcess}, std::pair{second, &byHand}}) {
        if (!window)
            continue;
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(guard->Process, 30000), WAIT_OBJECT_0) << "the program did not end";
        DWORD exitCode = 1;
        GetExitCodeProcess(guard->Process, &exitCode);
        EXPECT_EQ(exitCode, 0u);
    }
}

} // namespace
