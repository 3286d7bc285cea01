#pragma once
// LCMapStringA for the simplified and traditional Chinese mappings, through OpenCC (the phrase and
// character tables of Debian's libopencc-data: t2s.json and s2t.json).
// Threads: any; the converters are opened once and shared under a lock.

#include "platform/kernel/WinTypes.h"

using LCID = DWORD;

#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define LCMAP_SIMPLIFIED_CHINESE 0x02000000u
#define LCMAP_TRADITIONAL_CHINESE 0x04000000u
#define ERROR_INVALID_FLAGS 1004u

// Maps ANSI (GB18030) text: exactly one of LCMAP_SIMPLIFIED_CHINESE and LCMAP_TRADITIONAL_CHINESE
// (ERROR_INVALID_FLAGS otherwise; no other mapping is offered). The locale is not looked at.
// source_chars -1 means zero-terminated, the terminator mapped and counted too. Sizes are bytes, as
// the "A" function counts them: with dest_chars 0 the size needed is returned and nothing written;
// a too small buffer gives 0 and ERROR_INSUFFICIENT_BUFFER. Bytes that are not GB18030 are copied
// unchanged. 0 with ERROR_FILE_NOT_FOUND when the OpenCC tables are not installed.
int LCMapStringA(LCID locale, DWORD flags, LPCSTR source, int source_chars, LPSTR dest, int dest_chars);
