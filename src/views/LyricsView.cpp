#include "views/LyricsView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "controls/ControlDrawing.h"
#include "engine/AudioEngine.h"
#include "engine/RuntimeLibrary.h"
#include "framework/Cursors.h"
#include "framework/WideText.h"
#include "platform/kernel/ChineseMapping.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/win/TimerWaker.h"
#include "views/LyricsReading.h"

LyricsView MainLyricsView;

namespace {

constexpr ARGB kWhite180 = ArgbColor(0xFFFFFF, 180);
constexpr ARGB kWhite100 = ArgbColor(0xFFFFFF, 100);
constexpr ARGB kOpaqueWhite = ArgbColor(0xFFFFFF);
constexpr ARGB kOpaqueYellow = ArgbColor(0xFFFF);
constexpr std::int32_t kWaveSegments = LyricsView::kWaveSegmentsDrawn;
constexpr DWORD kLocaleChinese = 2052;
constexpr DWORD kMapSimplified = 0x02000000;
constexpr DWORD kMapTraditional = 0x04000000;

// The colour cycle of the no-lyrics waveform and its samples: one view draws them, on the UI thread.
std::int32_t s_cycle_ticks = 0;
std::uint32_t s_last_random_colour = 0;  // 0x00BBGGRR
std::array<float, LyricsView::kSampleCount> s_samples{};

// A floating-point value stored in a 32-bit integer: clamped into the range, then truncated.
std::int32_t ClampToInt32(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), kMin, kMax));
}

WideText AnsiText(std::string_view ansi) {
    WideText text;
    text.SetAnsi(ansi);
    return text;
}

}  // namespace

bool WavePieceMayReach(float x1, float y1, float x2, float y2, float width) {
    // The view's 2-pixel pens have flat ends: they colour at most one pixel beside a piece and
    // nothing past its ends, moved by the half-pixel offset; a tenth more for the rasteriser's
    // fixed-point coordinates. A piece with an end that is not finite is left to the drawing.
    constexpr float kReach = 1.6f;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return true;
    return std::max(y1, y2) > -kReach && std::min(x1, x2) < width + kReach;
}

LyricsView::~LyricsView() {
    Destroy();
}

bool LyricsView::Create(ObjectHandle parent, const RectRecord& rect, std::string_view hint_text) {
    m_line_height = kLineHeight;
    m_create_rect = rect;
    m_kept_texts_valid = false;  // new fonts
    TextStyle style1 = MakeTextStyle(kTextBold, std::nullopt, 15, kWhite180);
    TextStyle style2 = MakeTextStyle(kTextAlignCentre | kTextPlain, std::nullopt, 12, kWhite180);
    TextStyle style3 = MakeTextStyle(kTextGlow | kTextAlignCentre | kTextBold, std::nullopt, 18, ArgbColor(0xFFFF, 180),
                                     ArgbColor(0, 100));
    TextStyle style4 = MakeTextStyle(kTextAlignCentre | kTextBold, std::nullopt, 18, kWhite180);
    ReplaceFontSet(m_fonts[LyricsFont::Info], style1);
    ReplaceFontSet(m_fonts[LyricsFont::Line], style2);
    ReplaceFontSet(m_fonts[LyricsFont::CurrentLine], style3);
    ReplaceFontSet(m_fonts[LyricsFont::Heading], style4);
    m_centre = rect.height / 2;
    m_auto_scroll = 1;
    m_info_lines[LyricsInfoLine::Hint] = std::string(hint_text);
    if (!Control::Create(parent, rect, WideText(), false)) return false;
    Paint();
    return true;
}

void LyricsView::ClearLyrics() {
    DropLines();
    Refresh();
}

void LyricsView::DropLines() {
    m_timer = 0;
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_offset = 0;
}

void LyricsView::SetSongInfo(std::string_view heading, std::string_view play_count, std::string_view last_played) {
    const std::string last = last_played.empty() ? orvo::cp::Utf8ToAnsi("从未播放过") : std::string(last_played);
    m_info_lines[LyricsInfoLine::Heading] = std::string(heading);
    m_info_lines[LyricsInfoLine::PlayCount] =
        orvo::cp::Utf8ToAnsi("播放：") + std::string(play_count) + orvo::cp::Utf8ToAnsi("次");
    m_info_lines[LyricsInfoLine::LastPlayed] = orvo::cp::Utf8ToAnsi("最后播放：") + last;
    m_info_lines[LyricsInfoLine::Hint] = orvo::cp::Utf8ToAnsi("(⊙o⊙) 单击右键可以搜索哦");
    Refresh();
}

void LyricsView::TimeAtIndex(std::int32_t index) {
    const auto count = static_cast<std::int64_t>(m_lines.size());
    if (index <= 0 || index >= count) return;
    const LyricLine& here = m_lines[static_cast<std::size_t>(index - 1)];
    const LyricLine& after = m_lines[static_cast<std::size_t>(index)];
    const std::int64_t gap = static_cast<std::int64_t>(after.time) - here.time;
    const std::int32_t step = ClampToInt32(static_cast<double>(gap) / m_line_height);
    const std::int32_t line_top = ClampToInt32(static_cast<double>(index) * m_line_height);
    const double pixels = static_cast<double>(m_scroll) - line_top;
    m_guide_time = ClampToInt32(static_cast<double>(here.time) + static_cast<double>(step) * pixels);
}

void LyricsView::ScrollBy(std::int32_t pixels) {
    m_scroll = ClampToInt32(static_cast<double>(m_scroll) - pixels);
}

void LyricsView::SetRunning(bool running) {
    if (running) {
        if (m_timer == 0) m_timer = SetTimer(kTimerKey, kTimerMs) ? 1 : 0;
    } else {
        KillTimer(kTimerKey);
        m_timer = 0;
    }
    Refresh();
}

bool LyricsView::IsUtf8(std::span<const std::uint8_t> bytes) {
    return LyricsBytesAreUtf8(bytes);
}

void LyricsView::LoadLyrics(std::span<const std::uint8_t> bytes, std::string_view title, DWORD channel) {
    m_channel = channel;
    m_offset = 0;
    if (m_timer == 0) SetRunning(true);
    m_current_record.time = 0;
    // Only shown, and the record keeps its buffer for the lines after it: the title cut to the shown bound.
    m_next_record = LyricLine{10, NewShownText(title).ToAnsi()};
    if (bytes.empty()) return;
    LyricsReading reading = ReadLyricsBytes(bytes);
    if (reading.offset) m_offset = *reading.offset;
    const std::size_t room = kMaxLyricLines > m_lines.size() ? kMaxLyricLines - m_lines.size() : 0;
    if (reading.lines.size() > room) reading.lines.resize(room);
    m_lines.insert(m_lines.end(), std::make_move_iterator(reading.lines.begin()),
                   std::make_move_iterator(reading.lines.end()));
    SortLines();
    // Lines are followed from the next tick on.
    if (!m_lines.empty() && m_waker) m_waker->Raise();
}

void LyricsView::SortLines() {
    SortLyricLines(m_lines);
}

std::int32_t LyricsView::FindLine(std::int32_t position, LyricLine& current, LyricLine& next) const {
    const auto n = static_cast<std::int32_t>(m_lines.size());
    if (n == 0) return 0;
    const std::int64_t x = position;
    const std::int64_t o = m_offset;
    if (x < m_lines.front().time) return 0;
    if (x > m_lines.back().time) return n;
    for (std::int32_t i = 1; i < n; ++i) {
        const LyricLine& here = m_lines[static_cast<std::size_t>(i - 1)];
        const LyricLine& after = m_lines[static_cast<std::size_t>(i)];
        if (here.time + o <= x && x <= after.time + o) {
            current = here;
            next = after;
            return i;
        }
    }
    if (x < m_lines.front().time + o) return 0;
    current = m_lines.back();
    return n;
}

std::int32_t LyricsView::DrawLine(GpGraphics* graphics, std::int32_t index) {
    if (index < 1 || index > static_cast<std::int64_t>(m_lines.size())) return 0;
    const std::int64_t y = static_cast<std::int64_t>(index - 1) * m_line_height - m_scroll;
    if (y >= m_view_rect.height - m_centre) return 0;
    const RectF box = MakeRectF(0, static_cast<float>(m_centre + y), static_cast<float>(m_view_rect.width),
                                static_cast<float>(m_line_height));
    const WideText text = AnsiText(m_lines[static_cast<std::size_t>(index - 1)].text);
    if (index == m_current_index) {
        DrawTextInColour(graphics, m_fonts[LyricsFont::CurrentLine], text, box, true, kOpaqueYellow);
    } else {
        DrawTextInColour(graphics, m_fonts[LyricsFont::Line], text, box, true, kOpaqueWhite);
    }
    return 1;
}

void LyricsView::ConvertScript(ScriptConversion conversion) {
    const DWORD flags = conversion == ScriptConversion::ToSimplified ? kMapSimplified : kMapTraditional;
    for (LyricLine& line : m_lines) {
        if (line.text.empty()) continue;
        const int size = static_cast<int>(line.text.size());
        std::string mapped(line.text.size(), ' ');
        const int written = LCMapStringA(kLocaleChinese, flags, line.text.data(), size, mapped.data(), size);
        // A line the mapping refuses, or whose mapped form does not fit, keeps its own text.
        if (written == size) line.text = std::move(mapped);
    }
}

std::int32_t LyricsView::PositionLead() const {
    return kLeadMs;
}

std::int32_t LyricsView::AutoScroll(std::optional<std::int32_t> value) {
    if (value) m_auto_scroll = *value;
    return m_auto_scroll;
}

LyricsDesktopFeed LyricsView::DesktopFeed() const {
    return LyricsDesktopFeed{m_current_record.text, m_next_record.text, m_position, m_fraction,
                             (m_current_index % 2 != 0) ? 1 : 0};
}

void LyricsView::RefreshViewRect() {
    m_view_rect = GetRect();
}

void LyricsView::OnLeftDown(PointRecord point) {
    RefreshViewRect();
    if (m_pointer_state == PointerState::Dragging || m_lines.empty()) return;
    m_pointer_state = PointerState::Dragging;
    SetRunning(false);
    m_drag_anchor = ClampToInt32(static_cast<double>(m_scroll) + point.y);
    m_current_index = m_scroll / m_line_height;
    TimeAtIndex(m_current_index);
    m_press_time = m_guide_time;
    Refresh();
}

void LyricsView::OnMouseMove(PointRecord point) {
    RefreshViewRect();
    if (m_pointer_state != PointerState::Hover && m_pointer_state != PointerState::Dragging)
        m_pointer_state = PointerState::Hover;
    if (m_pointer_state != PointerState::Dragging || m_lines.empty()) return;
    SetWindowCursor(GetHostWindow(), IDC_HAND);
    const double most = static_cast<double>(m_lines.size()) * m_line_height;
    m_scroll = ClampToInt32(std::clamp(static_cast<double>(m_drag_anchor) - point.y, 0.0, most));
    m_current_index = m_scroll / m_line_height;
    TimeAtIndex(m_current_index);
    Refresh();
}

void LyricsView::OnLeftUp(PointRecord) {
    RefreshViewRect();
    if (m_pointer_state == PointerState::Dragging && !m_lines.empty()) {
        m_pointer_state = PointerState::Hover;
        if (m_guide_time != m_press_time) {
            const QWORD bytes = ORVO_BASS(BASS_ChannelSeconds2Bytes)(m_channel, m_guide_time / 1000.0);
            ORVO_BASS(BASS_ChannelSetPosition)(m_channel, bytes, BASS_POS_BYTE);
        }
        SetRunning(true);
    }
    Refresh();
}

void LyricsView::OnMouseLeave() {
    if (m_pointer_state == PointerState::Away) return;
    const bool was_dragging = m_pointer_state == PointerState::Dragging;
    m_pointer_state = PointerState::Away;
    Refresh();
    if (was_dragging) SetRunning(true);
}

void LyricsView::Draw(GpGraphics* graphics) {
    RefreshViewRect();
    m_drawn.valid = false;
    if (!m_lines.empty()) {
        const std::int32_t first = ClampToInt32((static_cast<double>(m_scroll) - m_centre) / m_line_height);
        for (std::int32_t i = std::max(first, 1); DrawLine(graphics, i) == 1; ++i) {
        }
    } else {
        DrawNoLyrics(graphics);
    }
    if (m_pointer_state == PointerState::Dragging) DrawGuide(graphics);
}

void LyricsView::DrawInfoTexts(GpGraphics* graphics) {
    const auto width = static_cast<float>(m_view_rect.width);
    const auto draw = [&](LyricsFont font, LyricsInfoLine line, RectF box) {
        DrawTextInColour(graphics, m_fonts[font], AnsiText(m_info_lines[line]), box, true, kWhite180);
    };
    draw(LyricsFont::Heading, LyricsInfoLine::Heading, MakeRectF(0, 100, width, 20));
    draw(LyricsFont::Info, LyricsInfoLine::PlayCount, MakeRectF(20, 120, 160, 20));
    draw(LyricsFont::Info, LyricsInfoLine::LastPlayed, MakeRectF(20, 140, 200, 20));
    draw(LyricsFont::Info, LyricsInfoLine::Hint, MakeRectF(20, 170, 210, 20));
}

// The texts change only with the song while the waveform moves on every tick: they are drawn once
// into a buffer of their own, as onto the view's cleared back buffer, and copied from there. Only
// into the back buffer itself (Paint, its one caller, has just cleared it), where the copy holds the
// very pixels that drawing them gives. `rows` > 0 copies only the top rows (the rest of the back
// buffer holds the same texts already). False when nothing was copied.
bool LyricsView::DrawKeptInfoTexts(GpGraphics* graphics, std::int32_t rows) {
    if (graphics != m_back_buffer.graphics || m_draw_covers_buffer || !m_back_buffer.dc) return false;
    const std::int32_t width = m_back_buffer.width;
    const std::int32_t height = m_back_buffer.height;
    if (!KeptInfoTextsCurrent()) {
        m_kept_texts_valid = false;
        if (m_kept_texts.width != width || m_kept_texts.height != height || !m_kept_texts.dc) {
            m_kept_texts = CreateBackBuffer(width, height);
        }
        if (!m_kept_texts.dc || !m_kept_texts.graphics) return false;
        GdipGraphicsClear(m_kept_texts.graphics, 0);
        DrawInfoTexts(m_kept_texts.graphics);
        m_kept_texts_lines = m_info_lines;
        m_kept_texts_view_width = m_view_rect.width;
        m_kept_texts_valid = true;
    }
    const std::int32_t copied = rows > 0 ? std::min(rows, height) : height;
    if (!BitBlt(m_back_buffer.dc, 0, 0, width, copied, m_kept_texts.dc, 0, 0, SRCCOPY)) return false;
    // Drawing the texts leaves their rendering hint on the graphics; so does the copy.
    GpTextRenderingHint hint{};
    if (GdipGetTextRenderingHint(m_kept_texts.graphics, &hint) == Ok) GdipSetTextRenderingHint(graphics, hint);
    return true;
}

bool LyricsView::KeptInfoTextsCurrent() const {
    return m_kept_texts_valid && m_kept_texts.width == m_back_buffer.width &&
           m_kept_texts.height == m_back_buffer.height && m_kept_texts_view_width == m_view_rect.width &&
           m_kept_texts_lines == m_info_lines;
}

std::int32_t LyricsView::WaveRows() {
    // The pieces above the top edge colour no row: only how far down the waveform goes counts.
    float lowest = 0;
    for (std::size_t i = 0; i < kWaveSamplesUsed; ++i) {
        const float y = s_samples[i] * 50.0f;
        if (!std::isfinite(y)) return m_back_buffer.height;
        lowest = std::max(lowest, y);
    }
    // A 2-pixel pen reaches one pixel past its ends, the half-pixel offset and the smoothing one more.
    const double rows = std::ceil(static_cast<double>(lowest)) + 4;
    return rows >= m_back_buffer.height ? m_back_buffer.height : static_cast<std::int32_t>(rows);
}

void LyricsView::DrawNoLyrics(GpGraphics* graphics) {
    const bool own = graphics == m_back_buffer.graphics;
    const std::int32_t part_rows = std::exchange(m_part_rows, 0);
    if (part_rows == 0) m_part_area_rows = 0;
    m_wave_mark.Drop();
    bool kept = DrawKeptInfoTexts(graphics, own ? part_rows : 0);
    if (!kept) DrawInfoTexts(graphics);
    m_drawn.valid = m_pointer_state != PointerState::Dragging;
    m_drawn.info_lines = m_info_lines;
    m_drawn.rect = m_view_rect;
    m_drawn.channel = ChannelHandle;
    m_drawn.colour = m_cycle_colour;
    m_wave_rows = 0;
    if (ChannelHandle != 0) {
        // A part drawing uses the samples its rows were worked out from.
        if (part_rows == 0) {
            s_samples.fill(0.0f);
            MainAudioEngine.GetSamples(ChannelHandle, s_samples.data(), kSampleCount);
        }
        std::copy_n(s_samples.begin(), m_drawn.samples.size(), m_drawn.samples.begin());
        m_wave_rows = WaveRows();
        DrawWaveform(graphics);
    }
    if (own && kept && m_pointer_state != PointerState::Dragging) m_wave_mark.Take(m_back_buffer);
}

// The samples are -1..1; the waveform straddles the view's top edge. Into the own back buffer (device
// pixels, no transform) a piece wholly above the buffer or right of it colours no pixel of it and is
// not stroked: about half the pieces of a waveform lie above the edge.
namespace {

// The kept pen of the waveform in `colour`, made on first use; null when GDI+ cannot make it.
GpPen* WavePen(OwnedPen& pen, ARGB colour) {
    if (pen) {
        GdipSetPenColor(pen.get(), colour);
        return pen.get();
    }
    GpPen* made = nullptr;
    if (GdipCreatePen1(colour, 2.0f, UnitWorld, &made) != Ok) {
        OrvoLog("lyrics", "no pen for the waveform: it is not drawn");
        return nullptr;
    }
    pen.reset(made);
    return made;
}

}  // namespace

void LyricsView::DrawWaveform(GpGraphics* graphics) {
    GpPen* white = WavePen(m_white_pen, kWhite180);
    GpPen* coloured = WavePen(m_colour_pen, m_cycle_colour);
    const bool own = graphics == m_back_buffer.graphics;
    const auto right = static_cast<float>(m_back_buffer.width);
    const auto stroke = [&](GpPen* pen, float x1, float y1, float x2, float y2) {
        if (own && !WavePieceMayReach(x1, y1, x2, y2, right)) return;
        GdipDrawLine(graphics, pen, x1, y1, x2, y2);
    };
    for (int i = 1; i <= kWaveSegments; ++i) {
        const auto x1 = static_cast<float>((i - 1) * 6);
        const auto x2 = static_cast<float>(i * 6);
        const auto s = [](int k) { return s_samples[static_cast<std::size_t>(k - 1)] * 50.0f; };
        stroke(white, x1, s(i), x2, s(i + 1));
        stroke(coloured, x1, s(2 * i), x2, s(2 * i + 2));
    }
}

// A tick whose picture differs from the one in the back buffer only in the waveform (new samples or a
// new colour) redraws and shows only the rows the old and the new waveform reach, the texts there
// copied again. False when the whole view is
// to be drawn: another picture in the buffer, other texts, size or channel, a guide, or a waveform
// as high as the view.
bool LyricsView::RefreshWaveRows() {
    if (!m_wave_mark.Holds(m_back_buffer) || !m_drawn.valid || !m_lines.empty() ||
        m_pointer_state == PointerState::Dragging || ChannelHandle == 0 || m_drawn.channel != ChannelHandle) {
        return false;
    }
    RefreshViewRect();
    if (m_drawn.rect != m_view_rect || m_drawn.info_lines != m_info_lines || !KeptInfoTextsCurrent()) return false;
    s_samples.fill(0.0f);
    MainAudioEngine.GetSamples(ChannelHandle, s_samples.data(), kSampleCount);
    // Never fewer rows than the last part drawing: the same area from tick to tick is recomposed
    // from the picture under it that the window keeps for that area.
    const std::int32_t rows = std::max({m_wave_rows, WaveRows(), m_part_area_rows});
    if (rows >= m_back_buffer.height) return false;
    m_part_area_rows = rows;
    m_part_rows = rows;
    RefreshPart(RectRecord{0, 0, m_back_buffer.width, rows});
    m_part_rows = 0;
    return true;
}

void LyricsView::DrawGuide(GpGraphics* graphics) {
    const auto y = static_cast<float>(m_centre - m_line_height);
    DrawStyledLine(graphics, kWhite100, 0, y, static_cast<float>(m_view_rect.width), y, 1.0f);
    const std::int32_t seconds = m_guide_time / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    DrawTextInColour(graphics, m_fonts[LyricsFont::Heading], AnsiText(text), MakeRectF(3, y, 80, 20), true, kWhite180);
}

void LyricsView::OnTimer(std::int32_t key, std::int32_t) {
    if (key != kTimerKey) return;
    // The ticks that passed quietly were ticks without lines: they count towards the colour.
    const std::uint64_t quiet_ticks = TakeQuietTicks(kTimerKey);
    if (!m_lines.empty()) {
        if (quiet_ticks > 0) CycleColourTicks(quiet_ticks);
        FollowSong();
    } else {
        CycleColourTicks(1 + quiet_ticks);
        // The samples move on only as the output takes audio (in blocks longer than a tick): a tick
        // that would draw the same picture again leaves the view and the window alone.
        if (NoLyricsPictureUnchanged() || RefreshWaveRows()) {
            QuietWhileUnchanged();
            return;
        }
    }
    Refresh();
    if (m_lines.empty()) QuietWhileUnchanged();
}

bool LyricsView::NoLyricsInputsUnchanged() const {
    return m_drawn.valid && m_lines.empty() && m_pointer_state != PointerState::Dragging &&
           m_drawn.channel == ChannelHandle && m_drawn.colour == m_cycle_colour && m_drawn.rect == GetRect() &&
           m_drawn.info_lines == m_info_lines;
}

// The timer's next ticks would find the picture unchanged until the samples move (the audio library's
// watch raises the timer then) or the colour changes (its tick ends the quiet); the view's own changes
// that keep the picture (texts, size) draw it at once, and loading lines raises the timer.
void LyricsView::QuietWhileUnchanged() {
    if (!NoLyricsInputsUnchanged()) return;
    std::shared_ptr<orvo::win::TimerWaker> waker =
        QuietTimer(kTimerKey, static_cast<std::uint64_t>(kCycleTicks - s_cycle_ticks));
    if (!waker || waker == m_waker) return;
    // Replaced under the library's lock: no raise of the old waker runs once this returns.
    MainAudioEngine.WatchSamples(&RaiseWaker, waker.get());
    m_waker = std::move(waker);
}

void LyricsView::RaiseWaker(void* waker) {
    static_cast<orvo::win::TimerWaker*>(waker)->Raise();
}

bool LyricsView::NoLyricsPictureUnchanged() {
    if (!NoLyricsInputsUnchanged()) return false;
    if (ChannelHandle == 0) return true;
    s_samples.fill(0.0f);
    MainAudioEngine.GetSamples(ChannelHandle, s_samples.data(), kSampleCount);
    // Bit for bit: the same floats draw the same lines.
    return std::memcmp(s_samples.data(), m_drawn.samples.data(), sizeof(m_drawn.samples)) == 0;
}

void LyricsView::FollowSong() {
    const QWORD bytes = ORVO_BASS(BASS_ChannelGetPosition)(m_channel, BASS_POS_BYTE);
    const double seconds = ORVO_BASS(BASS_ChannelBytes2Seconds)(m_channel, bytes);
    m_position = ClampToInt32(seconds * 1000.0 + kLeadMs);
    m_current_index = FindLine(m_position, m_current_record, m_next_record);
    const double span = static_cast<double>(m_next_record.time) - m_current_record.time;
    // Equal times leave the current line in place.
    const double fraction = span == 0 ? 0.0 : (static_cast<double>(m_position) - m_current_record.time) / span;
    m_fraction = static_cast<float>(std::clamp(fraction, -1e30, 1e30));
    if (m_auto_scroll != 0) {
        m_scroll = ClampToInt32(static_cast<double>(m_current_index) * m_line_height +
                                static_cast<double>(m_line_height) * m_fraction);
    }
}

void LyricsView::OnTimerCatchUp(std::int32_t key, std::int32_t /*value*/, std::uint64_t ticks) {
    if (key != kTimerKey) return;
    if (!m_lines.empty()) {
        FollowSong();
    } else {
        CycleColourTicks(ticks);
    }
    Refresh();
}

void LyricsView::CycleColourTicks(std::uint64_t ticks) {
    const std::uint64_t reached = static_cast<std::uint64_t>(s_cycle_ticks) + ticks;
    s_cycle_ticks = static_cast<std::int32_t>(reached % kCycleTicks);
    if (reached < kCycleTicks) return;
    std::mt19937 generator(static_cast<std::uint32_t>(orvo::clock::NowMs()));
    std::uniform_int_distribution<int> component(10, 200);
    const int red = component(generator);
    const int green = component(generator);
    const int blue = component(generator);
    s_last_random_colour = static_cast<std::uint32_t>(red | (green << 8) | (blue << 16));
    m_cycle_colour = ArgbColor(s_last_random_colour);
}

void LyricsView::OnDestroy() {
    if (m_waker) {
        MainAudioEngine.WatchSamples(nullptr, nullptr);
        m_waker.reset();
    }
    for (FontSet& set : m_fonts) FreeFontSet(set);
    FreeBackBuffer(m_kept_texts);
    m_kept_texts_valid = false;
    // A control being destroyed paints nothing more: the lines go without a refresh.
    DropLines();
}
