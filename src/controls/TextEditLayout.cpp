// TextEdit: horizontal scrolling, hit testing, the selection highlight and the input-method position.
#include <algorithm>
#include <cmath>
#include <string>

#include "controls/TextEdit.h"
#include "framework/HandleOps.h"
#include "framework/SkinWindow.h"
#include "framework/WideChars.h"
#include "platform/win/User.h"

namespace {

constexpr float kEpsilon = 1e-7f;
// A text of more units than this is laid out as a run of this many around the caret (units).
constexpr std::int32_t kRunUnits = 2048;
// The run moves once the caret comes this near to one of its ends that is not the text's (units):
// that many of the narrowest characters still fill a wide text area.
constexpr std::int32_t kRunMargin = 512;

// Measures with the given graphics, or a temporary screen one.
class MeasuringGraphics {
  public:
    explicit MeasuringGraphics(GpGraphics* graphics) : m_graphics(graphics) {
        if (!m_graphics) {
            GdipCreateFromHWND(nullptr, &m_graphics);
            m_owned = true;
        }
    }
    ~MeasuringGraphics() {
        if (m_owned && m_graphics) GdipDeleteGraphics(m_graphics);
    }
    MeasuringGraphics(const MeasuringGraphics&) = delete;
    MeasuringGraphics& operator=(const MeasuringGraphics&) = delete;
    GpGraphics* get() const { return m_graphics; }

  private:
    GpGraphics* m_graphics = nullptr;
    bool m_owned = false;
};

GpRectF ToGp(const RectF& r) {
    return GpRectF{r.x, r.y, r.width, r.height};
}

// The box of the first n units laid out in the rectangle.
GpRectF MeasurePrefix(GpGraphics* graphics, const std::u16string& units, std::int32_t n, const FontSet& set,
                      const RectF& layout) {
    GpRectF box{0, 0, 0, 0};
    const GpRectF rect = ToGp(layout);
    const auto count = std::clamp(n, 0, static_cast<std::int32_t>(units.size()));
    GdipMeasureString(graphics, units.c_str(), count, set.font, &rect, set.stringFormat, &box, nullptr, nullptr);
    return box;
}

}  // namespace

RectF MeasureCharRange(GpGraphics* graphics, const WideText& text, GpFont* font, GpStringFormat* format,
                       const RectF& layout, std::int32_t start, std::optional<std::int32_t> count) {
    const std::u16string units = orvo::text::WideChars(text);
    const auto length = static_cast<std::int32_t>(units.size());
    const std::int32_t n = count.value_or(length - start);
    if (start < 0 || n < 0 || start > length || n > length - start) return RectF{};
    MeasuringGraphics measuring(graphics);
    const CharacterRange range{start, n};
    GdipSetStringFormatMeasurableCharacterRanges(format, 1, &range);
    GpRegion* region = nullptr;
    GdipCreateRegion(&region);
    GpRectF bounds{0, 0, 0, 0};
    const GpRectF rect = ToGp(layout);
    if (region &&
        GdipMeasureCharacterRanges(measuring.get(), units.c_str(), length, font, &rect, format, 1, &region) == Ok) {
        GdipGetRegionBounds(region, measuring.get(), &bounds);
    }
    if (region) GdipDeleteRegion(region);
    return RectF{bounds.X, bounds.Y, bounds.Width, bounds.Height};
}

float FontHeight(GpFont* font, GpGraphics* graphics) {
    MeasuringGraphics measuring(graphics);
    REAL height = 0;
    GdipGetFontHeight(font, measuring.get(), &height);
    return height;
}

PointRecord ControlPointToScreen(ObjectHandle control, const PointRecord& point) {
    const RectRecord rect = ControlRect(control);
    POINT screen{point.x + rect.left, point.y + rect.top};
    ClientToScreen(HostWindowOf(control), &screen);
    return PointRecord{screen.x, screen.y};
}

const WideText& TextEdit::MeasuredText() {
    if (m_mask_mode == 0) return m_text;
    // One mask text per byte of the text's code-page-936 form.
    const std::size_t bytes = m_text.ToAnsi().size();
    std::string mask;
    mask.reserve(bytes * m_mask_text.size());
    for (std::size_t i = 0; i < bytes; ++i) mask += m_mask_text;
    m_display_text = NewWideText(mask);
    return m_display_text;
}

void TextEdit::PlaceRun() {
    ClampPositions();
    const std::int32_t length = TextLength();
    const bool as_run = m_mask_mode == 0 && length > kRunUnits;
    std::int32_t start = 0;
    if (as_run) {
        const std::int32_t last_start = length - kRunUnits;
        start = std::clamp(m_run_start, 0, last_start);
        const bool near_start = start > 0 && m_caret < start + kRunMargin;
        const bool near_end = start < last_start && m_caret > start + kRunUnits - kRunMargin;
        if (near_start || near_end) start = std::clamp(m_caret - kRunUnits / 2, 0, last_start);
    }
    if (start != m_run_start) {
        const auto width_of = [this](std::int32_t from, std::int32_t count) {
            const std::u16string units = orvo::text::WideChars(m_text.MidWide(from + 1, count));
            return MeasurePrefix(GetGraphics(), units, count, m_font_set, RectF{}).Width;
        };
        const std::int32_t between = std::abs(start - m_run_start);
        if (between <= kRunUnits) {
            // The new first unit goes where it lies now, so what is shown stays in place.
            const float shift = width_of(std::min(start, m_run_start), between);
            m_layout_rect.x += start > m_run_start ? shift : -shift;
        } else {
            // Too far to measure between: the caret on the text area's right edge, where bringing it
            // into view puts it, or the text unscrolled when it ends short of that.
            const float caret = width_of(start, m_caret - start);
            m_layout_rect.x = std::min(m_text_rect.x, m_text_rect.x + m_text_rect.width - caret - 1);
        }
        m_run_start = start;
    }
    if (as_run) {
        m_run_text = m_text.MidWide(start + 1, kRunUnits);
    } else {
        m_run_text.Clear();
    }
}

const WideText& TextEdit::LaidText() {
    PlaceRun();
    return m_run_text.Length() > 0 ? m_run_text : MeasuredText();
}

float TextEdit::PrefixWidth(std::int32_t n) {
    const std::u16string units = orvo::text::WideChars(LaidText());
    return MeasurePrefix(GetGraphics(), units, n - m_run_start, m_font_set, RectF{}).Width;
}

void TextEdit::Relayout(std::int32_t kind) {
    ClampPositions();
    const RectF& t = m_text_rect;
    RectF& l = m_layout_rect;
    const float w = PrefixWidth(m_caret);
    switch (kind) {
        case 0: {
            const float f = PrefixWidth(TextLength());
            if (w - t.width > kEpsilon && w - l.width - t.width > kEpsilon) {
                // The caret ends 1 pixel short of x = T.width.
                l = RectF{t.width - w - 1, t.y, w, t.height};
            } else if (m_run_start > 0) {
                // The text's start lies a run's width and more before the caret: bringing the caret
                // into view from the unscrolled place puts it on the right edge.
                l = RectF{t.x + t.width - w - 1, t.y, f, t.height};
            } else {
                l = RectF{t.x, t.y, f, t.height};
            }
            break;
        }
        case 2: {
            // A deletion in a scrolled text keeps the text's end where it was.
            if (l.x < t.x - kEpsilon) {
                const float f = PrefixWidth(TextLength());
                l.x = l.x + l.width - f;
                l.width = f;
                if (l.x > t.x) l.x = t.x;
            }
            break;
        }
        case 3: {
            const float caret_x = l.x + w;
            if (caret_x - t.x <= kEpsilon) {
                l.x = t.x - w;  // the caret on the text area's left edge
            } else if (caret_x - (t.x + t.width) >= -kEpsilon) {
                l.x = t.x + t.width - w - 1;  // the caret 1 pixel inside the right edge
            }
            break;
        }
        case 4: {
            // The caret is compared where it shows, so the first typed characters of an unscrolled
            // text (with or without the icon) stay in view.
            const float caret_x = l.x + w;
            if (caret_x - t.x < -kEpsilon) {
                l.x = t.x - w;
            } else if (caret_x - (t.x + t.width) > kEpsilon) {
                l.x = t.x + t.width - w - 1;
            }
            break;
        }
        default:
            break;
    }
}

std::int32_t TextEdit::HitTest(const PointRecord& point) {
    const auto u = static_cast<std::int32_t>(static_cast<float>(point.x) - m_text_rect.x - m_layout_rect.x);
    const std::u16string units = orvo::text::WideChars(LaidText());
    // The caret goes before the unit under the pointer: the longest prefix that ends left of it. Prefix
    // widths grow with the prefix, so the search halves the units each time.
    const auto ends_left = [&](std::int32_t i) {
        const GpRectF box = MeasurePrefix(GetGraphics(), units, i, m_font_set, m_layout_rect);
        return box.Width - static_cast<float>(u) < -kEpsilon;
    };
    std::int32_t low = 0;                                     // ends left (the empty prefix counts so)
    auto high = static_cast<std::int32_t>(units.size()) + 1;  // the first that does not, as far as known
    while (high - low > 1) {
        const std::int32_t middle = low + (high - low) / 2;
        if (ends_left(middle)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return std::min(m_run_start + low, TextLength());
}

void TextEdit::MeasureSelection() {
    ClampPositions();
    const std::int32_t start = SelectionStart();
    const std::int32_t count = SelectionEnd() - start;
    if (count == 0) {
        m_selection_rect.width = 0;
        return;
    }
    // Only the laid-out units can show their highlight.
    const WideText& laid = LaidText();
    const std::int32_t first = std::max(start, m_run_start) - m_run_start;
    const std::int32_t end = std::min(start + count - m_run_start, laid.Length());
    if (end <= first) {
        m_selection_rect.width = 0;
    } else {
        m_selection_rect = MeasureCharRange(GetGraphics(), laid, m_font_set.font, m_font_set.stringFormat,
                                            m_layout_rect, first, end - first);
        if (std::fabs(m_selection_rect.x) <= kEpsilon) m_selection_rect.x = m_layout_rect.x;
    }
}

void TextEdit::UpdateSelectionRect() {
    MeasureSelection();
    Relayout(4);
}

void TextEdit::PlaceIme(LPARAM offset) {
    HWND host = GetHostWindow();
    HIMC context = ImmGetContext(host);
    const auto offset_x = static_cast<std::int32_t>(static_cast<std::uint16_t>(offset & 0xFFFF));
    const auto offset_y = static_cast<std::int32_t>(static_cast<std::int16_t>((offset >> 16) & 0xFFFF));
    const auto x = static_cast<std::int32_t>(static_cast<float>(offset_x) + m_caret_box.width + m_layout_rect.x);
    const auto y = static_cast<std::int32_t>(static_cast<float>(offset_y) + m_caret_box.y + m_layout_rect.y);
    const PointRecord screen = ControlPointToScreen(GetHandle(), PointRecord{x, y});
    RECT window{0, 0, 0, 0};
    GetWindowRect(host, &window);
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT | CFS_FORCE_POSITION;
    form.ptCurrentPos = POINT{screen.x - window.left, screen.y - window.top};
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(host, context);
}
