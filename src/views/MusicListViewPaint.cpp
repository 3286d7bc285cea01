// MusicListView's painting: the group list, the song list and the queue. Only the rows whose
// rectangle meets the list are drawn; the rest would be clipped by the back buffer anyway, so the
// picture is the same and a repaint costs the same for 50 rows or 50,000.
// Threads: the UI thread only.
#include <algorithm>

#include "controls/ControlDrawing.h"
#include "framework/Drawing.h"
#include "views/MusicListView.h"

namespace {

// These colours serve every mode: the shade and the narrow bar mark the current group or the
// playing song, the hover fill marks a hovered group or queue row, and the separator draws the
// group rules and the song list's hover lines.
constexpr ARGB kSkyBlue = ArgbColor(0xF0B519);
constexpr ARGB kRowShade = MakeArgb(45, 0, 0, 0);
constexpr ARGB kHoverFill = MakeArgb(30, 255, 255, 255);
constexpr ARGB kSeparator = ArgbColor(0x808080, 70);

// A row's text as drawn: the first kListTextLimit units.
WideText ListText(std::string_view ansi) {
    return NewShownText(ansi);
}

// Each float is truncated toward zero before filling, so a row at y 37.6 is filled from pixel 37
// and a width of 279.9 fills 279.
void Fill(GpGraphics* graphics, ARGB colour, float x, float y, float width, float height) {
    FillSolidRect(graphics, colour, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                  static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
}

// A null skin image is skipped, so a missing icon leaves its place blank and the rest of the row
// still paints.
void Image(GpGraphics* graphics, GpBitmap* image, float x, float y) {
    if (image) GdipDrawImage(graphics, image, x, y);
}

}  // namespace

void MusicListView::Draw(GpGraphics* graphics) {
    switch (m_mode) {
        case MusicListMode::Groups:
            PaintGroups(graphics);
            break;
        case MusicListMode::Songs:
            PaintSongs(graphics);
            break;
        case MusicListMode::Queue:
            PaintQueue(graphics);
            break;
        default:
            break;
    }
    // This runs after every mode, unknown ones included, so no clip left by the painting limits
    // the next drawing on this graphics.
    GdipResetClip(graphics);
}

void MusicListView::PaintGroups(GpGraphics* graphics) {
    // Nothing is drawn until the fonts exist, not even the empty-list text.
    if (!m_fonts_made) return;
    if (m_rows.empty()) {
        DrawSkinText(graphics, m_fonts[MusicListFont::Empty], ListText(m_empty_text),
                     RectF{0, 30, static_cast<float>(m_create_rect.width), 20}, true);
        return;
    }
    // Only rows that meet the band from 0 to the control's height are drawn, and RowsAcross gives
    // them as a half-open index range.
    const auto [first, last] = RowsAcross(0, static_cast<float>(GetHeight()));
    for (std::size_t i = first; i < last; ++i) {
        const MusicListItem& item = m_rows[i];
        const RectF r = RowRectAt(i);
        const auto row = static_cast<std::int32_t>(i + 1);
        const FontSet* font = &m_fonts[MusicListFont::Row];
        // The current group wins over the hovered one: it gets the shade, the five-pixel bar at
        // the left edge and the highlight font.
        if (row == m_current) {
            Fill(graphics, kRowShade, 0, r.y, r.width, r.height);
            Fill(graphics, kSkyBlue, 0, r.y, 5, r.height);
            font = &m_fonts[MusicListFont::Highlight];
        } else if (row == m_hover) {
            Fill(graphics, kHoverFill, 0, r.y, r.width, r.height);
        }
        DrawSkinText(graphics, *font, ListText(item.song.title), RectF{20, r.y + 7, 150, 17}, true);
        Image(graphics, m_group_mark.get(), r.width - 30, r.y + 6);
        // Each row draws its rule along its own top edge, so the first visible row is ruled and
        // nothing rules below the last.
        DrawStyledLine(graphics, kSeparator, 0, r.y, r.width, r.y, 1.0f);
    }
}

void MusicListView::PaintSongs(GpGraphics* graphics) {
    if (!m_fonts_made) return;
    if (m_rows.empty()) {
        // The song and queue lists put their empty text a little below the middle: a created
        // height of 300 puts it at y 155.
        DrawSkinText(
            graphics, m_fonts[MusicListFont::Empty], ListText(m_empty_text),
            RectF{0, static_cast<float>(m_create_rect.height / 2 + 5), static_cast<float>(m_create_rect.width), 20},
            true);
        return;
    }
    const auto [first, last] = RowsAcross(0, static_cast<float>(GetHeight()));
    for (std::size_t i = first; i < last; ++i) PaintSongRow(graphics, i, false);
}

void MusicListView::PaintQueue(GpGraphics* graphics) {
    if (!m_fonts_made) return;
    if (m_rows.empty()) {
        DrawSkinText(
            graphics, m_fonts[MusicListFont::Empty], ListText(m_empty_text),
            RectF{0, static_cast<float>(m_create_rect.height / 2 + 5), static_cast<float>(m_create_rect.width), 20},
            true);
        return;
    }
    const auto [first, last] = RowsAcross(0, static_cast<float>(GetHeight()));
    for (std::size_t i = first; i < last; ++i) PaintSongRow(graphics, i, true);
}

// One row of the song list or the queue: playing (by path), hovered, or plain, in that order.
void MusicListView::PaintSongRow(GpGraphics* graphics, std::size_t index, bool queue) {
    const MusicListItem& item = m_rows[index];
    const RectF r = RowRectAt(index);
    const auto full_width = static_cast<float>(GetWidth());  // W
    const auto row = static_cast<std::int32_t>(index + 1);
    GpBitmap* const liked = m_row_images[MusicListImage::Liked].get();
    // The playing row is matched by path, so the same file listed twice is drawn as playing in
    // both rows.
    if (IsDrawnPlaying(index)) {
        Fill(graphics, kRowShade, 0, r.y, r.width - 13, r.height);
        Fill(graphics, kSkyBlue, 0, r.y, 5, r.height);
        DrawSkinText(graphics, m_fonts[MusicListFont::Highlight], ListText(item.song.title),
                     RectF{20, r.y + 10, 300, 17}, true);
        // The play icon and the like mark sit where FirstButton and SecondButton in
        // MusicListViewInput.cpp test for presses, so moving one needs the other moved too; a
        // rating of 5 counts as liked, matching ToggleLike's 0 or 5.
        Image(graphics, m_play_icon, full_width - 38, r.y + 9);
        Image(graphics, item.song.pj == 5 ? liked : m_row_images[MusicListImage::NotLiked].get(), full_width - 65,
              r.y + 12);
        return;
    }
    if (row == m_hover) {
        // A hovered queue row gets no buttons, just as ButtonEvent raises nothing for a hovered
        // row outside the song list, and its gs text moves toward the right edge.
        if (queue) {
            Fill(graphics, kHoverFill, 0, r.y, r.width - 13, r.height);
            DrawSkinText(graphics, m_fonts[MusicListFont::Highlight], ListText(item.song.title),
                         RectF{20, r.y + 10, 200, 17}, true);
            DrawSkinText(graphics, m_fonts[MusicListFont::Row], ListText(item.song.gs),
                         RectF{full_width - 110, r.y + 10, 100, 17}, true);
        } else {
            DrawStyledLine(graphics, kSeparator, 0, r.y, r.width - 13, r.y, 2.0f);
            DrawStyledLine(graphics, kSeparator, 0, r.y + r.height, r.width - 13, r.y + r.height, 2.0f);
            DrawSkinText(graphics, m_fonts[MusicListFont::Row], ListText(item.song.title), RectF{20, r.y + 10, 300, 17},
                         true);
            // The hovered song row's play and delete icons fill the same two button places as the
            // playing row's icons.
            Image(graphics, m_row_images[MusicListImage::Play].get(), full_width - 38, r.y + 9);
            Image(graphics, m_row_images[MusicListImage::Delete].get(), full_width - 65, r.y + 12);
        }
        return;
    }
    if (queue) {
        DrawSkinText(graphics, m_fonts[MusicListFont::Row], ListText(item.song.title), RectF{20, r.y + 10, 300, 17},
                     true);
    } else {
        DrawSkinText(graphics, m_fonts[MusicListFont::Row], ListText(item.song.title), RectF{20, r.y + 10, 200, 17},
                     true);
        DrawSkinText(graphics, m_fonts[MusicListFont::Row], ListText(item.song.gs), RectF{280, r.y + 10, 100, 17},
                     true);
    }
    // Only plain rows reach this point, so the duration and the small liked mark appear only on
    // rows that are neither playing nor hovered.
    DrawSkinText(graphics, m_fonts[MusicListFont::Duration], ListText(item.song.time),
                 RectF{full_width - 100, r.y + 10, 80, 17}, true);
    if (item.song.pj == 5) Image(graphics, liked, full_width - 85, r.y + 11);
}
