#pragma once
// ShapeControl: a decorative control that draws a fixed figure with a border pen and a solid fill: a
// rectangle, rounded rectangle, ellipse, one of four lines or one of four triangles. It takes no
// input of its own and is not focusable (a click on it leaves the focus where it is); owners use it
// as a panel that parents and clips other controls.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>

#include "controls/Control.h"
#include "framework/Colour.h"

enum class ShapeKind : std::int32_t {
    Rectangle = 0,
    RoundRect = 1,
    Ellipse = 2,
    LeftEdge = 3,  // the pen centred on the left edge: half of a wide pen lies outside
    TopEdge = 4,   // the same along the top edge
    DiagonalDown = 5,
    DiagonalUp = 6,
    TriangleUp = 7,
    TriangleDown = 8,
    TriangleBottomLeft = 9,
    TriangleBottomRight = 10,
};

class ShapeControl : public Control {
  public:
    ShapeControl() = default;
    ~ShapeControl() override;

    void Draw(GpGraphics* graphics) override;
    // Fill and border both fully transparent: a panel that only parents and clips others.
    bool DrawsNothing() const override;
    void OnDestroy() override;

    // --- Own operations -----------------------------------------------------------------------------
    // Control::Create with an empty caption, not focusable; then the figure (the border width is
    // truncated toward zero) is painted and composed (nothing reaches the screen).
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, ShapeKind kind, std::int32_t radius,
                        std::optional<float> border_width, ARGB border_colour, ARGB fill_colour, bool visible = true,
                        bool disabled = false);
    // These four only store (the owner refreshes afterwards).
    virtual ShapeKind Kind(std::optional<ShapeKind> kind = std::nullopt);
    virtual ARGB BorderColour(std::optional<ARGB> colour = std::nullopt);
    virtual std::int32_t Radius(std::optional<std::int32_t> radius = std::nullopt);
    virtual std::int32_t BorderWidth(std::optional<std::int32_t> width = std::nullopt);
    // Given: stores it and refreshes.
    virtual ARGB FillColour(std::optional<ARGB> colour = std::nullopt);

  private:
    ShapeKind m_kind = ShapeKind::Rectangle;
    std::int32_t m_radius = 0;        // corner radius of the rounded rectangle, pixels
    std::int32_t m_border_width = 0;  // pixels
    ARGB m_border_colour = 0;
    ARGB m_fill_colour = 0;
};
