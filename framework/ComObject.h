#pragma once
// Small pieces every COM object of ours needs: a QueryInterface table and a
// reference count.
#include <unknwn.h>

#include <initializer_list>

namespace framework {

// One row of a QueryInterface table: an interface id and the face of the
// object that answers it.
struct InterfaceEntry {
    const IID& iid;
    IUnknown* face;
};

// Answers QueryInterface from a table; the caller receives one reference.
inline HRESULT QueryFromTable(REFIID iid, void** out, std::initializer_list<InterfaceEntry> table) noexcept {
    if (out == nullptr) return E_POINTER;
    for (const InterfaceEntry& entry : table) {
        if (IsEqualIID(iid, entry.iid)) {
            entry.face->AddRef();
            *out = entry.face;
            return S_OK;
        }
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The count of an object owned by C++ code (a member of a window): it keeps
// the COM rules visible to callers but never frees the object, which ends
// with its owner. One apartment thread, so a plain integer.
class RefCount {
public:
    ULONG Add() noexcept { return static_cast<ULONG>(++m_count); }
    ULONG Sub() noexcept { return static_cast<ULONG>(--m_count); }
    LONG Value() const noexcept { return m_count; }

private:
    LONG m_count = 0;
};

}  // namespace framework
