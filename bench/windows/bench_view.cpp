// What the result view costs for trees of many files: the real window appends report blocks
// of the usual size through SynchronizeResult, as the job hands them over, and the time per
// block is printed for the view's first and last thousand blocks (a view that slowed down as
// it grows would show here). Needs a display (Xvfb under Wine).
#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "mainwindow/MainThread.h"
#include "mainwindow/UnitMain.h"

namespace {

using Clock = std::chrono::steady_clock;

std::wstring Block(int Index) {
    return L"文件名称: C:\\Users\\someone\\Documents\\project\\src\\module" + std::to_wstring(Index) +
           L".cpp\r\n文件大小: 4.00 KB (4,096 字节)\r\n修改时间: 2026年12月16日，02:31:13\r\n"
           L"MD5: 900150983cd24fb0d6963f7d28e17f72\r\n"
           L"SHA1: a9993e364706816aba3e25717850c26c9cd0d89d\r\n"
           L"SHA256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\r\n"
           L"CRC32: 352441c2\r\n";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int count = argc > 1 ? _wtoi(argv[1]) : 10000;
    // "nopaint": no messages between appends, so the view never repaints (the append alone).
    const bool paint = !(argc > 2 && std::wstring(argv[2]) == L"nopaint");
    OleInitialize(nullptr);
    auto form = TFormMain::Create({}, SW_SHOWNORMAL, false);
    ProcessMessages();
    auto start = Clock::now();
    auto chunkStart = start;
    for (int i = 0; i < count; ++i) {
        form->SynchronizeResult(Block(i));
        // The window paints between hand-offs whenever the job is busy hashing.
        if (paint)
            ProcessMessages();
        if ((i + 1) % 1000 == 0) {
            auto now = Clock::now();
            double ms = std::chrono::duration<double, std::milli>(now - chunkStart).count();
            std::printf("blocks %6d-%6d: %.2f ms per block\n", i - 998, i + 1, ms / 1000.0);
            std::fflush(stdout);
            chunkStart = now;
        }
    }
    double total = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%d blocks in %.1f s (%.2f ms per block), view holds %d characters\n", count, total,
                total * 1000.0 / count, GetWindowTextLengthW(form->RichEdit1));
    form.reset();
    OleUninitialize();
    return 0;
}
