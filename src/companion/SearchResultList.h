#pragma once
// SearchResultList: the search window's list of hits, a trimmed sibling of the main program's song
// list: rows of three texts (title, artist, download address) without images or database, one
// layout, its own vertical scroll bar (scrolling shared with the song lists, controls/RowScrolling.h),
// a hovered row and a current row, and one view event: 20 when a row is double-clicked (value: the
// row number). Rows are numbered from 1; 0 means none.
// The list also remembers which row's lyrics were saved in this listing (forgotten by Clear): the
// current row shows "已下载" once its file is written, its artist until then.
// Threads: the UI thread only; workers hand their rows over through UiTaskQueue.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/Control.h"
#include "controls/ScrollBar.h"
#include "framework/FontSet.h"
#include "framework/SlotArray.h"

// The list's fonts, by use: row texts, the current row's title, the empty-list text.
enum class SearchListFont : std::size_t { Row, Current, Empty };
inline constexpr std::size_t kSearchListFontCount = 3;

struct SearchResultItem {
    std::string title;
    RectF rect{};  // zero until the next Layout
    std::string artist;
    std::string url;
    std::string extra;  // kept with the row, never read
};

class SearchResultList : public Control {
  public:
    SearchResultList() = default;
    ~SearchResultList() override;

    using Control::Create;

    // --- Overrides ----------------------------------------------------------------------------------
    void OnDoubleClick(PointRecord point) override;
    void OnMouseMove(PointRecord point) override;
    void Draw(GpGraphics* graphics) override;
    void OnDestroy() override;
    bool TakesWheel() const override { return true; }
    void OnWheel(std::int32_t notches) override;
    void OnMouseLeave() override;
    void OnChildEvent(ObjectHandle sender, const ControlEventRecord& record) override;

    // --- Own operations, in order --------------------------------------------------------------------
    virtual bool IsValidRow(std::int32_t row) const;
    // Control::Create (not focusable), the scroll bar at (width - 11, 0, 12, height) with the list as
    // its listener, the three font sets, then Update. False when Control::Create refuses.
    virtual bool Create(ObjectHandle parent, std::int32_t left, std::int32_t top, std::int32_t width,
                        std::int32_t height, bool visible, bool disabled, std::int32_t row_height,
                        std::string_view empty_text);
    // The offset (0 at the top, negative when scrolled down) kept within the scroll range; unless
    // clamp_only, the scroll bar takes its value and repaints. Returns the kept offset.
    virtual std::int32_t SetScrollOffset(std::int32_t offset, bool clamp_only = false);
    // Every row's rectangle from the scroll bar's value, and the scroll bar's range and visibility.
    virtual void Layout();
    // Layout, then Refresh.
    virtual void Update();
    virtual std::int32_t RaiseViewEvent(ViewEvent event, std::int32_t value);
    // current := row, whatever its value; repaints.
    virtual void SetCurrent(std::int32_t row);
    virtual std::int32_t Count() const;
    virtual std::int32_t GetHoverRow() const;
    virtual std::int32_t GetCurrent() const;
    // Appends a row; no layout, no repaint.
    virtual void AddItem(std::string_view title, std::string_view artist = {}, std::string_view url = {},
                         std::string_view extra = {});
    // A copy of the row's field; "" for a row outside 1..Count.
    virtual std::string GetUrl(std::int32_t row) const;
    virtual std::string GetTitle(std::int32_t row) const;
    // Hover and current := 0, every row removed, the saved mark forgotten, the scroll bar's maximum
    // 0; no repaint.
    virtual void Clear();

    // The row whose lyrics were saved in this listing; 0 for none. No repaint.
    void MarkSaved(std::int32_t row);
    std::int32_t SavedRow() const { return m_saved_row; }

    // --- State queries ------------------------------------------------------------------------------
    // The rows in list order (row n is element n - 1), each with its rectangle as last placed.
    const std::vector<SearchResultItem>& Rows() const { return m_rows; }
    // Minus the scroll bar's value, pixels.
    std::int32_t ScrollOffset() const { return m_scroll_offset; }
    // The list's own bar along its right edge; its value is the scroll distance, pixels.
    ScrollBar& GetScrollBar() { return m_scroll_bar; }

  private:
    std::vector<SearchResultItem> m_rows;
    ScrollBar m_scroll_bar;
    std::int32_t m_row_height = 0;  // pixels
    std::int32_t m_hover = 0;
    std::int32_t m_current = 0;
    SlotArray<SearchListFont, FontSet, kSearchListFontCount> m_fonts;
    bool m_fonts_made = false;         // from Create to OnDestroy
    std::int32_t m_scroll_offset = 0;  // minus the scroll bar's value
    RectRecord m_create_rect;
    std::string m_empty_text;
    std::int32_t m_saved_row = 0;

    void PlaceRows(std::int32_t value);
    // The 0-based rows [first, last) whose rectangle may meet the list's height.
    std::pair<std::size_t, std::size_t> VisibleRows() const;
};
