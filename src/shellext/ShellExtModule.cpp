// The DLL's entry points. Every one of them contains whatever goes wrong inside: nothing thrown
// ever reaches Explorer, which gets an error code instead.
#include "ShellExtModule.h"

#include <objbase.h>

#include <atomic>

#include "ComObject.h"
#include "DigestPageHandler.h"
#include "ShellIntegration.h"

namespace {

HINSTANCE moduleInstance = nullptr;
std::atomic<long> moduleLocks{0};

class TPageHandlerFactory final : public TClassFactory {
public:
    TPageHandlerFactory()
        : TClassFactory(&CreateDigestPageHandler, [](bool Lock) { Lock ? ++moduleLocks : --moduleLocks; }) {}

private:
    TModuleLock lock_;
};

} // namespace

HINSTANCE ShellExtInstance() {
    return moduleInstance;
}

long ShellExtLockCount() {
    return moduleLocks;
}

TModuleLock::TModuleLock() {
    ++moduleLocks;
}

TModuleLock::~TModuleLock() {
    --moduleLocks;
}

TModuleLock::TModuleLock(const TModuleLock&) {
    ++moduleLocks;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, void*) {
    if (Reason == DLL_PROCESS_ATTACH) {
        moduleInstance = Instance;
        DisableThreadLibraryCalls(Instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID Class, REFIID Iid, void** Object) {
    if (!Object)
        return E_POINTER;
    *Object = nullptr;
    try {
        CLSID pageClass{};
        if (FAILED(CLSIDFromString(PropertyPageClsid, &pageClass)) || Class != pageClass)
            return CLASS_E_CLASSNOTAVAILABLE;
        // The factory counts as one of the DLL's objects, and so do the server locks it takes.
        return CreateComObject<TPageHandlerFactory>(Iid, Object);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return moduleLocks == 0 ? S_OK : S_FALSE;
}
