/*
 * Shows one of two arm pictures, chosen by SetArm, at the control's right edge. It also tracks
 * whether the pointer lies in the square from (40, 40) to (140, 140); while it does, Draw adds the
 * dark circle and the centred caption beneath the arm.
 */
#include "views/DiscOverlay.h"

#include "controls/ControlDrawing.h"
#include "framework/SkinResources.h"

DiscOverlay::~DiscOverlay() {
    Destroy();
}

bool DiscOverlay::Create(ObjectHandle parent, const RectRecord& rect, std::string_view caption, bool visible) {
    if (!Control::Create(parent, rect, WideText(), false, visible)) return false;
    m_arm_images[DiscArm::Resting].reset(BytesToBitmap(GetSkinFile("\\a\\s1.png")));
    m_arm_images[DiscArm::Playing].reset(BytesToBitmap(GetSkinFile("\\a\\s2.png")));
    m_arm = m_arm_images[DiscArm::Resting].get();
    TextStyle style = MakeTextStyle(kTextAlignCentre, std::nullopt, 19, ArgbColor(0xFFFFFF));
    ReplaceFontSet(m_font, style);
    m_caption = std::string(caption);
    Paint();
    return true;
}

void DiscOverlay::SetCaption(std::string_view caption) {
    m_caption = std::string(caption);
    Refresh();
}

void DiscOverlay::SetArm(std::int32_t playing) {
    m_arm = m_arm_images[playing == 1 ? DiscArm::Playing : DiscArm::Resting].get();
    Refresh();
}

void DiscOverlay::OnMouseMove(PointRecord point) {
    m_hover = PtInRectF(MakeRectF(40, 40, 100, 100), point) ? 1 : 0;
    Refresh();
}

void DiscOverlay::OnMouseLeave() {
    m_hover = 0;
    Refresh();
}

void DiscOverlay::Draw(GpGraphics* graphics) {
    if (m_hover == 1) {
        GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
        FillRoundRect(graphics, ArgbColor(0, 180), 40, 15, 162, 162, 81);
        WideText text;
        text.SetAnsi(m_caption);
        DrawTextInColour(graphics, m_font, text, MakeRectF(40, 80, 162, 30), true, ArgbColor(0xFFFFFF));
    }
    // Drawn after the hover circle so the arm stays on top; a null picture draws no arm.
    if (m_arm) GdipDrawImageRect(graphics, m_arm, 175, 0, 50, 97);
}

void DiscOverlay::OnDestroy() {
    FreeFontSet(m_font);
    // Cleared before the pictures are released, so m_arm never points at a freed bitmap.
    m_arm = nullptr;
    m_arm_images = {};
}
