/*
 * Draws a banner of two bands. The top band holds an icon, a title line that changes with
 * m_playing, and the song count; the bottom band holds an icon and a recommendation line built
 * from m_song_name. Each setter stores its value and calls Refresh, and mouse moves choose which
 * band is highlighted. Create loads the three fonts and four skin images that Draw uses, and
 * OnDestroy frees them.
 */
#include "views/RecommendPanel.h"

#include "controls/ControlDrawing.h"
#include "framework/Drawing.h"
#include "framework/SkinResources.h"
#include "platform/kernel/CodePage.h"

RecommendPanel MainRecommendPanel;

namespace {

// In the order of RecommendImage.
constexpr const char* kImageNames[] = {"\\men\\e7u.png", "\\men\\purple_1.png", "\\men\\purple_2.png", "\\a\\tj.png"};
// Create loads the images by walking this array in step with m_images, so its order must match
// RecommendImage and its length must equal kRecommendImageCount.
static_assert(std::size(kImageNames) == kRecommendImageCount);

// Copies the ANSI string into a WideText for DrawSkinText.
void DrawText(GpGraphics* graphics, FontSet& font, const std::string& ansi, RectF box) {
    WideText text;
    text.SetAnsi(ansi);
    DrawSkinText(graphics, font, text, box, true);
}

}  // namespace

RecommendPanel::~RecommendPanel() {
    Destroy();
}

bool RecommendPanel::Create(ObjectHandle parent, const RectRecord& rect) {
    // On failure neither the fonts nor the images are loaded.
    if (!Control::Create(parent, rect, WideText(), false)) return false;
    TextStyle style1 = MakeTextStyle(kTextBold | kTextAlignNear, std::nullopt, 19, ArgbColor(0xFFFFFF));
    TextStyle style2 = MakeTextStyle(kTextAlignFar, std::nullopt, 19, ArgbColor(0xFFFFFF));
    TextStyle style3 = MakeTextStyle(kTextAlignNear, std::nullopt, 15, ArgbColor(0xFFFFFF));
    ReplaceFontSet(m_fonts[RecommendFont::Title], style1);
    ReplaceFontSet(m_fonts[RecommendFont::Count], style2);
    ReplaceFontSet(m_fonts[RecommendFont::Recommendation], style3);
    const char* const* name = kImageNames;
    // Draw skips any image slot that ends up null.
    for (OwnedBitmap& image : m_images) image.reset(BytesToBitmap(GetSkinFile(*name++)));
    Paint();
    return true;
}

void RecommendPanel::SetSongName(std::string_view name) {
    m_song_name = std::string(name);
    Refresh();
}

void RecommendPanel::SetPlaying(bool playing) {
    m_playing = playing;
    Refresh();
}

void RecommendPanel::SetCount(std::int32_t count) {
    m_count = count;
    Refresh();
}

void RecommendPanel::OnLeftDown(PointRecord) {}

void RecommendPanel::OnMouseMove(PointRecord point) {
    const auto width = static_cast<float>(GetWidth());
    // The top band covers y 0 to 50 and the bottom band y 50 to 90. A point below 90 changes
    // neither flag, so the last highlight stays until the pointer leaves. For example, y 30 lights
    // the top band and y 70 the bottom.
    if (PtInRectF(MakeRectF(0, 0, width, 50), point)) {
        m_top_hover = 1;
        m_bottom_hover = 0;
    } else if (PtInRectF(MakeRectF(0, 50, width, 40), point)) {
        m_top_hover = 0;
        m_bottom_hover = 1;
    }
    // Repaints on every move, even when no flag changed.
    Refresh();
}

void RecommendPanel::OnMouseLeave() {
    m_top_hover = m_bottom_hover = 0;
    Refresh();
}

std::string RecommendPanel::TitleLine() const {
    return orvo::cp::Utf8ToAnsi(m_playing ? "本地歌曲(播放中..)" : "本地歌曲");
}

std::string RecommendPanel::RecommendLine() const {
    // With no song name a fixed line stands in, and Draw gives it a 270-wide box instead of 280.
    if (m_song_name.empty()) return orvo::cp::Utf8ToAnsi("Orvo神秘人正在初始化.....");
    return orvo::cp::Utf8ToAnsi("Orvo神秘的为你推荐了一首") + m_song_name + orvo::cp::Utf8ToAnsi("的歌.");
}

void RecommendPanel::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    const std::int32_t width = GetWidth();
    const auto image = [&](RecommendImage slot, std::int32_t x, std::int32_t y, std::int32_t side) {
        if (m_images[slot]) GdipDrawImageRectI(graphics, m_images[slot].get(), x, y, side, side);
    };
    image(RecommendImage::Title, 15, 5, 40);
    image(RecommendImage::Recommendation, 15, 55, 30);
    DrawText(graphics, m_fonts[RecommendFont::Title], TitleLine(), MakeRectF(60, 10, 200, 40));
    DrawText(graphics, m_fonts[RecommendFont::Recommendation], RecommendLine(),
             MakeRectF(55, 60, m_song_name.empty() ? 270.0f : 280.0f, 20));
    // Only one state shows at a time. Top hover swaps the resting corner image for CornerHover
    // over a translucent white band; bottom hover lightens the bottom band and draws no corner
    // image.
    if (m_top_hover == 1) {
        FillSolidRect(graphics, ArgbColor(0xFFFFFF, 50), 0, 0, width, 50);
        image(RecommendImage::CornerHover, width - 50, 1, 50);
    } else if (m_bottom_hover == 1) {
        FillSolidRect(graphics, ArgbColor(0xFFFFFF, 50), 0, 50, width, 40);
    } else {
        image(RecommendImage::Corner, width - 50, 1, 50);
    }
    // The count sits in a right-aligned box 100 wide that starts 130 from the right edge; with
    // width 400 the box runs from x 270 to 370.
    DrawText(graphics, m_fonts[RecommendFont::Count], std::to_string(m_count) + orvo::cp::Utf8ToAnsi("首"),
             MakeRectF(static_cast<float>(width - 130), 0, 100, 40));
}

void RecommendPanel::OnDestroy() {
    for (FontSet& font : m_fonts) FreeFontSet(font);
    // Assigning {} empties every image slot, releasing the bitmaps Create loaded.
    m_images = {};
}
