/*
 * Builds a context menu from a SkinWindow and a fixed array of 100 row Buttons. CreateWindow makes
 * and registers the window, each AddItem measures a row, creates its button inside that window and
 * lays the menu out again, and PopupAt writes the header and shows the window at the pointer.
 * m_items and the first ItemCount buttons stay in step: index i holds row i + 1. Layout leaves the
 * menu's size in m_width and m_height, which PopupAt reads. CreateWindow must run before AddItem,
 * because the buttons are created in m_window.
 */
#include "controls/PopupMenu.h"

#include <algorithm>
#include <string>

#include "controls/MenuPointer.h"
#include "framework/Toolkit.h"
#include "framework/ToolkitDefaults.h"
#include "framework/WideChars.h"
#include "platform/kernel/Log.h"
#include "platform/win/User.h"

namespace {

constexpr std::int32_t kRowMargin = 7;  // pixels around the rows
constexpr float kRowExtraWidth = 80;    // icon column and padding around the text
constexpr float kRowExtraHeight = 10;
constexpr float kSeparatorHeight = 3;
constexpr ARGB kMenuBackground = 0xFFECECEC;
constexpr ARGB kRowFill = 0x64FFFFFF;   // white at alpha 100
constexpr ARGB kRowHover = 0x64FF0000;  // red at alpha 100
constexpr ARGB kRowText = 0xFE000000;
constexpr std::int32_t kRowTextFlags = 4640;  // left-aligned, vertically centred
constexpr float kEpsilon = 1e-7f;

// The bounding box of the caption in the rows' font (the toolkit default family and size, regular),
// laid out from 0, 0 with the default string format on a screen graphics; 0 x 0 when the family is
// not installed.
GpRectF MeasureRowText(const WideText& caption) {
    // Each GDI+ object is deleted once it is no longer needed: the family as soon as the font
    // exists, the graphics right after measuring.
    GpRectF box{0, 0, 0, 0};
    GpFontFamily* family = CreateFontFamily(DefaultFontFamily());
    if (!family) return box;
    GpFont* font = nullptr;
    GdipCreateFont(family, static_cast<REAL>(DefaultFontSize()), FontStyleRegular, UnitWorld, &font);
    GdipDeleteFontFamily(family);
    if (!font) return box;
    GpGraphics* graphics = nullptr;
    GdipCreateFromHWND(nullptr, &graphics);
    if (graphics) {
        const std::u16string units = orvo::text::WideChars(caption);
        // A layout rectangle of zero width and height leaves the string unbounded, so the box is
        // the text's natural extent.
        const GpRectF layout{0, 0, 0, 0};
        GdipMeasureString(graphics, units.c_str(), static_cast<INT>(units.size()), font, &layout, nullptr, &box,
                          nullptr, nullptr);
        GdipDeleteGraphics(graphics);
    }
    GdipDeleteFont(font);
    return box;
}

}  // namespace

PopupMenu::~PopupMenu() {
    Destroy();
}

Button* PopupMenu::RowButton(std::int32_t row) {
    if (row < 1 || row > ItemCount()) return nullptr;
    // Rows are one-based: row 1 is the button at index 0.
    return &m_item_buttons[static_cast<std::size_t>(row - 1)];
}

const Button* PopupMenu::RowButton(std::int32_t row) const {
    if (row < 1 || row > ItemCount()) return nullptr;
    return &m_item_buttons[static_cast<std::size_t>(row - 1)];
}

void PopupMenu::OnDestroy() {
    // The window and the row lists are emptied before the buttons are destroyed; afterwards
    // ItemCount is 0, so every row operation does nothing.
    m_window.Destroy();
    m_window_list.clear();
    m_items.clear();
    for (Button& button : m_item_buttons) button.Destroy();
}

void PopupMenu::Hide() {
    // Once CreateWindow has run, the menu's own window is in this list too.
    for (const MenuWindowRecord& record : m_window_list) ShowWindow(record.hwnd, SW_HIDE);
}

void PopupMenu::HideAll() {
    Hide();
    ShowWindow(Hwnd(), SW_HIDE);
}

void PopupMenu::SetWindowHook(MessageHook hook) {
    m_window.SetHandlers(std::nullopt, hook, std::nullopt);
}

void PopupMenu::CreateWindow() {
    SkinWindowOptions options;
    options.style = kWindowToolWindow;
    options.background_colour = kMenuBackground;
    options.caption_drag = false;
    options.native_title_only = true;
    options.veil_off = true;
    if (!m_window.Create(options)) OrvoLog("controls", "a popup menu's window was not made: the menu shows nothing");
    m_window.SetHandlers(std::nullopt, std::nullopt, MenuPointerHook);
    m_window.RepaintAll();
    // Each call appends a record numbered by its position and points m_own_window_index at it, so
    // a second call adds another record and Layout then updates the new one.
    m_items.clear();
    m_window_list.push_back(
        MenuWindowRecord{static_cast<std::int32_t>(m_window_list.size()) + 1, m_window.Hwnd(), 0, 0});
    m_own_window_index = static_cast<std::int32_t>(m_window_list.size());
}

bool PopupMenu::AddItem(const WideText& text, const TextStyle&, std::span<const std::uint8_t> icon_bytes,
                        std::optional<ButtonStyle> row_style) {
    // A menu has 100 row buttons; a further row would have none.
    if (ItemCount() >= kMenuItemRows) return false;
    WideText caption = text;
    // The space is appended before measuring, so the row's width includes it.
    caption.AppendAnsi(" ");
    const ButtonStyle style = row_style.value_or(ButtonStyle::MenuItem);

    const GpRectF box = MeasureRowText(caption);
    // For example, a caption measured at 40 x 16 gives a row of 120 x 26.
    const float height = style == ButtonStyle::MenuSeparator ? kSeparatorHeight : box.Height + kRowExtraHeight;
    m_items.push_back(PopupMenuItem{style, RectF{0, 0, box.Width + kRowExtraWidth, height}});

    // Index size - 1 is the row just pushed, which keeps the button and the item at the same
    // index.
    Button& button = m_item_buttons[m_items.size() - 1];
    ButtonOptions options;
    options.caption = caption;
    options.text_style = MakeTextStyle(kRowTextFlags, std::nullopt, std::nullopt, kRowText);
    options.style = style;
    options.fill_colour = kRowFill;
    options.hover_colour = kRowHover;
    options.first_image = icon_bytes;
    // The 1 x 1 rectangle is only a placeholder; Layout gives the button its real bounds.
    button.Create(m_window.Handle(), RectRecord{0, 0, 1, 1}, options);

    // Every AddItem greys row 1 again, so SetItemGreyed(1, 0) lasts only until the next row is
    // added.
    SetItemGreyed(1, 1);
    Layout(Hwnd());
    return true;
}

void PopupMenu::Layout(HWND hwnd) {
    m_width = 0;
    m_height = 0;
    MenuWindowRecord* record = nullptr;
    if (m_own_window_index >= 1 && m_own_window_index <= static_cast<std::int32_t>(m_window_list.size())) {
        record = &m_window_list[static_cast<std::size_t>(m_own_window_index - 1)];
        record->width = 0;
        record->height = 0;
    }
    for (const PopupMenuItem& item : m_items) {
        // Ties also win, and the width is truncated. For example, rows 120.6 and 95 wide give W =
        // 120.
        if (item.size.width >= static_cast<float>(m_width) - kEpsilon) {
            m_width = static_cast<std::int32_t>(item.size.width);
            if (record) record->width = m_width;
        }
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        PopupMenuItem& item = m_items[i];
        item.size.width = static_cast<float>(m_width);
        const auto row_height = static_cast<std::int32_t>(item.size.height);
        // Rows are inset 7 pixels on each side and stacked from y 7. For example, rows 26 and 3
        // high give buttons at y 7 and 33, H = 29 and a window of W x 43.
        m_item_buttons[i].SetBounds(kRowMargin, m_height + kRowMargin, m_width - 2 * kRowMargin, row_height);
        m_height += row_height;
        if (record) record->height = m_height;
    }
    MoveWindow(hwnd, 0, 0, m_width, m_height + 2 * kRowMargin, TRUE);
}

void PopupMenu::SetColours(std::optional<ARGB> background, std::optional<ARGB> fill, std::optional<ARGB> hover) {
    if (background) m_window.BackgroundColour(*background);
    for (std::int32_t row = 1; row <= ItemCount(); ++row) {
        Button* button = RowButton(row);
        // Fill and hover are set by separate calls, each leaving the other colour as it was.
        if (fill) button->SetColours(*fill, std::nullopt);
        if (hover) button->SetColours(std::nullopt, *hover);
    }
}

HWND PopupMenu::Hwnd() const {
    return m_window.Hwnd();
}

std::int32_t PopupMenu::ItemCount() const {
    return static_cast<std::int32_t>(m_items.size());
}

void PopupMenu::PopupAt(std::int32_t number) {
    const std::int32_t content_height = m_height;
    m_popup_number = number;
    // Row 1 is the header row that AddItem keeps greyed.
    SetItemText(1, orvo::text::WideTextFromUtf8("操作UID：" + std::to_string(number)));

    POINT pointer{0, 0};
    GetCursorPos(&pointer);
    const std::int32_t width = m_width;
    const std::int32_t height = content_height + 2 * kRowMargin;
    std::int32_t x = pointer.x;
    std::int32_t y = pointer.y;
    RECT work{0, 0, 0, 0};
    // For example, with a work area of 0..1920 x 0..1040, a 200 x 300 menu and the pointer at
    // (1850, 900), the menu lands at (1720, 740).
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left && work.bottom > work.top) {
        // Pushed back from the right and bottom edges first, so a menu larger than the work area keeps
        // its top-left corner on the screen.
        x = std::max(std::min(x, work.right - width), static_cast<std::int32_t>(work.left));
        y = std::max(std::min(y, work.bottom - height), static_cast<std::int32_t>(work.top));
    }
    m_popup_x = x;
    m_popup_y = y;

    m_window.Move(x, y, width, height);
    // SetWindowPos repeats the place and size in order to raise the window to topmost.
    SetWindowPos(Hwnd(), HWND_TOPMOST, x, y, width, height, 0);
    ShowWindow(Hwnd(), SW_SHOW);
    ::SetFocus(Hwnd());
    HoldPointerForMenu(Hwnd());
}

void PopupMenu::SetItemEventCallback(ControlEventCallback callback) {
    for (std::int32_t row = 1; row <= ItemCount(); ++row) {
        Button* button = RowButton(row);
        // Greyed rows, the header among them, get no callback; a row greyed after this call keeps
        // the callback it has.
        if (button->Style() != ButtonStyle::MenuGreyed) button->SetEventCallback(callback);
    }
}

ObjectHandle PopupMenu::ItemHandle(std::int32_t row) const {
    const Button* button = RowButton(row);
    return button ? button->GetHandle() : 0;
}

ButtonStyle PopupMenu::ItemStyle(std::int32_t row) const {
    const Button* button = RowButton(row);
    return button ? button->CurrentStyle() : ButtonStyle::Flat;
}

RectRecord PopupMenu::ItemRect(std::int32_t row) const {
    const Button* button = RowButton(row);
    return button ? button->GetRect() : RectRecord{};
}

TextStyle PopupMenu::ItemTextStyle(std::int32_t row) const {
    const Button* button = RowButton(row);
    return button ? button->CaptionTextStyle() : TextStyle{};
}

void PopupMenu::SetItemGreyed(std::int32_t row, std::int32_t greyed) {
    Button* button = RowButton(row);
    if (!button) return;
    // Only 1 greys the row; any other value makes it a plain item, even when it was a separator.
    button->Style(greyed == 1 ? ButtonStyle::MenuGreyed : ButtonStyle::MenuItem);
    button->Refresh();
}

std::string PopupMenu::ItemText(std::int32_t row) const {
    const Button* button = RowButton(row);
    return button ? button->GetTextAnsi() : std::string();
}

void PopupMenu::SetItemText(std::int32_t row, const WideText& text) {
    Button* button = RowButton(row);
    if (!button) return;
    button->SetText(text);
    button->Refresh();
}

void PopupMenu::SetItemIcon(std::int32_t row, std::span<const std::uint8_t> image_bytes) {
    Button* button = RowButton(row);
    if (button) button->SetImages(image_bytes);
}
