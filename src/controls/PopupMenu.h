#pragma once
// PopupMenu: a context menu in a small top-level SkinWindow of its own, whose rows are Buttons in the
// menu styles (item, separator, greyed item). It measures its rows, stacks them with a 7-pixel
// margin, sizes its window to fit and pops up at the pointer, inside the work area, topmost and with
// the keyboard focus, holding the pointer so that a press outside it takes that focus away
// (controls/MenuPointer.h). It does not act on clicks and does not close itself: the owner installs an
// event procedure on the rows and a message hook on the window (hiding the menus on WM_KILLFOCUS).
//
// The class derives from Control only to share its operations; the menu itself is never created as a
// control. Rows are numbered from 1; row 1 is always greyed, as the menu's header. Operations on a
// row outside 1..ItemCount do nothing (and read 0 or empty).
// Threads: UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "controls/Button.h"
#include "controls/Control.h"
#include "framework/FontSet.h"
#include "framework/SkinWindow.h"
#include "framework/TextStyle.h"

inline constexpr std::int32_t kMenuItemRows = 100;

struct PopupMenuItem {
    ButtonStyle style = ButtonStyle::Flat;  // the row Button's style
    RectF size;                             // {0, 0, width, height} of the row, pixels
};

struct MenuWindowRecord {
    std::int32_t number = 0;  // its one-based position in the list
    HWND hwnd = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class PopupMenu : public Control {
  public:
    PopupMenu() = default;
    ~PopupMenu() override;

    void OnDestroy() override;

    // --- Own operations, in order ------------------------------------------------------------------
    // Hides every window of the window list, then the menu's own.
    virtual void HideAll();
    // The owner's pre-hook of the menu window; it sees every message of that window first.
    virtual void SetWindowHook(MessageHook hook);
    // Makes the (hidden) menu window, empties the rows' list and registers the window.
    virtual void CreateWindow();
    // Appends a row: caption + " ", sized {text width + 80, text height + 10} (a separator is 3 pixels
    // high). The row's text is measured with the font the row draws it with (the toolkit default
    // family and size), so the style only gives the call its shape. False, with nothing added, once
    // the menu has its 100 rows.
    virtual bool AddItem(const WideText& text, const TextStyle& style, std::span<const std::uint8_t> icon_bytes,
                         std::optional<ButtonStyle> row_style = std::nullopt);
    // Gives every row the widest row's width and sizes the window to W x (H + 14).
    virtual void Layout(HWND hwnd);
    virtual void SetColours(std::optional<ARGB> background = std::nullopt, std::optional<ARGB> fill = std::nullopt,
                            std::optional<ARGB> hover = std::nullopt);
    virtual HWND Hwnd() const;
    virtual std::int32_t ItemCount() const;
    // Shows "操作UID：<number>" in the header and the menu with its top-left at the pointer, moved
    // inside the work area of the screen when it would cross its right or bottom edge.
    virtual void PopupAt(std::int32_t number = 0);
    // Every row that is not greyed gets the procedure (run it after the rows were added).
    virtual void SetItemEventCallback(ControlEventCallback callback);
    virtual ObjectHandle ItemHandle(std::int32_t row) const;
    // Flat for a row out of range.
    virtual ButtonStyle ItemStyle(std::int32_t row) const;
    virtual void SetItemGreyed(std::int32_t row, std::int32_t greyed);
    // The row's caption in code page 936, with the space AddItem appended.
    virtual std::string ItemText(std::int32_t row) const;
    // The row is not measured again.
    virtual void SetItemText(std::int32_t row, const WideText& text);
    // Empty bytes remove the icon.
    virtual void SetItemIcon(std::int32_t row, std::span<const std::uint8_t> image_bytes);
    // Hides every window of the window list.
    virtual void Hide();

    // The names the player's views use.
    void SetItemHandler(ControlEventCallback callback) { SetItemEventCallback(callback); }
    void SetWindowHandler(MessageHook hook) { SetWindowHook(hook); }

    // --- State queries ------------------------------------------------------------------------------
    // The row's place in the menu window, and the style its text is drawn with; empty outside
    // 1..ItemCount.
    RectRecord ItemRect(std::int32_t row) const;
    TextStyle ItemTextStyle(std::int32_t row) const;
    // The rows as measured (widened to the widest by Layout), in order.
    const std::vector<PopupMenuItem>& Items() const { return m_items; }
    // W, the widest row, which is the window's width, and H, the rows' heights summed (the window is
    // H + 14 high); pixels.
    std::int32_t RowWidth() const { return m_width; }
    std::int32_t RowsHeight() const { return m_height; }
    const std::vector<MenuWindowRecord>& WindowList() const { return m_window_list; }
    // The number PopupAt last showed in the header.
    std::int32_t PopupNumber() const { return m_popup_number; }
    const SkinWindow& Window() const { return m_window; }

  private:
    SkinWindow m_window;
    std::array<Button, kMenuItemRows> m_item_buttons;
    std::vector<PopupMenuItem> m_items;
    std::int32_t m_width = 0;   // W: the widest row, pixels
    std::int32_t m_height = 0;  // H: the rows' heights summed
    std::int32_t m_popup_x = 0;
    std::int32_t m_popup_y = 0;
    std::int32_t m_own_window_index = 0;
    std::vector<MenuWindowRecord> m_window_list;
    std::int32_t m_popup_number = 0;

    // The row's button, or null outside 1..ItemCount.
    Button* RowButton(std::int32_t row);
    const Button* RowButton(std::int32_t row) const;
};
