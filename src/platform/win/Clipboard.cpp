// The clipboard over the display backend's text clipboard. Threads: one thread opens it at a time;
// s_mutex guards the open state and the blocks the clipboard owns.

#include "platform/win/Clipboard.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Memory.h"
#include "platform/win/detail/State.h"

using namespace orvo::win;

namespace {

std::mutex s_mutex;
// The thread number of the opener, or 0 while the clipboard is closed.
DWORD s_open_by = 0;
// Blocks the clipboard owns: given by SetClipboardData or made for GetClipboardData.
struct Owned {
    HGLOBAL block = nullptr;
    std::u16string text;
};
// CF_TEXT and CF_OEMTEXT share s_ansi; CF_UNICODETEXT has its own slot.
Owned s_unicode;
Owned s_ansi;

void Replace(Owned& owned, HGLOBAL block, std::u16string text) {
    // The old block is freed unless the same handle is given again, so setting one block twice
    // does not free it.
    if (owned.block && owned.block != block) GlobalFree(owned.block);
    owned.block = block;
    owned.text = std::move(text);
}

// True when the calling thread has the clipboard open; else false with ERROR_CLIPBOARD_NOT_OPEN set.
bool CheckOpenByMe() {
    // Callers hold s_mutex.
    if (s_open_by != 0 && s_open_by == CurrentThreadNumber()) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

// Reads a text block up to its first zero unit or its end.
std::u16string ReadBlock(HGLOBAL block, bool unicode) {
    const SIZE_T size = GlobalSize(block);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::u16string text;
    if (p) {
        if (unicode) {
            // Reads whole two-byte units only, so a trailing odd byte is ignored. A 5-byte block
            // gives at most two units.
            for (SIZE_T i = 0; i + 1 < size; i += 2) {
                char16_t u;
                std::memcpy(&u, p + i, 2);
                if (u == 0) break;
                text.push_back(u);
            }
        } else {
            // strnlen stops at the block's end when no zero byte is found.
            const SIZE_T n = strnlen(reinterpret_cast<const char*>(p), size);
            text = orvo::cp::AnsiToWide(std::string_view(reinterpret_cast<const char*>(p), n));
        }
    }
    GlobalUnlock(block);
    return text;
}

HGLOBAL MakeBlock(const std::u16string& text, bool unicode) {
    if (unicode) {
        // Room for the text and a zero unit: "ab" takes 6 bytes.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
        if (!block) return nullptr;
        auto* p = static_cast<char16_t*>(GlobalLock(block));
        std::memcpy(p, text.data(), text.size() * 2);
        p[text.size()] = 0;
        GlobalUnlock(block);
        return block;
    }
    const std::string ansi = orvo::cp::WideToAnsi(text);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    if (!block) return nullptr;
    auto* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, ansi.data(), ansi.size());
    p[ansi.size()] = 0;
    GlobalUnlock(block);
    return block;
}

bool IsText(UINT format) {
    return format == CF_UNICODETEXT || format == CF_TEXT || format == CF_OEMTEXT;
}

}  // namespace

BOOL OpenClipboard(HWND) {
    std::lock_guard lock(s_mutex);
    // The owner window is ignored. The thread that already has the clipboard open may open it
    // again.
    if (s_open_by != 0 && s_open_by != CurrentThreadNumber()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s_open_by = CurrentThreadNumber();
    return TRUE;
}

BOOL CloseClipboard() {
    std::lock_guard lock(s_mutex);
    if (!CheckOpenByMe()) return FALSE;
    s_open_by = 0;
    return TRUE;
}

BOOL EmptyClipboard() {
    std::lock_guard lock(s_mutex);
    if (!CheckOpenByMe()) return FALSE;
    Replace(s_unicode, nullptr, {});
    Replace(s_ansi, nullptr, {});
    Backend().SetClipboardText("");
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    std::lock_guard lock(s_mutex);
    if (!CheckOpenByMe()) return nullptr;
    if (!IsText(format) || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool unicode = format == CF_UNICODETEXT;
    std::u16string text = ReadBlock(data, unicode);
    // The backend always receives UTF-8, whatever the format. If it refuses, the block is not
    // taken and stays the caller's.
    if (!Backend().SetClipboardText(orvo::cp::WideToUtf8(text))) return nullptr;
    // Only this format's slot changes. The other slot keeps its block until GetClipboardData sees
    // text that differs.
    Replace(unicode ? s_unicode : s_ansi, data, std::move(text));
    return data;
}

HANDLE GetClipboardData(UINT format) {
    std::lock_guard lock(s_mutex);
    if (!CheckOpenByMe()) return nullptr;
    if (!IsText(format)) return nullptr;
    const std::optional<std::string> utf8 = Backend().GetClipboardText();
    // Empty backend text is treated like no text.
    if (!utf8 || utf8->empty()) return nullptr;
    const std::u16string text = orvo::cp::Utf8ToWide(*utf8);
    const bool unicode = format == CF_UNICODETEXT;
    Owned& owned = unicode ? s_unicode : s_ansi;
    // While the text is unchanged, the same handle is returned. New text makes a new block, and
    // Replace frees the earlier one, so handles handed out before become invalid.
    if (owned.block && owned.text == text) return owned.block;
    HGLOBAL block = MakeBlock(text, unicode);
    if (!block) return nullptr;
    Replace(owned, block, text);
    return block;
}
