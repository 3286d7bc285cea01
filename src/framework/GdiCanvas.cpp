/*
 * Wraps one GDI device context and forwards drawing calls to it through m_dc. The DC comes either
 * from a window (AttachWindowDc, which remembers the window in m_window_of_dc) or from a memory DC
 * the canvas makes (CreateMemoryDc, CreateMemoryDcForWindow, SelectBitmapOf). For a memory DC,
 * m_dc and m_memory_dc are the same handle, and the bitmap it replaced is kept in
 * m_previous_bitmap. Every setup call begins with Release, so a canvas holds at most one DC, and
 * Release undoes whichever setup ran. Block transfers with an absent size ask the selected bitmap
 * for it on each call. The bitmap variants select the bitmap into a temporary canvas and copy from
 * there.
 */
#include "framework/GdiCanvas.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::int32_t kDefaultBitsPerPixel = 32;

BLENDFUNCTION Blend(std::optional<std::uint8_t> constant_alpha, std::optional<bool> constant_alpha_only) {
    // Fields in order: operation, flags (must be 0), constant alpha, alpha format. With constant
    // alpha 128 and per-pixel alpha on, an opaque source pixel blends at about half strength; with
    // constant_alpha_only, the source's alpha channel is ignored.
    return BLENDFUNCTION{AC_SRC_OVER, 0, constant_alpha.value_or(255),
                         static_cast<BYTE>(constant_alpha_only.value_or(false) ? 0 : AC_SRC_ALPHA)};
}

}  // namespace

GdiCanvas::~GdiCanvas() {
    Release();
}

bool GdiCanvas::Release() {
    if (m_memory_dc) {
        // Putting the remembered bitmap back returns the one the canvas selected. A bitmap must be
        // out of every DC before DeleteObject can free it.
        const HGDIOBJ own = ::SelectObject(m_memory_dc, m_previous_bitmap);
        // Only a section the canvas made is deleted; a bitmap from SelectBitmapOf goes back to its
        // owner undeleted.
        if (m_owns_bitmap && own) DeleteObject(own);
        DeleteDC(m_memory_dc);
    }
    // Only a window DC is handed back; a memory DC has no window and was deleted above.
    if (m_window_of_dc && m_dc) ReleaseDC(m_window_of_dc, m_dc);
    // Every field is reset, so a second Release, or the destructor after one, does nothing.
    m_previous_bitmap = nullptr;
    m_owns_bitmap = false;
    m_memory_dc = nullptr;
    m_window_of_dc = nullptr;
    m_dc = nullptr;
    return true;
}

bool GdiCanvas::AttachWindowDc(HWND window, std::optional<bool> whole_window) {
    // Release runs first, so an earlier memory DC or window DC is not left behind.
    Release();
    m_dc = whole_window.value_or(false) ? GetWindowDC(window) : GetDC(window);
    // The window is remembered only on success, so Release never hands a null DC back.
    if (m_dc) m_window_of_dc = window;
    return m_dc != nullptr;
}

HDC GdiCanvas::Dc() const {
    return m_dc;
}
HDC GdiCanvas::MemoryDc() const {
    return m_memory_dc;
}

bool GdiCanvas::SelectIntoNewMemoryDc(HBITMAP bitmap, bool owns_bitmap) {
    m_memory_dc = CreateCompatibleDC(nullptr);
    if (!m_memory_dc) {
        // Release never sees this bitmap, so an owned one must be deleted here.
        if (owns_bitmap && bitmap) DeleteObject(bitmap);
        return false;
    }
    // SelectObject returns the DC's initial bitmap on success and null on failure, for instance
    // when the bitmap is already selected into another DC; a null bitmap is treated the same way.
    m_previous_bitmap = bitmap ? ::SelectObject(m_memory_dc, bitmap) : nullptr;
    if (!m_previous_bitmap) {
        DeleteDC(m_memory_dc);
        m_memory_dc = nullptr;
        // A section that never went into the DC would otherwise be lost.
        if (owns_bitmap && bitmap) DeleteObject(bitmap);
        return false;
    }
    m_owns_bitmap = owns_bitmap;
    // From here on, every drawing call goes to the memory DC.
    m_dc = m_memory_dc;
    return true;
}

bool GdiCanvas::CreateMemoryDc(std::int32_t width, std::int32_t height, std::optional<std::int32_t> bits_per_pixel) {
    // Frees the earlier DC first, so SelectIntoNewMemoryDc starts on an empty canvas.
    Release();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: bottom-up, as GDI would store it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits_per_pixel.value_or(kDefaultBitsPerPixel));
    info.bmiHeader.biCompression = BI_RGB;
    // A null section, from a failed allocation for instance, reaches SelectIntoNewMemoryDc, which
    // returns false and leaves the canvas empty.
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    return SelectIntoNewMemoryDc(section, true);
}

bool GdiCanvas::CreateMemoryDcForWindow(HWND window) {
    RECT rect{};
    // The window rectangle includes the frame: a window from (100, 50) to (400, 250) gives a 300 x
    // 200 section.
    GetWindowRect(window, &rect);
    return CreateMemoryDc(rect.right - rect.left, rect.bottom - rect.top, kDefaultBitsPerPixel);
}

bool GdiCanvas::SelectBitmapOf(HBITMAP bitmap) {
    Release();
    // Not owned, so Release selects the previous bitmap back and leaves this one alive.
    return SelectIntoNewMemoryDc(bitmap, false);
}

HGDIOBJ GdiCanvas::SelectObject(HGDIOBJ object) {
    return ::SelectObject(m_dc, object);
}
HBITMAP GdiCanvas::CurrentBitmap() {
    return static_cast<HBITMAP>(GetCurrentObject(m_dc, OBJ_BITMAP));
}

SIZE GdiCanvas::BitmapSize() {
    BITMAP bitmap{};
    // GetObjectA returns 0 when there is no bitmap to describe, as on an empty canvas, and the
    // size is then 0 x 0.
    if (GetObjectA(CurrentBitmap(), sizeof(bitmap), &bitmap) == 0) return SIZE{0, 0};
    return SIZE{bitmap.bmWidth, bitmap.bmHeight};
}

std::int32_t GdiCanvas::BitmapWidth() {
    return BitmapSize().cx;
}
std::int32_t GdiCanvas::BitmapHeight() {
    return BitmapSize().cy;
}

COLORREF GdiCanvas::GetPixel(std::int32_t x, std::int32_t y) {
    return ::GetPixel(m_dc, x, y);
}
COLORREF GdiCanvas::SetPixel(std::int32_t x, std::int32_t y, COLORREF colour) {
    return ::SetPixel(m_dc, x, y, colour);
}
COLORREF GdiCanvas::GetNearestColor(COLORREF colour) {
    return ::GetNearestColor(m_dc, colour);
}

BOOL GdiCanvas::Polygon(std::span<const PointRecord> points, std::optional<std::int32_t> count) {
    // The count is clamped to the points at hand: with 5 points, a count of 9 draws 5 and a count
    // of -2 draws none. Clamping in 64 bits keeps the int32 count and the span size comparable.
    const auto used = static_cast<size_t>(std::clamp<std::int64_t>(
        count.value_or(static_cast<std::int32_t>(points.size())), 0, static_cast<std::int64_t>(points.size())));
    std::vector<POINT> vertices;
    vertices.reserve(used);
    // Each PointRecord is copied into a POINT rather than assumed to share its layout.
    for (size_t i = 0; i < used; ++i) vertices.push_back(POINT{points[i].x, points[i].y});
    return ::Polygon(m_dc, vertices.data(), static_cast<int>(vertices.size()));
}

BOOL GdiCanvas::PaintDesktop() {
    return ::PaintDesktop(m_dc);
}
BOOL GdiCanvas::LineTo(std::int32_t x, std::int32_t y) {
    return ::LineTo(m_dc, x, y);
}

PointRecord GdiCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    POINT previous{};
    // MoveToEx reports the old position through its last argument, and MoveTo returns that
    // position.
    MoveToEx(m_dc, x, y, &previous);
    return PointRecord{previous.x, previous.y};
}

PointRecord GdiCanvas::CurrentPosition() {
    // Moving to (0, 0) returns the current position, and moving back restores it, so the DC ends
    // where it started.
    const PointRecord position = MoveTo(0, 0);
    MoveTo(position.x, position.y);
    return position;
}

BOOL GdiCanvas::Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return ::Ellipse(m_dc, left, top, right, bottom);
}

BOOL GdiCanvas::RoundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                          std::int32_t corner_width, std::optional<std::int32_t> corner_height) {
    // Without a corner height, each corner's ellipse is corner_width wide and high.
    return ::RoundRect(m_dc, left, top, right, bottom, corner_width, corner_height.value_or(corner_width));
}

BOOL GdiCanvas::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return ::Rectangle(m_dc, left, top, right, bottom);
}

BOOL GdiCanvas::Arc(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t x1,
                    std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return ::Arc(m_dc, left, top, right, bottom, x1, y1, x2, y2);
}

bool GdiCanvas::Chord(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t x1,
                      std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return ::Chord(m_dc, left, top, right, bottom, x1, y1, x2, y2) != FALSE;
}

BOOL GdiCanvas::InvertRect(const RECT& rect) {
    return ::InvertRect(m_dc, &rect);
}
BOOL GdiCanvas::FillRgn(HRGN region, HBRUSH brush) {
    return ::FillRgn(m_dc, region, brush);
}
BOOL GdiCanvas::FrameRgn(HRGN region, HBRUSH brush, std::int32_t width, std::int32_t height) {
    return ::FrameRgn(m_dc, region, brush, width, height);
}
BOOL GdiCanvas::InvertRgn(HRGN region) {
    return ::InvertRgn(m_dc, region);
}

bool GdiCanvas::GradientFill(std::span<TRIVERTEX> vertices, std::span<GRADIENT_RECT> rects, ULONG mode) {
    // The span sizes are the vertex and mesh counts; the mode must match the mesh type, which is
    // rectangles here.
    return GdiGradientFill(m_dc, vertices.data(), static_cast<ULONG>(vertices.size()), rects.data(),
                           static_cast<ULONG>(rects.size()), mode) != FALSE;
}

// The same call for triangle meshes, where the mode is GRADIENT_FILL_TRIANGLE.
bool GdiCanvas::GradientFill(std::span<TRIVERTEX> vertices, std::span<GRADIENT_TRIANGLE> triangles, ULONG mode) {
    return GdiGradientFill(m_dc, vertices.data(), static_cast<ULONG>(vertices.size()), triangles.data(),
                           static_cast<ULONG>(triangles.size()), mode) != FALSE;
}

SIZE GdiCanvas::TextExtentA(std::string_view text) {
    SIZE size{0, 0};
    // If the call fails, the size stays 0 x 0.
    GetTextExtentPoint32A(m_dc, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

SIZE GdiCanvas::TextExtentW(std::u16string_view text) {
    SIZE size{0, 0};
    GetTextExtentPoint32W(m_dc, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

BOOL GdiCanvas::TextOutA(std::string_view text, PointRecord at) {
    return ::TextOutA(m_dc, at.x, at.y, text.data(), static_cast<int>(text.size()));
}

BOOL GdiCanvas::TextOutW(std::u16string_view text, PointRecord at) {
    return ::TextOutW(m_dc, at.x, at.y, text.data(), static_cast<int>(text.size()));
}

bool GdiCanvas::SetTextColor(COLORREF colour) {
    return ::SetTextColor(m_dc, colour) != 0;
}
UINT GdiCanvas::SetTextAlign(UINT flags) {
    return ::SetTextAlign(m_dc, flags);
}
UINT GdiCanvas::GetTextAlign() {
    return ::GetTextAlign(m_dc);
}
int GdiCanvas::SetBkMode(int mode) {
    return ::SetBkMode(m_dc, mode);
}
int GdiCanvas::GetBkMode() {
    return ::GetBkMode(m_dc);
}
int GdiCanvas::SetTextCharacterExtra(int extra) {
    return ::SetTextCharacterExtra(m_dc, extra);
}
int GdiCanvas::GetTextCharacterExtra() {
    return ::GetTextCharacterExtra(m_dc);
}
int GdiCanvas::SetGraphicsMode(int mode) {
    return ::SetGraphicsMode(m_dc, mode);
}
int GdiCanvas::GetGraphicsMode() {
    return ::GetGraphicsMode(m_dc);
}
// Flushes the calling thread's GDI batch, not just this DC's calls.
BOOL GdiCanvas::GdiFlush() {
    return ::GdiFlush();
}
DWORD GdiCanvas::GdiGetBatchLimit() {
    return ::GdiGetBatchLimit();
}

bool GdiCanvas::BitBltTo(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                         std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y) {
    // Absent sizes come from this canvas's selected bitmap, looked up on every call: with a 300 x
    // 200 section and no sizes given, 300 x 200 pixels are copied.
    return BitBlt(other, x, y, width.value_or(BitmapWidth()), height.value_or(BitmapHeight()), m_dc, src_x, src_y,
                  SRCCOPY) != FALSE;
}

bool GdiCanvas::BitBltFrom(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                           std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y) {
    // In the From direction the absent sizes still come from this canvas's bitmap, which is the
    // destination, not from the other DC.
    return BitBlt(m_dc, x, y, width.value_or(BitmapWidth()), height.value_or(BitmapHeight()), other, src_x, src_y,
                  SRCCOPY) != FALSE;
}

BOOL GdiCanvas::StretchBltFrom(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                               std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                               std::optional<std::int32_t> src_width, std::optional<std::int32_t> src_height) {
    // The source size defaults the same way, so with every size absent the stretch is a 1:1 copy
    // of this canvas's bitmap size.
    return StretchBlt(m_dc, x, y, width.value_or(BitmapWidth()), height.value_or(BitmapHeight()), other, src_x, src_y,
                      src_width.value_or(BitmapWidth()), src_height.value_or(BitmapHeight()), SRCCOPY);
}

bool GdiCanvas::TransparentBltTo(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                                 std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                                 std::optional<std::int32_t> src_width, std::optional<std::int32_t> src_height,
                                 UINT transparent) {
    // Copies from this DC into the other, scaling when the source and destination sizes differ.
    return GdiTransparentBlt(other, x, y, width.value_or(BitmapWidth()), height.value_or(BitmapHeight()), m_dc, src_x,
                             src_y, src_width.value_or(BitmapWidth()), src_height.value_or(BitmapHeight()),
                             transparent) != FALSE;
}

bool GdiCanvas::AlphaBlendTo(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                             std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                             std::optional<std::int32_t> src_width, std::optional<std::int32_t> src_height,
                             std::optional<std::uint8_t> constant_alpha, std::optional<bool> constant_alpha_only) {
    // Blend builds the per-pixel or constant-only mode from the two options.
    return AlphaBlend(other, x, y, width.value_or(BitmapWidth()), height.value_or(BitmapHeight()), m_dc, src_x, src_y,
                      src_width.value_or(BitmapWidth()), src_height.value_or(BitmapHeight()),
                      Blend(constant_alpha, constant_alpha_only)) != FALSE;
}

bool GdiCanvas::AlphaBlendFrom(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                               std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                               std::optional<std::int32_t> src_width, std::optional<std::int32_t> src_height,
                               std::optional<std::uint8_t> constant_alpha, std::optional<bool> constant_alpha_only) {
    // The same blend into this DC; the sizes still default to this canvas's bitmap.
    return AlphaBlend(m_dc, x, y, width.value_or(BitmapWidth()), height.value_or(BitmapHeight()), other, src_x, src_y,
                      src_width.value_or(BitmapWidth()), src_height.value_or(BitmapHeight()),
                      Blend(constant_alpha, constant_alpha_only)) != FALSE;
}

bool GdiCanvas::BitBltFromBitmap(HBITMAP bitmap, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                                 std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y) {
    // The temporary canvas selects the bitmap without owning it. On return, its destructor puts
    // the bitmap back and deletes the temporary DC, leaving the bitmap with the caller.
    GdiCanvas source;
    // Fails when the bitmap is null or cannot go into a new DC.
    if (!source.SelectBitmapOf(bitmap)) return false;
    // Called on the temporary canvas, so absent sizes resolve to the given bitmap's size, not to
    // this canvas's.
    return source.BitBltTo(m_dc, x, y, width, height, src_x, src_y);
}

bool GdiCanvas::DrawBitmapAt(HBITMAP bitmap, std::int32_t x, std::int32_t y) {
    // Source origin (0, 0) with both sizes absent copies the whole bitmap 1:1.
    return BitBltFromBitmap(bitmap, x, y, std::nullopt, std::nullopt, 0, 0);
}

bool GdiCanvas::TransparentBltFromBitmap(HBITMAP bitmap, std::int32_t x, std::int32_t y,
                                         std::optional<std::int32_t> width, std::optional<std::int32_t> height,
                                         std::int32_t src_x, std::int32_t src_y, std::optional<std::int32_t> src_width,
                                         std::optional<std::int32_t> src_height, UINT transparent) {
    GdiCanvas source;
    if (!source.SelectBitmapOf(bitmap)) return false;
    // As in BitBltFromBitmap, absent sizes are the bitmap's own.
    return source.TransparentBltTo(m_dc, x, y, width, height, src_x, src_y, src_width, src_height, transparent);
}

bool GdiCanvas::AlphaBlendFromBitmap(HBITMAP bitmap, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                                     std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                                     std::optional<std::int32_t> src_width, std::optional<std::int32_t> src_height,
                                     std::optional<std::uint8_t> constant_alpha) {
    GdiCanvas source;
    if (!source.SelectBitmapOf(bitmap)) return false;
    // The final true selects constant alpha only, so the bitmap's alpha channel is ignored.
    return source.AlphaBlendTo(m_dc, x, y, width, height, src_x, src_y, src_width, src_height, constant_alpha, true);
}
