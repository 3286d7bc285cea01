/*
 * Draws the album page's header above the song list and turns clicks on it into ViewEvent::Header
 * events. SetGroup picks the cover and texts by HeaderKind: the liked and all-songs kinds take a
 * fixed skin picture and fixed captions, and the album kind reads the singer's cached picture and
 * keeps year and singer. SetCountText and MarkLastAlbum each change one field and refresh, and
 * Draw paints from these fields only. The back and next links, their hover shade and the year line
 * exist only in the album kind, so drawing and mouse handling check m_kind first. Create makes the
 * fonts and images Draw uses, and OnDestroy frees them.
 */
#include "views/AlbumInfoHeader.h"

#include "controls/ControlDrawing.h"
#include "framework/CacheFiles.h"
#include "framework/Cursors.h"
#include "framework/Drawing.h"
#include "framework/DrawnPicture.h"
#include "framework/SkinResources.h"
#include "framework/SwapMarker.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Paths.h"

// The one header of the album page, defined at namespace scope.
AlbumInfoHeader MainAlbumHeader;

namespace {

using orvo::cp::Utf8ToAnsi;

// Side of the cover in pixels: cached pictures are decoded and redrawn to 120 x 120 and the fixed
// skin covers are loaded at that size, so Draw places each at (20, 20) without scaling.
constexpr std::int32_t kCoverSize = 120;
// Hit areas of the back and next links; Draw shades rectangles with the same numbers, so both
// places must change together.
constexpr RectF kBackLink{423, 22, 56, 28};
constexpr RectF kNextLink{484, 22, 65, 28};
// The three boxes under the titles sit in a row at y 112 with 10-pixel gaps: 170 + 80 = 250, then
// 260; 260 + 110 = 370, then 380.
constexpr RectF kPlayAllBox{170, 112, 80, 30};
constexpr RectF kQueueBox{260, 112, 110, 30};
constexpr RectF kCountBox{380, 112, 80, 30};

// With a size the picture is made size x size, else nullopt goes for both sides; a missing file is
// logged and its empty bytes are still passed on, so callers check the result for null before
// drawing.
OwnedBitmap SkinImage(const char* name, std::optional<std::int32_t> size = std::nullopt) {
    const orvo::Bytes bytes = GetSkinFile(name);
    if (bytes.empty()) OrvoLog("views", "header image %s is missing from the skin", name);
    return OwnedBitmap(BytesToBitmap(bytes, size, size));
}

// The album's picture from the cache: the singer's file, unswapped and decoded; null when there is
// none or it is too large, not swapped or not a picture.
OwnedBitmap CachedCover(std::string_view singer) {
    // No cache file simply means no cover and is not logged, unlike the failures below.
    const std::string path = CacheFilePath(orvo::path::ProgramFolder(), CacheKind::Picture, singer);
    if (!PathFileExistsA(path.c_str())) return nullptr;
    // Reading is capped at kHeaderCoverLimit; a larger or unreadable file gives nullopt and so no
    // cover.
    const std::optional<std::string> stored = orvo::file::ReadWholeFile(path, kHeaderCoverLimit);
    if (!stored) {
        OrvoLog("views", "header cover %s unreadable or larger than %zu bytes", orvo::path::ToNativePath(path).c_str(),
                kHeaderCoverLimit);
        return nullptr;
    }
    // Cache files are stored swapped; an empty result is taken as not a swapped picture.
    const orvo::Bytes picture =
        orvo::skin::UnswapMarkedBytes(std::span(reinterpret_cast<const std::uint8_t*>(stored->data()), stored->size()));
    if (picture.empty()) {
        OrvoLog("views", "header cover %s is not a swapped picture", orvo::path::ToNativePath(path).c_str());
        return nullptr;
    }
    // Decoded once, at the size it is drawn; a picture that does not decode gives no cover.
    const DrawnPicture decoded = DecodePictureForSize(picture, kCoverSize, kCoverSize);
    if (!decoded.bitmap) {
        OrvoLog("views", "header cover %s does not decode", orvo::path::ToNativePath(path).c_str());
        return nullptr;
    }
    // Redrawn into a bitmap of its own, since decoded only lends its bitmap through get() and goes
    // out of scope here.
    return OwnedBitmap(RedrawnBitmap(decoded.bitmap.get(), kCoverSize, kCoverSize));
}

}  // namespace

AlbumInfoHeader::~AlbumInfoHeader() {
    Destroy();
}

bool AlbumInfoHeader::Create(ObjectHandle parent, const RectRecord& rect) {
    // On refusal nothing else is made and the caller gets false.
    if (!Control::Create(parent, rect, WideText{}, false, true, false)) return false;
    // One style per HeaderFont slot in order: title, text, box caption, last-album mark; the
    // static_assert keeps this array and m_fonts the same length.
    const TextStyle styles[] = {
        MakeTextStyle(kTextAlignNear | kTextBold, std::nullopt, 19, MakeArgb(255, 255, 255, 255)),
        MakeTextStyle(kTextAlignNear, std::nullopt, 15, MakeArgb(255, 255, 255, 255)),
        MakeTextStyle(kTextAlignCentre | kTextLineCentre | kTextBold, std::nullopt, std::nullopt,
                      MakeArgb(255, 255, 255, 255)),
        MakeTextStyle(kTextBold, std::nullopt, 15, ArgbColor(0x0000FF, 180))};  // in the order of HeaderFont
    static_assert(std::size(styles) == kHeaderFontCount);
    const TextStyle* next = styles;
    // Every font draws on one line with an ellipsis, so long titles and singers are cut at their
    // rectangle's width instead of wrapping.
    for (FontSet& font : m_fonts) {
        TextStyle style = *next++;
        font = CreateFontSet(style);
        DrawOnOneLineWithEllipsis(font);
    }
    m_frame_image = SkinImage("\\icons\\asit.png");
    m_next_arrow = SkinImage("\\list\\mo.png");
    m_back_arrow = SkinImage("\\list\\mo_.png");
    // The album kind holds until SetGroup says otherwise, so the links answer right after Create.
    m_kind = HeaderKind::Album;
    Paint(false, false);
    return true;
}

void AlbumInfoHeader::SetGroup(std::string_view singer, std::string_view title, std::string_view year,
                               std::string_view count_text, HeaderKind kind) {
    // The old cover is dropped first, so a kind with no case below shows no cover and keeps its
    // old texts.
    m_cover.reset();
    m_kind = kind;
    switch (kind) {
        case HeaderKind::Liked:
            m_cover = SkinImage("\\icons\\love.jpg", kCoverSize);
            // Fixed captions are turned into ANSI, the form Draw expects for every text field.
            m_subtitle = Utf8ToAnsi("来自收藏");
            m_title = Utf8ToAnsi("喜欢的歌曲");
            break;
        case HeaderKind::Album:
            // The cache file is named after the singer through the one cache-name rule the companion
            // writes with, so a singer like "AC/DC" or "../x" names a file inside "\Album\" only.
            m_cover = CachedCover(singer);
            // Only the album kind sets the year; the others keep the old one, which Draw shows for
            // the album kind alone.
            m_year = std::string(year);
            m_subtitle = std::string(singer);
            m_title = std::string(title);
            break;
        case HeaderKind::All:
            m_cover = SkinImage("\\icons\\music.jpg", kCoverSize);
            m_subtitle = Utf8ToAnsi("本地");
            m_title = Utf8ToAnsi("所有歌曲");
            break;
        default:
            break;
    }
    m_count = std::string(count_text);
    // A new group clears the end mark; MarkLastAlbum sets it again.
    m_last_album = false;
    Refresh();
}

void AlbumInfoHeader::SetCountText(std::string_view text) {
    m_count = std::string(text);
    Refresh();
}

// The next link's caption becomes the end mark in the LastAlbum font until the next SetGroup.
void AlbumInfoHeader::MarkLastAlbum() {
    m_last_album = true;
    Refresh();
}

std::string AlbumInfoHeader::CountText() const {
    return m_count;
}

void AlbumInfoHeader::Draw(GpGraphics* graphics) {
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    // The 140 x 120 frame lies behind the 120 x 120 cover, so 20 pixels of it show to the cover's
    // right.
    if (m_frame_image) GdipDrawImageRect(graphics, m_frame_image.get(), 20, 20, 140, 120);
    if (m_cover) GdipDrawImage(graphics, m_cover.get(), 20, 20);
    // Titles from tags can be megabytes long: only their first few hundred characters are laid out.
    const auto text = [](std::string_view ansi) { return NewWideText(ansi.substr(0, 2048)); };
    DrawSkinText(graphics, m_fonts[HeaderFont::Title], text(m_title), RectF{170, 20, 250, 27}, true);
    DrawSkinText(graphics, m_fonts[HeaderFont::Text], text(m_subtitle), RectF{170, 55, 250, 20}, true);
    if (m_kind == HeaderKind::Album) {
        DrawSkinText(graphics, m_fonts[HeaderFont::Text], text(Utf8ToAnsi("发行年份：") + m_year),
                     RectF{170, 85, 250, 20}, true);
    }
    // Black at alpha 60, shared by the boxes' fill and the hovered link's shade.
    const ARGB box = MakeArgb(60, 0, 0, 0);
    const auto rounded = [&](const RectF& r, const std::string& caption) {
        FillRoundRect(graphics, box, static_cast<std::int32_t>(r.x), static_cast<std::int32_t>(r.y),
                      static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.height), 15);
        DrawSkinText(graphics, m_fonts[HeaderFont::Box], text(caption), r, true);
    };
    rounded(kPlayAllBox, Utf8ToAnsi("全部播放"));
    rounded(kQueueBox, Utf8ToAnsi("添加到播放列队"));
    // The count box shows the last text SetGroup or SetCountText gave, followed by the song unit.
    rounded(kCountBox, m_count + Utf8ToAnsi("首"));
    if (m_kind == HeaderKind::Album) {
        // OnMouseMove sets m_hovered_link and refreshes, so only the link under the pointer is
        // shaded.
        if (m_hovered_link == HeaderEventValue::Back) FillSolidRect(graphics, box, 423, 22, 56, 28);
        if (m_hovered_link == HeaderEventValue::Next) FillSolidRect(graphics, box, 484, 22, 65, 28);
        if (m_back_arrow) GdipDrawImage(graphics, m_back_arrow.get(), 425, 28);
        DrawSkinText(graphics, m_fonts[HeaderFont::Text], NewWideText(Utf8ToAnsi("返回")), RectF{440, 25, 70, 20},
                     true);
        if (m_last_album) {
            DrawSkinText(graphics, m_fonts[HeaderFont::LastAlbum], NewWideText(Utf8ToAnsi("到尾了")),
                         RectF{490, 25, 70, 20}, true);
        } else {
            DrawSkinText(graphics, m_fonts[HeaderFont::Text], NewWideText(Utf8ToAnsi("下一张")), RectF{490, 25, 70, 20},
                         true);
        }
        if (m_next_arrow) GdipDrawImage(graphics, m_next_arrow.get(), 535, 27);
    }
    DrawSkinText(graphics, m_fonts[HeaderFont::Title], NewWideText(Utf8ToAnsi("歌曲列表")), RectF{20, 160, 100, 23},
                 true);
}

void AlbumInfoHeader::OnMouseMove(PointRecord point) {
    bool hand = false;
    if (m_kind == HeaderKind::Album) {
        // Worked out again on every move and refreshed each time, so leaving a link clears its
        // shade.
        m_hovered_link = PtInRectF(kBackLink, point)   ? std::optional(HeaderEventValue::Back)
                         : PtInRectF(kNextLink, point) ? std::optional(HeaderEventValue::Next)
                                                       : std::nullopt;
        hand = m_hovered_link.has_value();
        Refresh();
    }
    // The play-all and queue boxes show the hand in every kind, the count box never; without the
    // hand the cursor is left as it is.
    if (PtInRectF(kPlayAllBox, point) || PtInRectF(kQueueBox, point)) hand = true;
    if (hand) SetWindowCursor(GetHostWindow(), IDC_HAND);
}

void AlbumInfoHeader::OnLeftDown(PointRecord point) {
    if (m_kind == HeaderKind::Album) {
        for (const auto& [area, value] :
             {std::pair{kBackLink, HeaderEventValue::Back}, std::pair{kNextLink, HeaderEventValue::Next}}) {
            if (!PtInRectF(area, point)) continue;
            // The shade is cleared and redrawn before the event is raised, so the link does not
            // stay shaded after the click.
            m_hovered_link.reset();
            Refresh();
            RaiseEvent(ViewEvent::Header, HeaderEventCode(value));
            return;
        }
    }
    // The queue box raises AddToQueue in every kind; a press anywhere else outside the links
    // raises nothing.
    if (PtInRectF(kQueueBox, point)) RaiseEvent(ViewEvent::Header, HeaderEventCode(HeaderEventValue::AddToQueue));
}

void AlbumInfoHeader::OnDestroy() {
    // Frees every font set and drops all four images that Create and SetGroup made.
    for (FontSet& set : m_fonts) FreeFontSet(set);
    m_frame_image.reset();
    m_next_arrow.reset();
    m_back_arrow.reset();
    m_cover.reset();
}
