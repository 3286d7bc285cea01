/*
 * Draws the four badges at fixed x positions and keeps a lit flag for each one. Pointer moves
 * light the badge under the pointer, a press raises ViewEvent::Badge with that badge's number
 * through Raise, and leaving clears badges 1 to 3. Badge 4 also stays filled while
 * SetVisualLit(true) holds, whatever the pointer does. Badges 1 to 3 take their captions from
 * SetCaptions, and badge 4's caption is fixed.
 */
#include "views/BadgeStrip.h"

#include "controls/ControlDrawing.h"
#include "framework/Cursors.h"
#include "platform/kernel/CodePage.h"

BadgeStrip MainBadgeStrip;

namespace {

// Indexed by badge number 1-4, with slot 0 unused. Each badge is 40 wide and 14 high from y 1, so
// badge 2 spans x 47 to 87, and a point at x 44 lies between badges 1 and 2 and hits none.
constexpr float kBadgeX[5] = {0, 1, 47, 92, 137};
// Each caption box starts one or two pixels right of its badge and is 39 x 13 from y 2, which
// keeps it inside the badge outline.
constexpr float kCaptionX[5] = {0, 2, 48, 94, 138};
constexpr ARGB kFill[5] = {0, MakeArgb(100, 255, 0, 0), MakeArgb(100, 0, 0, 255), MakeArgb(100, 0, 255, 0),
                           MakeArgb(100, 144, 0, 255)};

}  // namespace

BadgeStrip::~BadgeStrip() {
    Destroy();
}

bool BadgeStrip::Create(ObjectHandle parent, const RectRecord& rect) {
    if (!Control::Create(parent, rect, WideText(), false, false)) return false;
    TextStyle style = MakeTextStyle(kTextAlignCentre, std::nullopt, 10, ArgbColor(0xFFFFFF, 180));
    ReplaceFontSet(m_font, style);
    Paint();
    return true;
}

void BadgeStrip::SetCaptions(std::string_view bitrate, std::string_view extension, std::string_view play_count) {
    m_bitrate = std::string(bitrate);
    m_extension = std::string(extension);
    m_play_count = std::string(play_count);
    Refresh();
}

std::string BadgeStrip::Caption(std::int32_t badge) const {
    switch (badge) {
        case 1:
            return m_bitrate;
        case 2:
            return m_extension;
        case 3:
            return m_play_count;
        default:
            return {};
    }
}

void BadgeStrip::SetVisualLit(bool lit) {
    m_visual_lit = lit;
    Refresh();
}

std::int32_t BadgeStrip::Raise(ViewEvent event, std::int32_t value) {
    return RaiseEvent(event, value);
}

std::int32_t BadgeStrip::BadgeAt(PointRecord point) {
    for (std::int32_t n = 1; n <= 4; ++n) {
        if (PtInRectF(MakeRectF(kBadgeX[n], 1, 40, 14), point)) return n;
    }
    return 0;
}

void BadgeStrip::OnLeftDown(PointRecord point) {
    if (const std::int32_t badge = BadgeAt(point); badge != 0) Raise(ViewEvent::Badge, badge);
}

void BadgeStrip::OnMouseMove(PointRecord point) {
    const std::int32_t badge = BadgeAt(point);
    if (badge >= 1 && badge <= 3) {
        SetWindowCursor(GetHostWindow(), IDC_HAND);
        // Of badges 1-3, only the one under the pointer stays lit; badge 4 keeps its light here
        // only while the visualisation is lit.
        for (std::int32_t n = 1; n <= 3; ++n) m_lit[static_cast<std::size_t>(n)] = n == badge ? 1 : 0;
        if (!m_visual_lit) m_lit[kVisualBadge] = 0;
    } else if (badge == 4) {
        SetWindowCursor(GetHostWindow(), IDC_HAND);
        m_lit = {0, 0, 0, 0, 1};
    }
    // A move over no badge changes no light, so the last badge stays lit until the pointer leaves
    // or moves onto another badge.
    Refresh();
}

void BadgeStrip::OnMouseLeave() {
    m_lit[1] = m_lit[2] = m_lit[3] = 0;
    if (!m_visual_lit) m_lit[kVisualBadge] = 0;
    Refresh();
}

void BadgeStrip::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    // Fills go first, then the outline and caption of every badge are drawn over them, lit or not.
    for (std::int32_t n = 1; n <= 4; ++n) {
        if (m_lit[static_cast<std::size_t>(n)] != 0 || (n == kVisualBadge && m_visual_lit)) {
            FillRoundRect(graphics, kFill[n], static_cast<std::int32_t>(kBadgeX[n]), 1, 40, 14, 7);
        }
    }
    const std::string captions[5] = {"", m_bitrate, m_extension, m_play_count, orvo::cp::Utf8ToAnsi("可视化")};
    for (std::int32_t n = 1; n <= 4; ++n) {
        DrawRoundRectOutline(graphics, ArgbColor(0xFFFFFF, 180), static_cast<std::int32_t>(kBadgeX[n]), 1, 40, 14, 7,
                             1);
        WideText text;
        text.SetAnsi(captions[n]);
        DrawSkinText(graphics, m_font, text, MakeRectF(kCaptionX[n], 2, 39, 13), true);
    }
}

void BadgeStrip::OnDestroy() {
    FreeFontSet(m_font);
}
