/*
 * Builds and runs the tray popup in one white tool window. Build creates the window, adds the
 * fixed items through AddItem and then the transport row, title and volume slider, whose creation
 * ends with Layout stacking the item buttons below the header. ShowAtCursor sizes the window from
 * Layout's content size plus the header, places it by the cursor within the work area and shows it
 * topmost; Hide hides it. Item buttons live in a fixed array of 50, and m_records counts how many
 * are in use, so ItemCount, GetItemHandle and SetItemText reach only built items.
 */
#include "views/TrayMenu.h"

#include <algorithm>

#include "controls/MenuPointer.h"
#include "engine/PlaybackState.h"
#include "framework/Colour.h"
#include "framework/SkinResources.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/win/User.h"

TrayMenu MainTrayMenu;

namespace {

using orvo::cp::Utf8ToAnsi;

constexpr std::int32_t kItemWidth = 200;
constexpr std::int32_t kItemHeight = 30;
constexpr std::int32_t kSeparatorHeight = 3;
constexpr std::int32_t kItemsTop = 110;
constexpr std::int32_t kItemLeft = 5;
constexpr std::int32_t kHeaderHeight = 100;  // transport row, volume and title above the items
constexpr std::int32_t kBelowCursor = 14;

struct ItemText {
    const char* text;  // UTF-8; empty for a separator
    const char* icon;  // skin entry; null for a separator
};
constexpr ItemText kItems[] = {
    {"开启桌面歌词", "\\menu\\lrc.png"},
    {"锁定桌面歌词", "\\menu\\Lock.png"},
    {"", nullptr},
    {"选项设置", "\\menu\\Settings.png"},
    {"", nullptr},
    {"关于软件", "\\menu\\Update.png"},
    {"退出", "\\menu\\Exit.png"},
};
// Build adds one item per entry and GetItemHandle counts from 1, so seven entries make the last
// one number 7, TrayMenuItem::Exit.
static_assert(std::size(kItems) == static_cast<std::size_t>(TrayMenuItem::Exit), "the last item is the exit");

}  // namespace

TrayMenu::~TrayMenu() {
    OnDestroy();
}

void TrayMenu::OnDestroy() {
    m_window.Destroy();
    m_records.clear();
    m_windows.clear();
    for (Button& item : m_items) item.Destroy();
    for (ImageButton& button : m_transport) button.Destroy();
    m_title.Destroy();
    m_volume.Destroy();
}

void TrayMenu::Build() {
    SkinWindowOptions options;
    options.style = kWindowToolWindow;
    options.background_colour = MakeArgb(255, 255, 255, 255);
    options.native_title_only = true;
    options.veil_off = true;
    options.caption_drag = false;
    // A failed window is only logged; the rest of Build still runs.
    if (!m_window.Create(options)) OrvoLog("views", "the tray menu's window was not made: the menu shows nothing");
    m_window.SetHandlers(std::nullopt, std::nullopt, MenuPointerHook);
    m_window.RepaintAll();

    m_records.clear();
    m_windows.clear();
    // The own window becomes record 0, which Layout sizes and Hide hides.
    m_windows.push_back(WindowRecord{0, m_window.Hwnd(), 0, 0});
    m_own_window_index = 0;

    for (const ItemText& item : kItems) {
        // Entries without an icon become separators with an empty caption.
        if (item.icon) {
            AddItem(Utf8ToAnsi(item.text), GetSkinFile(item.icon));
        } else {
            AddItem("", {}, kTrayMenuSeparatorStyle);
        }
    }
    BuildTransportRow();
}

void TrayMenu::SetWindowHandler(MessageHook hook) {
    m_window.SetHandlers(std::nullopt, hook, std::nullopt);
}

void TrayMenu::SetTitle(std::string_view text) {
    m_title.SetText(NewShownText(text));
    m_title.Refresh();
}

bool TrayMenu::AddItem(std::string_view text, std::span<const std::uint8_t> icon, ButtonStyle style) {
    // At 50 records, every button of m_items is in use.
    if (m_records.size() >= kTrayMenuMaxItems) return false;
    ItemRecord record;
    record.style = style;
    record.height = static_cast<float>(style == kTrayMenuSeparatorStyle ? kSeparatorHeight : kItemHeight);
    // The next free button is the one at the record count, so buttons and records share the same
    // index.
    Button& button = m_items[m_records.size()];
    m_records.push_back(record);
    ButtonOptions options;
    options.caption = NewWideText(text);
    options.text_style =
        MakeTextStyle(kTextGlow | kTextLineCentre | kTextAlignNear, std::nullopt, std::nullopt, MakeArgb(254, 0, 0, 0));
    options.style = style;
    options.fill_colour = MakeArgb(100, 255, 255, 255);
    options.hover_colour = MakeArgb(100, 255, 0, 0);
    options.first_image = icon;
    // Made at a 1 x 1 placeholder; Layout gives the real bounds.
    button.Create(m_window.Handle(), RectRecord{0, 0, 1, 1}, options);
    return true;
}

void TrayMenu::BuildTransportRow() {
    const ObjectHandle window = m_window.Handle();
    m_title.Create(window, RectRecord{0, 50, 200, 22}, NewWideText(TitleTexts[2]), LabelBackground::None,
                   MakeTextStyle(kTextAlignCentre, std::nullopt, 18, MakeArgb(255, 0, 0, 0)), 0);
    m_transport[0].Create(window, RectRecord{35, 8, 32, 32}, GetSkinFile("\\menu\\Back_normal.png"),
                          GetSkinFile("\\menu\\Back_hover.png"));
    m_transport[1].Create(window, RectRecord{85, 8, 32, 32}, GetSkinFile("\\menu\\Play_normal.png"),
                          GetSkinFile("\\menu\\Play_hover.png"));
    m_transport[2].Create(window, RectRecord{135, 8, 32, 32}, GetSkinFile("\\menu\\Forward_normal.png"),
                          GetSkinFile("\\menu\\Forward_hover.png"));
    m_transport[3].Create(window, RectRecord{10, 79, 27, 26}, GetSkinFile("\\menu\\lo.png"),
                          GetSkinFile("\\menu\\ln.png"));
    SliderOptions slider;
    slider.min = 0;
    slider.max = 100;
    slider.value = 0;
    slider.style = SliderStyle::Bar;
    slider.fill_colour = MakeArgb(70, 255, 0, 0);
    slider.track_colour = MakeArgb(255, 128, 128, 128);
    m_volume.Create(window, RectRecord{38, 67, 150, 50}, slider);
    // Lays out the items added before the row, which Build makes last.
    Layout();
}

ObjectHandle TrayMenu::GetControlHandle(std::int32_t index, std::int32_t kind) {
    if (kind == 1) {
        // Index 1 to 4 maps to m_transport[0] to m_transport[3].
        if (index < 1 || index > static_cast<std::int32_t>(m_transport.size())) return 0;
        return m_transport[static_cast<std::size_t>(index - 1)].GetHandle();
    }
    return m_volume.GetHandle();
}

void TrayMenu::SetVolume(std::int32_t value) {
    m_volume.Value(value);
    // Any nonzero volume shows the lo image normally and ln on hover; 0 swaps them.
    if (value != 0) {
        m_transport[3].SetImages(GetSkinFile("\\menu\\lo.png"), GetSkinFile("\\menu\\ln.png"));
    } else {
        m_transport[3].SetImages(GetSkinFile("\\menu\\ln.png"), GetSkinFile("\\menu\\lo.png"));
    }
}

std::int32_t TrayMenu::GetVolume() {
    return m_volume.Value();
}

void TrayMenu::SetPlayButton(bool playing) {
    if (playing) {
        m_transport[1].SetImages(GetSkinFile("\\menu\\Pause_normal.png"), GetSkinFile("\\menu\\Pause_hover.png"));
    } else {
        m_transport[1].SetImages(GetSkinFile("\\menu\\Play_normal.png"), GetSkinFile("\\menu\\Play_hover.png"));
    }
}

void TrayMenu::Layout() {
    m_content_width = kItemWidth;
    m_content_height = 0;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        ItemRecord& record = m_records[i];
        record.width = static_cast<float>(m_content_width);
        const auto height = static_cast<std::int32_t>(record.height);
        // Items stack from y 110, 5 pixels in and 188 wide. With Build's seven entries, 30-pixel
        // items sit at 110 and 140, a 3-pixel separator at 170, settings at 173, a separator at
        // 203, then items at 206 and 236, for a content height of 156.
        m_items[i].SetBounds(kItemLeft, kItemsTop + m_content_height, m_content_width - 12, height);
        m_content_height += height;
    }
    // Skipped when no window record exists, as before Build.
    if (static_cast<std::size_t>(m_own_window_index) < m_windows.size()) {
        m_windows[static_cast<std::size_t>(m_own_window_index)].width = m_content_width;
        m_windows[static_cast<std::size_t>(m_own_window_index)].height = m_content_height;
    }
}

HWND TrayMenu::GetWindowHandle() const {
    return m_window.Hwnd();
}

std::int32_t TrayMenu::ItemCount() const {
    return static_cast<std::int32_t>(m_records.size());
}

void TrayMenu::ShowAtCursor() {
    SetVolume(CurrentVolume);
    const std::int32_t width = m_content_width;
    // With Build's items: 156 + 100 + 14 = 270 pixels.
    const std::int32_t height = m_content_height + kHeaderHeight + kBelowCursor;
    POINT cursor{};
    GetCursorPos(&cursor);
    std::int32_t left = cursor.x - width;
    // The bottom edge lies 14 pixels below the cursor: top = cursor.y - 256 for a height of 270.
    std::int32_t top = cursor.y + kBelowCursor - height;
    RECT work{0, 0, 0, 0};
    // Without a usable work area, the menu keeps its cursor-based position unclamped.
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left && work.bottom > work.top) {
        // Wholly on the work area: moved sideways, and opening downward from the cursor when its top
        // would lie above the work area. A menu larger than the area keeps its top-left corner on it.
        if (top < work.top) top = cursor.y;
        // Example: cursor (1000, 200) on a 1920 x 1040 work area starting at 0. The top of -56
        // lies above it, so top becomes 200; left 800 and top 200 then pass both clamps.
        left = std::max(std::min(left, static_cast<std::int32_t>(work.right) - width),
                        static_cast<std::int32_t>(work.left));
        top = std::max(std::min(top, static_cast<std::int32_t>(work.bottom) - height),
                       static_cast<std::int32_t>(work.top));
    }
    m_left = left;
    m_top = top;
    m_window.Move(left, top, width, height);
    // SetWindowPos raises the window to the topmost band at the same position and size.
    SetWindowPos(m_window.Hwnd(), HWND_TOPMOST, left, top, width, height, 0);
    ShowWindow(m_window.Hwnd(), SW_SHOW);
    ::SetFocus(m_window.Hwnd());
    HoldPointerForMenu(m_window.Hwnd());
}

void TrayMenu::Hide() {
    // Every recorded window is hidden, then the menu window itself in case no record holds it.
    for (const WindowRecord& record : m_windows) ShowWindow(record.hwnd, SW_HIDE);
    ShowWindow(m_window.Hwnd(), SW_HIDE);
}

void TrayMenu::SetControlHandler(ControlEventCallback callback) {
    // Set on all 50 item buttons, including those not built.
    for (Button& item : m_items) item.SetEventCallback(callback);
    for (ImageButton& button : m_transport) button.SetEventCallback(callback);
    m_volume.SetEventCallback(callback);
}

ObjectHandle TrayMenu::GetItemHandle(std::int32_t n) {
    // Separators count, so 4 is the settings item.
    if (n < 1 || n > ItemCount()) return 0;
    return m_items[static_cast<std::size_t>(n - 1)].GetHandle();
}

void TrayMenu::SetItemText(std::int32_t n, std::string_view text) {
    // Out-of-range numbers are ignored.
    if (n < 1 || n > ItemCount()) return;
    Button& item = m_items[static_cast<std::size_t>(n - 1)];
    item.SetText(NewWideText(text));
    item.Refresh();
}
