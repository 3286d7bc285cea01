#pragma once
// PlayQueuePanel: the play-queue popup of the main window: a tool window of its own (no taskbar
// entry, no caption dragging) with a title bar, the marquee title "播放列队", a close and a delete
// image button, the "添加歌曲" button (drawn; nobody handles its click) and the queue list, a
// MusicListView in queue mode. Everything else is a pass-through to the list, so the rest of the program
// never touches the list directly. The panel itself is never created as a control; its members are.
// Threads: the UI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/BarShape.h"
#include "controls/Button.h"
#include "controls/Control.h"
#include "controls/ImageButton.h"
#include "controls/TextLabel.h"
#include "framework/SkinWindow.h"
#include "views/MusicListView.h"

// The image buttons of the title bar, numbered as GetButtonHandle counts them.
enum class PlayQueueButton : std::int32_t { Close = 1, Delete = 2 };

class PlayQueuePanel : public Control {
  public:
    PlayQueuePanel() = default;
    ~PlayQueuePanel() override = default;

    using Control::Create;
    using Control::GetText;

    // Builds the hidden popup with its title bar, buttons and list.
    virtual void Create();
    // Moves the window to (x + 550, y + 142, 450 x 400), shows it and gives it the focus.
    virtual void ShowAt(std::int32_t x, std::int32_t y);
    virtual void Hide();
    // The window's message pre-hook (the caption handler and post-hook stay).
    virtual void SetWindowHandler(MessageHook hook);
    // The event procedure of the image buttons, the buttons (created or not) and the queue list.
    virtual void SetControlHandler(ControlEventCallback callback);
    // Button `index` (1: "添加歌曲"); 0 for one never created.
    virtual ObjectHandle GetCaptionButtonHandle(std::int32_t index) const;
    // 0 for a button never created.
    virtual ObjectHandle GetButtonHandle(PlayQueueButton button) const;
    virtual ObjectHandle ListHandle() const;
    // Empties the queue and repaints it at once.
    virtual void Clear();
    virtual std::int32_t GetCurrent() const;
    virtual const SongEntry& GetSong(std::int32_t row) const;
    virtual std::string GetText(std::int32_t row, std::string_view key) const;
    virtual std::int32_t GetValue(std::int32_t row, std::string_view key) const;
    virtual void Update();
    virtual void AddItem(const SongEntry& song, std::int32_t zjid = 0);
    virtual std::int32_t Count() const;
    virtual void MarkError(std::int32_t row, std::string_view table, std::int32_t id);
    virtual void AddPlayCount(std::int32_t row, std::string_view table, std::int32_t id);
    virtual void SetLastPlayed(std::int32_t row, std::string_view table, std::int32_t id);
    virtual bool SetPlayIcon(bool playing);
    virtual void SetCurrent(std::int32_t row);
    virtual void SetPlayingPath(std::string_view path);
    // The queue's rows of the song show `time` (MusicListView::ShowSongTime).
    virtual void ShowSongTime(std::string_view table, std::int32_t id, std::string_view time);
    // The popup's native window (0 before Create).
    virtual HWND Hwnd() const;
    // The queue list, to read its state; changes go through the panel.
    const MusicListView& List() const { return m_list; }

  private:
    SkinWindow m_window;
    std::array<ImageButton, 5> m_image_buttons;  // [0] close, [1] delete; the rest never created
    BarShape m_title_bar;
    std::array<TextLabel, 5> m_labels;  // [0] the title
    std::array<Button, 5> m_buttons;    // [0] "添加歌曲"
    MusicListView m_list;
};

// The main window's play-queue popup.
extern PlayQueuePanel MainPlayQueue;
