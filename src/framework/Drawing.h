#pragma once
// Fills, images with a constant transparency, the nine-grid stretch with its edge fade, and DC alpha
// blending: the drawing operations every skinned window and control shares. Pixels throughout; every
// call tolerates null handles (a failed step draws nothing and later steps still run). UI thread only.

#include <cstdint>
#include <optional>

#include "framework/Colour.h"
#include "framework/RectRecord.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdiplus/Gdiplus.h"

// True when GDI+ filled (x, y, width, height) with the colour.
bool FillSolidRect(GpGraphics* graphics, ARGB colour, std::optional<std::int32_t> x, std::optional<std::int32_t> y,
                   std::int32_t width, std::int32_t height);

// Draws the source rectangle of the image into the destination rectangle. An absent size is the
// image's own (given sizes are truncated to whole pixels). The transparency is a percentage: 0 (or
// less) draws opaque without attributes, 100 draws nothing visible. True when GDI+ drew.
bool DrawImageAlpha(GpImage* image, GpGraphics* graphics, float dst_x = 0, float dst_y = 0,
                    std::optional<float> dst_width = std::nullopt, std::optional<float> dst_height = std::nullopt,
                    float src_x = 0, float src_y = 0, std::optional<float> src_width = std::nullopt,
                    std::optional<float> src_height = std::nullopt, std::int32_t transparency = 0);

// Stretches the image into (x, y, width, height) in nine pieces: the corners keep their size, the
// edges stretch along one axis, the centre both ways. The margins' four fields are read as the left,
// top, right and bottom margins. The opacity is a percentage (0 or less: opaque, no attributes).
void DrawNineGrid(GpGraphics* graphics, GpImage* image, std::optional<std::int32_t> x, std::optional<std::int32_t> y,
                  std::int32_t width, std::int32_t height, const RectRecord& margins, std::int32_t opacity = 0);

// Fades the right 50 pixels, then the bottom 50 pixels, of the image's area (from 0, 0) into the
// colour, from transparent to opaque.
void FadeImageEdges(GpImage* image, GpGraphics* graphics, ARGB colour);

// AlphaBlend through AlphaBlendPtr with {AC_SRC_OVER, 0, constant alpha, format}: format 0 blends
// with the constant alpha only (window backgrounds), AC_SRC_ALPHA with each pixel's alpha (controls).
// Nothing happens before start-up has resolved the pointer.
void AlphaBlendDc(HDC dst, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, HDC src,
                  std::int32_t src_x, std::int32_t src_y, std::int32_t src_width, std::int32_t src_height,
                  std::uint8_t constant_alpha, std::uint8_t alpha_format);

// Draws the icon scaled to width x height pixels at (x, y); true when GDI+ drew it.
bool DrawIconImage(GpGraphics* graphics, HICON icon, std::int32_t x, std::int32_t y,
                   std::optional<std::int32_t> width = std::nullopt, std::optional<std::int32_t> height = std::nullopt);
