// The DLL's entry points. Every one of them contains whatever goes wrong inside: nothing thrown
// ever reaches Explorer, which gets an error code instead.
#include "ShellExtModule.h"

#include <objbase.h>

#include <atomic>
#include <new>

#include "DigestPageHandler.h"
#include "ShellIntegration.h"

namespace {

HINSTANCE moduleInstance = nullptr;
std::atomic<long> moduleLocks{0};

class TPageHandlerFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        *Object = nullptr;
        if (Iid != IID_IUnknown && Iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *Object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* Outer, REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        *Object = nullptr;
        if (Outer)
            return CLASS_E_NOAGGREGATION;
        try {
            return CreateDigestPageHandler(Iid, Object);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL Lock) override {
        if (Lock)
            ++moduleLocks;
        else
            --moduleLocks;
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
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
        auto* factory = new (std::nothrow) TPageHandlerFactory();
        if (!factory)
            return E_OUTOFMEMORY;
        const HRESULT result = factory->QueryInterface(Iid, Object);
        factory->Release();
        return result;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return moduleLocks == 0 ? S_OK : S_FALSE;
}
