#pragma once
// GdiCanvas: one GDI device context, either a foreign DC (a window's, or any DC handed in) or a
// memory DC of its own with a bitmap selected into it, and one operation per GDI call on it. The
// window animator keeps two (the window's snapshot and the zoom's scratch surface); the other
// operations are thin pass-throughs offered to any caller.
//
// Optional sizes of the block transfers default to the size of the bitmap selected into this
// canvas's DC (BitmapWidth, BitmapHeight); the operations that take a bitmap default to that
// bitmap's size. Results are what the GDI call returns, or a flag where the name says so; nothing is
// reported otherwise. The canvas owns its memory DC and the DIB section it made; it is not copyable
// (two owners would delete the same DC).
// Threads: the thread that draws with it (the window's UI thread).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "framework/RectRecord.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/User.h"

class GdiCanvas {
  public:
    GdiCanvas() = default;
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;
    ~GdiCanvas();

    // Puts back the DC's previous bitmap (deleting the DIB section when the canvas made it), deletes
    // the memory DC and hands a window DC from AttachWindowDc back to its window. The canvas is empty
    // afterwards; always true, also for an empty canvas.
    bool Release();
    // Draws on the window's DC (the same DC either way here: the client area is the whole window).
    // True when there is one. Release hands it back.
    bool AttachWindowDc(HWND window, std::optional<bool> whole_window = std::nullopt);
    HDC Dc() const;
    HDC MemoryDc() const;

    // Releases what the canvas held, then makes a memory DC with a zeroed bottom-up DIB section of
    // the size (bits per pixel 32 when absent; the layer makes only 32-bpp sections). True when the
    // section went into the DC; on failure the canvas is left empty.
    bool CreateMemoryDc(std::int32_t width, std::int32_t height,
                        std::optional<std::int32_t> bits_per_pixel = std::nullopt);
    // As CreateMemoryDc, with the window's size.
    bool CreateMemoryDcForWindow(HWND window);
    // As CreateMemoryDc, but selects a bitmap that stays its owner's (Release puts it back, undeleted).
    bool SelectBitmapOf(HBITMAP bitmap);

    HGDIOBJ SelectObject(HGDIOBJ object);
    HBITMAP CurrentBitmap();
    // The selected bitmap's size in pixels; 0 x 0 when none.
    SIZE BitmapSize();
    std::int32_t BitmapWidth();
    std::int32_t BitmapHeight();

    // Colours are 0x00BBGGRR.
    COLORREF GetPixel(std::int32_t x, std::int32_t y);
    COLORREF SetPixel(std::int32_t x, std::int32_t y, COLORREF colour);
    COLORREF GetNearestColor(COLORREF colour);
    // All points, or the first `count` of them.
    BOOL Polygon(std::span<const PointRecord> points, std::optional<std::int32_t> count = std::nullopt);
    BOOL PaintDesktop();
    BOOL LineTo(std::int32_t x, std::int32_t y);
    // Returns the previous current position.
    PointRecord MoveTo(std::int32_t x, std::int32_t y);
    PointRecord CurrentPosition();
    BOOL Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // The corner height is the corner width when absent.
    BOOL RoundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   std::int32_t corner_width, std::optional<std::int32_t> corner_height = std::nullopt);
    BOOL Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    BOOL Arc(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t x1,
             std::int32_t y1, std::int32_t x2, std::int32_t y2);
    bool Chord(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t x1,
               std::int32_t y1, std::int32_t x2, std::int32_t y2);
    BOOL InvertRect(const RECT& rect);
    BOOL FillRgn(HRGN region, HBRUSH brush);
    BOOL FrameRgn(HRGN region, HBRUSH brush, std::int32_t width, std::int32_t height);
    BOOL InvertRgn(HRGN region);
    bool GradientFill(std::span<TRIVERTEX> vertices, std::span<GRADIENT_RECT> rects, ULONG mode);
    bool GradientFill(std::span<TRIVERTEX> vertices, std::span<GRADIENT_TRIANGLE> triangles, ULONG mode);

    // Text in the ANSI code page (A) or UTF-16 (W), with the DC's font, colour and alignment.
    SIZE TextExtentA(std::string_view text);
    SIZE TextExtentW(std::u16string_view text);
    BOOL TextOutA(std::string_view text, PointRecord at);
    BOOL TextOutW(std::u16string_view text, PointRecord at);
    // True when the DC reported a (non-zero) previous colour.
    bool SetTextColor(COLORREF colour);
    // Setters return the previous value.
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign();
    int SetBkMode(int mode);
    int GetBkMode();
    int SetTextCharacterExtra(int extra);
    int GetTextCharacterExtra();
    int SetGraphicsMode(int mode);
    int GetGraphicsMode();
    BOOL GdiFlush();
    DWORD GdiGetBatchLimit();

    // Block transfers between this DC and another, SRCCOPY. "To" copies from this DC into the other,
    // "From" from the other into this one.
    bool BitBltTo(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                  std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y);
    bool BitBltFrom(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                    std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y);
    BOOL StretchBltFrom(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                        std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                        std::optional<std::int32_t> src_width = std::nullopt,
                        std::optional<std::int32_t> src_height = std::nullopt);
    // Copies every pixel whose colour (0x00BBGGRR) differs from the transparent one.
    bool TransparentBltTo(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                          std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                          std::optional<std::int32_t> src_width, std::optional<std::int32_t> src_height,
                          UINT transparent);
    // AC_SRC_OVER with the constant alpha (255 when absent) and each source pixel's alpha, or the
    // constant alpha alone when constant_alpha_only is true.
    bool AlphaBlendTo(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                      std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                      std::optional<std::int32_t> src_width = std::nullopt,
                      std::optional<std::int32_t> src_height = std::nullopt,
                      std::optional<std::uint8_t> constant_alpha = std::nullopt,
                      std::optional<bool> constant_alpha_only = std::nullopt);
    bool AlphaBlendFrom(HDC other, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                        std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                        std::optional<std::int32_t> src_width = std::nullopt,
                        std::optional<std::int32_t> src_height = std::nullopt,
                        std::optional<std::uint8_t> constant_alpha = std::nullopt,
                        std::optional<bool> constant_alpha_only = std::nullopt);

    // The same transfers from a bitmap (which must not be selected into another DC), through a
    // temporary canvas; absent sizes are the bitmap's own.
    bool BitBltFromBitmap(HBITMAP bitmap, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                          std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y);
    // The whole bitmap at its own size.
    bool DrawBitmapAt(HBITMAP bitmap, std::int32_t x, std::int32_t y);
    bool TransparentBltFromBitmap(HBITMAP bitmap, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                                  std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                                  std::optional<std::int32_t> src_width, std::optional<std::int32_t> src_height,
                                  UINT transparent);
    // Constant alpha only (255 when absent): the bitmap's own alpha is not used.
    bool AlphaBlendFromBitmap(HBITMAP bitmap, std::int32_t x, std::int32_t y, std::optional<std::int32_t> width,
                              std::optional<std::int32_t> height, std::int32_t src_x, std::int32_t src_y,
                              std::optional<std::int32_t> src_width = std::nullopt,
                              std::optional<std::int32_t> src_height = std::nullopt,
                              std::optional<std::uint8_t> constant_alpha = std::nullopt);

  private:
    bool SelectIntoNewMemoryDc(HBITMAP bitmap, bool owns_bitmap);

    HDC m_dc = nullptr;
    HDC m_memory_dc = nullptr;
    HGDIOBJ m_previous_bitmap = nullptr;
    bool m_owns_bitmap = false;
    HWND m_window_of_dc = nullptr;  // the window whose DC AttachWindowDc took, handed back on Release
};
