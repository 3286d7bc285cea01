/*
 * Builds the play-queue popup's window and controls, and forwards every queue operation to the
 * MusicListView member. Create has to run first, because until then the window, title bar and list
 * have no handles for ShowAt, the handle getters or the list calls to act on. The caption controls
 * hang off the title bar's handle, while the list hangs off the window's handle. Handles are
 * looked up by 1-based numbers, and a number out of range gives 0.
 */
#include "views/PlayQueuePanel.h"

#include "framework/Colour.h"
#include "framework/SkinResources.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/win/User.h"

// The one global panel. Constructing it makes no window; Create does.
PlayQueuePanel MainPlayQueue;

namespace {

using orvo::cp::Utf8ToAnsi;

}  // namespace

void PlayQueuePanel::Create() {
    SkinWindowOptions options;
    options.style = kWindowToolWindow;
    options.background_colour = ArgbColor(0x362D29);
    options.native_title_only = true;
    options.veil_off = true;
    options.caption_drag = false;
    // A failed window is only logged, and the children below are still created against its handle.
    if (!m_window.Create(options)) OrvoLog("views", "the play queue's window was not made: the queue shows nothing");

    // Made before the buttons and label because they take its handle, read on the next line, as
    // their parent. It spans the popup's full 450 width and its top 40 pixels.
    m_title_bar.Create(m_window.Handle(), RectRecord{0, 0, 450, 40}, MakeArgb(50, 0, 0, 0), BarKind::Filled);
    const ObjectHandle bar = m_title_bar.GetHandle();
    m_image_buttons[0].Create(bar, RectRecord{420, 10, 23, 23}, GetSkinFile("\\win\\01\\skin_close_001.png"),
                              GetSkinFile("\\win\\01\\skin_close_002.png"));
    m_image_buttons[1].Create(bar, RectRecord{390, 10, 23, 23}, GetSkinFile("\\menu\\Delete1.png"),
                              GetSkinFile("\\menu\\Delete.png"));
    m_labels[0].Create(bar, RectRecord{10, 10, 100, 30}, NewWideText(Utf8ToAnsi("播放列队")), LabelBackground::None,
                       MakeTextStyle(kTextBold, std::nullopt, 18, MakeArgb(200, 255, 255, 255)), 30);
    const orvo::Bytes add_icon = GetSkinFile("\\b\\musical121.png");
    ButtonOptions add;
    add.caption = NewWideText(Utf8ToAnsi("添加歌曲"));
    add.text_style = MakeTextStyle(kTextAlignNear | kTextLineCentre);
    add.style = ButtonStyle::IconText;
    add.fill_colour = 0;
    add.selected_colour = MakeArgb(45, 0, 0, 0);
    add.hover_colour = MakeArgb(45, 0, 0, 0);
    add.first_image = add_icon;
    m_buttons[0].Create(bar, RectRecord{300, 8, 90, 30}, add);
    // Sits 5 pixels in and just under the 40-pixel bar, 440 x 350 inside the 450 x 400 window that
    // ShowAt sizes.
    m_list.Create(m_window.Handle(), 5, 45, 440, 350, true, false, 40, MusicListMode::Queue,
                  Utf8ToAnsi("列队还没有歌曲~！"));
    // One full repaint once every child exists.
    m_window.RepaintAll();
}

void PlayQueuePanel::ShowAt(std::int32_t x, std::int32_t y) {
    m_window.Move(x + 550, y + 142, 450, 400);
    ShowWindow(m_window.Hwnd(), SW_SHOW);
    ::SetFocus(m_window.Hwnd());
}

void PlayQueuePanel::Hide() {
    ShowWindow(m_window.Hwnd(), SW_HIDE);
}

void PlayQueuePanel::SetWindowHandler(MessageHook hook) {
    m_window.SetHandlers(std::nullopt, hook, std::nullopt);
}

void PlayQueuePanel::SetControlHandler(ControlEventCallback callback) {
    // All five slots of each array get the callback, including those Create never made, so one
    // handler receives the close, delete and add-button clicks and the list's events.
    for (ImageButton& button : m_image_buttons) button.SetEventCallback(callback);
    for (Button& button : m_buttons) button.SetEventCallback(callback);
    m_list.SetEventCallback(callback);
}

ObjectHandle PlayQueuePanel::GetCaptionButtonHandle(std::int32_t index) const {
    // Index 1 to 5 maps to m_buttons[index - 1], so 1 gives the add button's handle. An index of
    // 0, 6 or anything negative gives 0 without touching the array.
    return index >= 1 && index <= 5 ? m_buttons[static_cast<std::size_t>(index - 1)].GetHandle() : 0;
}

ObjectHandle PlayQueuePanel::GetButtonHandle(PlayQueueButton button) const {
    const auto index = static_cast<std::int32_t>(button);
    // The enum's value picks the slot the same way: Delete = 2 reads m_image_buttons[1].
    return index >= 1 && index <= 5 ? m_image_buttons[static_cast<std::size_t>(index - 1)].GetHandle() : 0;
}

ObjectHandle PlayQueuePanel::ListHandle() const {
    return m_list.GetHandle();
}

void PlayQueuePanel::Clear() {
    m_list.Clear();
    m_list.Update();
}

std::int32_t PlayQueuePanel::GetCurrent() const {
    return m_list.GetCurrent();
}

const SongEntry& PlayQueuePanel::GetSong(std::int32_t row) const {
    return m_list.GetSong(row);
}

std::string PlayQueuePanel::GetText(std::int32_t row, std::string_view key) const {
    return m_list.GetText(row, key);
}

std::int32_t PlayQueuePanel::GetValue(std::int32_t row, std::string_view key) const {
    return m_list.GetValue(row, key);
}

void PlayQueuePanel::Update() {
    m_list.Update();
}

void PlayQueuePanel::AddItem(const SongEntry& song, std::int32_t zjid) {
    m_list.AddItem(song, zjid);
}

std::int32_t PlayQueuePanel::Count() const {
    return m_list.Count();
}

void PlayQueuePanel::MarkError(std::int32_t row, std::string_view table, std::int32_t id) {
    m_list.MarkError(row, table, id);
}

void PlayQueuePanel::AddPlayCount(std::int32_t row, std::string_view table, std::int32_t id) {
    m_list.AddPlayCount(row, table, id);
}

void PlayQueuePanel::SetLastPlayed(std::int32_t row, std::string_view table, std::int32_t id) {
    m_list.SetLastPlayed(row, table, id);
}

bool PlayQueuePanel::SetPlayIcon(bool playing) {
    return m_list.SetPlayIcon(playing);
}

void PlayQueuePanel::SetCurrent(std::int32_t row) {
    m_list.SetCurrent(row);
}

void PlayQueuePanel::SetPlayingPath(std::string_view path) {
    m_list.SetPlayingPath(path);
}

void PlayQueuePanel::ShowSongTime(std::string_view table, std::int32_t id, std::string_view time) {
    m_list.ShowSongTime(table, id, time);
}

HWND PlayQueuePanel::Hwnd() const {
    return m_window.Hwnd();
}
