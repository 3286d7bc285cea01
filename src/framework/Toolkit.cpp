/*
 * Brings the toolkit up once on the UI thread and provides the helpers built on it. ToolkitStartup
 * starts GDI+, registers the update-rectangle message, fills the three procedure pointers,
 * registers the combo drop-down class, fixes every toolkit default and then loads the skin
 * archive. The font check among the defaults goes through GDI+, so GDI+ has to be started first.
 * RegisterToolkitClass and CreateFontFamily turn WideText names into terminated UTF-16 for the
 * system calls, and RunMessageLoop dispatches messages until WM_QUIT.
 */
#include "framework/Toolkit.h"

#include <string>

#include "framework/SkinResources.h"
#include "framework/ToolkitDefaults.h"
#include "framework/WideChars.h"
#include "platform/kernel/Memory.h"
#include "platform/kernel/Paths.h"

ULONG_PTR GdiplusToken = 0;
UINT UpdateRectMessageId = 0;
DefWindowProcFn DefWindowProcPtr = nullptr;
MoveMemoryFn MoveMemoryPtr = nullptr;
AlphaBlendFn AlphaBlendPtr = nullptr;

namespace {

constexpr UINT kToolkitClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;  // 11

}  // namespace

int ToolkitStartup() {
    GdiplusStartupInput input{};
    input.GdiplusVersion = 1;
    GdiplusStartup(&GdiplusToken, &input, nullptr);

    UpdateRectMessageId = RegisterWindowMessageA(kUpdateRectMessageName);

    // user32, kernel32 and msimg32 are parts of the platform layer linked into the program rather
    // than libraries loaded by name, so their entry points are taken directly.
    DefWindowProcPtr = &DefWindowProcW;
    MoveMemoryPtr = &RtlMoveMemory;
    AlphaBlendPtr = &AlphaBlend;

    RegisterToolkitClass(&ComboDropDownProc, orvo::text::WideTextFromUnits(kComboBoxClassName));

    const WideText preferred = orvo::text::WideTextFromUtf8("微软雅黑");
    // FontFamilyInstalled goes through GDI+, which is why this comes after GdiplusStartup; the
    // fallback family is taken without any check.
    DefaultFontFamily(FontFamilyInstalled(preferred) ? preferred : orvo::text::WideTextFromUtf8("宋体"));
    DefaultTextRenderingHint(3);
    DefaultFontSize(12);
    DefaultTextColour(ArgbColor(0xFFFFFF));
    DefaultSecondColour(ArgbColor(0xFFFFFF));
    DefaultWindowStyle(43);
    DefaultTextFlags(592);

    LoadBuiltinSkinImages(SkinArchivePath());
    return 0;
}

bool RegisterToolkitClass(WNDPROC procedure, const WideText& class_name) {
    // The UTF-16 copy is held in a local so the pointer given as lpszClassName stays valid until
    // RegisterClassExW returns.
    const std::u16string name = orvo::text::WideChars(class_name);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = kToolkitClassStyle;
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = name.c_str();
    return RegisterClassExW(&wc) != 0;
}

LRESULT ComboDropDownProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_KILLFOCUS:
            ShowWindow(hwnd, SW_HIDE);
            break;
        case WM_CLOSE:
            // Swallowed so the drop-down is never destroyed by DefWindowProcW's default handling
            // of WM_CLOSE.
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool FontFamilyInstalled(const WideText& family_name) {
    GpFontFamily* family = CreateFontFamily(family_name);
    if (!family) return false;
    GdipDeleteFontFamily(family);
    return true;
}

GpFontFamily* CreateFontFamily(const WideText& family_name) {
    const std::u16string name = orvo::text::WideChars(family_name);
    GpFontFamily* family = nullptr;
    // A null collection makes GDI+ search the installed system fonts; any failing status, such as
    // an unknown family name, gives null.
    if (GdipCreateFontFamilyFromName(name.c_str(), nullptr, &family) != Ok) return nullptr;
    return family;
}

void RunMessageLoop() {
    MSG msg{};
    // 0 is WM_QUIT; -1 is a failed retrieval, which would otherwise repeat for ever.
    while (true) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
