#include "views/RecommendPanel.h"

#include "controls/ControlDrawing.h"
#include "framework/Drawing.h"
#include "framework/SkinResources.h"
#include "platform/kernel/CodePage.h"

RecommendPanel MainRecommendPanel;

namespace {

constexpr const char* kImageNames[5] = {nullptr, "\\men\\e7u.png", "\\men\\purple_1.png", "\\men\\purple_2.png",
                                        "\\a\\tj.png"};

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
    if (!Control::Create(parent, rect, WideText(), false)) return false;
    TextStyle style1 = MakeTextStyle(kTextBold | kTextAlignNear, std::nullopt, 19, ArgbColor(0xFFFFFF));
    TextStyle style2 = MakeTextStyle(kTextAlignFar, std::nullopt, 19, ArgbColor(0xFFFFFF));
    TextStyle style3 = MakeTextStyle(kTextAlignNear, std::nullopt, 15, ArgbColor(0xFFFFFF));
    ReplaceFontSet(m_fonts[1], style1);
    ReplaceFontSet(m_fonts[2], style2);
    ReplaceFontSet(m_fonts[3], style3);
    for (int i = 1; i <= 4; ++i)
        m_images[static_cast<std::size_t>(i)].reset(BytesToBitmap(GetSkinFile(kImageNames[i])));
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
    if (PtInRectF(MakeRectF(0, 0, width, 50), point)) {
        m_top_hover = 1;
        m_bottom_hover = 0;
    } else if (PtInRectF(MakeRectF(0, 50, width, 40), point)) {
        m_top_hover = 0;
        m_bottom_hover = 1;
    }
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
    if (m_song_name.empty()) return orvo::cp::Utf8ToAnsi("Orvo神秘人正在初始化.....");
    return orvo::cp::Utf8ToAnsi("Orvo神秘的为你推荐了一首") + m_song_name + orvo::cp::Utf8ToAnsi("的歌.");
}

void RecommendPanel::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    const std::int32_t width = GetWidth();
    if (m_images[1]) GdipDrawImageRectI(graphics, m_images[1].get(), 15, 5, 40, 40);
    if (m_images[4]) GdipDrawImageRectI(graphics, m_images[4].get(), 15, 55, 30, 30);
    DrawText(graphics, m_fonts[1], TitleLine(), MakeRectF(60, 10, 200, 40));
    DrawText(graphics, m_fonts[3], RecommendLine(), MakeRectF(55, 60, m_song_name.empty() ? 270.0f : 280.0f, 20));
    if (m_top_hover == 1) {
        FillSolidRect(graphics, ArgbColor(0xFFFFFF, 50), 0, 0, width, 50);
        if (m_images[3]) GdipDrawImageRectI(graphics, m_images[3].get(), width - 50, 1, 50, 50);
    } else if (m_bottom_hover == 1) {
        FillSolidRect(graphics, ArgbColor(0xFFFFFF, 50), 0, 50, width, 40);
    } else if (m_images[2]) {
        GdipDrawImageRectI(graphics, m_images[2].get(), width - 50, 1, 50, 50);
    }
    DrawText(graphics, m_fonts[2], std::to_string(m_count) + orvo::cp::Utf8ToAnsi("首"),
             MakeRectF(static_cast<float>(width - 130), 0, 100, 40));
}

void RecommendPanel::OnDestroy() {
    for (FontSet& font : m_fonts) FreeFontSet(font);
    m_images = {};
}
