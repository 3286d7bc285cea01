// A skinned window of the default skin, for the end-to-end screenshot test: the toolkit starts from
// the program folder (where the built skin lies), a window with the skin's background picture, icon,
// title and caption buttons is shown, and once it has painted the program writes what it presented
// and its background buffer (the background without buttons) to files, then runs its message loop
// until the lifetime (ms) has passed.
//
//   skinwindow_demo OUT-FOLDER LIFETIME-MS
//
// OUT-FOLDER/presented.bin and OUT-FOLDER/background.bin: int32 width, int32 height, then width x
// height premultiplied BGRA words.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/SkinResources.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "framework/WideChars.h"
#include "platform/testing/PixelReadback.h"
#include "platform/testing/WindowHooks.h"

namespace {

// Thread timers: the system chooses their ids.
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
        orvo::testing::Pixels background;
        orvo::testing::ReadDcPixels(s_window->BackgroundBuffer().dc, &background);
        Write(background, "background.bin");
        // Written last: the test starts looking once this file is there.
        Write(orvo::testing::PresentedPixels(s_window->Hwnd()), "presented.bin");
        return;
    }
    if (id == s_quit_timer) PostQuitMessage(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: skinwindow_demo OUT-FOLDER LIFETIME-MS\n");
        return 2;
    }
    s_out_folder = argv[1];
    ToolkitStartup();

    static SkinWindow window;
    s_window = &window;
    const orvo::Bytes background = GetSkinFile("\\skn\\by.jpg");
    const orvo::Bytes icon = GetSkinFile("\\icons\\icon_32.ico");
    SkinWindowOptions options;
    options.rect = RectRecord{100, 80, 420, 260};
    options.style = 14;  // close, settings and minimise buttons; not centred
    options.background_image = background;
    options.icon = icon;
    options.title_text = orvo::text::WideTextFromUtf8("Orvo 皮肤窗口");
    if (!window.Create(options)) {
        std::fprintf(stderr, "skinwindow_demo: the window could not be made\n");
        return 1;
    }
    window.ShowIcon(true);
    window.Visible(true);
    window.Redraw(true);
    s_write_timer = SetTimer(nullptr, 0, 300, &OnTimer);
    s_quit_timer = SetTimer(nullptr, 0, static_cast<UINT>(std::atoi(argv[2])), &OnTimer);
    RunMessageLoop();
    std::_Exit(0);
}
