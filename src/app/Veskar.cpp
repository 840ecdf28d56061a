// The program's entry: the main window and its message loop.
#include <windows.h>
#include <ole2.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "UnitMain.h"
#include "UserLocale.h"
#include "VerbServer.h"

namespace {

// Opens the program's window for the process's command line and runs the message loop until
// the window has closed. Returns the exit code.
int RunApplication(HINSTANCE, int CmdShow) {
    HRESULT ole = OleInitialize(nullptr);
    LoadFormatSettings();
    std::vector<std::wstring> params = CommandLineParams(GetCommandLineW());
    // Started by COM for the Explorer verb: the selection arrives as a drop, and the window
    // takes its items as if they were the command line's.
    const bool verbServer = IsComServerStart(params);
    if (verbServer)
        params = ReceiveVerbDrop();
    int exitCode = 0;
    if (!verbServer || !params.empty()) {
        // A window that cannot be made ends the program through wWinMain's error box.
        const std::unique_ptr<TFormMain> form = TFormMain::Create(params, CmdShow, true);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (form->Handle() && IsDialogMessageW(form->Handle(), &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        exitCode = static_cast<int>(msg.wParam);
    }
    if (SUCCEEDED(ole))
        OleUninitialize();
    return exitCode;
}

} // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int CmdShow) {
    // Nothing thrown may leave the program's entry: it is shown, and the program ends with 1.
    try {
        return RunApplication(Instance, CmdShow);
    } catch (...) {
        ShowException(nullptr, std::current_exception());
        return 1;
    }
}
