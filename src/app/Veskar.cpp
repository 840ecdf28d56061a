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

namespace {

// Opens the program's window for the process's command line and runs the message loop until
// the window has closed. Returns the exit code.
int RunApplication(HINSTANCE, int CmdShow) {
    HRESULT ole = OleInitialize(nullptr);
    LoadFormatSettings();
    const std::vector<std::wstring> params = CommandLineParams(GetCommandLineW());
    int exitCode = 0;
    {
        std::unique_ptr<TFormMain> form;
        try {
            form = TFormMain::Create(params, CmdShow, true);
        } catch (const std::exception& e) {
            ShowException(nullptr, e);
            return 1;
        }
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
    return RunApplication(Instance, CmdShow);
}
