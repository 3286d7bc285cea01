#pragma once
// Plain drawing subroutines on a GDI+ graphics that the widgets' Draw operations and the player views
// share: outlines and fills of plain and rounded rectangles, a styled line, a two-colour gradient
// fill, text in a given colour, and small helpers. Each makes the GDI+ pens, brushes and paths it
// needs and deletes them before it returns (on every path); none keeps state. Colours are ARGB
// 0xAARRGGBB; coordinates are pixels. UI thread only.

#include <cstdint>
#include <optional>
#include <span>

#include "framework/Colour.h"
#include "framework/FontSet.h"
#include "framework/RectRecord.h"
#include "framework/TextStyle.h"
#include "framework/WideText.h"
#include "platform/gdiplus/Gdiplus.h"

// A closed path of four quarter arcs of diameter 2 x radius at the rectangle's corners (fill mode
// alternate). Owned by the caller (GdipDeletePath); null when GDI+ makes no path.
GpPath* RoundRectPath(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                      std::int32_t radius);

// An outline from (left, top) to (left + width, top + height): the outline of a whole w x h buffer is
// drawn with w - 1 and h - 1. A pixel pen of the width (0 or absent: 1). True when GDI+ drew.
bool DrawRectOutline(GpGraphics* graphics, ARGB colour, std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height, std::optional<std::int32_t> pen_width = std::nullopt);
// A radius of 0 or less draws DrawRectOutline.
bool DrawRoundRectOutline(GpGraphics* graphics, ARGB colour, std::int32_t left, std::int32_t top, std::int32_t width,
                          std::int32_t height, std::int32_t radius,
                          std::optional<std::int32_t> pen_width = std::nullopt);
// A pixel pen of the width (absent: 1.0).
bool DrawPathOutline(GpGraphics* graphics, GpPath* path, ARGB colour, std::optional<float> pen_width = std::nullopt);
// A radius of 0 or less fills a plain rectangle.
bool FillRoundRect(GpGraphics* graphics, ARGB colour, std::int32_t left, std::int32_t top, std::int32_t width,
                   std::int32_t height, std::int32_t radius);
bool FillPathSolid(GpGraphics* graphics, GpPath* path, ARGB colour);
// Fills (left, top, width, height), rounded when the radius is above 0, with a linear gradient made
// over `gradient` (independent of the filled area; tiled beyond it) from `start` to `end`. The mode
// is GDI+'s LinearGradientMode (0 horizontal, 1 vertical, 2 and 3 diagonal). Exactly three positions
// give the blend factors 0, 0.5, 1 at them; any other count leaves the plain two-colour gradient.
// True when GDI+ filled.
bool FillGradientRect(GpGraphics* graphics, const RectRecord& gradient, ARGB start, ARGB end, std::int32_t mode,
                      std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                      std::optional<std::int32_t> radius, std::span<const float> positions,
                      std::optional<bool> gamma = std::nullopt);
// One line with a world-unit pen: colour absent is opaque black, width absent 1.0; dashed uses the
// dash style (absent: 1, dashes).
void DrawStyledLine(GpGraphics* graphics, std::optional<ARGB> colour, float x1, float y1, float x2, float y2,
                    std::optional<float> pen_width = std::nullopt, std::optional<bool> dashed = std::nullopt,
                    std::optional<std::int32_t> dash_style = std::nullopt);
// DrawSkinText in the colour: laid out exactly in the rectangle, or without one from (0, 0) at the
// text's own size. The set's own brush is put back afterwards, so the set is unchanged.
void DrawTextInColour(GpGraphics* graphics, FontSet& set, const WideText& text, const std::optional<RectF>& rect,
                      ARGB colour);
// The same with DrawSkinText's layout flag given: exact lays the text out in the rectangle, otherwise
// only the glow is sized to the measured text (the form the player views call).
void DrawTextInColour(GpGraphics* graphics, FontSet& set, const WideText& text, const RectF& rect, bool exact,
                      ARGB colour);

RectF MakeRectF(float x, float y, float width, float height);
// Strictly inside, with a margin of 1e-7: a point on an edge is outside.
bool PtInRectF(const RectF& rect, const PointRecord& point);
// 0 when GDI+ cannot tell (no image).
std::int32_t ImageWidth(GpImage* image);
std::int32_t ImageHeight(GpImage* image);
// Frees the set (its style copy included) and makes a new one from the style (a size-0 style becomes
// the default style, in the caller's variable too).
void ReplaceFontSet(FontSet& set, TextStyle& style, std::optional<bool> no_wrap = std::nullopt,
                    std::optional<bool> typographic = std::nullopt);
// The smaller and the larger of two integers; on a tie the second argument.
std::int32_t MinInt(std::int32_t a, std::int32_t b);
std::int32_t MaxInt(std::int32_t a, std::int32_t b);
