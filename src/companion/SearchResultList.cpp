/*
 * Holds the search window's hits as rows of title, artist and address, appended by AddItem, placed
 * by Layout and PlaceRows from the scroll bar's value, and painted by Draw over only the rows
 * VisibleRows finds within the list's height. Mouse moves set the hover row, and a double click
 * sets the current row and raises SearchListDoubleClick with its one-based number. Wheel and
 * scroll-bar events move the scroll offset and repaint. Create must run before anything is
 * painted, because it makes the fonts that m_fonts_made guards; OnDestroy frees them, and Clear
 * resets hover, current and saved marks together with the rows.
 */
#include "companion/SearchResultList.h"

#include <algorithm>
#include <cmath>

#include "controls/ControlDrawing.h"
#include "controls/RowScrolling.h"
#include "framework/Colour.h"
#include "framework/Drawing.h"
#include "framework/WideText.h"
#include "platform/kernel/CodePage.h"

namespace {

constexpr ARGB kSkyBlue = ArgbColor(0xF0B519);  // RGB(25, 181, 240)
constexpr ARGB kListShade = MakeArgb(20, 255, 255, 255);
constexpr ARGB kCurrentShade = MakeArgb(45, 0, 0, 0);
constexpr ARGB kHoverFill = MakeArgb(30, 255, 255, 255);
constexpr ARGB kSeparator = ArgbColor(0x808080, 70);
// A point in the rightmost 40 pixels of a row sets no hover, and one in the rightmost 45 pixels
// starts no download, so the strip where the scroll bar lies does not count as the row.
constexpr std::int32_t kHoverMarginRight = 40;
constexpr std::int32_t kDoubleClickMarginRight = 45;
// A row's text as drawn: the first kShownTextLimit units (a service may send anything); the row's
// one-line fonts show its line breaks and other control characters as blanks.
WideText RowText(std::string_view ansi) {
    return NewShownText(ansi);
}

// The float rectangle is truncated toward zero before filling; for example, a row top of -12.7 is
// filled from -12.
void Fill(GpGraphics* graphics, ARGB colour, float x, float y, float width, float height) {
    FillSolidRect(graphics, colour, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                  static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
}

// Keeps the left, top and height and cuts only the width; a row 300 wide narrowed by 45 is hit
// only from x 0 to 255.
RectF Narrowed(const RectF& r, std::int32_t right) {
    return RectF{r.x, r.y, r.width - static_cast<float>(right), r.height};
}

}  // namespace

SearchResultList::~SearchResultList() {
    Destroy();
}

bool SearchResultList::IsValidRow(std::int32_t row) const {
    return row >= 1 && row <= Count();
}

bool SearchResultList::Create(ObjectHandle parent, std::int32_t left, std::int32_t top, std::int32_t width,
                              std::int32_t height, bool visible, bool disabled, std::int32_t row_height,
                              std::string_view empty_text) {
    // A row height of zero or less becomes 1, so neither the content height in Layout nor the
    // division in VisibleRows ever sees zero.
    m_row_height = std::max(row_height, 1);
    m_empty_text = std::string(empty_text);
    // When this fails, the height and empty text are already stored, but there is no scroll bar
    // and no fonts, so Draw returns at once.
    if (!Control::Create(parent, RectRecord{left, top, width, height}, WideText{}, false, visible, disabled)) {
        return false;
    }
    // The bar is made only once the control exists, because it takes Self() as its parent and
    // listener.
    CreateRowScrollBar(m_scroll_bar, Self(), width, height);
    // Draw centres the empty-list text across this width, not across the current width.
    m_create_rect = RectRecord{left, top, width, height};
    TextStyle row = MakeTextStyle(kTextAlignNear | kTextLineCentre | kTextBold, std::nullopt, std::nullopt,
                                  MakeArgb(180, 255, 255, 255));
    TextStyle current =
        MakeTextStyle(kTextAlignNear | kTextLineCentre | kTextBold, std::nullopt, std::nullopt, kSkyBlue);
    TextStyle empty = MakeTextStyle(kTextAlignCentre | kTextBold, std::nullopt, 15, MakeArgb(255, 255, 255, 255));
    m_fonts[SearchListFont::Row] = CreateFontSet(row);
    m_fonts[SearchListFont::Current] = CreateFontSet(current);
    m_fonts[SearchListFont::Empty] = CreateFontSet(empty);
    // Set before Update, so the first refresh already paints.
    m_fonts_made = true;
    // A title or artist wider than its column ends in an ellipsis instead of wrapping.
    for (FontSet& set : m_fonts) DrawOnOneLineWithEllipsis(set);
    Update();
    return true;
}

std::int32_t SearchResultList::SetScrollOffset(std::int32_t offset, bool clamp_only) {
    return KeepRowScrollOffset(m_scroll_bar, offset, clamp_only);
}

void SearchResultList::Layout() {
    // The content height is computed in 64 bits as rows times row height; for example, 40 rows of
    // 30 pixels give 1200 against the list's height.
    LayoutRowScroll(m_scroll_bar, static_cast<std::int64_t>(m_rows.size()) * m_row_height, GetHeight(),
                    [this](std::int32_t value) { PlaceRows(value); });
}

void SearchResultList::PlaceRows(std::int32_t value) {
    const auto width = static_cast<float>(GetWidth());
    const auto height = static_cast<float>(m_row_height);
    // Row i's top is i times the row height minus the bar's value; with a height of 30 and a value
    // of 45, rows start at -45, -15, 15, and so on.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].rect =
            RectF{0, static_cast<float>(static_cast<std::int64_t>(i) * m_row_height - value), width, height};
    }
    m_scroll_offset = -value;
}

void SearchResultList::Update() {
    Layout();
    Refresh();
}

std::int32_t SearchResultList::RaiseViewEvent(ViewEvent event, std::int32_t value) {
    return RaiseEvent(event, value);
}

// There is no range check; a number outside 1..Count highlights no row.
void SearchResultList::SetCurrent(std::int32_t row) {
    m_current = row;
    Refresh();
}

std::int32_t SearchResultList::Count() const {
    return static_cast<std::int32_t>(m_rows.size());
}
std::int32_t SearchResultList::GetHoverRow() const {
    return m_hover;
}
std::int32_t SearchResultList::GetCurrent() const {
    return m_current;
}

void SearchResultList::AddItem(std::string_view title, std::string_view artist, std::string_view url,
                               std::string_view extra) {
    // The rectangle stays zero until the next Layout, so hit tests and VisibleRows see the new row
    // at the top until then.
    m_rows.push_back(
        SearchResultItem{std::string(title), RectF{}, std::string(artist), std::string(url), std::string(extra)});
}

std::string SearchResultList::GetUrl(std::int32_t row) const {
    // Row n is element n - 1.
    return IsValidRow(row) ? m_rows[static_cast<std::size_t>(row - 1)].url : std::string();
}
std::string SearchResultList::GetTitle(std::int32_t row) const {
    return IsValidRow(row) ? m_rows[static_cast<std::size_t>(row - 1)].title : std::string();
}

void SearchResultList::Clear() {
    m_hover = 0;
    m_current = 0;
    m_saved_row = 0;
    m_rows.clear();
    // There is no repaint; the caller's next Update lays out and repaints the empty list.
    m_scroll_bar.SetMax(0);
}

void SearchResultList::MarkSaved(std::int32_t row) {
    m_saved_row = row;
}

// --- Input --------------------------------------------------------------------------------------------

void SearchResultList::OnDoubleClick(PointRecord point) {
    // Every row is tested, not only the visible ones, and the first row containing the point wins;
    // a click in the right margin does nothing.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!PtInRectF(Narrowed(m_rows[i].rect, kDoubleClickMarginRight), point)) continue;
        const auto row = static_cast<std::int32_t>(i + 1);
        SetCurrent(row);
        RaiseViewEvent(ViewEvent::SearchListDoubleClick, row);
        return;
    }
}

void SearchResultList::OnMouseMove(PointRecord point) {
    // With no rows there is not even a repaint.
    if (m_rows.empty()) return;
    const auto [first, last] = VisibleRows();
    // A point over no visible row leaves the previous hover as it was; only OnMouseLeave and Clear
    // reset it.
    for (std::size_t i = first; i < last; ++i) {
        if (PtInRectF(Narrowed(m_rows[i].rect, kHoverMarginRight), point)) {
            m_hover = static_cast<std::int32_t>(i + 1);
            break;
        }
    }
    Refresh();
}

void SearchResultList::OnWheel(std::int32_t notches) {
    // Repaints only when the wheel actually moved the offset.
    if (ScrollRowsByWheel(m_scroll_bar, m_scroll_offset, notches)) Refresh();
}

void SearchResultList::OnMouseLeave() {
    m_hover = 0;
    Refresh();
}

void SearchResultList::OnChildEvent(ObjectHandle sender, const ControlEventRecord& record) {
    // Bar events go through Update, so the rows are placed again from the new value before the
    // repaint.
    if (ScrollRowsWithBar(m_scroll_bar, m_scroll_offset, sender, record)) Update();
}

void SearchResultList::OnDestroy() {
    m_rows.clear();
    m_hover = 0;
    m_current = 0;
    // Clearing m_fonts_made after the fonts are freed makes any later Draw return before it uses
    // them.
    m_saved_row = 0;
    for (FontSet& set : m_fonts) FreeFontSet(set);
    m_fonts_made = false;
}

// --- Painting -----------------------------------------------------------------------------------------

std::pair<std::size_t, std::size_t> SearchResultList::VisibleRows() const {
    // An empty list or a non-positive row height gives the empty range.
    if (m_rows.empty() || m_row_height <= 0) return {0, 0};
    // Rows are stacked from the first one's y down, one row height each; rows outside draw nothing.
    const double first_y = m_rows.front().rect.y;
    // One extra row is taken on each side and both ends are clamped to 0..size; with the first row
    // at -45, a height of 30 and a list 100 high, from is floor(1.5) - 1 = 0 and to is ceil(4.83)
    // + 1 = 6.
    const double from = std::floor((0 - first_y) / m_row_height) - 1;
    const double to = std::ceil((GetHeight() - first_y) / m_row_height) + 1;
    const auto clamp = [this](double v) {
        return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(m_rows.size())));
    };
    return {clamp(from), clamp(to)};
}

void SearchResultList::Draw(GpGraphics* graphics) {
    if (!m_fonts_made) return;
    GdipSetSmoothingMode(graphics, SmoothingModeHighSpeed);
    FillSolidRect(graphics, kListShade, 0, 0, GetWidth(), GetHeight());
    // The empty text goes in a 20-pixel band at y 30.
    if (m_rows.empty()) {
        DrawSkinText(graphics, m_fonts[SearchListFont::Empty], RowText(m_empty_text),
                     RectF{0, 30, static_cast<float>(m_create_rect.width), 20}, true);
        return;
    }
    // The static texts are converted to the ANSI code page once, on the first paint with rows.
    static const std::string saved_text = orvo::cp::Utf8ToAnsi("已下载");
    static const std::string hover_text = orvo::cp::Utf8ToAnsi("双击下载→");
    const auto [first, last] = VisibleRows();
    for (std::size_t i = first; i < last; ++i) {
        const SearchResultItem& item = m_rows[i];
        const RectF& r = item.rect;
        const auto row = static_cast<std::int32_t>(i + 1);
        // The title column is 150 wide at x 20 and the right column is the row's last 150 pixels;
        // both are 17 high, 7 pixels below the row's top.
        const RectF title_rect{20, r.y + 7, 150, 17};
        const RectF right_rect{r.width - 150, r.y + 7, 150, 17};
        // The current row wins over the hovered one, and only the current row shows the saved
        // mark; a saved row that is no longer current shows its artist again.
        if (row == m_current) {
            Fill(graphics, kCurrentShade, 0, r.y, r.width, r.height);
            Fill(graphics, kSkyBlue, 0, r.y, 5, r.height);
            DrawSkinText(graphics, m_fonts[SearchListFont::Current], RowText(item.title), title_rect, true);
            DrawSkinText(graphics, m_fonts[SearchListFont::Row], RowText(row == m_saved_row ? saved_text : item.artist),
                         right_rect, true);
        } else if (row == m_hover) {
            Fill(graphics, kHoverFill, 0, r.y, r.width, r.height);
            DrawSkinText(graphics, m_fonts[SearchListFont::Row], RowText(item.title), title_rect, true);
            DrawSkinText(graphics, m_fonts[SearchListFont::Row], RowText(hover_text), right_rect, true);
        } else {
            DrawSkinText(graphics, m_fonts[SearchListFont::Row], RowText(item.title), title_rect, true);
            DrawSkinText(graphics, m_fonts[SearchListFont::Row], RowText(item.artist), right_rect, true);
        }
        // Each row gets a separator along its top edge.
        DrawStyledLine(graphics, kSeparator, 0, r.y, r.width, r.y, 1.0f);
    }
}
