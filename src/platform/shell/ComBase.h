#pragma once
// The COM subset the system calls (ole32): per-thread initialisation, CLSIDFromString, task memory
// and CoCreateInstance for the one class this layer offers, the taskbar list (see ShObjIdl.h).
// Declared by us; IUnknown, GUID and the HRESULT values come from the layer's COM basics.
// Threads: any; initialisation is counted per thread.

#include "platform/gdiplus/Unknwn.h"
#include "platform/kernel/WinTypes.h"

#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0u))
#define CO_E_CLASSSTRING (static_cast<HRESULT>(0x800401F3u))
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110u))

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_ALL 0x17u

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u

using LPUNKNOWN = IUnknown*;
using REFCLSID = const CLSID&;
using REFIID = const IID&;
using LPCOLESTR = const char16_t*;
using LPCLSID = CLSID*;

// S_OK for the thread's first call, S_FALSE for later ones (each needs its CoUninitialize).
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
void CoUninitialize();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits in either case; anything else
// (NULL included) gives CO_E_CLASSSTRING and never reads past the text's zero.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
// Only CLSID_TaskbarList in process: REGDB_E_CLASSNOTREG for another class, E_NOINTERFACE for an
// interface it does not have, CO_E_NOTINITIALIZED on a thread without CoInitialize, E_POINTER for
// a null out pointer (*object is NULL on every failure).
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
LPVOID CoTaskMemAlloc(SIZE_T bytes);
void CoTaskMemFree(LPVOID block);
