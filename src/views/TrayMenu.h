#pragma once
// TrayMenu: the popup that the tray icon's right click opens: a transport row (previous, play/pause,
// next), a mute button and a volume slider, the playing song's title, then the icon items with their
// separators. It builds, places, shows and hides the menu and reports its clicks; what the items do
// is the shell's (the control handler it is given).
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "controls/Button.h"
#include "controls/Control.h"
#include "controls/ImageButton.h"
#include "controls/Slider.h"
#include "controls/TextLabel.h"
#include "framework/SkinWindow.h"

inline constexpr ButtonStyle kTrayMenuItemStyle = ButtonStyle::MenuItem;
inline constexpr ButtonStyle kTrayMenuSeparatorStyle = ButtonStyle::MenuSeparator;
inline constexpr std::size_t kTrayMenuMaxItems = 50;

// The items Build makes, by their number for GetItemHandle (the separators 3 and 5 count).
enum class TrayMenuItem : std::int32_t {
    DesktopLyrics = 1,      // "开启桌面歌词"
    LockDesktopLyrics = 2,  // "锁定桌面歌词"
    Settings = 4,           // "选项设置"
    About = 6,              // "关于软件"
    Exit = 7,               // "退出"
};
// The transport row's buttons, by their index for GetControlHandle with kind 1.
enum class TrayTransport : std::int32_t { Previous = 1, PlayPause = 2, Next = 3, Mute = 4 };

class TrayMenu : public Control {
  public:
    TrayMenu() = default;
    ~TrayMenu() override;

    // Destroys the menu window, empties the lists and destroys the buttons, the title and the slider.
    void OnDestroy() override;

    // --- Own operations -----------------------------------------------------------------------------
    // The menu window (a white tool window), the seven items and the transport row.
    void Build();
    // Installs the menu window's message pre-hook (as PopupMenu::SetWindowHandler does).
    void SetWindowHandler(MessageHook hook);
    // ANSI text, cut to kShownTextLimit units.
    void SetTitle(std::string_view text);
    // Appends an item (ANSI caption, icon image bytes, style); a separator for the separator style.
    // Refused (false, nothing made) past the 50 item buttons.
    bool AddItem(std::string_view text, std::span<const std::uint8_t> icon = {},
                 ButtonStyle style = kTrayMenuItemStyle);
    void BuildTransportRow();
    // kind 1: transport button index (1 previous, 2 play/pause, 3 next, 4 mute; 0 outside 1-4); any
    // other kind: the volume slider.
    ObjectHandle GetControlHandle(std::int32_t index, std::int32_t kind);
    ObjectHandle TransportHandle(TrayTransport button) {
        return GetControlHandle(static_cast<std::int32_t>(button), 1);
    }
    ObjectHandle VolumeSliderHandle() { return GetControlHandle(0, 0); }
    // The slider's value, and the mute button's images swapped at 0.
    void SetVolume(std::int32_t value);
    std::int32_t GetVolume();
    // Playing: the pause images; else the play images.
    void SetPlayButton(bool playing);
    void Layout();
    HWND GetWindowHandle() const;
    std::int32_t ItemCount() const;
    // Left of the cursor with its bottom edge 14 pixels below it, wholly on the work area (moved
    // sideways, opening downward from the cursor when that top would lie above the work area),
    // topmost, shown and focused; the slider shows CurrentVolume.
    void ShowAtCursor();
    void Hide();
    // The event procedure of every item button, the transport buttons and the slider.
    void SetControlHandler(ControlEventCallback callback);
    // Item n (1-based; separators count); 0 outside the items.
    ObjectHandle GetItemHandle(std::int32_t n);
    ObjectHandle GetItemHandle(TrayMenuItem item) { return GetItemHandle(static_cast<std::int32_t>(item)); }
    void SetItemText(std::int32_t n, std::string_view text);

    std::int32_t ContentWidth() const { return m_content_width; }
    std::int32_t ContentHeight() const { return m_content_height; }
    SkinWindow& Window() { return m_window; }

  private:
    struct ItemRecord {
        ButtonStyle style = kTrayMenuItemStyle;
        float x = 0, y = 0, width = 200, height = 30;
    };
    struct WindowRecord {
        std::int32_t index = 0;
        HWND hwnd = nullptr;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    SkinWindow m_window;
    std::array<Button, kTrayMenuMaxItems> m_items;
    std::vector<ItemRecord> m_records;
    std::vector<WindowRecord> m_windows;
    std::int32_t m_own_window_index = 0;
    std::int32_t m_content_width = 0;
    std::int32_t m_content_height = 0;
    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    TextLabel m_title;
    std::array<ImageButton, 4> m_transport;
    Slider m_volume;
};

extern TrayMenu MainTrayMenu;
