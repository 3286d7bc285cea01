// The song and group lists of the default skin in every state, for the end-to-end screenshot test:
// above, a group list (a current and a hovered group), a song list (a playing row with its pause
// button, a hovered row with its buttons, liked rows, scrolled so that a row is cut by the top) and a
// queue (two rows of the playing path, a hovered row); below, the three lists empty. Once painted the
// program writes what its window presented, then runs its message loop until the lifetime has passed.
//
//   musiclist_demo OUT-FOLDER LIFETIME-MS
//
// OUT-FOLDER/presented.bin: int32 width, int32 height, then width x height premultiplied BGRA words.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "library/GroupTableName.h"
#include "platform/kernel/CodePage.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"
#include "views/MusicListView.h"

namespace {

using orvo::cp::Utf8ToAnsi;

UINT_PTR s_quit_timer = 0;
UINT_PTR s_write_timer = 0;
std::string s_out_folder;
SkinWindow* s_window = nullptr;

void Write(const orvo::testing::Pixels& pixels, const std::string& name) {
    std::ofstream out(s_out_folder + "/" + name, std::ios::binary);
    const std::int32_t size[2] = {pixels.width, pixels.height};
    out.write(reinterpret_cast<const char*>(size), sizeof(size));
    out.write(reinterpret_cast<const char*>(pixels.data.data()),
              static_cast<std::streamsize>(pixels.data.size() * sizeof(std::uint32_t)));
}

void OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (id == s_write_timer) {
        KillTimer(nullptr, s_write_timer);
        Write(orvo::testing::PresentedPixels(s_window->Hwnd()), "presented.bin");
        return;
    }
    if (id == s_quit_timer) PostQuitMessage(0);
}

void AddSongs(MusicListView& list, int count, const std::string& same_path = {}) {
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        // The second title is wider than any column: it shows on one line, cut with an ellipsis.
        const std::string title =
            i == 2 ? Utf8ToAnsi("一首名字很长很长的示例歌曲 A Very Long Song Title That Goes On And On 完")
                   : Utf8ToAnsi("示例歌曲 ") + n;
        list.AddItem(SongEntry{.id = i,
                               .table = "T",
                               .title = title,
                               .gs = Utf8ToAnsi("歌手 ") + n,
                               .time = "0" + std::to_string(i % 6) + ":3" + n,
                               .path = same_path.empty() || i > 2 ? "/music/" + n + ".mp3" : same_path,
                               .pj = i % 3 == 0 ? 5 : 0});
    }
    list.Update();
}

// The row drawn as hovered, as a refill keeps it: the pointer itself hovers one list at a time.
void Hover(MusicListView& list, std::int32_t row) {
    MusicListView::Place place = list.GetPlace();
    place.hover_table = list.GetSong(row).table;
    place.hover_id = list.GetSong(row).id;
    list.RestorePlace(place);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: musiclist_demo OUT-FOLDER LIFETIME-MS\n");
        return 2;
    }
    s_out_folder = argv[1];
    ToolkitStartup();

    static SkinWindow window;
    s_window = &window;
    SkinWindowOptions options;
    options.rect = RectRecord{40, 40, 1200, 600};
    options.style = 0;
    options.background_colour = ArgbColor(0x4A2E1E);
    options.veil_off = true;
    if (!window.Create(options)) {
        std::fprintf(stderr, "musiclist_demo: the window could not be made\n");
        return 1;
    }
    window.Visible(true);

    static MusicListView groups, songs, queue, no_groups, no_songs, no_queue;
    groups.Create(window.Handle(), 10, 10, 199, 145, true, false, 30, MusicListMode::Groups,
                  Utf8ToAnsi("未添加个性分类！"));
    for (const char* name : {"流行", "摇滚", "爵士", "古典", "民谣"}) {
        groups.AddItem(GroupTableName(Utf8ToAnsi(name), kGroupNameKey));
    }
    groups.Update();
    groups.SetCurrent(2);
    Hover(groups, 3);

    songs.Create(window.Handle(), 220, 10, 520, 310, true, false, 40, MusicListMode::Songs,
                 Utf8ToAnsi("本专辑列表空空如也！"));
    AddSongs(songs, 14);
    songs.SetPlayingPath("/music/3.mp3");
    songs.SetPlayIcon(true);
    songs.SetScrollOffset(-20);
    Hover(songs, 5);

    queue.Create(window.Handle(), 750, 10, 440, 350, true, false, 40, MusicListMode::Queue,
                 Utf8ToAnsi("列队还没有歌曲~！"));
    AddSongs(queue, 6, "/music/same.mp3");
    queue.SetPlayingPath("/music/same.mp3");
    queue.SetPlayIcon(false);
    queue.SetCurrent(1);
    Hover(queue, 4);

    no_groups.Create(window.Handle(), 10, 380, 199, 145, true, false, 30, MusicListMode::Groups,
                     Utf8ToAnsi("未添加个性分类！"));
    no_songs.Create(window.Handle(), 220, 380, 520, 200, true, false, 40, MusicListMode::Songs,
                    Utf8ToAnsi("本专辑列表空空如也！"));
    no_queue.Create(window.Handle(), 750, 380, 440, 200, true, false, 40, MusicListMode::Queue,
                    Utf8ToAnsi("列队还没有歌曲~！"));
    for (MusicListView* list : {&groups, &songs, &queue, &no_groups, &no_songs, &no_queue}) list->Refresh();
    window.RepaintAll();

    s_write_timer = SetTimer(nullptr, 0, 300, &OnTimer);
    s_quit_timer = SetTimer(nullptr, 0, static_cast<UINT>(std::atoi(argv[2])), &OnTimer);
    RunMessageLoop();
    std::_Exit(0);
}
