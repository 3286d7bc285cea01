/*
 * Loads the panel's seven skin pictures at Create and builds the two companion controls on the
 * same parent, then keeps them in step. SetCover and SetCoverPictures pass the picture to the disc
 * and the caption to the overlay. SetPlaying swaps the knob, spins or stops the disc and moves the
 * arm, and SetViewMode shows or hides both companions. Draw paints only the panel's own parts: the
 * cover with its hover bars, or the turntable. OnDestroy destroys the companions along with the
 * panel.
 */
#include "views/DiscPanel.h"

#include "controls/ControlDrawing.h"
#include "engine/AudioEngine.h"
#include "framework/Drawing.h"
#include "framework/DrawnPicture.h"
#include "framework/SkinResources.h"
#include "platform/kernel/CodePage.h"

DiscPanel MainDiscPanel;

namespace {

// In the order of DiscImage.
constexpr const char* kImageNames[] = {"\\icons\\logo2.png", "\\c\\ax_0.png",  "\\c\\ax_5.png", "\\a\\knob1.png",
                                       "\\a\\paybj.png",     "\\a\\light.png", "\\a\\knob2.png"};
// Keeps the name table and DiscImage the same length, since Create walks both in step.
static_assert(std::size(kImageNames) == kDiscImageCount);

void DrawImageIn(GpGraphics* graphics, GpImage* image, float x, float y, float width, float height) {
    if (image) GdipDrawImageRect(graphics, image, x, y, width, height);
}

}  // namespace

DiscPictures MakeDiscPictures(GpImage* picture, std::int32_t panel_width, std::int32_t panel_height) {
    DiscPictures pictures;
    // A panel not laid out yet (no size) gets the picture at its own size.
    if (panel_width <= 0 || panel_height <= 0) {
        UINT width = 0, height = 0;
        GdipGetImageWidth(picture, &width);
        GdipGetImageHeight(picture, &height);
        panel_width = static_cast<std::int32_t>(width);
        panel_height = static_cast<std::int32_t>(height);
    }
    pictures.panel.reset(RedrawnBitmap(picture, panel_width, panel_height));
    // The disc's copy is square at the record's picture size, whatever the panel's shape.
    pictures.disc.reset(RedrawnBitmap(picture, SpinningDisc::kPictureSize, SpinningDisc::kPictureSize));
    return pictures;
}

DiscPanel::~DiscPanel() {
    Destroy();
}

bool DiscPanel::Create(ObjectHandle parent, const RectRecord& rect, std::string_view caption, DiscViewMode mode) {
    if (!Control::Create(parent, rect, WideText(), false)) return false;
    const char* const* name = kImageNames;
    // Names are taken in DiscImage order, so the cover slot starts out holding the skin logo.
    for (OwnedBitmap& image : m_images) image.reset(BytesToBitmap(GetSkinFile(*name++)));
    m_knob = m_images[DiscImage::KnobStopped].get();
    m_view_mode = mode;
    m_caption = std::string(caption);
    TextStyle style = MakeTextStyle(kTextAlignNear, std::nullopt, 19, ArgbColor(0xFFFFFF));
    ReplaceFontSet(m_font, style);
    m_disc.Create(parent, RectRecord{43, 18, 156, 156}, GetSkinFile("\\a\\logo.png"), mode != DiscViewMode::Cover);
    // The overlay spans the panel's width and height from the parent's origin, not from rect's x
    // and y.
    m_overlay.Create(parent, RectRecord{0, 0, rect.width, rect.height}, caption, mode != DiscViewMode::Cover);
    Paint();
    return true;
}

void DiscPanel::SetCover(std::span<const std::uint8_t> picture, std::string_view caption, std::int32_t rating,
                         std::int32_t kbps) {
    m_images[DiscImage::Cover].reset();
    // The disc gets the picture as given, empty included, before the skin logo stands in for the
    // panel's own cover.
    m_disc.SetCover(picture);
    m_overlay.SetCaption(caption);
    // Owns the logo bytes while the span points at them, until BytesToBitmap has read them.
    orvo::Bytes fallback;
    if (picture.empty()) {
        fallback = GetSkinFile("\\icons\\logo2.png");
        picture = fallback;
    }
    m_images[DiscImage::Cover].reset(BytesToBitmap(picture));
    m_caption = std::string(caption);
    m_rating = rating;
    m_kbps = kbps;
    Refresh();
}

void DiscPanel::SetCoverPictures(DiscPictures pictures, std::string_view caption, std::int32_t rating,
                                 std::int32_t kbps) {
    m_disc.SetCoverPicture(std::move(pictures.disc), true);
    m_overlay.SetCaption(caption);
    m_images[DiscImage::Cover] = std::move(pictures.panel);
    m_caption = std::string(caption);
    m_rating = rating;
    m_kbps = kbps;
    Refresh();
}

void DiscPanel::SetViewMode(DiscViewMode mode) {
    m_view_mode = mode;
    if (mode == DiscViewMode::Cover) {
        m_disc.SetStopped(true);
        m_disc.Visible(false);
        m_overlay.Visible(false);
    } else {
        m_disc.Visible(true);
        m_overlay.Visible(true);
        // A channel handle of 0 skips the engine query. The disc spins again only if the engine
        // reports the channel playing; otherwise its stopped state is left as it was.
        if (ChannelHandle != 0 && MainAudioEngine.IsActive(ChannelHandle) == BASS_ACTIVE_PLAYING) {
            m_disc.SetStopped(false);
        }
    }
    Refresh();
}

void DiscPanel::SetPlaying(bool playing) {
    m_playing = playing;
    if (playing) {
        m_knob = m_images[DiscImage::KnobPlaying].get();
        m_disc.SetStopped(false);
    } else {
        m_knob = m_images[DiscImage::KnobStopped].get();
        m_disc.SetStopped(true);
    }
    m_overlay.SetArm(playing ? 1 : 0);
    Refresh();
}

void DiscPanel::Draw(GpGraphics* graphics) {
    const auto width = static_cast<float>(GetWidth());
    const auto height = static_cast<float>(GetHeight());
    if (m_view_mode == DiscViewMode::Cover) {
        DrawImageIn(graphics, m_images[DiscImage::Cover].get(), 0, 0, width, height);
        if (m_hover != 1) return;
        // Only rating 5 shows the liked mark; every other value shows the not-liked mark.
        DrawImageIn(graphics, m_images[m_rating == 5 ? DiscImage::Liked : DiscImage::NotLiked].get(), width - 30, 3, 24,
                    24);
        FillSolidRect(graphics, ArgbColor(0, 100), 0, 0, GetWidth(), 30);
        FillSolidRect(graphics, ArgbColor(0, 100), 0, GetHeight() - 30, GetWidth(), 30);
        WideText caption;
        caption.SetAnsi(m_caption);
        DrawTextInColour(graphics, m_font, caption, MakeRectF(0, height - 30, width, 30), true, ArgbColor(0xFFFFFF));
        WideText quality;
        // For 320 kbps this reads "音质：320 kbps", with the label converted to the ANSI code page
        // like the caption.
        quality.SetAnsi(orvo::cp::Utf8ToAnsi("音质：") + std::to_string(m_kbps) + " kbps");
        DrawTextInColour(graphics, m_font, quality, MakeRectF(0, 0, 200, 30), true, ArgbColor(0xFFFFFF));
    } else if (m_view_mode == DiscViewMode::Disc) {
        if (m_playing) DrawImageIn(graphics, m_images[DiscImage::Light].get(), 35, 95, 121, 100);
        DrawImageIn(graphics, m_knob, 30, 155, 40, 40);
        // The platter is drawn last, over the light and the knob where they overlap. A view mode
        // other than 0 or 1 draws nothing.
        DrawImageIn(graphics, m_images[DiscImage::Platter].get(), 35, 10, 173, 173);
    }
}

void DiscPanel::OnMouseEnter() {
    // Hover matters only in cover mode, where it brings up the bars.
    m_hover = 1;
    Refresh();
}

void DiscPanel::OnMouseLeave() {
    m_hover = 0;
    Refresh();
}

void DiscPanel::OnDestroy() {
    FreeFontSet(m_font);
    m_disc.Destroy();
    m_overlay.Destroy();
    // Cleared before the pictures are released, because the knob points into m_images.
    m_knob = nullptr;
    m_images = {};
}
