// The IUnknown part of the program's own COM objects, written once: one reference count, the
// object deleted at its last Release, QueryInterface over the interfaces it implements. The
// interfaces' destructors are not virtual by design; this class's is, so that Release deletes
// the whole object.
#pragma once

#include <unknwn.h>

#include <atomic>
#include <functional>
#include <new>
#include <tuple>

template <class... Interfaces>
class TComObject : public Interfaces... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        *Object = nullptr;
        if (Iid == IID_IUnknown)
            *Object = static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this);
        else
            (void)((Iid == __uuidof(Interfaces) ? (*Object = static_cast<Interfaces*>(this), true) : false) || ...);
        if (!*Object)
            return E_NOINTERFACE;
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

protected:
    TComObject() = default;
    virtual ~TComObject() = default;

private:
    std::atomic<ULONG> refs_{1};
};

// Answers Iid of a new object of T made from Arguments: its one reference goes to the caller
// (E_NOINTERFACE, E_OUTOFMEMORY when it cannot be had).
template <class T, class... Arguments>
HRESULT CreateComObject(REFIID Iid, void** Object, Arguments&&... Values) {
    if (!Object)
        return E_POINTER;
    *Object = nullptr;
    T* created = new (std::nothrow) T(std::forward<Arguments>(Values)...);
    if (!created)
        return E_OUTOFMEMORY;
    const HRESULT result = created->QueryInterface(Iid, Object);
    created->Release();
    return result;
}

// A class object whose CreateInstance hands its calls to Create (no aggregation); LockServer
// calls Lock when one is given.
class TClassFactory : public TComObject<IClassFactory> {
public:
    using TCreate = std::function<HRESULT(REFIID Iid, void** Object)>;
    using TLock = std::function<void(bool Lock)>;
    explicit TClassFactory(TCreate Create, TLock Lock = nullptr) : create_(std::move(Create)), lock_(std::move(Lock)) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* Outer, REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        *Object = nullptr;
        if (Outer)
            return CLASS_E_NOAGGREGATION;
        try {
            return create_(Iid, Object);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL Lock) override {
        if (lock_)
            lock_(Lock != FALSE);
        return S_OK;
    }

private:
    TCreate create_;
    TLock lock_;
};
