// The COM subset: per-thread initialisation counts, CLSIDFromString, task memory and the class
// factory for the one class the layer offers (the taskbar list, Taskbar.cpp).
// Threads: any; the initialisation count is per thread.

#include <cstdlib>
#include <cstring>

#include "platform/shell/ComBase.h"
#include "platform/shell/ShObjIdl.h"

namespace orvo::shell {
// Taskbar.cpp: a new taskbar object answering `iid`, or the failure value.
HRESULT CreateTaskbarList(REFIID iid, void** object);
}  // namespace orvo::shell

namespace {

thread_local int t_com_count = 0;

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

HRESULT CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID, DWORD) {
    return t_com_count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (t_com_count > 0) --t_com_count;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!text || !clsid) return CO_E_CLASSSTRING;
    // "{" 8 "-" 4 "-" 4 "-" 4 "-" 12 "}" and the zero: checked one unit at a time, so a short text
    // ends the walk at its zero.
    constexpr const char* kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    uint8_t nibbles[32];
    int count = 0;
    for (size_t i = 0; kShape[i]; ++i) {
        const char16_t c = text[i];
        if (c == 0) return CO_E_CLASSSTRING;
        if (kShape[i] == 'X') {
            const int d = HexDigit(c);
            if (d < 0) return CO_E_CLASSSTRING;
            nibbles[count++] = static_cast<uint8_t>(d);
        } else if (c != static_cast<char16_t>(kShape[i])) {
            return CO_E_CLASSSTRING;
        }
    }
    if (text[std::strlen(kShape)] != 0) return CO_E_CLASSSTRING;
    auto take = [&](int from, int n) {
        uint32_t v = 0;
        for (int k = 0; k < n; ++k) v = (v << 4) | nibbles[from + k];
        return v;
    };
    GUID g{};
    g.Data1 = take(0, 8);
    g.Data2 = static_cast<uint16_t>(take(8, 4));
    g.Data3 = static_cast<uint16_t>(take(12, 4));
    for (int k = 0; k < 8; ++k) g.Data4[k] = static_cast<uint8_t>(take(16 + 2 * k, 2));
    *clsid = g;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_com_count == 0) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(clsid == CLSID_TaskbarList) || !(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    return orvo::shell::CreateTaskbarList(iid, object);
}

LPVOID CoTaskMemAlloc(SIZE_T bytes) {
    return std::malloc(bytes ? bytes : 1);
}

void CoTaskMemFree(LPVOID block) {
    std::free(block);
}
