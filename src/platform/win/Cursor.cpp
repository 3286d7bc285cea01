// System cursors. A cursor handle is 0x4F000000 | its IDC number: it fits in 32 bits, so the
// 32-bit SetClassLongA carries it whole. Threads: any (State::mutex).

#include "platform/win/Cursor.h"

#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

#if ORVO_WITH_GDI
#include "platform/gdi/Icon.h"
#endif

using namespace orvo::win;
namespace display = orvo::display;

namespace {

// The tag is ORed with the IDC number: IDC_ARROW, 32512, gives 0x4F007F00.
constexpr uintptr_t kCursorTag = 0x4F000000;

struct Known {
    int id;
    display::SystemCursor cursor;
};
// Only these numbers load, and each one maps to the backend shape it shows as.
constexpr Known kCursors[] = {
    {32512, display::SystemCursor::Arrow},       {32513, display::SystemCursor::IBeam},
    {32514, display::SystemCursor::Wait},        {32515, display::SystemCursor::Cross},
    {32516, display::SystemCursor::UpArrow},     {32642, display::SystemCursor::SizeNWSE},
    {32643, display::SystemCursor::SizeNESW},    {32644, display::SystemCursor::SizeWE},
    {32645, display::SystemCursor::SizeNS},      {32646, display::SystemCursor::SizeAll},
    {32648, display::SystemCursor::No},          {32649, display::SystemCursor::Hand},
    {32650, display::SystemCursor::AppStarting}, {32651, display::SystemCursor::Help},
};

HCURSOR Load(HINSTANCE instance, uintptr_t name) {
    // A name of 0x10000 or more is a string pointer, not a MAKEINTRESOURCE number, so it is
    // refused, as is any non-null instance.
    if (instance || name >= 0x10000) return nullptr;  // only the shared system cursors
    for (const Known& k : kCursors) {
        if (static_cast<uintptr_t>(k.id) == name) return reinterpret_cast<HCURSOR>(kCursorTag | name);
    }
    return nullptr;
}

}  // namespace

namespace orvo::win {

int SystemCursorId(HCURSOR cursor) {
    const auto v = reinterpret_cast<uintptr_t>(cursor);
    // Everything above the low 16 bits must equal the tag. So 0x4F007F00 gives 32512, and nullptr
    // gives 0.
    if ((v & ~static_cast<uintptr_t>(0xFFFF)) != kCursorTag) return 0;
    return static_cast<int>(v & 0xFFFF);
}

}  // namespace orvo::win

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return Load(instance, reinterpret_cast<uintptr_t>(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        old = s.cursor;
        s.cursor = cursor;
    }
    display::Backend* b = display::Existing();
    // Nothing is sent when the cursor is unchanged, when it is null, or when no backend exists
    // yet. A null cursor is still stored and returned by the next call.
    if (old != cursor && cursor && b) {
        const int id = SystemCursorId(cursor);
#if ORVO_WITH_GDI
        // An icon used as a cursor shows its own pixels.
        orvo::gdi::IconPixels icon;
        if (id == 0 && orvo::gdi::GetIconPixels(cursor, &icon)) {
            b->SetCustomCursor(display::Image{icon.pixels.data(), icon.width, icon.height}, icon.hotspot);
            return old;
        }
#endif
        // Any id not in the table, including 0, shows as Arrow.
        display::SystemCursor shape = display::SystemCursor::Arrow;
        for (const Known& k : kCursors) {
            if (k.id == id) shape = k.cursor;
        }
        b->SetCursor(shape);
    }
    return old;
}
