// The program's entry: the main window and its message loop.
#include <windows.h>

#include "mainwindow/UnitMain.h"

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int CmdShow) {
    return RunApplication(Instance, CmdShow);
}
