#pragma once
// BarShape: a decorative control that draws one figure in one colour: a filled bar, a pill, or a
// solid or dashed horizontal line 5 pixels below its top. It draws at the size it was created with
// (a later SetBounds does not change the figure). Not focusable; no input of its own.
// Threads: the UI thread only.

#include <cstdint>
#include <optional>

#include "controls/Control.h"
#include "framework/Colour.h"

enum class BarKind : std::int32_t {
    None = 0,  // draws nothing (before creation)
    Filled = 1,
    Pill = 2,
    Line = 3,
    DashedLine = 4,
};

class BarShape : public Control {
  public:
    BarShape() = default;
    ~BarShape() override;

    void Draw(GpGraphics* graphics) override;

    // Control::Create with an empty caption, not focusable, shown and enabled; then paints and
    // composes (nothing reaches the screen). The line width (world units) and dash style (GDI+'s
    // DashStyle; absent: dashes) serve the line kinds.
    virtual bool Create(ObjectHandle parent, const RectRecord& rect, ARGB colour, BarKind kind,
                        std::optional<float> line_width = std::nullopt,
                        std::optional<std::int32_t> dash_style = std::nullopt);

  private:
    RectRecord m_bar_rect;  // the rectangle given at creation
    ARGB m_colour = 0;
    BarKind m_kind = BarKind::None;
    std::optional<float> m_line_width;
    std::optional<std::int32_t> m_dash_style;
};
